// A phone's portrait clip carries its rotation in the stream. The preview decoder
// reports the size as shown and hands out upright copies, as the ffmpeg tool
// shows the clip: the quarters of the picture are where they belong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/decoder/MediaDecoder.h"
#include "support/MediaFixtures.h"

namespace orbisk {
namespace {

std::string ColourAt(const Bitmap& bitmap, int x, int y) {
    test::RgbPicture picture;
    picture.width = bitmap.Width;
    picture.height = bitmap.Height;
    for (int row = 0; row < bitmap.Height; ++row) {
        const uint8_t* start = bitmap.Pixels.data() + static_cast<size_t>(row) * bitmap.Stride;
        picture.pixels.insert(picture.pixels.end(), start, start + bitmap.Width * 3);
    }
    return picture.ColourAt(x, y);
}

class RotatedSourceTest : public ::testing::TestWithParam<int> {};

TEST_P(RotatedSourceTest, SizeAndPictureAsShown) {
    const std::string path = test::PhoneClip(GetParam());
    MediaDecoder decoder;
    ASSERT_TRUE(decoder.LoadFile(path, "")) << decoder.LastError();
    const VideoStreamInfo info = decoder.GetVideoStreamInfo(-1);
    EXPECT_EQ(info.Width, 180);
    EXPECT_EQ(info.Height, 320);

    ASSERT_TRUE(decoder.Decode(-1)) << decoder.LastError();
    Bitmap bitmap;
    ASSERT_TRUE(decoder.CopyFrameToBitmap(bitmap)) << decoder.LastError();
    EXPECT_EQ(bitmap.Width, 180);
    EXPECT_EQ(bitmap.Height, 320);

    const test::RgbPicture tool = test::FirstPicture(path);
    ASSERT_EQ(tool.width, 180);
    ASSERT_EQ(tool.height, 320);
    const struct {
        int x, y;
        const char* colour;
    } quarters[] = {{45, 80, "255,0,0"}, {135, 80, "0,255,0"}, {45, 240, "0,0,255"}, {135, 240, "255,255,0"}};
    for (const auto& q : quarters) {
        EXPECT_EQ(ColourAt(bitmap, q.x, q.y), q.colour) << q.x << "," << q.y;
        EXPECT_EQ(tool.ColourAt(q.x, q.y), q.colour) << "the tool at " << q.x << "," << q.y;
    }
}

INSTANTIATE_TEST_SUITE_P(Rotations, RotatedSourceTest, ::testing::Values(0, 90, 180, 270),
                         [](const auto& info) { return "Turned" + std::to_string(info.param); });

// Stored 480x360 with a sample aspect of 4:3: the picture plays 640x360. A red
// column 120 stored pixels wide plays 160 wide. Turned a quarter by its stream,
// it plays 360x640 with the band across it, 160 rows high.
TEST(AnamorphicSource, SizeAndPictureAsItPlays) {
    const std::string coded = test::MakeMedia(
        "dec-anamorphic.mp4",
        "-f lavfi -i \"color=c=red:s=120x360:d=1[a];color=c=lime:s=360x360:d=1[b];[a][b]hstack,setsar=4/3\" "
        "-c:v libx264 -pix_fmt yuv420p");
    const std::string turned = test::MakeMedia("dec-anamorphic-90.mp4",
                                               "-i " + test::ShellQuote(coded) + " -c copy -metadata:s:v:0 rotate=90");
    const struct {
        std::string path;
        int width, height, pixelWidth, pixelHeight;
        bool across;  // the band runs across the picture
    } cases[] = {
        {coded, 640, 360, 480, 360, false},
        {turned, 360, 640, 360, 480, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        MediaDecoder decoder;
        ASSERT_TRUE(decoder.LoadFile(c.path, "")) << decoder.LastError();
        const VideoStreamInfo info = decoder.GetVideoStreamInfo(-1);
        EXPECT_EQ(info.Width, c.width);
        EXPECT_EQ(info.Height, c.height);
        EXPECT_EQ(info.PixelWidth, c.pixelWidth);
        EXPECT_EQ(info.PixelHeight, c.pixelHeight);

        ASSERT_TRUE(decoder.Decode(-1)) << decoder.LastError();
        Bitmap bitmap;
        ASSERT_TRUE(decoder.CopyFrameToBitmap(bitmap)) << decoder.LastError();
        ASSERT_EQ(bitmap.Width, c.width);
        ASSERT_EQ(bitmap.Height, c.height);
        int red = 0;
        const int length = c.across ? c.height : c.width;
        for (int i = 0; i < length; ++i)
            red += ColourAt(bitmap, c.across ? c.width / 2 : i, c.across ? i : c.height / 2) == "255,0,0";
        EXPECT_NEAR(red, 160, 4) << "the band as wide as it plays (120 as stored)";
    }
}

// The screen's copy is the same picture, turned and stretched alike, in opaque
// 0xffRRGGBB words, every pixel of every row written; only its rounding of the
// colours differs a little (most at sharp changes of colour).
TEST(ScreenCopy, SamePictureAsTheAccurateCopyInScreenWords) {
    const std::string anamorphic = test::MakeMedia(
        "dec-anamorphic.mp4",
        "-f lavfi -i \"color=c=red:s=120x360:d=1[a];color=c=lime:s=360x360:d=1[b];[a][b]hstack,setsar=4/3\" "
        "-c:v libx264 -pix_fmt yuv420p");
    std::vector<std::string> paths = {test::PhoneClip(0), test::PhoneClip(90), test::PhoneClip(270), anamorphic};
    // Rows of whole and of broken runs of pixels.
    for (int width : {176, 178, 186})
        paths.push_back(test::MakeMedia("dec-screen-" + std::to_string(width) + ".mp4",
                                        "-f lavfi -i testsrc2=size=" + std::to_string(width) +
                                            "x144:rate=25:duration=1 -c:v libx264 -pix_fmt yuv420p"));
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        MediaDecoder decoder;
        ASSERT_TRUE(decoder.LoadFile(path, "")) << decoder.LastError();
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(decoder.Decode(-1)) << decoder.LastError();
        Bitmap rgb;
        Bitmap screen;
        ASSERT_TRUE(decoder.CopyFrameToBitmap(rgb)) << decoder.LastError();
        ASSERT_TRUE(decoder.CopyFrameToScreen(screen)) << decoder.LastError();
        ASSERT_EQ(screen.Width, rgb.Width);
        ASSERT_EQ(screen.Height, rgb.Height);
        ASSERT_GE(screen.Stride, 4 * screen.Width);
        ASSERT_GE(screen.Pixels.size(), static_cast<size_t>(screen.Stride) * screen.Height);
        // Where the picture is flat, only the rounding differs (a few steps); at sharp edges the colour
        // halves are spread differently, so only flat places are compared. A row or
        // column written wrong or not at all, or turned wrong, shows in them.
        auto channel = [&](int x, int y, int c) {
            return static_cast<int>(rgb.Pixels[static_cast<size_t>(y) * rgb.Stride + 3 * x + c]);
        };
        auto flat = [&](int x, int y) {
            for (int v = std::max(0, y - 2); v <= std::min(rgb.Height - 1, y + 2); ++v)
                for (int u = std::max(0, x - 2); u <= std::min(rgb.Width - 1, x + 2); ++u)
                    for (int c = 0; c < 3; ++c)
                        if (std::abs(channel(u, v, c) - channel(x, y, c)) > 3) return false;
            return true;
        };
        long compared = 0;
        for (int y = 0; y < rgb.Height; ++y) {
            for (int x = 0; x < rgb.Width; ++x) {
                uint32_t word = 0;
                std::memcpy(&word, screen.Pixels.data() + static_cast<size_t>(y) * screen.Stride + 4 * x, 4);
                ASSERT_EQ(word >> 24, 0xffu) << x << "," << y;
                if (!flat(x, y)) continue;
                ++compared;
                for (int c = 0; c < 3; ++c)
                    ASSERT_LE(std::abs(static_cast<int>((word >> (16 - 8 * c)) & 0xff) - channel(x, y, c)), 6)
                        << x << "," << y << " channel " << c;
            }
        }
        EXPECT_GT(compared, static_cast<long>(rgb.Width) * rgb.Height / 5) << "flat enough to judge";
    }
}

// The screen's copy asked for at the size shown (smaller than the size it plays
// at) comes out at that size, upright and stretched as the whole one, with each
// place of the picture where the accurate copy has it; asking for it leaves the
// accurate copy as it was (each has a scaler of its own).
TEST(ScreenCopy, ShrunkToTheSizeShownInOnePass) {
    const std::string anamorphic = test::MakeMedia(
        "dec-anamorphic.mp4",
        "-f lavfi -i \"color=c=red:s=120x360:d=1[a];color=c=lime:s=360x360:d=1[b];[a][b]hstack,setsar=4/3\" "
        "-c:v libx264 -pix_fmt yuv420p");
    const struct {
        std::string path;
        int width, height;  // asked for, upright
    } cases[] = {
        {test::PhoneClip(0), 90, 160},   {test::PhoneClip(90), 90, 160}, {test::PhoneClip(270), 45, 80},
        {test::PhoneClip(180), 89, 161},  // not the picture's shape: stretched to it all the same
        {anamorphic, 320, 180},           // 480x360 stored, 640x360 played
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " at " + std::to_string(c.width) + "x" + std::to_string(c.height));
        MediaDecoder decoder;
        ASSERT_TRUE(decoder.LoadFile(c.path, "")) << decoder.LastError();
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(decoder.Decode(-1)) << decoder.LastError();
        Bitmap before, shown, after;
        ASSERT_TRUE(decoder.CopyFrameToBitmap(before)) << decoder.LastError();
        ASSERT_TRUE(decoder.CopyFrameToScreen(shown, c.width, c.height)) << decoder.LastError();
        ASSERT_TRUE(decoder.CopyFrameToBitmap(after)) << decoder.LastError();
        EXPECT_EQ(after.Width, before.Width);
        EXPECT_EQ(after.Height, before.Height);
        EXPECT_TRUE(after.Pixels == before.Pixels) << "the accurate copy changed after a screen copy";

        ASSERT_EQ(shown.Width, c.width);
        ASSERT_EQ(shown.Height, c.height);
        ASSERT_GE(shown.Stride, 4 * shown.Width);
        ASSERT_GE(shown.Pixels.size(), static_cast<size_t>(shown.Stride) * shown.Height);
        // Every eighth of the way across and down, away from the edges between the
        // flat areas: the colour the accurate copy has at the same place.
        int compared = 0;
        for (int v = 1; v < 8; ++v) {
            for (int u = 1; u < 8; ++u) {
                const int x = c.width * u / 8;
                const int y = c.height * v / 8;
                const int bx = before.Width * u / 8;
                const int by = before.Height * v / 8;
                const int dx = before.Width / 16;
                const int dy = before.Height / 16;
                const std::string expected = ColourAt(before, bx, by);
                bool flat = expected.find('?') == std::string::npos;
                for (int corner = 0; corner < 4 && flat; ++corner)
                    flat = ColourAt(before, bx + (corner & 1 ? dx : -dx), by + (corner & 2 ? dy : -dy)) == expected;
                if (!flat) continue;
                ++compared;
                uint32_t word = 0;
                std::memcpy(&word, shown.Pixels.data() + static_cast<size_t>(y) * shown.Stride + 4 * x, 4);
                EXPECT_EQ(word >> 24, 0xffu);
                test::RgbPicture pixel;
                pixel.width = 1;
                pixel.height = 1;
                pixel.pixels = {static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 8),
                                static_cast<unsigned char>(word)};
                EXPECT_EQ(pixel.ColourAt(0, 0), expected) << "at " << x << "," << y;
            }
        }
        EXPECT_GE(compared, 20) << "places away from the edges";
    }
}

TEST(AnamorphicSource, DisplayedWidthRoundsToEven) {
    const struct {
        int width;
        Rational sar;
        int played;
    } cases[] = {
        {480, {4, 3}, 640}, {720, {64, 45}, 1024}, {720, {32, 27}, 854},  // 853.3: the even width nearest
        {720, {8, 9}, 640}, {640, {1, 1}, 640},    {641, {1, 1}, 641},    // square pixels keep an odd width
        {640, {0, 1}, 640}, {640, {1, 0}, 640},    {640, {-4, 3}, 640},   // unknown aspects change nothing
        {1, {1, 4}, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayedWidth(c.width, c.sar), c.played) << c.width << " " << c.sar.num << ":" << c.sar.den;
}

}  // namespace
}  // namespace orbisk

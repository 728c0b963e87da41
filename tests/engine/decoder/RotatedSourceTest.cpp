// A phone's portrait clip carries its rotation in the stream. The preview decoder
// reports the size as shown and hands out upright copies, as the ffmpeg tool
// shows the clip: the quarters of the picture are where they belong.
#include <gtest/gtest.h>

#include "engine/decoder/MediaDecoder.h"
#include "support/MediaFixtures.h"

namespace orbisk {
namespace {

std::string ColourAt(const TBitmap& bitmap, int x, int y) {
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
    TFFDecoder decoder;
    ASSERT_TRUE(decoder.LoadFile(path, "")) << decoder.LastError();
    const TVideoStreamInfo info = decoder.GetVideoStreamInfo(-1);
    EXPECT_EQ(info.Width, 180);
    EXPECT_EQ(info.Height, 320);

    ASSERT_TRUE(decoder.Decode(-1)) << decoder.LastError();
    TBitmap bitmap;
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

}  // namespace
}  // namespace orbisk

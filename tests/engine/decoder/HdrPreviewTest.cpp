// The preview shows a phone's HDR recording as a conversion writes it: the
// decoder reports the stream's transfer and primaries, and its RGB copies go
// through the conversion's own tone mapping, so they match the ffmpeg tool's
// picture made with that chain (and not the washed-out signal).
#include <gtest/gtest.h>

#include "engine/api/ToneMapping.h"
#include "engine/decoder/MediaDecoder.h"
#include "support/MediaFixtures.h"

namespace orbisk {
namespace {

test::RgbPicture AsPicture(const Bitmap& bitmap) {
    test::RgbPicture picture;
    picture.width = bitmap.Width;
    picture.height = bitmap.Height;
    for (int row = 0; row < bitmap.Height; ++row) {
        const uint8_t* start = bitmap.Pixels.data() + static_cast<size_t>(row) * bitmap.Stride;
        picture.pixels.insert(picture.pixels.end(), start, start + bitmap.Width * 3);
    }
    return picture;
}

class HdrPreviewTest : public ::testing::TestWithParam<test::HdrKind> {};

TEST_P(HdrPreviewTest, CopiesAreToneMappedAsTheConversionMapsThem) {
    const test::HdrKind kind = GetParam();
    const std::string path = test::HdrClip(kind);
    MediaDecoder decoder;
    ASSERT_TRUE(decoder.LoadFile(path, "")) << decoder.LastError();
    const VideoStreamInfo info = decoder.GetVideoStreamInfo(-1);
    EXPECT_EQ(info.ColorTransfer, test::IsPq(kind) ? kPqTransfer : kHlgTransfer);
    EXPECT_EQ(info.ColorPrimaries, "bt2020");

    Bitmap bitmap;
    // Twice over the same frames: the kept graph maps the next picture as the first.
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(decoder.Seek(0, SeekBackward)) << decoder.LastError();
        ASSERT_TRUE(decoder.Decode(-1)) << decoder.LastError();
        ASSERT_TRUE(decoder.CopyFrameToBitmap(bitmap)) << decoder.LastError();
        ASSERT_EQ(bitmap.Width, info.Width);
        ASSERT_EQ(bitmap.Height, info.Height);
        const test::RgbPicture reference = test::ComparablePicture(path, kToneMapFilter, bitmap.Width, bitmap.Height);
        ASSERT_EQ(reference.width, bitmap.Width);
        // Only the chroma upsampling of the last step differs from the tool's.
        for (double channel : test::MeanAbsoluteDifference(AsPicture(bitmap), reference)) EXPECT_LE(channel, 3.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, HdrPreviewTest, ::testing::ValuesIn(test::kHdrKinds),
                         [](const auto& info) { return std::string(test::HdrKindName(info.param)); });

TEST(HdrPreview, UntaggedPrimariesAndMatrixAreAssumed) {
    MediaDecoder decoder;
    const std::string path = test::UntaggedPqClip();
    ASSERT_TRUE(decoder.LoadFile(path, "")) << decoder.LastError();
    EXPECT_EQ(decoder.GetVideoStreamInfo(-1).ColorPrimaries, "");
    ASSERT_TRUE(decoder.Decode(-1)) << decoder.LastError();
    Bitmap bitmap;
    ASSERT_TRUE(decoder.CopyFrameToBitmap(bitmap)) << decoder.LastError();
    const test::RgbPicture reference = test::ComparablePicture(test::HdrClip(test::HdrKind::PqMp4Mastering),
                                                               kToneMapFilter, bitmap.Width, bitmap.Height);
    ASSERT_EQ(reference.width, bitmap.Width);
    for (double channel : test::MeanAbsoluteDifference(AsPicture(bitmap), reference)) EXPECT_LE(channel, 3.0);
}

TEST(HdrPreview, SdrSourceSaysItsTransferOrNothing) {
    MediaDecoder decoder;
    ASSERT_TRUE(decoder.LoadFile(test::PhoneClip(0), "")) << decoder.LastError();
    const VideoStreamInfo info = decoder.GetVideoStreamInfo(-1);
    EXPECT_FALSE(IsHdrTransfer(info.ColorTransfer)) << info.ColorTransfer;
}

}  // namespace
}  // namespace orbisk

// Phones' HDR recordings (PQ and HLG, some turned) converted with every
// setting on Auto to the formats people take them to: the pictures must look
// like the tone-mapped picture, not like the HDR signal cut to 8 bits, and
// carry the colour tags they really have where the format keeps tags.
// Frames are compared as small 8-bit RGB pictures made by the ffmpeg tool.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/api/ToneMapping.h"
#include "tools/ToolRunner.h"

namespace fs = std::filesystem;

namespace orbisk::test {
namespace {

constexpr double kMostMeanDifference = 8;      // levels per channel
constexpr double kSaturationTolerance = 0.15;  // of the reference's mean saturation

TEST(HdrSourceInspect, NamesTheDynamicRange) {
    for (HdrKind kind : kHdrKinds) {
        SCOPED_TRACE(HdrKindName(kind));
        ToolResult result = RunConvert({"--inspect", HdrClip(kind)});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_NE(result.out.find(IsPq(kind) ? "SrcDynamicRange: HDR PQ\n" : "SrcDynamicRange: HDR HLG\n"),
                  std::string::npos)
            << result.out;
    }
    ToolResult sdr = RunConvert({"--inspect", PhoneClip(90)});
    ASSERT_EQ(sdr.exitCode, 0) << sdr.err;
    EXPECT_NE(sdr.out.find("SrcDynamicRange: SDR\n"), std::string::npos) << sdr.out;
}

struct Row {
    const char* format;  // the --format row
    const char* ext;
    // The colour tags ffprobe reads back (primaries, transfer, matrix, range);
    // "" where the format has no place for them.
    const char* primaries;
    const char* transfer;
    const char* matrix;
    const char* range;
};

const Row kRows[] = {
    {"5", "mp4", "bt709", "bt709", "bt709", "tv"},
    {"1", "avi", "", "", "", ""},
    {"13", "wmv", "", "", "", ""},
    {"12", "mpg", "", "", "", "tv"},  // MPEG-1 video keeps the range only
};

std::string Tag(const ProbeResult& probe, const char* field) {
    const std::string value = probe.Stream("video", field);
    return value == "unknown" ? "" : value;
}

class HdrSourceConvertTest : public ::testing::TestWithParam<HdrKind> {};

TEST_P(HdrSourceConvertTest, EveryRowLooksLikeTheToneMappedReference) {
    const HdrKind kind = GetParam();
    const std::string source = HdrClip(kind);
    const bool turned = kind == HdrKind::HlgMovTurned90 || kind == HdrKind::PqMp4Turned270;
    const int width = turned ? 27 : 48;
    const int height = turned ? 48 : 27;
    const RgbPicture reference = ComparablePicture(source, kToneMapFilter, width, height);
    ASSERT_EQ(reference.width, width);
    const double referenceSaturation = MeanSaturation(reference);
    // The fixture really is washed out when cut: the comparison can tell.
    const RgbPicture cut = ComparablePicture(source, "", width, height);
    ASSERT_GT(MeanAbsoluteDifference(cut, reference)[0], 2 * kMostMeanDifference);

    const std::string outDir = TempDir() + "/hdr-" + HdrKindName(kind) + "/";
    fs::create_directories(outDir);
    const std::string stem = fs::path(source).stem().string();
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.ext);
        ToolResult result = RunConvert({"-q", "--format", row.format, "--output-dir", outDir, source});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string output = outDir + stem + "_new001." + row.ext;

        const RgbPicture picture = ComparablePicture(output, "", width, height);
        ASSERT_EQ(picture.width, width) << output;
        const std::vector<double> difference = MeanAbsoluteDifference(picture, reference);
        for (double channel : difference) EXPECT_LE(channel, kMostMeanDifference);
        const double saturation = MeanSaturation(picture);
        EXPECT_NEAR(saturation, referenceSaturation, kSaturationTolerance * referenceSaturation);
        std::printf("%s %s: mean difference %.2f %.2f %.2f, saturation %.3f (reference %.3f)\n", HdrKindName(kind),
                    row.ext, difference[0], difference[1], difference[2], saturation, referenceSaturation);

        const ProbeResult probe = Probe(output);
        ASSERT_TRUE(probe.ok);
        EXPECT_EQ(Tag(probe, "color_primaries"), row.primaries);
        EXPECT_EQ(Tag(probe, "color_transfer"), row.transfer);
        EXPECT_EQ(Tag(probe, "color_space"), row.matrix);
        EXPECT_EQ(Tag(probe, "color_range"), row.range);
    }
}

// A PQ recording whose stream leaves primaries and matrix untagged is still
// mapped (BT.2020 assumed) and looks like its tagged original's reference.
TEST(HdrSourceConvert, UntaggedPrimariesAndMatrixAreAssumed) {
    const std::string tagged = HdrClip(HdrKind::PqMp4Mastering);
    const std::string source = UntaggedPqClip();
    const RgbPicture reference = ComparablePicture(tagged, kToneMapFilter, 48, 27);
    ASSERT_EQ(reference.width, 48);
    const std::string outDir = TempDir() + "/hdr-untagged/";
    fs::create_directories(outDir);
    ToolResult result = RunConvert({"-q", "--format", "5", "--output-dir", outDir, source});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const RgbPicture picture = ComparablePicture(outDir + fs::path(source).stem().string() + "_new001.mp4", "", 48, 27);
    ASSERT_EQ(picture.width, 48);
    for (double channel : MeanAbsoluteDifference(picture, reference)) EXPECT_LE(channel, kMostMeanDifference);
}

// An SDR source's tags reach an MP4 output as they are, the range as the
// pictures reach the encoder: a full-range source is made limited for H.264.
TEST(SdrSourceConvert, Mp4KeepsTheSourcesColourTags) {
    const struct {
        const char* name;
        const char* coding;
        const char* primaries;
        const char* transfer;
        const char* matrix;
    } cases[] = {
        {"bt709.mp4", "-c:v libx264 -pix_fmt yuv420p -color_primaries bt709 -color_trc bt709 -colorspace bt709",
         "bt709", "bt709", "bt709"},
        {"full-range.avi", "-c:v mjpeg -pix_fmt yuvj420p -colorspace bt470bg", "", "", "bt470bg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source =
            MakeMedia(std::string("tagged-") + c.name,
                      std::string("-f lavfi -i testsrc2=size=160x90:rate=10:duration=1 ") + c.coding);
        const std::string outDir = TempDir() + "/tagged-" + c.name + "/";
        fs::create_directories(outDir);
        ToolResult result = RunConvert({"-q", "--format", "5", "--output-dir", outDir, source});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const ProbeResult probe = Probe(outDir + fs::path(source).stem().string() + "_new001.mp4");
        ASSERT_TRUE(probe.ok);
        EXPECT_EQ(Tag(probe, "color_primaries"), c.primaries);
        EXPECT_EQ(Tag(probe, "color_transfer"), c.transfer);
        EXPECT_EQ(Tag(probe, "color_space"), c.matrix);
        EXPECT_EQ(Tag(probe, "color_range"), "tv");
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, HdrSourceConvertTest, ::testing::ValuesIn(kHdrKinds),
                         [](const auto& info) { return std::string(HdrKindName(info.param)); });

}  // namespace
}  // namespace orbisk::test

// A source stored 480x360 that plays 640x360 (sample aspect 4:3), as every
// widescreen DVD is stored, through the size rules and a watermark: the task
// takes the size it plays at, every rule computes on that picture, and the
// outputs have square pixels. ffprobe and the pictures' pixels judge them.
#include <gtest/gtest.h>

#include <filesystem>

#include "tools/ToolFixtures.h"
#include "tools/ToolRunner.h"

namespace fs = std::filesystem;

namespace orbisk::test {
namespace {

constexpr const char* kRed = "255,0,0";
constexpr const char* kLime = "0,255,0";
constexpr const char* kBlue = "0,0,255";
constexpr const char* kYellow = "255,255,0";
constexpr const char* kBlack = "0,0,0";
constexpr const char* kWhite = "255,255,255";

// Stored: a red (top) and blue (bottom) column 120 pixels wide, lime and yellow
// beside it. Played: the columns are 160 and 480 wide, so a rule reckoned on
// the stored pixels puts the boundary elsewhere.
std::string AnamorphicSource() {
    return MakeMedia(
        "anamorphic-480x360-sar4to3.mp4",
        "-f lavfi -i \"color=c=red:s=120x180:d=1[a];color=c=lime:s=360x180:d=1[b];color=c=blue:s=120x180:d=1[c];"
        "color=c=yellow:s=360x180:d=1[d];[a][b]hstack[t];[c][d]hstack[u];[t][u]vstack,setsar=4/3\" "
        "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 -c:v libx264 -pix_fmt yuv420p -c:a aac "
        "-shortest");
}

TEST(AnamorphicSourceConvert, TheTaskStoresTheSizeItPlaysAt) {
    const std::string source = AnamorphicSource();
    ASSERT_EQ(Probe(source).Stream("video", "sample_aspect_ratio"), "4:3") << "the fixture itself";
    ToolResult result = RunConvert({"--inspect", source});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("SrcWidth: 640\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("SrcHeight: 360\n"), std::string::npos) << result.out;
}

struct Spot {
    int x, y;
    const char* colour;
};

struct AnamorphicCase {
    const char* name;
    std::vector<std::string> settings;
    int width, height;
    std::vector<Spot> spots;
};

void PrintTo(const AnamorphicCase& c, std::ostream* out) { *out << c.name; }

const AnamorphicCase kCases[] = {
    // Auto keeps the size the source plays at.
    {"Auto", {}, 640, 360, {{80, 90, kRed}, {200, 90, kLime}, {80, 270, kBlue}, {400, 270, kYellow}}},
    {"Stretch",
     {"--size", "320x240", "--size-mode", "stretch"},
     320,
     240,
     {{40, 60, kRed}, {100, 60, kLime}, {40, 180, kBlue}, {200, 180, kYellow}}},
    // Cut to 4:3 keeps the middle 480 of the 640 played columns: only 80 of
    // the red ones, a sixth of the width (on the stored pixels, a quarter).
    {"Cut",
     {"--size", "320x240", "--size-mode", "cut"},
     320,
     240,
     {{20, 60, kRed}, {70, 60, kLime}, {20, 180, kBlue}, {70, 180, kYellow}, {300, 60, kLime}}},
    // Fit frames the 16:9 picture with bars above and below (none on the stored pixels, 4:3).
    {"Fit",
     {"--size", "320x240", "--size-mode", "fit"},
     320,
     240,
     {{40, 12, kBlack}, {200, 228, kBlack}, {40, 60, kRed}, {200, 60, kLime}, {40, 180, kBlue}, {200, 180, kYellow}}},
    // The watermark's corner is the played picture's corner.
    {"WatermarkBottomRight",
     {"--watermark", WhiteLogo(), "--watermark-position", "8"},
     640,
     360,
     {{630, 355, kWhite}, {600, 330, kYellow}, {5, 355, kBlue}}},
};

class AnamorphicSourceConvertTest : public ::testing::TestWithParam<AnamorphicCase> {};

TEST_P(AnamorphicSourceConvertTest, OutputIsThePlayedPictureInSquarePixels) {
    const AnamorphicCase& c = GetParam();
    const std::string outDir = TempDir() + "/anamorphic-" + c.name + "/";
    fs::create_directories(outDir);
    std::vector<std::string> args = {"-q", "--format", "5", "--output-dir", outDir};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    args.push_back(AnamorphicSource());
    ToolResult result = RunConvert(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string output = outDir + "anamorphic-480x360-sar4to3_new001.mp4";

    ProbeResult probe = Probe(output);
    ASSERT_TRUE(probe.ok) << output;
    EXPECT_EQ(probe.Stream("video", "width"), std::to_string(c.width));
    EXPECT_EQ(probe.Stream("video", "height"), std::to_string(c.height));
    EXPECT_EQ(probe.Stream("video", "sample_aspect_ratio"), "1:1");

    const RgbPicture picture = FirstPicture(output);
    ASSERT_EQ(picture.width, c.width);
    for (const Spot& spot : c.spots)
        EXPECT_EQ(picture.ColourAt(spot.x, spot.y), spot.colour) << "at " << spot.x << "," << spot.y;
}

INSTANTIATE_TEST_SUITE_P(AnamorphicSource, AnamorphicSourceConvertTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbisk::test

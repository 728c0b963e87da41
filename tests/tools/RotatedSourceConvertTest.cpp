// A phone's portrait clip (coded landscape, turned by its stream) through the
// size rules, a rotation and a watermark: the task takes the size as shown, and
// every rule computes on the picture the filter graph really receives. ffprobe
// and the pictures' pixels judge the outputs.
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

TEST(RotatedSourceConvert, TheTaskStoresTheSizeAsShown) {
    ToolResult result = RunConvert({"--inspect", PhoneClip(90)});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("SrcWidth: 180\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("SrcHeight: 320\n"), std::string::npos) << result.out;
}

struct Spot {
    int x, y;
    const char* colour;
};

struct RotatedCase {
    const char* name;
    std::vector<std::string> settings;
    int width, height;
    const char* displayAspect;  // "" when not checked
    std::vector<Spot> spots;
};

void PrintTo(const RotatedCase& c, std::ostream* out) { *out << c.name; }

const RotatedCase kCases[] = {
    {"Stretch",
     {"--size", "320x240", "--size-mode", "stretch"},
     320,
     240,
     "",
     {{80, 60, kRed}, {240, 60, kLime}, {80, 180, kBlue}, {240, 180, kYellow}}},
    // Cut to 4:3 keeps the middle rows of the portrait picture, edge to edge.
    {"Cut",
     {"--size", "320x240", "--size-mode", "cut"},
     320,
     240,
     "",
     {{4, 40, kRed}, {240, 40, kLime}, {80, 200, kBlue}, {315, 200, kYellow}}},
    // Fit frames the whole portrait picture with black bars left and right.
    {"Fit",
     {"--size", "320x240", "--size-mode", "fit"},
     320,
     240,
     "",
     {{20, 120, kBlack},
      {300, 120, kBlack},
      {120, 60, kRed},
      {200, 60, kLime},
      {120, 180, kBlue},
      {200, 180, kYellow}}},
    // A quarter turn clockwise in a square that is shown 16:9, the upright picture lying on its side.
    {"Rotate90",
     {"--rotate", "90"},
     320,
     320,
     "16:9",
     {{80, 80, kBlue}, {240, 80, kRed}, {80, 240, kYellow}, {240, 240, kLime}}},
    // The watermark's corner is the shown picture's corner.
    {"WatermarkBottomRight",
     {"--watermark", WhiteLogo(), "--watermark-position", "8"},
     180,
     320,
     "",
     {{175, 315, kWhite}, {150, 300, kYellow}, {5, 315, kBlue}}},
};

class RotatedSourceConvertTest : public ::testing::TestWithParam<RotatedCase> {};

TEST_P(RotatedSourceConvertTest, OutputIsThePictureAsShown) {
    const RotatedCase& c = GetParam();
    const std::string outDir = TempDir() + "/rotated-" + c.name + "/";
    fs::create_directories(outDir);
    std::vector<std::string> args = {"-q", "--format", "5", "--output-dir", outDir};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    args.push_back(PhoneClip(90));
    ToolResult result = RunConvert(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string output = outDir + "phone-90_new001.mp4";

    ProbeResult probe = Probe(output);
    ASSERT_TRUE(probe.ok) << output;
    EXPECT_EQ(probe.Stream("video", "width"), std::to_string(c.width));
    EXPECT_EQ(probe.Stream("video", "height"), std::to_string(c.height));
    if (*c.displayAspect) {
        EXPECT_EQ(probe.Stream("video", "display_aspect_ratio"), c.displayAspect);
    }

    const RgbPicture picture = FirstPicture(output);
    ASSERT_EQ(picture.width, c.width);
    for (const Spot& spot : c.spots)
        EXPECT_EQ(picture.ColourAt(spot.x, spot.y), spot.colour) << "at " << spot.x << "," << spot.y;
}

INSTANTIATE_TEST_SUITE_P(PhoneClip, RotatedSourceConvertTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbisk::test

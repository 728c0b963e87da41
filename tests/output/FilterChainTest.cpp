/*
 * Checks the pieces that build the ffmpeg video filter text. These are frame-size parsing, crop
 * and pad filters that fit one aspect ratio into another, comma joining, and BuildFilterChain.
 * BuildFilterChain places tone mapping, source shaping, crop or pad, scale, flip and rotation in
 * that order. Most tests are tables of inputs with the exact expected string, so any change in
 * rounding or order shows up as a text difference. MakeFilterChainInput is checked to copy the
 * task values into the filter input unchanged.
 */
#include "output/FilterChain.h"

#include <gtest/gtest.h>

#include "engine/api/ToneMapping.h"

namespace orbisk {

// Lets gtest print a FrameSize as WIDTHxHEIGHT in failure messages; it sits in namespace orbisk so
// argument-dependent lookup finds it.
void PrintTo(const FrameSize& size, std::ostream* out) { *out << size.Width << "x" << size.Height; }

namespace {

// The cases show the rules. A leading x is skipped, and text with no x after that gives 10x10. A
// part that is not a number reads as 0. A third part turns the height to 0, so 320x240x5 gives
// 320x0.
TEST(ParseFrameSize, ReadsWidthAndHeight) {
    const struct {
        const char* text;
        FrameSize size;
    } cases[] = {
        {"320x240", {320, 240}}, {"x640x480", {640, 480}}, {"1136x640", {1136, 640}}, {"", {10, 10}},
        {"640", {10, 10}},       {"x", {10, 10}},          {"abcx240", {0, 240}},     {"320x", {320, 0}},
        {"320x240x5", {320, 0}}, {"xx240", {0, 240}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseFrameSize(c.text), c.size) << c.text;
}

// One target size, one source size and the crop and pad filters expected for them; an empty string
// means no filter.
struct FitCase {
    int width, height, srcWidth, srcHeight;
    const char* crop;
    const char* pad;
};

// Worked case for 1280x720 into 4:3. The crop keeps 720 rows and takes 720*4/3 = 960 columns at
// offset (1280-960)/2 = 160. The pad keeps 1280 columns and grows to 1280*3/4 = 960 rows, with
// bars of (960-720)/2 = 120.
TEST(CropAndPad, CentreTheSourceInTheTargetProportions) {
    const FitCase cases[] = {
        {320, 240, 1280, 720, "crop=960:720:160:0", "pad=1280:960:0:120:black"},
        {320, 240, 640, 480, "", ""},  // same proportions
        {320, 240, 480, 640, "crop=480:360:0:140", "pad=852:640:186:0:black"},
        {176, 144, 1920, 1080, "crop=1320:1080:300:0", "pad=1920:1568:0:244:black"},
        {320, 240, 643, 480, "", ""},  // offsets below 2: nothing to cut, no bar
        {320, 240, 646, 480, "crop=640:480:2:0", "pad=646:484:0:2:black"},
        {0, 240, 640, 480, "", ""},  // no proportions
        {320, 240, 0, 0, "", ""},
    };
    for (const FitCase& c : cases) {
        EXPECT_EQ(CropFilter(c.width, c.height, c.srcWidth, c.srcHeight), c.crop)
            << c.srcWidth << "x" << c.srcHeight << " to " << c.width << "x" << c.height;
        EXPECT_EQ(PadFilter(c.width, c.height, c.srcWidth, c.srcHeight), c.pad)
            << c.srcWidth << "x" << c.srcHeight << " to " << c.width << "x" << c.height;
    }
}

TEST(CropAndPad, HalvesRoundToEven) {
    // The crop offset comes from the rounded, not yet even, crop size, so it
    // shows how a half was rounded: 5 * 0.5 = 2.5 -> 2 gives (102 - 2) / 2 = 50,
    // where rounding up would give 49 -> 48.
    EXPECT_EQ(CropFilter(5, 2, 102, 1), "crop=2:0:50:0");
    EXPECT_EQ(CropFilter(7, 2, 102, 1), "crop=4:0:48:0");  // 3.5 -> 4
    EXPECT_EQ(CropFilter(2, 5, 1, 102), "crop=0:2:0:50");
    // Pad bars of (240 * 2.5 - 599) / 2 = 0.5 give no bar; 1.5 gives 2.
    EXPECT_EQ(PadFilter(320, 240, 800, 599), "");
    EXPECT_EQ(PadFilter(320, 240, 800, 597), "pad=800:601:0:2:black");
}

// An empty side adds no comma, so a filter that came out empty can be appended without leaving a
// stray separator.
TEST(AppendFilter, JoinsWithCommasOnly) {
    EXPECT_EQ(AppendFilter("", ""), "");
    EXPECT_EQ(AppendFilter("", "hflip"), "hflip");
    EXPECT_EQ(AppendFilter("scale=1:1", ""), "scale=1:1");
    EXPECT_EQ(AppendFilter("scale=1:1", "hflip"), "scale=1:1,hflip");
}

// One BuildFilterChain case; sizeMode and flip are indices turned into the enums by
// SizeRuleFromIndex and FlipModeFromIndex.
struct ChainCase {
    const char* name;
    const char* size;
    int sizeMode;
    int srcWidth, srcHeight;
    const char* rotate;
    int flip;
    const char* ext;
    const char* chain;
};

// Mode 0 only scales, mode 1 crops before scaling and mode 2 pads before scaling. A leading-x size
// equal to the source adds no scale. A turn of 90 or 270 first scales to a square of the larger
// side, and angles are written in radians. The 3gp cases never get a rotate filter, yet a 90 turn
// still squares the picture.
TEST(BuildFilterChain, FiltersInTheirOrder) {
    const ChainCase cases[] = {
        {"stretch", "320x240", 0, 1280, 720, "0", 0, ".mp4", "scale=320:240"},
        {"cut", "320x240", 1, 1280, 720, "0", 0, ".mp4", "crop=960:720:160:0,scale=320:240"},
        {"fit", "320x240", 2, 1280, 720, "0", 0, ".mp4", "pad=1280:960:0:120:black,scale=320:240"},
        {"same proportions cut", "320x240", 1, 640, 480, "0", 0, ".mp4", "scale=320:240"},
        {"same proportions fit", "320x240", 2, 640, 480, "0", 0, ".mp4", "scale=320:240"},
        {"source size cut", "x1280x720", 1, 1280, 720, "0", 0, ".mp4", ""},
        {"source size fit", "x1280x720", 2, 1280, 720, "0", 0, ".avi", ""},
        {"empty size", "", 1, 1280, 720, "", 0, ".avi", ""},
        {"vertical item mirrors", "x640x480", 0, 640, 480, "0", 1, ".avi", "hflip"},
        {"horizontal item flips", "x640x480", 0, 640, 480, "0", 2, ".avi", "vflip"},
        {"rotate 180 keeps the size", "x640x480", 0, 640, 480, "180", 0, ".avi", "rotate=3.14159265358979"},
        {"rotate 90 squares the source", "x640x480", 0, 640, 480, "90", 0, ".avi",
         "scale=640:640,rotate=1.5707963267949"},
        {"rotate 270 squares the chosen size", "320x240", 1, 1280, 720, "270", 2, ".mkv",
         "crop=960:720:160:0,scale=320:320,vflip,rotate=4.71238898038469"},
        {"portrait source squares to its height", "x480x640", 0, 480, 640, "90", 0, ".mkv",
         "scale=640:640,rotate=1.5707963267949"},
        {"3gp never rotates", "176x144", 0, 640, 480, "180", 0, ".3gp", "scale=176:144"},
        {"3gp with 90 still squares", "176x144", 0, 640, 480, "90", 0, ".3gp", "scale=176:176"},
        {"everything", "320x240", 2, 1280, 720, "180", 1, ".mov",
         "pad=1280:960:0:120:black,scale=320:240,hflip,rotate=3.14159265358979"},
    };
    for (const ChainCase& c : cases) {
        FilterChainInput input;
        input.Size = c.size;
        input.SizeMode = SizeRuleFromIndex(c.sizeMode);
        input.SrcSize.Width = c.srcWidth;
        input.SrcSize.Height = c.srcHeight;
        input.Rotate = c.rotate;
        input.Flip = FlipModeFromIndex(c.flip);
        input.Ext = c.ext;
        EXPECT_EQ(BuildFilterChain(input), c.chain) << c.name;
    }
}

// FitWidth and FitHeight, once set, replace the kept source size in the scale step; with a quarter
// turn the test passes a square fit, which is used as it stands.
TEST(BuildFilterChain, FittedSizeScalesAKeptSourcePicture) {
    FilterChainInput input;
    input.Size = "x321x241";
    input.SrcSize.Width = 321;
    input.SrcSize.Height = 241;
    input.Ext = ".mp4";
    input.Rotate = "0";
    EXPECT_EQ(BuildFilterChain(input), "");
    input.FitWidth = 320;
    input.FitHeight = 240;
    input.Flip = FlipMode::Mirror;
    EXPECT_EQ(BuildFilterChain(input), "scale=320:240,hflip");
    input.Rotate = "90";
    input.FitWidth = input.FitHeight = 320;
    EXPECT_EQ(BuildFilterChain(input), "scale=320:320,hflip,rotate=1.5707963267949");
}

// A DVD-like source stored 480x360 that plays 640x360 (sample aspect 4:3): the
// rules that need the played geometry get the picture shaped first; a single
// scale to a chosen size shapes it by itself.
TEST(BuildFilterChain, PixelsThatAreNotSquareArePlayedShape) {
    // The played size is 640x360 while the stored pixels are 480x360. Cut and fit first scale to
    // the played size and reset the sample aspect with setsar=1. A stretch, a fitted size or a
    // quarter turn scales only once.
    const struct {
        const char* name;
        const char* size;
        int sizeMode;
        const char* rotate;
        int fitWidth, fitHeight;
        const char* chain;
    } cases[] = {
        {"stretch scales once", "320x240", 0, "0", 0, 0, "scale=320:240"},
        {"cut on the played picture", "320x240", 1, "0", 0, 0,
         "scale=640:360,setsar=1,crop=480:360:80:0,scale=320:240"},
        {"fit on the played picture", "320x240", 2, "0", 0, 0,
         "scale=640:360,setsar=1,pad=640:480:0:60:black,scale=320:240"},
        {"kept size is the played size", "x640x360", 0, "0", 0, 0, "scale=640:360,setsar=1"},
        {"kept size an encoder cannot take scales once", "x640x360", 0, "0", 640, 352, "scale=640:352"},
        {"a quarter turn squares once", "x640x360", 0, "90", 0, 0, "scale=640:640,rotate=1.5707963267949"},
    };
    for (const auto& c : cases) {
        FilterChainInput input;
        input.Size = c.size;
        input.SizeMode = SizeRuleFromIndex(c.sizeMode);
        input.SrcSize.Width = 640;
        input.SrcSize.Height = 360;
        input.SrcSize.PixelWidth = 480;
        input.SrcSize.PixelHeight = 360;
        input.Rotate = c.rotate;
        input.Ext = ".mp4";
        input.FitWidth = c.fitWidth;
        input.FitHeight = c.fitHeight;
        EXPECT_EQ(BuildFilterChain(input), c.chain) << c.name;
        // Square pixels never get the shaping step.
        input.SrcSize.PixelWidth = 640;
        EXPECT_EQ(SourceShapeFilter(input), "") << c.name;
        // Zero pixel sizes also give no shaping step.
        input.SrcSize.PixelWidth = input.SrcSize.PixelHeight = 0;
        EXPECT_EQ(SourceShapeFilter(input), "") << c.name;
    }
}

// The tone-mapping filter leads the chain, and on its own makes up the whole chain when nothing
// else is needed.
TEST(BuildFilterChain, ToneMappingComesBeforeEverything) {
    const std::string map = kToneMapFilter;
    FilterChainInput input;
    input.Size = "x1920x1080";
    input.SrcSize.Width = 1920;
    input.SrcSize.Height = 1080;
    input.Ext = ".avi";
    input.Rotate = "0";
    input.ToneMap = true;
    EXPECT_EQ(BuildFilterChain(input), map);
    input.Size = "320x240";
    input.SizeMode = SizeRule::Fit;
    input.Rotate = "180";
    input.Flip = FlipMode::UpsideDown;
    EXPECT_EQ(BuildFilterChain(input), map + ",pad=1920:1440:0:180:black,scale=320:240,vflip,rotate=3.14159265358979");
    // Untagged primaries or matrix are assumed to be BT.2020's, in the first step only.
    const std::string rest = map.substr(std::string("zscale=t=linear:npl=100").size());
    const struct {
        bool primaries, matrix;
        const char* first;
    } tags[] = {
        {true, true, "zscale=t=linear:npl=100"},
        {false, true, "zscale=t=linear:npl=100:pin=bt2020:p=bt2020"},
        {true, false, "zscale=t=linear:npl=100:min=bt2020nc"},
        {false, false, "zscale=t=linear:npl=100:pin=bt2020:p=bt2020:min=bt2020nc"},
    };
    for (const auto& t : tags) {
        input.PrimariesTagged = t.primaries;
        input.MatrixTagged = t.matrix;
        // Only the text up to the first comma is compared, which is the first zscale step.
        EXPECT_EQ(BuildFilterChain(input).substr(0, BuildFilterChain(input).find(',')), t.first);
        EXPECT_EQ(ToneMapFilterFor(t.primaries, t.matrix), t.first + rest);
    }
    input.PrimariesTagged = input.MatrixTagged = true;
    // A watermark that cannot be prepared leaves the mapping in place.
    input.Watermark.Active = true;
    input.Watermark.File = "/nonexistent/logo.png";
    input.TmpDir = "/nonexistent/";
    EXPECT_EQ(BuildFilterChain(input), map + ",pad=1920:1440:0:180:black,scale=320:240,vflip,rotate=3.14159265358979");
}

// Each field set on the record must reach the input unchanged. Size, extension and scratch folder
// come from the arguments, and FitWidth stays 0 because nothing here sets it.
TEST(MakeFilterChainInput, TakesTheTaskValues) {
    TaskSettings record;
    record.SizeMode = SizeRule::Fit;
    record.SrcSize.Width = 720;
    record.SrcSize.Height = 576;
    record.SrcSize.PixelWidth = 720;
    record.SrcSize.PixelHeight = 405;
    record.Rotate = "90";
    record.Flip = FlipMode::Mirror;
    record.Watermark.Active = true;
    record.Watermark.File = "/pics/logo.png";
    record.Watermark.Scale = 0.5;
    record.Watermark.X = 12;
    record.Watermark.Y = 34;
    FilterChainInput input = MakeFilterChainInput(record, "320x240", ".avi", "/app/Tmp/");
    EXPECT_EQ(input.Size, "320x240");
    EXPECT_EQ(input.SizeMode, SizeRule::Fit);
    EXPECT_EQ(input.SrcSize.Width, 720);
    EXPECT_EQ(input.SrcSize.Height, 576);
    EXPECT_EQ(input.SrcSize.PixelWidth, 720);
    EXPECT_EQ(input.SrcSize.PixelHeight, 405);
    EXPECT_EQ(input.Rotate, "90");
    EXPECT_EQ(input.Flip, FlipMode::Mirror);
    EXPECT_EQ(input.Ext, ".avi");
    EXPECT_TRUE(input.Watermark.Active);
    EXPECT_EQ(input.Watermark.File, "/pics/logo.png");
    EXPECT_EQ(input.Watermark.Scale, 0.5);
    EXPECT_EQ(input.Watermark.X, 12);
    EXPECT_EQ(input.Watermark.Y, 34);
    EXPECT_EQ(input.TmpDir, "/app/Tmp/");
    EXPECT_EQ(input.FitWidth, 0);
}

}  // namespace
}  // namespace orbisk

#include "output/CodecFitting.h"

#include <gtest/gtest.h>

#include "output/OptionWords.h"

#include "output/FixedCodecCapabilities.h"
#include "output/OptionBuilder.h"

namespace orbisk {
namespace {

TEST(NearestSampleRate, ClosestRateTiesGoUp) {
    const std::vector<int> ac3{48000, 44100, 32000};
    EXPECT_EQ(NearestSampleRate(22050, ac3), 32000);
    EXPECT_EQ(NearestSampleRate(44100, ac3), 44100);
    EXPECT_EQ(NearestSampleRate(96000, ac3), 48000);
    EXPECT_EQ(NearestSampleRate(38050, ac3), 44100);  // 6050 either way
    EXPECT_EQ(NearestSampleRate(8000, {}), 8000);
}

TEST(NearestFrameRate, ClosestRateTiesKeepTheEarlier) {
    const std::vector<Rational> mpeg{{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {60, 1}};
    EXPECT_EQ(NearestFrameRate(15, mpeg), (Rational{24000, 1001}));
    EXPECT_EQ(NearestFrameRate(24, mpeg), (Rational{24, 1}));
    EXPECT_EQ(NearestFrameRate(29, mpeg), (Rational{30000, 1001}));
    EXPECT_EQ(NearestFrameRate(1000, mpeg), (Rational{60, 1}));
    EXPECT_EQ(NearestFrameRate(12, {{10, 1}, {14, 1}}), (Rational{10, 1}));
    EXPECT_EQ(NearestFrameRate(15, {}), (Rational{15, 1}));
    EXPECT_EQ(FrameRateText({24000, 1001}), "24000/1001");
    EXPECT_EQ(FrameRateText({25, 1}), "25");
    EXPECT_EQ(FrameRateText({50, 2}), "25");
}

// A stored MP4 task with every setting on Auto.
TaskSettings Task(int formatRow, int width, int height, double fps, int sampleRate) {
    TaskSettings record = NewTaskSettings("/videos/clip.mov");
    record.Stored = true;
    record.FormatIndex = formatRow;
    record.OutputDir = "/nonexistent-output/";
    record.SrcSize.Width = width;
    record.SrcSize.Height = height;
    record.SrcFrameRate = fps;
    record.SrcAudioBitRate = 128000;
    record.SrcSampleRate = sampleRate;
    record.Rotate = "0";
    return record;
}

class SourceValuesFitTheEncoder : public ::testing::Test {
protected:
    SourceValuesFitTheEncoder() {
        withTable.ProcessorCount = 1;
        withTable.Capabilities = &table;
        without.ProcessorCount = 1;
    }
    std::string Text(const TaskSettings& record, const BuildContext& context) {
        return BuildOutputOptions(record, context).Options;
    }
    test::FixedCodecCapabilities table;
    BuildContext withTable;
    BuildContext without;
};

TEST_F(SourceValuesFitTheEncoder, SampleRate) {
    TaskSettings record = Task(1, 640, 480, 25, 22050);  // AVI
    record.AudioEncoder = "AC3";
    EXPECT_EQ(test::OptionValue(Text(record, withTable), "-ar"), "32000");
    EXPECT_EQ(test::OptionValue(Text(record, without), "-ar"), "22050");
    record.SampleRate = "22050";  // chosen: passed as chosen
    EXPECT_EQ(test::OptionValue(Text(record, withTable), "-ar"), "22050");

    record = Task(5, 640, 480, 25, 96000);  // MP4, libmp3lame
    EXPECT_EQ(test::OptionValue(Text(record, withTable), "-ar"), "48000");
    record = Task(13, 640, 480, 25, 96000);  // WMV, wmav2 takes any rate
    EXPECT_EQ(test::OptionValue(Text(record, withTable), "-ar"), "96000");
    record = Task(15, 640, 480, 25, 11025);  // AC3 audio-only
    EXPECT_EQ(test::OptionValue(Text(record, withTable), "-ar"), "32000");
}

// The rate has to suit the container as well: MP3 inside MP4 needs 16 kHz,
// in every MP4 row; MOV, AVI, MKV and an MP3 file take 8 kHz MP3 as it is.
TEST_F(SourceValuesFitTheEncoder, SampleRateTheContainerTakes) {
    const struct {
        int row;
        int source;
        const char* rate;
    } cases[] = {
        {5, 8000, "16000"},  {6, 8000, "16000"},  {7, 8000, "16000"},  {8, 8000, "16000"}, {9, 8000, "16000"},
        {10, 8000, "16000"}, {11, 8000, "16000"}, {5, 11025, "16000"}, {4, 8000, "8000"},  {5, 22050, "22050"},
        {1, 8000, "8000"},   {3, 8000, "8000"},   {16, 8000, "8000"},
    };
    for (const auto& c : cases) {
        TaskSettings record = Task(c.row, 640, 480, 25, c.source);
        EXPECT_EQ(test::OptionValue(Text(record, withTable), "-ar"), c.rate) << c.row << " " << c.source;
    }
}

// A quiet source's own rate below the encoder's least is raised to it (WMA
// needs 24 kbit/s); a rate the encoder takes, or one chosen, is kept.
TEST_F(SourceValuesFitTheEncoder, AudioBitRateRaisedToTheEncodersLeast) {
    const struct {
        int row;
        int sourceBitRate;
        const char* chosen;
        const char* expected;
    } cases[] = {
        {13, 12200, "", "24k"},                            // WMV from AMR
        {18, 3000, "", "24k"},                             // WMA from a quiet AAC
        {18, 0, "", "64k"},                                // unknown: the usual 64
        {18, 96000, "", "96k"}, {13, 12200, "16", "16k"},  // chosen: passed as chosen
        {5, 12200, "", "12k"},                             // MP4's AAC takes it
    };
    for (const auto& c : cases) {
        TaskSettings record = Task(c.row, 640, 480, 25, 44100);
        record.SrcAudioBitRate = c.sourceBitRate;
        record.AudioBitRate = c.chosen;
        EXPECT_EQ(test::OptionValue(Text(record, withTable), "-b:a"), c.expected) << c.row << " " << c.sourceBitRate;
    }
    TaskSettings record = Task(13, 640, 480, 25, 44100);
    record.SrcAudioBitRate = 12200;
    EXPECT_EQ(test::OptionValue(Text(record, without), "-b:a"), "12k");
}

TEST_F(SourceValuesFitTheEncoder, FrameRate) {
    TaskSettings record = Task(12, 640, 480, 15, 44100);  // MPG, mpeg1video
    std::string text = Text(record, withTable);
    EXPECT_EQ(test::OptionValue(text, "-r"), "24000/1001");
    // The automatic bit rate still counts the source's 15 frames: 15*640*480*0.8/4200 = 877.7.
    EXPECT_EQ(test::OptionValue(text, "-b:v"), "878k");
    EXPECT_EQ(test::OptionValue(Text(record, without), "-r"), "15");
    EXPECT_EQ(test::OptionValue(Text(record, without), "-b:v"), "878k");

    record.SrcFrameRate = 29.97;
    EXPECT_EQ(test::OptionValue(Text(record, withTable), "-r"), "30");
    record.SrcFrameRate = 49.6;
    EXPECT_EQ(test::OptionValue(Text(record, withTable), "-r"), "50");
    record.FrameRate = "15";  // chosen
    EXPECT_EQ(test::OptionValue(Text(record, withTable), "-r"), "15");

    record = Task(5, 640, 480, 15, 44100);  // libx264 takes any rate
    EXPECT_EQ(test::OptionValue(Text(record, withTable), "-r"), "15");
}

TEST_F(SourceValuesFitTheEncoder, KeptPictureSize) {
    TaskSettings record = Task(5, 321, 241, 25, 44100);  // MP4, libx264 in yuv420p
    std::string text = Text(record, withTable);
    EXPECT_EQ(test::OptionValue(text, "-vf"), "scale=320:240");
    EXPECT_EQ(text.find("-aspect"), std::string::npos) << text;
    OutputValues values = ComputeOutputValues(record, withTable);
    EXPECT_EQ(values.Size, "x321x241");
    EXPECT_EQ(values.VBitRate, "238");  // from the source size: 25*321*241*0.8/6490 = 238.4

    EXPECT_EQ(Text(record, without).find("-vf"), std::string::npos);

    record.Flip = FlipMode::Mirror;
    EXPECT_EQ(test::OptionValue(Text(record, withTable), "-vf"), "scale=320:240,hflip");

    record.Flip = FlipMode::None;
    record.Rotate = "90";
    text = Text(record, withTable);
    EXPECT_EQ(test::OptionValue(text, "-vf"), "scale=320:320,rotate=1.5707963267949");
    EXPECT_EQ(test::OptionValue(text, "-aspect"), "241:321");
    EXPECT_EQ(test::OptionValue(Text(record, without), "-vf"), "scale=321:321,rotate=1.5707963267949");

    // An even source needs nothing; a chosen size is the user's.
    record = Task(5, 640, 480, 25, 44100);
    EXPECT_EQ(Text(record, withTable).find("-vf"), std::string::npos);
    record = Task(13, 321, 241, 25, 44100);  // wmv2 in the table takes any size
    EXPECT_EQ(Text(record, withTable).find("-vf"), std::string::npos);
    record = Task(1, 321, 241, 25, 44100);  // AVI, libxvid is 4:2:0 too
    EXPECT_EQ(test::OptionValue(Text(record, withTable), "-vf"), "scale=320:240");
}

}  // namespace
}  // namespace orbisk

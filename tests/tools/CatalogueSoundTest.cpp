// Sources whose sound the formats do not simply take: a low sample rate that
// the MP4 muxer refuses for MP3, and a video without any sound. orbisk-convert
// with every setting Auto; ffprobe and a full decode judge the outputs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tools/ToolFixtures.h"
#include "tools/ToolRunner.h"

namespace fs = std::filesystem;

namespace orbisk::test {
namespace {

std::string LowRateSource(int rate) {
    return MakeMedia("sound-low-" + std::to_string(rate) + ".mkv",
                     "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                     "-f lavfi -i sine=frequency=440:sample_rate=" +
                         std::to_string(rate) + ":duration=1 -c:v mpeg4 -q:v 5 -c:a pcm_s16le -shortest");
}

std::string SilentVideo() {
    return MakeMedia("sound-none.mkv", "-f lavfi -i testsrc=size=160x120:rate=25:duration=1.2 -c:v mpeg4 -q:v 5");
}

std::string PlayErrors(const std::string& file) {
    std::string out;
    int rc = RunCommand("ffmpeg -v error -nostdin -i " + ShellQuote(file) + " -f null - 2>&1", &out);
    return rc == 0 ? out : "exit " + std::to_string(rc) + ": " + out;
}

double StreamDuration(const ProbeResult& probe, const std::string& type) {
    return std::atof(probe.Stream(type, "duration").c_str());
}

// Converts source with --format row into a fresh folder; the output's path, or "" when none was written.
std::string Convert(const std::string& source, int row, const std::string& tag, ToolResult& result) {
    const std::string outDir = TempDir() + "/" + tag + "-" + std::to_string(row) + "/";
    fs::create_directories(outDir);
    result = RunConvert({"-q", "--format", std::to_string(row), "--output-dir", outDir, source});
    for (const auto& entry : fs::directory_iterator(outDir)) return entry.path().string();
    return {};
}

struct LowRateCase {
    int row;
    int rate;
};

class LowRateSound : public ::testing::TestWithParam<LowRateCase> {};

// MP3 in MP4 needs 16 kHz or more: Auto moves the rate up instead of failing.
TEST_P(LowRateSound, Mp4RowsMoveTheRateToOneTheContainerTakes) {
    const LowRateCase& c = GetParam();
    ToolResult result;
    const std::string output = Convert(LowRateSource(c.rate), c.row, "low" + std::to_string(c.rate), result);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    ProbeResult probe = Probe(output);
    EXPECT_EQ(probe.Stream("audio", "codec_name"), "mp3");
    EXPECT_GE(std::atoi(probe.Stream("audio", "sample_rate").c_str()), 16000);
    EXPECT_EQ(PlayErrors(output), "");
}

const LowRateCase kLowRates[] = {{5, 8000}, {6, 8000},  {7, 8000},  {8, 8000},
                                 {9, 8000}, {10, 8000}, {11, 8000}, {5, 11025}};

INSTANTIATE_TEST_SUITE_P(CatalogueSound, LowRateSound, ::testing::ValuesIn(kLowRates), [](const auto& info) {
    return "Row" + std::to_string(info.param.row) + "_" + std::to_string(info.param.rate) + "Hz";
});

// The PSP player wants one picture and one sound track: a video without sound
// gets a silent one of its length.
TEST(CatalogueSound, PspRowsGiveAVideoWithoutSoundASilentTrackOfItsLength) {
    for (int row : {10, 11}) {
        SCOPED_TRACE(row);
        ToolResult result;
        const std::string output = Convert(SilentVideo(), row, "psp", result);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        ProbeResult probe = Probe(output);
        ASSERT_EQ(probe.StreamCount("audio"), 1);
        EXPECT_EQ(probe.StreamCount("video"), 1);
        EXPECT_NEAR(StreamDuration(probe, "audio"), StreamDuration(probe, "video"), 0.1);
        EXPECT_NEAR(StreamDuration(probe, "video"), 1.2, 0.1);
        EXPECT_EQ(PlayErrors(output), "");
        // Silence: every decoded sample is zero.
        std::string samples;
        RunCommand("ffmpeg -v error -nostdin -i " + ShellQuote(output) + " -map 0:a -f s16le - 2>/dev/null", &samples);
        EXPECT_GT(samples.size(), 44100u);
        EXPECT_EQ(samples.find_first_not_of('\0'), std::string::npos) << "not silent";
    }
}

// The audio-only formats have nothing to write: the task is refused when it
// is queued, in plain words, and nothing is written.
TEST(CatalogueSound, AudioRowsRefuseAVideoWithoutSoundWhenQueued) {
    for (int row = 14; row <= 18; ++row) {
        SCOPED_TRACE(row);
        ToolResult result;
        const std::string output = Convert(SilentVideo(), row, "audio", result);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("The source has no sound track."), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("does not contain any stream"), std::string::npos) << result.err;
        EXPECT_EQ(output, "");
    }
}

}  // namespace
}  // namespace orbisk::test

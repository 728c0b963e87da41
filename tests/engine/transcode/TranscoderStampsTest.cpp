// Time stamps on the way through a run: every output packet later than the one
// before it, clock jumps of broadcast formats taken out, long gaps not filled
// with an endless frozen picture, and the same bytes however the threads ran.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "TranscodeRun.h"
#include "engine/transcode/VideoFrameSync.h"
#include "support/MediaFixtures.h"
#include "support/QuietFfmpeg.h"

namespace orbisk {
namespace {

namespace fs = std::filesystem;
using test::MakeMedia;
using test::RunCommand;
using test::ShellQuote;

TranscodeResult RunEngine(const std::string& source, const std::string& outputText, const std::string& target) {
    fs::remove(target);
    return test::RunTranscode(source, "", outputText, target).result;
}

std::string Target(const std::string& name) { return (fs::path(test::TempDir()) / name).string(); }

// Decoding times of one stream's packets, in file order ("v" or "a").
std::vector<int64_t> PacketTimes(const std::string& path, const char* stream) {
    std::string out;
    RunCommand("ffprobe -v error -select_streams " + std::string(stream) +
                   " -show_entries packet=dts_time -of csv=p=0 " + ShellQuote(path),
               &out);
    std::vector<int64_t> times;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line == "N/A") continue;
        times.push_back(std::llround(std::stod(line) * 1e6));
    }
    return times;
}

// What decoding the whole file complains about; "" when it plays cleanly.
std::string PlayErrors(const std::string& path) {
    std::string out;
    RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(path) + " -f null - 2>&1", &out);
    return out;
}

int CountVideoFrames(const std::string& path) {
    std::string out;
    RunCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 " +
                   ShellQuote(path),
               &out);
    return out.empty() ? -1 : std::stoi(out);
}

double Duration(const std::string& path) {
    const std::string text = test::Probe(path).Get("format.duration");
    return text.empty() || text == "N/A" ? -1 : std::stod(text);
}

// ---------------------------------------------------------------------------
// Audio decoders that hold a frame back (WMA) hand it out at the end without a
// time stamp; it continues the clock instead of repeating the last packet's time.

std::string WmvSource() {
    return MakeMedia("stamps-wma.wmv",
                     "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                     "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -c:v wmv2 -c:a wmav2 -shortest");
}

struct StampCase {
    const char* name;
    const char* extension;
    const char* outputText;
};

void PrintTo(const StampCase& c, std::ostream* out) { *out << c.name; }

const StampCase kWmvCases[] = {
    {"Mpg", ".mpg", " -b:a 128k -b:v 400k -ar 44100 -r 25 -c:a ac3 -c:v mpeg1video -sn"},
    {"Flv", ".flv", " -b:a 128k -b:v 300k -ar 44100 -r 25 -c:a libmp3lame -c:v libx264 -pix_fmt yuv420p -sn"},
    {"Mkv", ".mkv", " -b:a 128k -b:v 300k -ar 44100 -r 25 -c:a libmp3lame -c:v libx264 -pix_fmt yuv420p -sn"},
    {"Wmv", ".wmv", " -b:a 128k -b:v 300k -ar 44100 -r 25 -c:a wmav2 -c:v wmv2 -sn"},
    {"Mp4Aac", ".mp4", " -b:a 128k -b:v 300k -ar 44100 -r 25 -c:a aac -c:v mpeg4 -sn"},
    {"Wma", ".wma", " -b:a 128k -vn -ar 44100 -c:a wmav2 -sn"},
    {"Ac3", ".ac3", " -b:a 128k -vn -ar 44100 -c:a ac3 -sn"},
};

class HeldBackAudioTest : public ::testing::TestWithParam<StampCase> {};

TEST_P(HeldBackAudioTest, EveryPacketLaterThanTheOneBefore) {
    const StampCase& c = GetParam();
    const std::string target = Target(std::string("wma-") + c.name + c.extension);
    const TranscodeResult result = RunEngine(WmvSource(), c.outputText, target);
    ASSERT_TRUE(result.completed) << result.error;
    for (const char* stream : {"a", "v"}) {
        const std::vector<int64_t> times = PacketTimes(target, stream);
        for (size_t i = 1; i < times.size(); ++i) EXPECT_LT(times[i - 1], times[i]) << stream << " packet " << i;
    }
    EXPECT_EQ(PlayErrors(target), "");
}

INSTANTIATE_TEST_SUITE_P(Outputs, HeldBackAudioTest, ::testing::ValuesIn(kWmvCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The same task run at the same time on several threads writes the same bytes
// as when it runs alone: nothing in the output depends on how threads interleave.
TEST(TranscoderDeterminism, ConcurrentRunsWriteTheSameBytes) {
    const char* text = " -b:a 96k -b:v 439k -ar 44100 -r 25 -c:a ac3 -c:v mpeg1video -sn";
    const std::string alone = Target("alone.mpg");
    ASSERT_TRUE(RunEngine(WmvSource(), text, alone).completed);
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::vector<std::thread> threads;
    std::vector<std::string> targets;
    for (int i = 0; i < 3; ++i) targets.push_back(Target("together" + std::to_string(i) + ".mpg"));
    for (const std::string& target : targets)
        threads.emplace_back([&, target] { RunEngine(WmvSource(), text, target); });
    for (std::thread& thread : threads) thread.join();
    const std::string expected = bytes(alone);
    ASSERT_FALSE(expected.empty());
    for (const std::string& target : targets) EXPECT_TRUE(bytes(target) == expected) << target;
}

// ---------------------------------------------------------------------------
// A clock that jumps an hour forward after one second, in both streams, as in a
// broadcast recording joined from two pieces: two pieces made apart, the second
// stamped an hour later, joined byte for byte with their stamps kept.
std::string JumpSource(const std::string& name, const std::string& format) {
    const std::string piece =
        "-f lavfi -i testsrc=size=96x64:rate=25:duration=1 -f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 "
        "-c:v mpeg2video -bf 2 -g 12 -c:a mp2 -shortest -f " +
        format;
    const std::string first = MakeMedia("piece1-" + name, piece);
    const std::string second = MakeMedia("piece2-" + name, piece + " -output_ts_offset 3600");
    return MakeMedia(name,
                     "-copyts -i " + ShellQuote("concat:" + first + "|" + second) + " -map 0 -c copy -f " + format);
}

struct JumpCase {
    const char* name;
    const char* sourceName;
    const char* sourceFormat;
    const char* extension;
    const char* outputText;
};

void PrintTo(const JumpCase& c, std::ostream* out) { *out << c.name; }

const JumpCase kJumpCases[] = {
    {"TransportStreamToMpg", "jump.ts", "mpegts", ".mpg", " -b:a 128k -ar 48000 -r 25 -c:a ac3 -c:v mpeg1video -sn"},
    {"TransportStreamToAvi", "jump.ts", "mpegts", ".avi", " -b:a 128k -ar 48000 -r 25 -c:a libmp3lame -c:v mpeg4 -sn"},
    {"TransportStreamToMkv", "jump.ts", "mpegts", ".mkv",
     " -b:a 128k -ar 48000 -r 25 -c:a libmp3lame -c:v libx264 -pix_fmt yuv420p -sn"},
    {"ProgramStreamToWmv", "jump.mpg", "mpeg", ".wmv", " -b:a 128k -ar 48000 -r 25 -c:a wmav2 -c:v wmv2 -sn"},
    {"ProgramStreamToMpg", "jump.mpg", "mpeg", ".mpg", " -b:a 128k -ar 48000 -r 25 -c:a ac3 -c:v mpeg1video -sn"},
};

class ClockJumpTest : public ::testing::TestWithParam<JumpCase> {};

TEST_P(ClockJumpTest, JumpIsTakenOutOfBothStreams) {
    const JumpCase& c = GetParam();
    const std::string source = JumpSource(c.sourceName, c.sourceFormat);
    const std::string target = Target(std::string("jump-") + c.name + c.extension);
    const TranscodeResult result = RunEngine(source, c.outputText, target);
    ASSERT_TRUE(result.completed) << result.error;
    EXPECT_NEAR(Duration(target), 2.0, 0.3);
    EXPECT_NEAR(CountVideoFrames(target), 50, 3);
    for (const char* stream : {"a", "v"}) {
        const std::vector<int64_t> times = PacketTimes(target, stream);
        ASSERT_FALSE(times.empty()) << stream;
        EXPECT_LT(times.back() - times.front(), 2500000) << stream;
    }
    EXPECT_EQ(PlayErrors(target), "");
}

INSTANTIATE_TEST_SUITE_P(Sources, ClockJumpTest, ::testing::ValuesIn(kJumpCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A format whose clock does not restart keeps its gap, but an output that must
// fill it repeats the picture for at most the limit; the rest of the gap is cut.
TEST(LongGapTest, RepeatsArePutAnEndTo) {
    const std::string source =
        MakeMedia("gap-hour.mkv",
                  "-f lavfi -i testsrc=size=96x64:rate=25:duration=2 "
                  "-vf \"setpts='PTS+if(gte(T,1),3600/TB,0)'\" -fps_mode passthrough -c:v libx264 -pix_fmt yuv420p");
    const std::string target = Target("gap-hour.avi");
    const TranscodeResult result = RunEngine(source, " -b:v 100k -r 25 -c:v mpeg4 -sn", target);
    ASSERT_TRUE(result.completed) << result.error;
    const double limit = static_cast<double>(kLongestRepeatSeconds);
    EXPECT_NEAR(Duration(target), 2.0 + limit, 1.0);
    EXPECT_EQ(PlayErrors(target), "");
}

}  // namespace
}  // namespace orbisk

// MPEG programme-stream outputs: the muxer is set up as the ffmpeg tool sets it
// up for the same option texts, and every audio frame reads back with a time
// stamp of its own, also where a frame's header is cut between two packs.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "TranscodeRun.h"
#include "support/MediaFixtures.h"

extern "C" {
#include <libavutil/log.h>
}

namespace orbisk {
namespace {

namespace fs = std::filesystem;
using test::MakeMedia;
using test::RunCommand;
using test::ShellQuote;

const bool kQuietLibraries = [] {
    av_log_set_level(AV_LOG_QUIET);
    return true;
}();

// A DVD's kind of file: MPEG-2 video and AC-3 sound in a programme stream.
std::string DvdLikeSource() {
    return MakeMedia("dvd.vob",
                     "-f lavfi -i testsrc2=size=320x240:rate=25:duration=3 "
                     "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=3 "
                     "-c:v mpeg2video -b:v 3M -c:a ac3 -b:a 448k -f dvd");
}

std::string Target(const std::string& name) { return (fs::path(test::TempDir()) / name).string(); }

// What reading the file back through the ffmpeg tool complains of: one line
// per audio frame that repeats the time stamp of the frame before.
int RepeatedStamps(const std::string& path) {
    std::string log;
    RunCommand("ffmpeg -hide_banner -v error -i " + ShellQuote(path) + " -f null - 2>&1", &log);
    int count = 0;
    for (size_t at = log.find("non monotonically"); at != std::string::npos;
         at = log.find("non monotonically", at + 1))
        ++count;
    return count;
}

// Audio packet times (90 kHz ticks) in file order.
std::vector<long long> AudioTimes(const std::string& path) {
    std::string out;
    RunCommand("ffprobe -v error -select_streams a:0 -show_entries packet=pts -of csv=p=0 " + ShellQuote(path), &out);
    std::vector<long long> times;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line != "N/A") times.push_back(std::stoll(line));
    return times;
}

TEST(ProgramStreamOutput, TheToolsOwnOutputShowsTheFault) {
    // The fixture is one where the programme-stream muxer cuts an AC-3 frame
    // header between two packs: the tool's output of the same texts repeats a
    // time stamp. Without this the test below would prove nothing.
    const std::string tool = Target("tool.mpg");
    ASSERT_EQ(RunCommand("ffmpeg -v quiet -y -i " + ShellQuote(DvdLikeSource()) +
                         " -c:v mpeg1video -b:v 2000k -c:a ac3 -b:a 96k " + ShellQuote(tool)),
              0);
    EXPECT_GT(RepeatedStamps(tool), 0);
}

TEST(ProgramStreamOutput, EveryAudioFrameReadsBackWithItsOwnStamp) {
    const struct {
        const char* name;
        const char* options;
        long long frameTicks;  // one audio frame at 48 kHz, in 90 kHz ticks
    } cases[] = {
        {"ac3-96k.mpg", "-c:v mpeg1video -b:v 2000k -c:a ac3 -b:a 96k", 2880},
        {"ac3-448k.mpg", "-c:v mpeg1video -b:v 2000k -c:a ac3 -b:a 448k", 2880},
        {"mp2-96k.mpg", "-c:v mpeg1video -b:v 2000k -c:a mp2 -b:a 96k", 2160},
        {"vob-ac3-96k.vob", "-f vob -c:v mpeg2video -b:v 2000k -c:a ac3 -b:a 96k", 2880},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = Target(c.name);
        const TranscodeResult result = test::RunTranscode(DvdLikeSource(), "", c.options, target).result;
        ASSERT_TRUE(result.completed) << result.error;
        EXPECT_EQ(RepeatedStamps(target), 0);
        // Frames read back one frame apart: a stamp taken off is filled in
        // from the frame before, exactly.
        const std::vector<long long> times = AudioTimes(target);
        ASSERT_GT(times.size(), 50u);
        for (size_t i = 1; i < times.size(); ++i) ASSERT_EQ(times[i] - times[i - 1], c.frameTicks) << "frame " << i;
    }
}

TEST(ProgramStreamOutput, MuxDelayAndPreloadAreSetUpAsTheToolDoes) {
    // Same texts, same file: the tool's pack headers, mux rate and start.
    const std::string options = "-c:v mpeg1video -b:v 2000k -c:a mp2 -b:a 192k -muxdelay 0.2 -muxpreload 0.3";
    const std::string ours = Target("timing.mpg");
    const std::string tool = Target("timing-tool.mpg");
    const TranscodeResult result = test::RunTranscode(DvdLikeSource(), "", options, ours).result;
    ASSERT_TRUE(result.completed) << result.error;
    ASSERT_EQ(RunCommand("ffmpeg -v quiet -y -i " + ShellQuote(DvdLikeSource()) + " " + options + " " +
                         ShellQuote(tool)),
              0);
    EXPECT_EQ(fs::file_size(ours), fs::file_size(tool));
    EXPECT_EQ(test::Probe(ours).Get("format.start_time"), test::Probe(tool).Get("format.start_time"));
}

}  // namespace
}  // namespace orbisk

// The encoders on threads of their own: the file is the one every stage on the
// task's thread writes, byte for byte; a stop while frames wait for an encoder
// ends the run without a file; no thread of a run outlives it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/transcode/TranscodeRun.h"
#include "support/MediaFixtures.h"
#include "support/QuietFfmpeg.h"

namespace orbisk {
namespace {

namespace fs = std::filesystem;
using test::MakeMedia;
using test::RunTranscode;
using test::TempDir;

std::string Source() {
    return MakeMedia("encoder-threads-av.mkv",
                     "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 "
                     "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
                     "-c:v mpeg4 -q:v 5 -c:a aac -ac 2 -shortest");
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// This process's threads: FFmpeg's pools and ours alike.
long ThreadCount() {
    return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator());
}

fs::path FreshFolder(const std::string& name) {
    const fs::path folder = fs::path(TempDir()) / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

TEST(EncoderThreads, TheFileIsTheSerialOneAndNoThreadOutlivesTheRun) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"x264.mp4", " -c:v libx264 -preset ultrafast -c:a aac"},
        // Repeated pictures from the frame sync, each its own frame for the encoder.
        {"dups.avi", " -c:v mpeg4 -r 50 -c:a libmp3lame"},
        // Both streams end at -t, each flushed while the other still runs.
        {"cut.wmv", " -c:v wmv2 -c:a wmav2 -t 1.3"},
        {"silent.mp4", " -c:v libx264 -preset ultrafast -an"},
    };
    const std::string source = Source();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = FreshFolder("encoder-threads-same");
        const fs::path serial = folder / (std::string("serial-") + c.name);
        const fs::path threaded = folder / (std::string("threaded-") + c.name);

        setenv("ORBISK_ENCODER_THREADS", "0", 1);
        ASSERT_FALSE(Transcoder::ThreadedEncoding());
        test::TranscodeRun one = RunTranscode(source, "", c.text, serial.string());
        unsetenv("ORBISK_ENCODER_THREADS");
        ASSERT_TRUE(one.result.completed) << one.result.error;

        ASSERT_TRUE(Transcoder::ThreadedEncoding());
        const long before = ThreadCount();
        test::TranscodeRun two = RunTranscode(source, "", c.text, threaded.string());
        EXPECT_EQ(ThreadCount(), before);
        ASSERT_TRUE(two.result.completed) << two.result.error;

        const std::string expected = ReadAll(serial);
        ASSERT_GT(expected.size(), 1000u);
        EXPECT_TRUE(ReadAll(threaded) == expected) << threaded << " differs from " << serial;
        EXPECT_EQ(two.reports.back().videoFrames, one.reports.back().videoFrames);
    }
}

// A slow encoder with frames queued before it: a stop from the owner's thread
// ends the run at the frame being encoded, drops the rest and leaves no file.
TEST(EncoderThreads, AStopWhileFramesWaitForTheEncoderLeavesNothing) {
    const std::string source = MakeMedia("encoder-threads-large.mkv",
                                         "-f lavfi -i testsrc=size=1280x720:rate=25:duration=3 -c:v mpeg4 -q:v 5");
    const fs::path folder = FreshFolder("encoder-threads-stop");
    const fs::path target = folder / "stopped.mp4";
    TaskControl control;
    std::atomic<bool> encoding{false};
    std::atomic<bool> ended{false};
    const long before = ThreadCount();
    test::TranscodeRun run;
    std::thread task([&] {
        run = RunTranscode(source, "", " -c:v libx264 -preset veryslow", target.string(), &control,
                           [&](const TranscodeProgress& report) {
                               if (report.videoFrames >= 12) encoding = true;
                           });
        ended = true;
    });
    while (!encoding && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    control.RequestStop();
    task.join();
    EXPECT_TRUE(run.result.stopped) << run.result.error;
    EXPECT_FALSE(run.result.completed);
    EXPECT_TRUE(run.result.error.empty()) << run.result.error;
    EXPECT_TRUE(fs::is_empty(folder)) << "neither the file nor its partial file stays";
    EXPECT_EQ(ThreadCount(), before);
}

}  // namespace
}  // namespace orbisk

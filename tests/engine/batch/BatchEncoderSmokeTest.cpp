// The batch encoder with the real transcoder on tiny media: events and files
// as the program sees them.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/EncoderEventPump.h"
#include "engine/batch/BatchEncoder.h"
#include "support/MediaFixtures.h"

namespace orbisk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Two seconds of 160x120 video at 25 frames a second with a 44.1 kHz tone; -shortest keeps both
// streams at the same 2 s length, so the video has 2 × 25 = 50 frames.
std::string Source() {
    return test::MakeMedia("smoke-source.mkv",
                           "-f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                           "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
                           "-c:v mpeg4 -c:a pcm_s16le -shortest");
}

// Removes what an earlier run left, so the existence checks below depend only on this run.
std::string Fresh(const std::string& name) {
    fs::path path = fs::path(test::TempDir()) / name;
    fs::remove(path);
    return path.string();
}

TEST(BatchEncoderSmoke, ConvertsABatchAndReportsEachTask) {
    BatchEncoder encoder;
    test::EncoderEventPump pump;
    pump.Attach(encoder);
    std::string source = Source();
    std::string video = Fresh("smoke-video.mp4");
    // The folder is never created, so this task can only fail once it runs.
    std::string broken = test::TempDir() + "/no-such-folder/smoke-broken.mp4";
    std::string audio = Fresh("smoke-audio.mp3");

    ASSERT_EQ(encoder.AddTask(source, {source, ""}), 0) << encoder.LastError();
    ASSERT_EQ(
        encoder.SetOutput(0, video, {video, " -c:v libx264 -b:v 300k -r 25 -pix_fmt yuv420p -c:a aac -threads 2"}), 0)
        << encoder.LastError();
    ASSERT_EQ(encoder.AddTask(source, {source, ""}), 1);
    // An option the engine cannot apply is refused at once, naming it.
    EXPECT_LT(encoder.SetOutput(1, broken, {broken, " -c:v no_such_encoder"}), 0);
    EXPECT_NE(encoder.LastError().find("no_such_encoder"), std::string::npos) << encoder.LastError();
    // A folder that does not exist fails only when the task runs.
    ASSERT_EQ(encoder.SetOutput(1, broken, {broken, " -c:v mpeg4"}), 0) << encoder.LastError();
    // The third task keeps audio only (-vn), which is why its progress later reports no frame
    // rate.
    ASSERT_EQ(encoder.AddTask(source, {source, ""}), 2);
    ASSERT_EQ(encoder.SetOutput(2, audio, {audio, " -vn -c:a libmp3lame -b:a 128k"}), 0) << encoder.LastError();

    // One task at a time, in queue order; the pump records each event in the order it is handled.
    ASSERT_TRUE(encoder.StartTask(1));
    ASSERT_TRUE(pump.PumpUntilFinished(60s));
    ASSERT_EQ(pump.TerminateLines(), (std::vector<std::string>{"T0 completed", "T1 failed", "T2 completed", "T-1"}));
    // The terminate events arrive in task order, so index 1 is the broken task.
    EXPECT_NE(pump.terminates[1].FailureText.find("No such file or directory"), std::string::npos)
        << pump.terminates[1].FailureText;
    // A failed task leaves no file under its output name.
    EXPECT_FALSE(fs::exists(broken));

    // The last report of a task carries its final figures.
    auto lastOf = [&](int task) {
        // Stays default-constructed if the task reported nothing; the TaskIndex checks below catch
        // that case.
        ProgressInfo last;
        for (const auto& p : pump.progress)
            if (p.info.TaskIndex == task) last = p.info;
        return last;
    };
    ProgressInfo v = lastOf(0);
    EXPECT_EQ(v.TaskIndex, 0);
    // Times are in microseconds: 2 s is 2,000,000, with 0.1 s of tolerance.
    EXPECT_NEAR(v.ElapsedTime, 2'000'000, 100'000);
    EXPECT_NEAR(v.TotalTime, 2'000'000, 100'000);
    EXPECT_GT(v.FramesPerSecond, 0);
    // All 50 source frames reach the output.
    EXPECT_EQ(v.VideoFrames, 50);
    ProgressInfo a = lastOf(2);
    EXPECT_EQ(a.TaskIndex, 2);
    EXPECT_EQ(a.FramesPerSecond, -1);  // no video in the output
    EXPECT_NEAR(a.ElapsedTime, 2'000'000, 100'000);

    test::ProbeResult probe = test::Probe(video);
    EXPECT_EQ(probe.Stream("video", "codec_name"), "h264");
    EXPECT_EQ(probe.Stream("audio", "codec_name"), "aac");
    EXPECT_EQ(test::Probe(audio).Stream("audio", "codec_name"), "mp3");
}

// A 20 s source at 640x360 with a slow preset on one thread, so the task is still running when it
// is stopped.
TEST(BatchEncoderSmoke, StopRemovesTheUnfinishedOutput) {
    std::string source =
        test::MakeMedia("smoke-long.mkv", "-f lavfi -i testsrc=size=640x360:rate=25:duration=20 -c:v mpeg4 -q:v 5");
    BatchEncoder encoder;
    test::EncoderEventPump pump;
    pump.Attach(encoder);
    std::string output = Fresh("smoke-stopped.mp4");
    ASSERT_EQ(encoder.AddTask(source, {source, ""}), 0) << encoder.LastError();
    ASSERT_EQ(encoder.SetOutput(0, output, {output, " -c:v libx264 -preset slow -b:v 2000k -threads 1"}), 0)
        << encoder.LastError();
    ASSERT_TRUE(encoder.StartTask(1));
    // The first progress event shows the conversion has begun writing.
    ASSERT_TRUE(pump.PumpUntil([&] { return !pump.progress.empty(); }, 20s));
    encoder.Pause();
    // Stop comes while the task is paused, after its queued events have had time to arrive.
    pump.PumpFor(50ms);
    encoder.Stop(false);
    ASSERT_TRUE(pump.PumpUntilFinished(20s));
    EXPECT_EQ(pump.TerminateLines(), (std::vector<std::string>{"T0 stopped", "T-1"}));
    // A stopped task leaves nothing under the output name.
    EXPECT_FALSE(fs::exists(output));
}

}  // namespace
}  // namespace orbisk

// FFmpeg's logged reasons reach the capture of the task they belong to,
// whichever thread logs them: a codec's own threads log through the codec's
// context, which names the task's thread.
#include "engine/ffmpeg/FfmpegLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
}

namespace orbisk {
namespace {

const bool kQuietLibraries = [] {
    av_log_set_level(AV_LOG_QUIET);
    return true;
}();

struct Codec {
    AVCodecContext* context = avcodec_alloc_context3(nullptr);
    ~Codec() { avcodec_free_context(&context); }
};

void LogFromAnotherThread(void* object, const char* text) {
    std::thread([&] { av_log(object, AV_LOG_ERROR, "%s\n", text); }).join();
}

TEST(FfmpegLog, LinesOfThisThreadAndOfItsCodecsThreadsAreCaught) {
    Codec mine;
    FfmpegLogCapture capture;
    FfmpegLogCapture::ClaimContext(mine.context);
    av_log(mine.context, AV_LOG_ERROR, "said here\n");
    LogFromAnotherThread(mine.context, "said by a codec thread");
    av_log(mine.context, AV_LOG_WARNING, "only a warning\n");
    EXPECT_EQ(capture.Detail(), " (said here; said by a codec thread)");
}

TEST(FfmpegLog, InnermostCaptureTakesTheLinesWhileItLives) {
    Codec mine;
    FfmpegLogCapture outer;
    FfmpegLogCapture::ClaimContext(mine.context);
    {
        FfmpegLogCapture inner;
        LogFromAnotherThread(mine.context, "inner");
        EXPECT_EQ(inner.Detail(), " (inner)");
    }
    LogFromAnotherThread(mine.context, "outer");
    EXPECT_EQ(outer.Detail(), " (outer)");
}

// Two tasks at once: each codec's lines reach its own task only; a line that
// names no task's context goes to neither.
TEST(FfmpegLog, TwoTasksKeepTheirLinesApart) {
    Codec first, second, nobodys;
    std::string firstDetail, secondDetail;
    std::atomic<int> ready{0};
    std::atomic<bool> logged{false};
    auto task = [&](Codec& codec, std::string& detail) {
        FfmpegLogCapture capture;
        FfmpegLogCapture::ClaimContext(codec.context);
        ++ready;
        while (!logged) std::this_thread::yield();
        detail = capture.Detail();
    };
    std::thread a(task, std::ref(first), std::ref(firstDetail));
    std::thread b(task, std::ref(second), std::ref(secondDetail));
    while (ready < 2) std::this_thread::yield();
    LogFromAnotherThread(first.context, "first's");
    LogFromAnotherThread(second.context, "second's");
    LogFromAnotherThread(nobodys.context, "nobody's");
    logged = true;
    a.join();
    b.join();
    EXPECT_EQ(firstDetail, " (first's)");
    EXPECT_EQ(secondDetail, " (second's)");
}

TEST(FfmpegLog, SilenceKeepsTrialRefusalsOut) {
    FfmpegLogCapture capture;
    {
        FfmpegLogSilence quiet;
        av_log(nullptr, AV_LOG_ERROR, "expected refusal\n");
    }
    av_log(nullptr, AV_LOG_ERROR, "real reason\n");
    EXPECT_EQ(capture.Detail(), " (real reason)");
}

}  // namespace
}  // namespace orbisk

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

// A damaged source makes a decoder complain at every frame: a failure keeps
// the first 300 characters of it, never a character cut in two.
TEST(FfmpegLog, DetailStopsAtThreeHundredCharacters) {
    const std::string chinese = "\u4e2d\u6587";  // two characters, three bytes each
    struct Case {
        size_t lines;
        const char* text;
    };
    for (const Case& c : {Case{40, "error while decoding MB 12 7, bytestream -5 in frame"}, Case{400, nullptr}}) {
        FfmpegLogCapture capture;
        for (size_t i = 0; i < c.lines; ++i) {
            const std::string line =
                c.text ? std::string(c.text) + " " + std::to_string(i) : chinese + std::to_string(i);
            av_log(nullptr, AV_LOG_ERROR, "%s\n", line.c_str());
        }
        const std::string detail = capture.Detail();
        ASSERT_GE(detail.size(), 5u);
        const std::string inside = detail.substr(2, detail.size() - 3);
        size_t characters = 0;
        for (unsigned char byte : inside) characters += (byte & 0xC0) != 0x80;
        EXPECT_EQ(characters, kFfmpegReasonLimit + 1) << "300 and the ellipsis";
        EXPECT_EQ(inside.substr(inside.size() - 3), "\u2026");
        EXPECT_EQ(inside.rfind(c.text ? c.text : chinese, 0), 0u) << "the first lines are kept";
    }
    FfmpegLogCapture shortOne;
    av_log(nullptr, AV_LOG_ERROR, "Invalid NAL unit size\n");
    EXPECT_EQ(shortOne.Detail(), " (Invalid NAL unit size)") << "a short reason stays whole";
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

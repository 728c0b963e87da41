// The encoders on threads of their own: the packets reach the muxer in the
// order of the frames handed over, whatever the threads' timing (stand-in
// encoders); the file is the one every stage on the task's thread writes, byte
// for byte; a stop while frames wait for an encoder ends the run without a
// file; no thread of a run outlives it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "engine/transcode/EncoderThreads.h"
#include "engine/transcode/TranscodeRun.h"
#include "support/MediaFixtures.h"
#include "support/ProcessThreads.h"
#include "support/QuietFfmpeg.h"

namespace orbisk {
namespace {

namespace fs = std::filesystem;
using test::MakeMedia;
using test::ReadWholeFile;
using test::RunTranscode;
using test::TempDir;
using test::ThreadCount;

std::string Source() {
    return MakeMedia("encoder-threads-av.mkv",
                     "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 "
                     "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
                     "-c:v mpeg4 -q:v 5 -c:a aac -ac 2 -shortest");
}

fs::path FreshFolder(const std::string& name) { return test::FreshTempFolder(name); }

// A stand-in encoder: each frame's packet (stamped with the frame's pts)
// comes out `delay` frames later, as from an encoder that looks ahead; the
// flush gives the rest. A send may sleep a little, so every run times the
// threads differently; a send of the frame stamped failAt is refused; while
// held, a send waits for Release.
class FakeEncoder {
public:
    explicit FakeEncoder(size_t delay, int64_t failAt = -1, unsigned seed = 1)
        : m_delay(delay), m_failAt(failAt), m_random(seed) {}

    EncoderCalls Calls() {
        EncoderCalls calls;
        calls.send = [this](AVFrame* frame) { return Send(frame); };
        calls.receive = [this](AVPacket* packet) { return Receive(packet); };
        calls.name = "fake";
        return calls;
    }
    void Hold() { m_held = true; }
    void Release() {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_released.notify_all();
    }

private:
    int Send(AVFrame* frame) {
        {
            std::unique_lock lock(m_mutex);
            m_released.wait(lock, [this] { return !m_held; });
        }
        std::this_thread::sleep_for(std::chrono::microseconds(m_random() % 200));
        if (!frame) {
            m_flushing = true;
            return 0;
        }
        if (frame->pts == m_failAt) return AVERROR(EINVAL);
        m_waiting.push_back(frame->pts);
        return 0;
    }
    int Receive(AVPacket* packet) {
        if (m_waiting.size() > m_delay || (m_flushing && !m_waiting.empty())) {
            packet->pts = m_waiting.front();
            m_waiting.erase(m_waiting.begin());
            return 0;
        }
        return m_flushing ? AVERROR_EOF : AVERROR(EAGAIN);
    }

    size_t m_delay;
    int64_t m_failAt;
    std::minstd_rand m_random;
    std::vector<int64_t> m_waiting;
    bool m_flushing = false;
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_held = false;
};

FramePtr Frame(int64_t pts) {
    FramePtr frame = MakeFrame();
    frame->pts = pts;
    return frame;
}

// "v3": stream v's packet stamped 3.
using MuxLog = std::vector<std::string>;

// Two streams, frames handed over in a mixed order, then each flushed: the
// muxer gets the packets in the order the same encoders give them when each
// frame's packets are taken right after it (the serial engine), on every run.
TEST(EncoderThreads, PacketsReachTheMuxerInTheSerialOrder) {
    struct Step {
        int stream;   // 0 video, 1 audio
        int64_t pts;  // -1 flushes
    };
    std::vector<Step> steps;
    std::minstd_rand pick(7);
    int64_t next[2] = {0, 0};
    for (int i = 0; i < 300; ++i) {
        const int stream = pick() % 3 == 0 ? 1 : 0;
        steps.push_back({stream, next[stream]++});
    }
    steps.push_back({0, -1});
    steps.push_back({1, -1});

    // The serial order: each frame's packets right after it.
    MuxLog expected;
    {
        FakeEncoder fakes[2] = {FakeEncoder(3), FakeEncoder(0)};
        EncoderCalls calls[2] = {fakes[0].Calls(), fakes[1].Calls()};
        PacketPtr packet = MakePacket();
        for (const Step& step : steps) {
            FramePtr frame = step.pts >= 0 ? Frame(step.pts) : nullptr;
            ASSERT_EQ(calls[step.stream].send(frame.get()), 0);
            while (calls[step.stream].receive(packet.get()) == 0)
                expected.push_back("va"[step.stream] + std::to_string(packet->pts));
        }
    }
    ASSERT_EQ(expected.size(), 300u);

    for (unsigned run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        FakeEncoder fakes[2] = {FakeEncoder(3, -1, run + 1), FakeEncoder(0, -1, run + 100)};
        MuxLog log;
        EncodeLane lanes[2];
        for (int stream : {0, 1}) {
            lanes[stream].thread = std::make_unique<EncoderThread>(fakes[stream].Calls(), nullptr);
            lanes[stream].mux = [&log, stream](AVPacket* packet, std::string&) {
                log.push_back("va"[stream] + std::to_string(packet->pts));
                return true;
            };
        }
        PacketOrder order;
        std::string error;
        for (const Step& step : steps)
            ASSERT_TRUE(order.Submit(lanes[step.stream], step.pts >= 0 ? Frame(step.pts) : nullptr, error)) << error;
        ASSERT_TRUE(order.Drain(true, error)) << error;
        EXPECT_EQ(log, expected);
    }
}

// An encoder that refuses a frame: its failure text, the encoder named and
// FFmpeg's reason, reaches the task's thread; every packet before it is muxed
// and none after.
TEST(EncoderThreads, AnEncodersFailureReturnsWithItsReason) {
    FakeEncoder fake(0, 5);
    EncodeLane lane;
    lane.thread = std::make_unique<EncoderThread>(fake.Calls(), nullptr);
    std::vector<int64_t> muxed;
    lane.mux = [&](AVPacket* packet, std::string&) {
        muxed.push_back(packet->pts);
        return true;
    };
    PacketOrder order;
    std::string error;
    bool ok = true;
    for (int64_t pts = 0; pts < 12 && ok; ++pts) ok = order.Submit(lane, Frame(pts), error);
    if (ok) ok = order.Drain(true, error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "Error while encoding with fake: Invalid argument");
    EXPECT_EQ(muxed, (std::vector<int64_t>{0, 1, 2, 3, 4}));
}

// A stream holds at most kFrameLimit frames, or one frame past the byte limit,
// between the filters and the muxer; a stop drops the frames still queued,
// and the thread ends with its owner even so.
TEST(EncoderThreads, QueuesAreBoundedAndAStopDropsWhatIsQueued) {
    FakeEncoder fake(0);
    fake.Hold();
    std::atomic<bool> stop{false};
    {
        EncoderThread thread(fake.Calls(), &stop);
        int pushed = 0;
        while (thread.HasRoom() && pushed < 100) thread.Push(Frame(pushed++));
        EXPECT_EQ(pushed, EncoderThread::kFrameLimit);

        stop = true;
        fake.Release();
        EncodedBatch batch;
        int taken = 0;
        while (thread.Take(batch, true)) ++taken;
        EXPECT_LE(taken, 1) << "queued frames were encoded after the stop";
    }
    {
        EncoderThread thread(fake.Calls(), nullptr);
        FramePtr large = Frame(0);
        large->buf[0] = av_buffer_alloc(EncoderThread::kByteLimit);
        ASSERT_NE(large->buf[0], nullptr);
        EXPECT_TRUE(thread.HasRoom());
        thread.Push(std::move(large));
        EXPECT_FALSE(thread.HasRoom());
        EncodedBatch batch;
        EXPECT_TRUE(thread.Take(batch, true));
        EXPECT_TRUE(thread.HasRoom());
    }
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

        const std::string expected = ReadWholeFile(serial);
        ASSERT_GT(expected.size(), 1000u);
        EXPECT_TRUE(ReadWholeFile(threaded) == expected) << threaded << " differs from " << serial;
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

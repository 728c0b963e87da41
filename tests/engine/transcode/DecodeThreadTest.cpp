// Demuxing and decoding on a thread of their own: the task's thread gets the
// frames and the ends of packets, input and decoders in the order its own
// loop meets them, whatever the threads' timing; the queue between them stays
// within its bounds; pause holds the reading and a stop ends every wait; and a
// whole run, whatever cuts or seeks the read, writes the serial engine's file
// byte for byte with no thread left behind.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/transcode/DecodeThread.h"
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
    return MakeMedia("decode-thread-av.mkv",
                     "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 "
                     "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
                     "-c:v mpeg4 -q:v 5 -bf 2 -c:a aac -ac 2 -shortest");
}

std::string PictureOnly() {
    return MakeMedia("decode-thread-picture.mkv", "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 -c:v mpeg4");
}

std::string LargeSource() {
    return MakeMedia("decode-thread-720p.mkv",
                     "-f lavfi -i testsrc=size=1280x720:rate=25:duration=2 -c:v mpeg4 -q:v 5");
}

// A source opened with a decoder for each of its streams, video first.
struct OpenSource {
    InputDemuxer demuxer;
    std::vector<std::unique_ptr<StreamDecoder>> decoders;
    std::vector<DecodeThread::Stream> streams;

    explicit OpenSource(const std::string& file) {
        InputSpec spec;
        spec.fileName = file;
        std::string error;
        EXPECT_TRUE(demuxer.Open(spec, error)) << error;
        if (!demuxer.Context()) return;
        const int video = demuxer.ChooseVideoStream(nullptr, "out.mkv");
        const int audio = demuxer.ChooseAudioStream(nullptr, "out.mkv");
        for (int index : {video, audio}) {
            if (index < 0) continue;
            decoders.push_back(std::make_unique<StreamDecoder>());
            EXPECT_TRUE(decoders.back()->Open(demuxer.Context(), demuxer.Stream(index), demuxer.CodecOptions(), error))
                << error;
            streams.push_back({index, decoders.back().get()});
        }
        demuxer.DiscardUnused(video, audio);
    }
};

std::string FrameEntry(int stream, const AVFrame* frame) {
    return std::to_string(stream) + ":" + std::to_string(frame->pts);
}

// What the task's own loop meets reading and decoding the source itself: each
// frame, each packet's end, the input's end, each decoder's drained end.
std::vector<std::string> SerialTrace(const std::string& file) {
    OpenSource source(file);
    std::vector<std::string> trace;
    PacketPtr packet = MakePacket();
    FramePtr frame = MakeFrame();
    const auto decode = [&](const DecodeThread::Stream& stream, const AVPacket* sent) {
        for (;;) {
            const int ret = stream.decoder->Send(sent);
            int received = 0;
            while (stream.decoder->Receive(frame.get()) == 0) {
                ++received;
                trace.push_back(FrameEntry(stream.index, frame.get()));
                av_frame_unref(frame.get());
            }
            if (ret != AVERROR(EAGAIN) || received == 0) return;
        }
    };
    for (;;) {
        if (source.demuxer.ReadPacket(packet.get()) < 0) break;
        for (const auto& stream : source.streams)
            if (stream.index == packet->stream_index) decode(stream, packet.get());
        av_packet_unref(packet.get());
        trace.push_back("packet");
    }
    trace.push_back("end");
    for (const auto& stream : source.streams) {
        decode(stream, nullptr);
        trace.push_back("drained " + std::to_string(stream.index));
    }
    return trace;
}

// The same through the decode thread, taken at an uneven pace so that the
// queue runs full at some times and empty at others.
std::vector<std::string> ThreadTrace(const std::string& file, unsigned seed) {
    OpenSource source(file);
    TaskControl control;
    DecodeThread thread(source.demuxer, source.streams, control);
    std::minstd_rand random(seed);
    std::vector<std::string> trace;
    size_t drained = 0;
    while (drained < source.streams.size()) {
        if (random() % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
        DecodeEvent event = thread.Next();
        switch (event.kind) {
            case DecodeEvent::Kind::Frame: trace.push_back(FrameEntry(event.stream, event.frame.get())); break;
            case DecodeEvent::Kind::PacketDone: trace.push_back("packet"); break;
            case DecodeEvent::Kind::InputEnded:
                EXPECT_EQ(event.code, AVERROR_EOF);
                trace.push_back("end");
                break;
            case DecodeEvent::Kind::DecoderDrained:
                trace.push_back("drained " + std::to_string(event.stream));
                ++drained;
                break;
            case DecodeEvent::Kind::Stopped:
            case DecodeEvent::Kind::Failed: ADD_FAILURE() << "unexpected end: " << event.error; return trace;
        }
    }
    return trace;
}

TEST(DecodeThread, HandsOverWhatTheTasksOwnLoopMeetsInItsOrder) {
    const std::string source = Source();
    const std::vector<std::string> expected = SerialTrace(source);
    ASSERT_GT(expected.size(), 100u);
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        EXPECT_EQ(ThreadTrace(source, seed), expected);
    }
}

// Nobody takes: the thread decodes ahead only up to its bounds, holds there,
// and a stop ends its wait; the events then end with Stopped.
TEST(DecodeThread, DecodesAheadWithinItsBoundsAndAStopEndsItsWait) {
    const long before = ThreadCount();
    {
        OpenSource source(LargeSource());
        TaskControl control;
        DecodeThread thread(source.demuxer, source.streams, control);
        DecodeThread::Waiting queued;
        // Up to 10 s: under the sanitizers, with other tests on every core,
        // the first frames can take seconds; a run that fills its bounds
        // leaves the loop at once.
        for (int i = 0; i < 1000 && queued.frames < DecodeThread::kFrameLimit; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            queued = thread.Queued();
            if (queued.bytes >= DecodeThread::kByteLimit) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        queued = thread.Queued();
        EXPECT_GT(queued.frames, 1);
        EXPECT_LE(queued.frames, DecodeThread::kFrameLimit);
        // One 720p picture more than the limit at most: the one that crossed it.
        EXPECT_LT(queued.bytes, DecodeThread::kByteLimit + 1280 * 720 * 2);

        control.RequestStop();
        int frames = 0;
        for (;;) {
            DecodeEvent event = thread.Next();
            if (event.kind == DecodeEvent::Kind::Frame) ++frames;
            if (event.kind == DecodeEvent::Kind::Stopped) break;
            ASSERT_NE(event.kind, DecodeEvent::Kind::Failed) << event.error;
            ASSERT_NE(event.kind, DecodeEvent::Kind::InputEnded);
        }
        EXPECT_LE(frames, queued.frames + 1);
    }
    EXPECT_EQ(ThreadCount(), before);
}

// A paused task reads nothing; resumed it reads on; a stop during a pause
// ends it.
TEST(DecodeThread, APauseHoldsTheReadingAndAStopEndsThePause) {
    OpenSource source(Source());
    TaskControl control;
    control.Pause();
    DecodeThread thread(source.demuxer, source.streams, control);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(thread.Queued().frames, 0);
    control.Resume();
    // The decoder's frame threads give the first frame a few packets late.
    DecodeEvent first;
    do first = thread.Next();
    while (first.kind == DecodeEvent::Kind::PacketDone);
    EXPECT_EQ(first.kind, DecodeEvent::Kind::Frame);
    control.Pause();
    // What it read before the pause comes out; then nothing more.
    while (thread.Queued().frames > 0) thread.Next();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int held = thread.Queued().frames;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(thread.Queued().frames, held);
    control.RequestStop();
    for (;;) {
        const DecodeEvent event = thread.Next();
        if (event.kind == DecodeEvent::Kind::Stopped) break;
        ASSERT_NE(event.kind, DecodeEvent::Kind::Failed) << event.error;
        ASSERT_NE(event.kind, DecodeEvent::Kind::InputEnded);
    }
}

// Whatever decides what is read and decoded (an input seek, an input or
// output cut that ends the read early, a stream left out, a sound track ending
// before the picture, silence added for a format) leaves the file as the
// serial engine writes it.
TEST(DecodeThread, TheFileIsTheSerialOneWhateverCutsTheRead) {
    const struct {
        const char* name;
        const char* input;
        const char* output;
        bool pictureOnly = false;
    } cases[] = {
        {"seek.mp4", "-ss 0.7", " -c:v libx264 -preset ultrafast -c:a aac"},
        {"input-cut.avi", "-t 1.1", " -c:v mpeg4 -c:a libmp3lame"},
        {"output-cut.mp4", "", " -ss 0.4 -t 0.9 -c:v libx264 -preset ultrafast -c:a aac"},
        {"sound-ends-first.wmv", "", " -c:v wmv2 -c:a wmav2 -af atrim=end=0.6"},
        {"picture-ends-first.avi", "", " -c:v mpeg4 -c:a pcm_s16le -vf trim=end=0.5"},
        {"no-sound.mp4", "", " -c:v libx264 -preset ultrafast -an"},
        {"no-picture.m4a", "", " -vn -c:a aac"},
        {"silence.psp.mp4", "", " -f psp -c:v mpeg4 -c:a aac", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = c.pictureOnly ? PictureOnly() : Source();
        const fs::path folder = test::FreshTempFolder("decode-thread-same");
        const fs::path serial = folder / (std::string("serial-") + c.name);
        const fs::path threaded = folder / (std::string("threaded-") + c.name);

        setenv("ORBISK_ENCODER_THREADS", "0", 1);
        ASSERT_FALSE(Transcoder::ThreadedDecoding());
        const test::TranscodeRun one = RunTranscode(source, c.input, c.output, serial.string());
        unsetenv("ORBISK_ENCODER_THREADS");
        ASSERT_TRUE(one.result.completed) << one.result.error;

        ASSERT_TRUE(Transcoder::ThreadedDecoding());
        const long before = ThreadCount();
        const test::TranscodeRun two = RunTranscode(source, c.input, c.output, threaded.string());
        EXPECT_EQ(ThreadCount(), before);
        ASSERT_TRUE(two.result.completed) << two.result.error;

        const std::string expected = ReadWholeFile(serial);
        ASSERT_GT(expected.size(), 1000u);
        EXPECT_TRUE(ReadWholeFile(threaded) == expected) << threaded << " differs from " << serial;
        EXPECT_EQ(two.reports.back().videoFrames, one.reports.back().videoFrames);
        EXPECT_EQ(two.reports.back().outputTime, one.reports.back().outputTime);
        EXPECT_EQ(two.reports.back().packetsRead, one.reports.back().packetsRead);
    }
}

// A run stopped while paused, and one stopped while the task's thread is
// busy with the frames the decode thread has queued, end stopped, leave no
// file and no thread.
TEST(DecodeThread, AStopEndsTheRunAtAnyStage) {
    const std::string source = LargeSource();
    const fs::path folder = fs::path(TempDir()) / "decode-thread-stop";
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        test::FreshTempFolder("decode-thread-stop");
        TaskControl control;
        std::atomic<bool> started{false};
        std::atomic<bool> ended{false};
        const long before = ThreadCount();
        test::TranscodeRun run;
        std::thread task([&] {
            run = RunTranscode(source, "", " -c:v libx264 -preset slow", (folder / "stopped.mp4").string(), &control,
                               [&](const TranscodeProgress& report) {
                                   if (report.videoFrames >= 3) started = true;
                               });
            ended = true;
        });
        while (!started && !ended) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (paused) {
            control.Pause();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        control.RequestStop();
        task.join();
        EXPECT_TRUE(run.result.stopped) << run.result.error;
        EXPECT_TRUE(run.result.error.empty()) << run.result.error;
        EXPECT_TRUE(fs::is_empty(folder)) << "neither the file nor its partial file stays";
        EXPECT_EQ(ThreadCount(), before);
    }
}

}  // namespace
}  // namespace orbisk

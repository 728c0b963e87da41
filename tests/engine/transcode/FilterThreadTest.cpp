// The filters on threads of their own: whatever the threads' timing, the
// muxer gets the packets in the order of the serial engine (each decoded
// frame's filtered frames, each one's packets right after it), a stream's
// header facts reach the muxer at their place in that order, a filter's
// failure comes back with its text, the queue of frames waiting for the
// filters is bounded, and a stop ends every wait of either side.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/transcode/EncoderThreads.h"
#include "engine/transcode/FilterThread.h"

namespace orbisk {
namespace {

FramePtr Frame(int64_t pts) {
    FramePtr frame = MakeFrame();
    frame->pts = pts;
    return frame;
}

// A stand-in encoder: each frame's packet (stamped with the frame's pts)
// comes out `delay` frames later; the flush gives the rest.
struct FakeEncoder {
    explicit FakeEncoder(size_t delay) : delay(delay) {}
    EncoderCalls Calls() {
        EncoderCalls calls;
        calls.send = [this](AVFrame* frame) {
            if (!frame)
                flushing = true;
            else
                waiting.push_back(frame->pts);
            return 0;
        };
        calls.receive = [this](AVPacket* packet) {
            if (waiting.size() > delay || (flushing && !waiting.empty())) {
                packet->pts = waiting.front();
                waiting.erase(waiting.begin());
                return 0;
            }
            return flushing ? AVERROR_EOF : AVERROR(EAGAIN);
        };
        calls.name = "fake";
        return calls;
    }
    size_t delay;
    std::vector<int64_t> waiting;
    bool flushing = false;
};

// A stand-in filter of one stream: a decoded frame stamped p becomes
// p % 4 frames (none, one, or repeats as a frame sync makes them), stamped
// 10 p, 10 p + 1, ...; the stream's header facts are ready before its first
// frame goes to the encoder; the flush flushes the encoder. A frame stamped
// failAt fails the job.
struct FakeFilter {
    // How each filtered frame (null: the flush) goes on, and the header facts.
    std::function<bool(FramePtr)> encode;
    std::function<bool()> ready;
    int64_t failAt = -1;
    bool opened = false;
    std::minstd_rand random{1};

    // false with a failure text, or "" for a stop.
    bool Run(FilterJob& job, std::string& error) {
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 150));
        if (job.flush) {
            if (encode(nullptr)) return true;
            error.clear();
            return false;
        }
        const int64_t pts = job.frame->pts;
        if (pts == failAt) {
            error = "Error while filtering: Invalid argument";
            return false;
        }
        for (int64_t i = 0; i < pts % 4; ++i) {
            if (!opened) {
                opened = true;
                if (!ready()) return false;
            }
            if (!encode(Frame(10 * pts + i))) return false;
        }
        return true;
    }
};

// A stream as the test drives it: its encoder lane, its filter thread and
// filter lane, the muxer's log shared by all. The filter thread reaches itself
// through the lane, which stays set while the destructor joins it.
struct Stream {
    Stream(char name, size_t delay, std::vector<std::string>& log, unsigned seed, const std::atomic<bool>* stop)
        : name(name), encoder(delay), stop(stop) {
        filter.random.seed(seed);
        encode.thread = std::make_unique<EncoderThread>(encoder.Calls(), stop);
        encode.mux = [&log, name](AVPacket* packet, std::string&) {
            log.push_back(name + std::to_string(packet->pts));
            return true;
        };
        filter.encode = [this](FramePtr frame) {
            if (!encode.thread->WaitForRoom([this] { return lane.thread->GivingUp(); })) return false;
            encode.thread->Push(std::move(frame));
            lane.thread->Encoding();
            return true;
        };
        filter.ready = [this, &log, name] {
            return lane.thread->Ready([&log, name](std::string&) {
                log.push_back(std::string("ready ") + name);
                return true;
            });
        };
        thread = std::make_unique<FilterThread>(
            [this](FilterJob& job) {
                std::string error;
                const bool ok = filter.Run(job, error);
                lane.thread->Done(!ok, error, false);
            },
            stop);
        lane.thread = thread.get();
        lane.encode = &encode;
    }
    ~Stream() {
        // The filter thread hands frames to the encoder's: it goes first.
        thread.reset();
        encode.thread.reset();
    }

    char name;
    FakeEncoder encoder;
    const std::atomic<bool>* stop;
    EncodeLane encode;
    FakeFilter filter;
    std::unique_ptr<FilterThread> thread;
    FilterLane lane;
};

// The tickets handed over: a decoded frame (pts) or the flush (-1) of a
// stream, or a step of the task's own (stream -1).
struct Handed {
    int stream;
    int64_t pts;

    // The job a stream's ticket hands to its filters.
    FilterJob Job() const {
        FilterJob job;
        if (pts < 0)
            job.flush = true;
        else
            job.frame = Frame(pts);
        return job;
    }
};

std::vector<Handed> MixedTickets() {
    std::vector<Handed> tickets;
    std::minstd_rand pick(11);
    int64_t next[2] = {0, 0};
    for (int i = 0; i < 400; ++i) {
        const int stream = pick() % 3 == 0 ? 1 : 0;
        tickets.push_back({stream, next[stream]++});
        if (i % 7 == 6) tickets.push_back({-1, i});
    }
    tickets.push_back({0, -1});
    tickets.push_back({1, -1});
    return tickets;
}

// The serial engine's log: every ticket's outcome on the spot.
std::vector<std::string> SerialLog(const std::vector<Handed>& tickets) {
    std::vector<std::string> log;
    FakeEncoder encoders[2] = {FakeEncoder(3), FakeEncoder(0)};
    EncoderCalls calls[2] = {encoders[0].Calls(), encoders[1].Calls()};
    FakeFilter filters[2];
    PacketPtr packet = MakePacket();
    for (int stream : {0, 1}) {
        const char name = "va"[stream];
        filters[stream].encode = [&, stream, name](FramePtr frame) {
            calls[stream].send(frame.get());
            while (calls[stream].receive(packet.get()) == 0) log.push_back(name + std::to_string(packet->pts));
            return true;
        };
        filters[stream].ready = [&log, name] {
            log.push_back(std::string("ready ") + name);
            return true;
        };
    }
    for (const Handed& each : tickets) {
        if (each.stream < 0) {
            log.push_back("packet " + std::to_string(each.pts));
            continue;
        }
        FilterJob job = each.Job();
        std::string error;
        EXPECT_TRUE(filters[each.stream].Run(job, error)) << error;
    }
    return log;
}

// Two streams' frames handed over in a mixed order, with steps of the task's
// own between them (a packet's end), then each stream flushed: the log is the
// serial one on every run, each run timing the threads differently.
TEST(FilterThread, PacketsAndHeaderFactsReachTheMuxerInTheSerialOrder) {
    const std::vector<Handed> tickets = MixedTickets();
    const std::vector<std::string> expected = SerialLog(tickets);
    ASSERT_GT(expected.size(), 600u);

    for (unsigned run = 0; run < 5; ++run) {
        SCOPED_TRACE(run);
        std::vector<std::string> log;
        Stream video('v', 3, log, run + 1, nullptr);
        Stream audio('a', 0, log, run + 100, nullptr);
        Stream* streams[2] = {&video, &audio};
        PacketOrder order;
        std::string error;
        for (const Handed& each : tickets) {
            if (each.stream < 0) {
                const int64_t packet = each.pts;
                ASSERT_TRUE(order.Call(
                    [&log, packet](std::string&) {
                        log.push_back("packet " + std::to_string(packet));
                        return true;
                    },
                    error))
                    << error;
                continue;
            }
            ASSERT_TRUE(order.SubmitFilter(streams[each.stream]->lane, each.Job(), error)) << error;
        }
        ASSERT_TRUE(order.Drain(true, error)) << error;
        EXPECT_EQ(log, expected);
    }
}

// A filter that fails: its text reaches the task's thread; every packet of
// the frames before it is muxed, none of those after.
TEST(FilterThread, AFiltersFailureReturnsWithItsText) {
    std::vector<std::string> log;
    Stream video('v', 0, log, 1, nullptr);
    video.filter.failAt = 9;
    PacketOrder order;
    std::string error;
    bool ok = true;
    for (int64_t pts = 1; pts < 20 && ok; ++pts) {
        FilterJob job;
        job.frame = Frame(pts);
        ok = order.SubmitFilter(video.lane, std::move(job), error);
    }
    if (ok) ok = order.Drain(true, error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "Error while filtering: Invalid argument");
    // Frames 1 to 8 give 1, 2, 3, 0, 1, 2, 3, 0 filtered frames.
    std::vector<std::string> before = {"ready v"};
    for (int64_t pts = 1; pts < 9; ++pts)
        for (int64_t i = 0; i < pts % 4; ++i) before.push_back("v" + std::to_string(10 * pts + i));
    EXPECT_EQ(log, before);
}

// At most kFrameLimit frames wait for a busy filter thread; a stop ends the
// task's wait for the thread's account, the thread's wait for the task's
// answer and its wait for room at the encoder, and drops the frames queued.
TEST(FilterThread, TheQueueIsBoundedAndAStopEndsEveryWait) {
    std::atomic<bool> stop{false};
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    std::atomic<int> readyOutcome{-1};
    FilterThread* self = nullptr;  // stays set while the thread is joined
    std::unique_ptr<FilterThread> thread;
    thread = std::make_unique<FilterThread>(
        [&](FilterJob&) {
            ++ran;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Nobody answers: only the stop ends this wait.
            readyOutcome = self->Ready([](std::string&) { return true; }) ? 1 : 0;
            self->Done(false, "", false);
        },
        &stop);
    self = thread.get();
    int pushed = 0;
    while (thread->HasRoom() && pushed < 100) {
        FilterJob job;
        job.frame = Frame(pushed++);
        thread->Push(std::move(job));
        // The first job is taken off the queue as the thread starts it.
        if (pushed == 1)
            while (ran == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(pushed, FilterThread::kFrameLimit + 1);

    FilterStep step;
    EXPECT_FALSE(thread->Take(step, false)) << "the thread has not told anything yet";
    release = true;
    ASSERT_TRUE(thread->Take(step, true));
    EXPECT_EQ(step.kind, FilterStep::Kind::Ready);

    stop = true;
    EXPECT_FALSE(thread->Take(step, true)) << "a stop ends the wait for the account";
    thread.reset();
    EXPECT_EQ(readyOutcome, 0) << "a stop ends the wait for the answer, as failed";
    EXPECT_EQ(ran, 1) << "the frames queued were filtered after the stop";

    // A filter thread waiting for room at a full encoder gives up at the stop.
    std::atomic<bool> stopEncoding{false};
    FakeEncoder encoder(0);
    EncoderThread encoding(encoder.Calls(), nullptr);
    for (int pts = 0; encoding.HasRoom(); ++pts) encoding.Push(Frame(pts));
    std::thread waiter([&] { EXPECT_FALSE(encoding.WaitForRoom([&] { return stopEncoding.load(); })); });
    stopEncoding = true;
    waiter.join();
    EncodedBatch batch;
    ASSERT_TRUE(encoding.Take(batch, true));
    EXPECT_TRUE(encoding.WaitForRoom([] { return true; })) << "a frame taken makes room";
}

}  // namespace
}  // namespace orbisk

// The batch encoder's queue, threads and events, with a scripted conversion in
// place of the transcoder: the source's name says how its task behaves.
#include "engine/batch/BatchEncoder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "engine/EncoderEventPump.h"

namespace orbisk {
namespace {

using namespace std::chrono_literals;
using test::EncoderEventPump;

// Source names:
//   missing*  the source cannot be opened
//   ok*       a short conversion that completes
//   fail*     ends with an error text
//   throw*    throws out of the conversion
//   block*    converts until stopped, honouring pause
//   gate*     completes once the test opens the gate, whatever else happens
//   long*     1.3 s of progress figures every 5 ms, video frames from 0.2 s on
//   audio*    like long, without video
class ScriptedMedia {
public:
    TaskFunctions Functions() {
        TaskFunctions functions;
        functions.probe = [](const InputSpec& input, std::string& error) {
            if (input.fileName.rfind("missing", 0) == 0) {
                error = input.fileName + ": No such file or directory";
                return false;
            }
            return true;
        };
        functions.run = [this](const InputSpec& in, const OutputSpec& out, TaskControl& control,
                               const ProgressSink& progress) { return Run(in, out, control, progress); };
        return functions;
    }

    std::mutex mutex;
    std::vector<std::string> started;
    int running = 0;
    int maxRunning = 0;
    int niceSeen = -100;
    std::atomic<int> steps{0};
    std::atomic<bool> blockStarted{false};
    std::atomic<bool> gateOpen{false};

private:
    TranscodeResult Run(const InputSpec& in, const OutputSpec& out, TaskControl& control,
                        const ProgressSink& progress) {
        {
            std::lock_guard lock(mutex);
            started.push_back(in.fileName);
            maxRunning = std::max(maxRunning, ++running);
            niceSeen = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
        }
        struct Leave {
            ScriptedMedia* self;
            ~Leave() {
                std::lock_guard lock(self->mutex);
                --self->running;
            }
        } leave{this};

        const std::string& name = in.fileName;
        TranscodeResult result;
        TranscodeProgress figures;
        figures.totalTime = 1'000'000;
        if (name.rfind("ok", 0) == 0) {
            // Stands for the next free number the real run would take.
            figures.outputFile = out.takeNextFreeNumber ? "next-" + out.fileName : out.fileName;
            figures.hasVideo = true;
            for (int i = 1; i <= 4; ++i) {
                std::this_thread::sleep_for(10ms);
                figures.outputTime = i * 250'000;
                figures.videoFrames = i * 5;
                progress(figures);
            }
            result.completed = true;
        } else if (name.rfind("fail", 0) == 0) {
            result.error = "Error while encoding: Invalid argument";
        } else if (name.rfind("throw", 0) == 0) {
            throw std::runtime_error("decoder exploded");
        } else if (name.rfind("block", 0) == 0) {
            figures.hasVideo = true;
            blockStarted = true;
            while (control.Checkpoint()) {
                ++steps;
                figures.videoFrames = steps;
                figures.outputTime = steps * 1000;
                progress(figures);
                std::this_thread::sleep_for(2ms);
            }
            result.stopped = true;
        } else if (name.rfind("gate", 0) == 0) {
            while (!gateOpen) std::this_thread::sleep_for(1ms);
            result.completed = true;
        } else if (name.rfind("long", 0) == 0 || name.rfind("audio", 0) == 0) {
            bool video = name.rfind("long", 0) == 0;
            figures.hasVideo = video;
            auto start = std::chrono::steady_clock::now();
            for (;;) {
                auto elapsed = std::chrono::steady_clock::now() - start;
                if (elapsed >= 1300ms) break;
                figures.outputTime = std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
                // One frame per 5 ms once the start position has been reached,
                // counted from the clock so that a late wake-up on a busy
                // machine does not lower the rate.
                if (video && elapsed >= 200ms) figures.videoFrames = (elapsed - 200ms) / 5ms;
                progress(figures);
                std::this_thread::sleep_for(5ms);
            }
            figures.outputTime = 1'000'000;
            figures.outputBytes = 4242;
            progress(figures);
            result.completed = true;
        }
        return result;
    }
};

class BatchEncoderTest : public ::testing::Test {
protected:
    BatchEncoderTest() : encoder(media.Functions()) {}

    int Queue(const std::string& source, const std::string& output = "out.mp4") {
        int index = encoder.AddTask(source, TaskInput{source, ""});
        if (index >= 0) {
            EXPECT_EQ(encoder.SetOutput(index, output, TaskOutput{output, " -b:v 1000k"}), 0);
        }
        return index;
    }

    ScriptedMedia media;
    BatchEncoder encoder;
    EncoderEventPump pump;
};

TEST_F(BatchEncoderTest, QueueKeepsOutputsAndShiftsIndexesOnRemoval) {
    EXPECT_EQ(Queue("ok-a", "a.mp4"), 0);
    EXPECT_EQ(Queue("ok-b", "b.mp4"), 1);
    EXPECT_EQ(Queue("ok-c", "c.mp4"), 2);
    EXPECT_EQ(encoder.TaskCount(), 3);

    ASSERT_TRUE(encoder.RemoveTask(1));
    EXPECT_EQ(encoder.TaskCount(), 2);
    TaskOutput out;
    ASSERT_TRUE(encoder.GetOutputOptions(1, 0, out));
    EXPECT_EQ(out.FileName, "c.mp4");
    EXPECT_EQ(out.Options, " -b:v 1000k");

    // A copy: changing it leaves the queued task alone.
    out.FileName = "changed.mp4";
    TaskOutput again;
    ASSERT_TRUE(encoder.GetOutputOptions(1, 0, again));
    EXPECT_EQ(again.FileName, "c.mp4");

    // Unknown task or output: empty values.
    TaskOutput none{"stale", "stale"};
    EXPECT_FALSE(encoder.GetOutputOptions(2, 0, none));
    EXPECT_EQ(none.FileName, "");
    EXPECT_EQ(none.Options, "");
    none = {"stale", "stale"};
    EXPECT_FALSE(encoder.GetOutputOptions(0, 1, none));
    EXPECT_EQ(none.FileName, "");

    EXPECT_FALSE(encoder.RemoveTask(5));
    EXPECT_EQ(encoder.TaskCount(), 2);
}

TEST_F(BatchEncoderTest, FailuresToQueueLeaveTheReason) {
    EXPECT_EQ(encoder.AddTask("missing.mp4", TaskInput{"missing.mp4", ""}), -1);
    EXPECT_EQ(encoder.LastError(), "The file or folder does not exist (missing.mp4: No such file or directory)");
    EXPECT_EQ(encoder.TaskCount(), 0);

    EXPECT_EQ(encoder.SetOutput(0, "out.mp4", TaskOutput{"out.mp4", ""}), -1);
    EXPECT_EQ(encoder.LastError(), "The task #0 had been released.");
    Queue("ok");
    EXPECT_EQ(encoder.SetOutput(3, "out.mp4", TaskOutput{"out.mp4", ""}), -1);
    EXPECT_EQ(encoder.LastError(), "The task #3 had been released.");
    EXPECT_EQ(encoder.SetOutput(-1, "out.mp4", TaskOutput{"out.mp4", ""}), -1);
    EXPECT_EQ(encoder.LastError(), "The task #-1 had been released.");
}

TEST_F(BatchEncoderTest, RefusesQueueChangesWhileWorking) {
    Queue("block");
    Queue("ok");
    pump.Attach(encoder);
    ASSERT_TRUE(encoder.StartTask(1));
    EXPECT_TRUE(encoder.Working());

    struct Refusal {
        const char* text;
        std::function<bool(BatchEncoder&)> refused;
    };
    const Refusal refusals[] = {
        {"Cannot AddTask while working.",
         [](BatchEncoder& e) {
             return e.AddTask("ok-new", {"ok-new", ""}) < 0;
         }},
        {"Cannot SetOutput while working.",
         [](BatchEncoder& e) {
             return e.SetOutput(0, "x.mp4", {"x.mp4", ""}) < 0;
         }},
        {"Cannot RemoveTask while working.", [](BatchEncoder& e) { return !e.RemoveTask(0); }},
        {"Cannot StartTask while working.", [](BatchEncoder& e) { return !e.StartTask(1); }},
        {"Cannot ClearTasks while working.", [](BatchEncoder& e) { return !e.ClearTasks(); }},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.text);
        EXPECT_TRUE(refusal.refused(encoder));
        EXPECT_EQ(encoder.LastError(), refusal.text);
    }
    EXPECT_EQ(encoder.TaskCount(), 2);
    TaskOutput out;
    ASSERT_TRUE(encoder.GetOutputOptions(0, 0, out));
    EXPECT_EQ(out.FileName, "out.mp4");

    encoder.Stop(false);
    ASSERT_TRUE(pump.PumpUntilFinished());
    // Working lasts until the queue is cleared.
    EXPECT_TRUE(encoder.Working());
    EXPECT_TRUE(encoder.ClearTasks());
    EXPECT_FALSE(encoder.Working());
    EXPECT_EQ(encoder.LastError(), "");
    EXPECT_EQ(encoder.TaskCount(), 0);
}

TEST_F(BatchEncoderTest, OneAtATimeInQueueOrderFailuresDoNotStopTheBatch) {
    Queue("ok-0");
    Queue("fail-1");
    Queue("throw-2");
    Queue("ok-3");
    int untouched = encoder.AddTask("ok-4-no-output", {"ok-4-no-output", ""});
    pump.Attach(encoder);
    ASSERT_TRUE(encoder.StartTask(1));
    ASSERT_TRUE(pump.PumpUntilFinished());

    EXPECT_EQ(media.started, (std::vector<std::string>{"ok-0", "fail-1", "throw-2", "ok-3"}));
    EXPECT_EQ(media.maxRunning, 1);
    EXPECT_EQ(pump.TerminateLines(),
              (std::vector<std::string>{"T0 completed", "T1 failed", "T2 failed", "T3 completed", "T4 failed", "T-1"}));
    EXPECT_EQ(pump.terminates[1].FailureText, "Error while encoding: Invalid argument");
    EXPECT_EQ(pump.terminates[2].FailureText, "decoder exploded");
    EXPECT_FALSE(pump.terminates[untouched].FailureText.empty());
    EXPECT_FALSE(pump.terminates[1].Completed);

    // Each completed task's last progress event carries its final figures and
    // comes before its terminate event.
    auto t0 = std::find(pump.lines.begin(), pump.lines.end(), "T0 completed");
    ASSERT_NE(t0, pump.lines.begin());
    EXPECT_EQ(*(t0 - 1), "P0");
    auto lastP0 =
        std::find_if(pump.progress.rbegin(), pump.progress.rend(), [](const auto& p) { return p.info.TaskIndex == 0; });
    EXPECT_EQ(lastP0->info.ElapsedTime, 1'000'000);
    EXPECT_EQ(lastP0->info.TotalTime, 1'000'000);
}

TEST_F(BatchEncoderTest, EventsNameTheFileEachTaskWrote) {
    ASSERT_EQ(encoder.AddTask("ok-numbered", {"ok-numbered", ""}), 0);
    TaskOutput numbered{"a_new001.mp4", ""};
    numbered.TakeNextFreeNumber = true;
    ASSERT_EQ(encoder.SetOutput(0, numbered.FileName, numbered), 0);
    Queue("ok-exact", "b.mp4");
    Queue("fail-before-creating", "c.mp4");
    pump.Attach(encoder);
    ASSERT_TRUE(encoder.StartTask(1));
    ASSERT_TRUE(pump.PumpUntilFinished());

    const std::string written[] = {"next-a_new001.mp4", "b.mp4"};
    for (const auto& p : pump.progress) EXPECT_EQ(p.info.FileName, written[p.info.TaskIndex]) << p.info.TaskIndex;
    ASSERT_EQ(pump.terminates.size(), 4u);
    EXPECT_EQ(pump.terminates[0].FileName, written[0]);
    EXPECT_EQ(pump.terminates[1].FileName, written[1]);
    EXPECT_EQ(pump.terminates[2].FileName, "") << "it failed before making a file";
}

TEST_F(BatchEncoderTest, RunsTasksSideBySideWhenAsked) {
    for (int i = 0; i < 4; ++i) Queue("long-" + std::to_string(i));
    pump.Attach(encoder);
    ASSERT_TRUE(encoder.StartTask(2));
    ASSERT_TRUE(pump.PumpUntilFinished());
    EXPECT_EQ(media.maxRunning, 2);
    // The pairs start at nearly the same moment, so only the pairs are ordered.
    ASSERT_EQ(media.started.size(), 4u);
    std::sort(media.started.begin(), media.started.begin() + 2);
    std::sort(media.started.begin() + 2, media.started.end());
    EXPECT_EQ(media.started, (std::vector<std::string>{"long-0", "long-1", "long-2", "long-3"}));
    ASSERT_EQ(pump.terminates.size(), 5u);
    EXPECT_EQ(pump.lines.back(), "T-1");
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(pump.terminates[i].Completed);
}

TEST_F(BatchEncoderTest, PauseHoldsTheTaskAndResumeGoesOn) {
    Queue("block");
    pump.Attach(encoder);
    ASSERT_TRUE(encoder.StartTask(1));
    ASSERT_TRUE(pump.PumpUntil([&] { return media.steps > 3; }));

    encoder.Pause();
    EXPECT_TRUE(encoder.Paused());
    // Only a step already past its checkpoint may still finish, however late
    // the worker runs.
    const int atPause = media.steps;
    pump.PumpFor(100ms);
    const int held = media.steps;
    EXPECT_LE(held, atPause + 1);

    encoder.Resume();
    EXPECT_FALSE(encoder.Paused());
    ASSERT_TRUE(pump.PumpUntil([&] { return media.steps > held + 3; }));

    encoder.Stop(false);
    ASSERT_TRUE(pump.PumpUntilFinished());
    EXPECT_EQ(pump.TerminateLines(), (std::vector<std::string>{"T0 stopped", "T-1"}));
}

TEST_F(BatchEncoderTest, StopEndsWaitingTasksAtOnceThenTheRunningOne) {
    Queue("block");
    Queue("ok-1");
    Queue("ok-2");
    pump.Attach(encoder);
    ASSERT_TRUE(encoder.StartTask(1));
    ASSERT_TRUE(pump.PumpUntil([&] { return media.blockStarted.load(); }));

    auto before = std::chrono::steady_clock::now();
    encoder.Stop(false);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 200ms);
    ASSERT_TRUE(pump.PumpUntilFinished());

    EXPECT_EQ(pump.TerminateLines(), (std::vector<std::string>{"T1 stopped", "T2 stopped", "T0 stopped", "T-1"}));
    EXPECT_EQ(media.started, (std::vector<std::string>{"block"}));
    // A stopped task is neither completed nor failed.
    for (const auto& end : pump.terminates) {
        EXPECT_FALSE(end.Completed);
        EXPECT_FALSE(end.Failed);
    }
}

TEST_F(BatchEncoderTest, StopDuringPause) {
    Queue("block");
    Queue("ok-1");
    pump.Attach(encoder);
    ASSERT_TRUE(encoder.StartTask(1));
    ASSERT_TRUE(pump.PumpUntil([&] { return media.steps > 1; }));
    encoder.Pause();
    pump.PumpFor(30ms);
    encoder.Stop(false);
    ASSERT_TRUE(pump.PumpUntilFinished(2s));
    EXPECT_EQ(pump.TerminateLines(), (std::vector<std::string>{"T1 stopped", "T0 stopped", "T-1"}));
    EXPECT_FALSE(encoder.Paused());
}

TEST_F(BatchEncoderTest, FinalEventComesAfterEveryTaskAndMayClearTheQueue) {
    Queue("ok-0");
    Queue("ok-1");
    bool cleared = false;
    pump.Attach(encoder, [&] { cleared = encoder.ClearTasks(); });
    ASSERT_TRUE(encoder.StartTask(1));
    ASSERT_TRUE(pump.PumpUntilFinished());
    EXPECT_TRUE(cleared);
    EXPECT_FALSE(encoder.Working());
    EXPECT_EQ(encoder.TaskCount(), 0);
    EXPECT_EQ(pump.lines.back(), "T-1");
    EXPECT_EQ(std::count(pump.lines.begin(), pump.lines.end(), "T-1"), 1);

    // The encoder takes a new batch after that.
    Queue("ok-again");
    pump.finished = false;
    ASSERT_TRUE(encoder.StartTask(1));
    ASSERT_TRUE(pump.PumpUntilFinished());
    EXPECT_EQ(pump.TerminateLines().back(), "T-1");
}

TEST_F(BatchEncoderTest, ClearTasksIsAcceptedOnceEveryTaskHasEnded) {
    Queue("gate-0");
    pump.Attach(encoder);
    ASSERT_TRUE(encoder.StartTask(1));
    // Wait for the task to end without handling its events yet.
    int refusals = 0;
    while (!encoder.ClearTasks()) {
        ++refusals;
        EXPECT_EQ(encoder.LastError(), "Cannot ClearTasks while working.");
        media.gateOpen = true;
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_GT(refusals, 0);  // the gate was shut at the first try
    EXPECT_FALSE(encoder.Working());
    // The events of the ended batch still arrive, in order.
    ASSERT_TRUE(pump.PumpUntilFinished());
    EXPECT_EQ(pump.TerminateLines(), (std::vector<std::string>{"T0 completed", "T-1"}));
}

TEST_F(BatchEncoderTest, AnEmptyQueueEndsAtOnce) {
    pump.Attach(encoder);
    ASSERT_TRUE(encoder.StartTask(1));
    ASSERT_TRUE(pump.PumpUntilFinished(1s));
    EXPECT_EQ(pump.lines, (std::vector<std::string>{"T-1"}));
}

TEST_F(BatchEncoderTest, ProgressIsThrottledAndEndsWithTheFinalFigures) {
    Queue("long");
    Queue("audio");
    pump.Attach(encoder);
    ASSERT_TRUE(encoder.StartTask(1));
    ASSERT_TRUE(pump.PumpUntilFinished());

    for (int task = 0; task < 2; ++task) {
        SCOPED_TRACE(task);
        std::vector<EncoderEventPump::Progress> events;
        for (const auto& p : pump.progress)
            if (p.info.TaskIndex == task) events.push_back(p);
        // 1.3 s of figures: at 0, 0.5 and 1.0 s, and the final one.
        ASSERT_GE(events.size(), 3u);
        ASSERT_LE(events.size(), 4u);
        // The throttle reads its clock when a figure is made; the poster is
        // called after the outbox's hand-over, which a loaded machine (the
        // sanitizer runs) delays by some milliseconds. Unthrottled figures
        // would come a frame apart.
        for (size_t i = 1; i + 1 < events.size(); ++i) EXPECT_GE(events[i].postedAt - events[i - 1].postedAt, 450ms);
        EXPECT_EQ(events.back().info.ElapsedTime, 1'000'000);
        EXPECT_EQ(events.back().info.OutputBytes, 4242);
        EXPECT_EQ(events.front().info.FramesPerSecond, -1);  // no frame yet, still locating
        if (task == 0) {
            // About 200 frames a second over the active time.
            EXPECT_GT(events.back().info.FramesPerSecond, 80);
            EXPECT_LT(events.back().info.FramesPerSecond, 260);
        } else {
            for (const auto& p : events) EXPECT_EQ(p.info.FramesPerSecond, -1);
        }
    }
}

TEST_F(BatchEncoderTest, WorkersRunAtTheSetPriority) {
    Queue("ok");
    encoder.SetThreadPriority(ThreadPriority::Lower);
    pump.Attach(encoder);
    ASSERT_TRUE(encoder.StartTask(1));
    ASSERT_TRUE(pump.PumpUntilFinished());
    EXPECT_EQ(media.niceSeen, 5);
}

TEST_F(BatchEncoderTest, WithoutAPosterNothingStarts) {
    Queue("ok-0");
    bool handlerRan = false;
    encoder.SetOnTerminate([&](const TerminateInfo&) { handlerRan = true; });
    EXPECT_FALSE(encoder.StartTask(1));
    EXPECT_EQ(encoder.LastError(), "Cannot StartTask without an event poster.");
    EXPECT_FALSE(encoder.Working());
    EXPECT_EQ(encoder.CurrentBatch(), 0);
    EXPECT_TRUE(media.started.empty());
    EXPECT_FALSE(handlerRan);

    // With one the same queue runs.
    pump.Attach(encoder);
    ASSERT_TRUE(encoder.StartTask(1));
    ASSERT_TRUE(pump.PumpUntilFinished());
    EXPECT_EQ(pump.TerminateLines(), (std::vector<std::string>{"T0 completed", "T-1"}));
}

TEST_F(BatchEncoderTest, EveryEventNamesItsBatch) {
    EXPECT_EQ(encoder.CurrentBatch(), 0);
    Queue("ok-0");
    Queue("fail-1");
    pump.Attach(encoder);
    ASSERT_TRUE(encoder.StartTask(1));
    EXPECT_EQ(encoder.CurrentBatch(), 1);
    // The first batch ends unseen: its events are still on their way when the next one starts.
    while (!encoder.ClearTasks()) std::this_thread::sleep_for(2ms);
    Queue("ok-2");
    ASSERT_TRUE(encoder.StartTask(1));
    EXPECT_EQ(encoder.CurrentBatch(), 2);
    ASSERT_TRUE(pump.PumpUntil([&] { return std::count(pump.lines.begin(), pump.lines.end(), "T-1") == 2; }));

    EXPECT_EQ(pump.TerminateLines(),
              (std::vector<std::string>{"T0 completed", "T1 failed", "T-1", "T0 completed", "T-1"}));
    const std::vector<int> batches = {1, 1, 1, 2, 2};
    for (size_t i = 0; i < pump.terminates.size(); ++i) EXPECT_EQ(pump.terminates[i].Batch, batches[i]) << i;
    // Task 0 of either batch reports progress under the same index: only the batch tells them apart.
    ASSERT_FALSE(pump.progress.empty());
    for (size_t i = 1; i < pump.progress.size(); ++i)
        EXPECT_LE(pump.progress[i - 1].info.Batch, pump.progress[i].info.Batch);
    EXPECT_EQ(pump.progress.front().info.Batch, 1);
    EXPECT_EQ(pump.progress.back().info.Batch, 2);
}

TEST_F(BatchEncoderTest, ThePosterIsCalledWithNoEngineLockHeld) {
    Queue("block");
    Queue("ok-1");
    std::atomic<bool> inPoster{false};
    std::atomic<bool> release{false};
    // The first event's poster call stays busy until released: a poster the
    // engine called under one of its locks would hold up the owner's calls.
    pump.beforePost = [&] {
        if (inPoster.exchange(true)) return;
        while (!release) std::this_thread::sleep_for(1ms);
    };
    pump.Attach(encoder);
    ASSERT_TRUE(encoder.StartTask(1));
    std::thread releaser([&] {
        for (int i = 0; i < 3000 && !release; ++i) std::this_thread::sleep_for(1ms);
        release = true;  // so that a failing engine fails this test instead of hanging it
    });
    while (!inPoster) std::this_thread::sleep_for(1ms);

    auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(encoder.Working());
    EXPECT_EQ(encoder.TaskCount(), 2);
    encoder.Pause();
    encoder.Resume();
    encoder.Stop(false);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    EXPECT_FALSE(release);
    release = true;
    releaser.join();
    // Stop's own events went to the thread already handing over, behind the one it held.
    ASSERT_TRUE(pump.PumpUntilFinished());
    EXPECT_EQ(pump.TerminateLines(), (std::vector<std::string>{"T1 stopped", "T0 stopped", "T-1"}));
}

TEST(BatchEncoderLifetime, DestroyingStopsAndJoinsRunningTasks) {
    ScriptedMedia media;
    bool handlerRan = false;
    std::mutex mutex;
    std::vector<std::function<void()>> posted;
    {
        BatchEncoder encoder(media.Functions());
        for (const char* name : {"block", "ok"}) {
            int index = encoder.AddTask(name, {name, ""});
            encoder.SetOutput(index, "out.mp4", {"out.mp4", ""});
        }
        encoder.SetOnTerminate([&](const TerminateInfo&) { handlerRan = true; });
        // Calls wait here, as in an event loop, until after the encoder is gone.
        encoder.SetPoster([&](std::function<void()> call) {
            std::lock_guard lock(mutex);
            posted.push_back(std::move(call));
        });
        ASSERT_TRUE(encoder.StartTask(1));
        for (int i = 0; i < 5000 && !media.blockStarted; ++i) std::this_thread::sleep_for(2ms);
        encoder.Pause();
    }
    // Joined: the worker has left the conversion.
    EXPECT_EQ(media.running, 0);
    EXPECT_EQ(media.started, (std::vector<std::string>{"block"}));
    // What was posted runs safely after the encoder is gone; teardown posted no
    // terminate event (the tasks it stopped were the owner's to forget).
    for (auto& call : posted) call();
    EXPECT_FALSE(handlerRan);
}

}  // namespace
}  // namespace orbisk

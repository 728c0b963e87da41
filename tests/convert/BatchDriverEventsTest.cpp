// The driver's arithmetic and bookkeeping, fed events by hand: an encoder that
// queues without opening anything lets each figure be chosen exactly.
#include <gtest/gtest.h>

#include "convert/BatchDriver.h"
#include "convert/BatchFixtures.h"

namespace orbisk {
namespace {

using test::ViewRecorder;

// Stands in for the engine without opening any file. Each task is only a slot in outputs holding
// the output name the driver set. Events reach the driver only through the fixture's Progress and
// Terminate, because the handler setters drop what they are given. StartTask raises batch on each
// accepted start, and events must carry that number to count. A non-empty refuseStart makes every
// start fail, and LastError reports the same text.
class QueueOnlyEncoder : public IEncoder {
public:
    void SetPoster(Poster) override {}
    void SetOnProgress(ProgressHandler) override {}
    void SetOnTerminate(TerminateHandler) override {}
    // Appends an empty name and returns its slot: the first task gets 0 and the second 1, matching
    // the driver's task indices.
    int AddTask(const std::string&, const TaskInput&) override {
        outputs.emplace_back();
        return static_cast<int>(outputs.size()) - 1;
    }
    int SetOutput(int task, const std::string& fileName, const TaskOutput&) override {
        outputs.at(static_cast<size_t>(task)) = fileName;
        return 0;
    }
    bool RemoveTask(int task) override {
        outputs.erase(outputs.begin() + task);
        return true;
    }
    int TaskCount() const override { return static_cast<int>(outputs.size()); }
    bool GetOutputOptions(int task, int, TaskOutput& options) const override {
        if (task < 0 || task >= TaskCount()) return false;
        options.FileName = outputs[static_cast<size_t>(task)];
        return true;
    }
    // Counting calls lets tests check that the driver empties the queue once before queueing and
    // once after a batch's last event. Resetting working makes Working() report that the batch is
    // over.
    bool ClearTasks() override {
        ++clears;
        outputs.clear();
        working = false;
        return true;
    }
    bool StartTask(int) override {
        if (!refuseStart.empty()) return false;
        working = true;
        ++batch;
        return true;
    }
    int CurrentBatch() const override { return batch; }
    void Pause() override {}
    void Resume() override {}
    bool Paused() const override { return false; }
    void Stop(bool) override {}
    bool Working() const override { return working; }
    std::string LastError() const override { return refuseStart; }
    void SetThreadPriority(ThreadPriority) override {}

    std::vector<std::string> outputs;
    std::string refuseStart;
    bool working = false;
    int clears = 0;
    int batch = 0;
};

// Drives the driver by hand. StartBatch queues and starts a batch through the fake encoder.
// Progress and Terminate then build events and hand them to the driver, with the recorder as its
// view.
class BatchDriverEventsTest : public ::testing::Test {
protected:
    // `rows` list rows, all checked, stored and usable, MP4 into /out/.
    void StartBatch(int rows) {
        // Rows are named clip0.avi, clip1.avi and so on, so a task's planned output is
        // clip<row>_new001.mp4 in /out/. ASSERT here returns only from this helper, so the calling
        // test goes on after a failure.
        for (int row = 0; row < rows; ++row) {
            TaskSettings task = NewTaskSettings("/in/clip" + std::to_string(row) + ".avi");
            task.Stored = true;
            task.FormatIndex = 5;
            task.OutputDir = "/out/";
            task.SrcSize.Width = 160;
            task.SrcSize.Height = 120;
            task.SrcFrameRate = 25;
            m_list.rows.push_back({true, task});
        }
        // Queueing clears the fake's queue first, which is counted in clears. Start then moves
        // m_encoder.batch from 0 to 1, and that is the number the helpers stamp on events.
        ASSERT_EQ(m_driver.QueueTasks(m_list, {}, {}).Outcome, BatchDriver::QueueOutcome::Queued);
        std::string error;
        ASSERT_TRUE(m_driver.Start(m_view, error));
    }
    // Events of the batch started last unless told otherwise.
    void Progress(int task, int64_t elapsed, int64_t total, int fps = 25, int batch = -1,
                  const std::string& written = "") {
        // A negative batch means the encoder's current one, so by default events belong to the
        // running batch. Passing an older or newer number imitates a stray event. An empty written
        // name means the event names no file yet.
        ProgressInfo info;
        info.TaskIndex = task;
        info.ElapsedTime = elapsed;
        info.TotalTime = total;
        info.FramesPerSecond = fps;
        info.Batch = batch < 0 ? m_encoder.batch : batch;
        info.FileName = written;
        m_driver.OnProgress(info, m_view, {});
    }
    void Terminate(int task, bool completed, bool failed, int batch = -1) {
        // The reason is "broken" only for a failed task, so tests can find it in the cell, the tip
        // and the completion. Task -1 is the event these tests use to end the batch.
        m_driver.OnTerminate({task, completed, failed, failed ? "broken" : "", batch < 0 ? m_encoder.batch : batch, ""},
                             m_view);
    }

    // Declared before m_driver so it is built first: members are constructed in declaration order,
    // and the driver is handed a reference to this object.
    QueueOnlyEncoder m_encoder;
    BatchDriver m_driver{m_encoder};
    test::ListStub m_list;
    ViewRecorder m_view;
};

struct PercentCase {
    const char* name;
    int64_t elapsed, total;
    const char* cell;
};

class PercentTest : public BatchDriverEventsTest, public ::testing::WithParamInterface<PercentCase> {};

// One task's cell shows elapsed × 100 / total, truncated and not capped. For example, 2999 of
// 10000 gives 29.99, shown as 29%, and 2999 of 1000 gives 299%. A total of zero or below shows
// 100%. With one task, the window's mean is the same figure.
TEST_P(PercentTest, CellShowsTheTruncatedUnclampedPercentage) {
    StartBatch(1);
    Progress(0, GetParam().elapsed, GetParam().total);
    EXPECT_EQ(m_view.cells[0], GetParam().cell);
    EXPECT_EQ(std::to_string(m_view.updates.back().percent) + "%", GetParam().cell);
}

INSTANTIATE_TEST_SUITE_P(Cases, PercentTest,
                         ::testing::Values(PercentCase{"Truncated", 2999, 10000, "29%"},
                                           PercentCase{"AboveTheTotal", 2999, 1000, "299%"},
                                           PercentCase{"UnknownTotal", 123, 0, "100%"},
                                           PercentCase{"NegativeTotal", 123, -5, "100%"},
                                           // 64-bit: elapsed x 100 would overflow 32 bits.
                                           PercentCase{"LongSource", 40'000'000'000, 80'000'000'000, "50%"}),
                         [](const auto& info) { return std::string(info.param.name); });

// With three tasks the window shows the mean of every task's percentage, not only the reporting
// task's. A positive rate gives the task's planned output name and a speed such as "25FPS".
TEST_F(BatchDriverEventsTest, WindowShowsTheMeanOutputNameAndSpeed) {
    StartBatch(3);
    Progress(1, 50, 100, 25);
    EXPECT_EQ(m_view.updates.back().percent, 16);  // (0 + 50 + 0) / 3, truncated
    EXPECT_EQ(m_view.updates.back().output, "clip1_new001.mp4");
    EXPECT_EQ(m_view.updates.back().speed, "25FPS");
    // A negative rate switches the output line to Locating... and blanks the speed. The stored
    // mean is now (0 + 60 + 0) / 3 = 20.
    Progress(1, 60, 100, -1);
    EXPECT_EQ(m_view.updates.back().output, "Locating...");
    EXPECT_EQ(m_view.updates.back().speed, "");
    EXPECT_EQ(m_driver.AverageProgress(), 20);
}

// A completed task's cell becomes 100%. A failed one shows "Error: " plus the reason, with the
// whole reason as its tip. A task ended without either keeps its last percentage. The completion,
// the full progress bar and the queue's second clearing all wait for the task -1 event; until then
// the recorder keeps its initial -1.
TEST_F(BatchDriverEventsTest, TerminateWritesCompletedAndFailedCellsThenTheCompletion) {
    StartBatch(3);
    Progress(0, 40, 100);
    Terminate(0, true, false);
    Progress(1, 40, 100);
    Terminate(1, false, true);
    Progress(2, 70, 100);
    Terminate(2, false, false);  // stopped: keeps its last percentage
    EXPECT_EQ(m_view.cells, (std::map<int, std::string>{{0, "100%"}, {1, "Error: broken"}, {2, "70%"}}));
    EXPECT_EQ(m_view.tips[1], "broken") << "the row's tip holds the whole reason";
    EXPECT_EQ(m_view.tips[0], "");
    // Stored progress follows the cells: completion raises task 0 to 100, while the failed task 1
    // keeps its 40.
    EXPECT_EQ(m_driver.TaskProgress(), (std::vector<int64_t>{100, 40, 70}));
    EXPECT_EQ(m_view.completedErrors, -1);
    Terminate(-1, false, false);
    EXPECT_EQ(m_view.lastPercent, 100);
    EXPECT_EQ(m_view.completedErrors, 1);
    // The failure is listed under its task's planned output name, with the bare reason.
    EXPECT_EQ(m_view.completedFailures, (std::vector<BatchFailure>{{"clip1_new001.mp4", "broken"}}));
    EXPECT_FALSE(m_driver.Active());
    EXPECT_EQ(m_encoder.clears, 2);  // before queueing, and after the last event
}

// TaskRows maps each task to its current row. Removing rows 1 and 2 marks tasks 1 and 2 as -1 and
// moves task 3 from row 3 to row 1. Inserting a row at the top then moves task 0 to row 1 and task
// 3 to row 2. Events for a task whose row is gone change no cell, but a failure among them still
// counts.
TEST_F(BatchDriverEventsTest, EventsForRemovedRowsChangeNoCell) {
    StartBatch(4);                // tasks 0..3 from rows 0..3
    m_driver.RowsRemoved(1, 2);   // rows 1 and 2 go; row 3 becomes row 1
    m_driver.RowsInserted(0, 1);  // a new file on top: rows move down
    EXPECT_EQ(m_driver.TaskRows(), (std::vector<int>{1, -1, -1, 2}));
    Progress(1, 50, 100);
    Terminate(2, false, true);
    Terminate(3, true, false);
    EXPECT_EQ(m_view.cells, (std::map<int, std::string>{{2, "100%"}}));
    EXPECT_EQ(m_driver.ErrorCount(), 1) << "the failure still counts";
}

// Task 7, task 5 and a progress event for task -1 all lie outside the two queued tasks, so they
// are dropped. Once task -1 ends the batch, later events are dropped too, even a second end: no
// cell changes and clears stays at 2.
TEST_F(BatchDriverEventsTest, EventsOutsideABatchAreIgnored) {
    StartBatch(2);
    Progress(7, 50, 100);
    Terminate(5, true, false);
    Progress(-1, 50, 100);
    EXPECT_TRUE(m_view.cells.empty());
    EXPECT_TRUE(m_view.updates.empty());
    Terminate(-1, false, false);
    Progress(0, 50, 100);
    Terminate(0, true, true);
    Terminate(-1, false, false);
    EXPECT_TRUE(m_view.cells.empty()) << "after the batch's last event";
    EXPECT_EQ(m_encoder.clears, 2);
}

// Only events stamped with the exact number of the running batch count. Here stale is one less, an
// earlier run's number. Its progress, its task end and its batch end leave the cells, the window,
// the completion and the batch untouched. An end stamped one higher is ignored in the same way.
TEST_F(BatchDriverEventsTest, EventsOfAnotherBatchAreIgnored) {
    StartBatch(2);
    const int stale = m_encoder.batch - 1;  // a late event of the run before
    Progress(0, 50, 100, 25, stale);
    Terminate(1, true, false, stale);
    Terminate(-1, false, false, stale);
    EXPECT_TRUE(m_view.cells.empty());
    EXPECT_TRUE(m_view.updates.empty());
    EXPECT_EQ(m_view.completedErrors, -1);
    EXPECT_TRUE(m_driver.Active()) << "another batch's end is not this one's";
    EXPECT_EQ(m_driver.TaskProgress(), (std::vector<int64_t>{0, 0}));

    // The batch's own events still count, and one of a later batch number neither.
    Progress(0, 50, 100);
    Terminate(-1, false, false, m_encoder.batch + 1);
    EXPECT_TRUE(m_driver.Active());
    Terminate(-1, false, false);
    EXPECT_EQ(m_view.cells, (std::map<int, std::string>{{0, "50%"}}));
    EXPECT_FALSE(m_driver.Active());
}

// The output line shows only the file part of a written path. With a negative rate it still reads
// Locating..., even when the event names a file.
TEST_F(BatchDriverEventsTest, OutputLineNamesTheFileTheTaskWrites) {
    StartBatch(2);
    // Until an event names the file, the name the task was queued with.
    Progress(0, 10, 100, 25);
    EXPECT_EQ(m_view.updates.back().output, "clip0_new001.mp4");
    // Another run took that name first: the task wrote the next free number.
    Progress(0, 20, 100, 25, m_encoder.batch, "/out/clip0_new002.mp4");
    EXPECT_EQ(m_view.updates.back().output, "clip0_new002.mp4");
    Progress(1, 20, 100, -1, m_encoder.batch, "/out/clip1_new002.mp4");
    EXPECT_EQ(m_view.updates.back().output, "Locating...");
}

// The fake refuses the start because refuseStart holds text. Start then returns false, gives the
// encoder's LastError as the error and leaves the driver inactive. The loop adds a single row.
TEST_F(BatchDriverEventsTest, StartRefusedGivesTheEncodersReason) {
    m_encoder.refuseStart = "Cannot StartTask while working.";
    for (int row = 0; row < 1; ++row) {
        TaskSettings task = NewTaskSettings("/in/a.avi");
        task.Stored = true;
        m_list.rows.push_back({true, task});
    }
    ASSERT_EQ(m_driver.QueueTasks(m_list, {}, {}).Outcome, BatchDriver::QueueOutcome::Queued);
    std::string error;
    EXPECT_FALSE(m_driver.Start(m_view, error));
    EXPECT_EQ(error, "Cannot StartTask while working.");
    EXPECT_FALSE(m_driver.Active());
}

struct RemainingCase {
    const char* name;
    int64_t elapsedMicros, percent;
    const char* text;
};

class RemainingTimeTest : public ::testing::TestWithParam<RemainingCase> {};

// The expected texts match elapsed × (100 − percent) / percent, shown as hh:mm:ss. For example, 10
// s at 25% gives 30 s, 0.9 s at 10% gives 8.1 s shown as 00:00:08, and 3600 s at 20% gives 14400
// s, which is four hours. At 0% there is no pace yet, so the text is empty. At 100% or beyond, the
// remaining time is zero.
TEST_P(RemainingTimeTest, EstimatesFromThePaceSoFar) {
    EXPECT_EQ(RemainingTimeText(GetParam().elapsedMicros, GetParam().percent), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, RemainingTimeTest,
                         ::testing::Values(RemainingCase{"NothingDoneYet", 5'000'000, 0, ""},
                                           RemainingCase{"Quarter", 10'000'000, 25, "00:00:30"},
                                           RemainingCase{"SubSecondPace", 900'000, 10, "00:00:08"},
                                           RemainingCase{"Hours", 3'600'000'000, 20, "04:00:00"},
                                           RemainingCase{"Done", 7'000'000, 100, "00:00:00"},
                                           RemainingCase{"PastTheEnd", 7'000'000, 130, "00:00:00"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The clock reads time through the function it is given, so the test moves time by hand. It runs 2
// s, then 50 s paused are left out, giving 2 s. One more second after resuming makes 3 s, and a
// new Start counts from zero again.
TEST(BatchClock, LeavesPausesOut) {
    // Captured by reference below, so every change to now is what the clock reads next.
    BatchClock::Clock::time_point now{};
    BatchClock clock([&now] { return now; });
    clock.Start();
    now += std::chrono::seconds(2);
    clock.Pause();
    now += std::chrono::seconds(50);
    EXPECT_EQ(clock.ElapsedMicros(), 2'000'000);
    clock.Resume();
    now += std::chrono::seconds(1);
    EXPECT_EQ(clock.ElapsedMicros(), 3'000'000);
    clock.Start();
    EXPECT_EQ(clock.ElapsedMicros(), 0);
}

}  // namespace
}  // namespace orbisk

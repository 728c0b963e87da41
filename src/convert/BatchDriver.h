// The conversion driver: what "Convert" checks and asks, queueing every checked
// usable task in list order, and turning the encoder's events into the list's
// "Progress" cells and the progress window's figures.
//
// Threads: the owner's thread only; the encoder's events reach OnProgress and
// OnTerminate through the owner's poster.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/BatchClock.h"
#include "convert/BatchPorts.h"
#include "convert/BatchText.h"
#include "engine/api/Encoder.h"
#include "output/ConversionTask.h"

namespace orbisk {

// Texts of the catalogue the driver writes; English by default.
struct BatchMessages {
    ConversionMessages Conversion;
    std::string InfoLocat = "Locating...";
};

class BatchDriver {
public:
    explicit BatchDriver(IEncoder& encoder);

    // What "Convert" does before queueing anything.
    enum class Verdict { NoFile, Wait, Ask };
    struct CheckResult {
        Verdict Check = Verdict::NoFile;
        std::string Question;  // for Ask: the template with the count and the list filled in
    };
    CheckResult CheckBeforeQueue(const IBatchRows& rows, const std::string& confirmTemplate) const;

    // Empties the queue, then queues every checked row whose task is usable and
    // stored, in list order, remembering the row each task came from. A task
    // "Convert" refuses (RefusedBeforeQueueing) fails the whole: nothing is
    // queued. A task that cannot be queued (its options cannot be built, its
    // source cannot be opened any more) fails alone and the others go on: its
    // row and the completion show its reason once the batch starts; only when
    // no task could be queued does the batch fail.
    enum class QueueOutcome { Queued, Failed, NoTasks };
    struct QueueResult {
        QueueOutcome Outcome = QueueOutcome::NoTasks;
        std::string Errors;  // one line (CR LF ended) per task refused or not queued
    };
    QueueResult QueueTasks(const IBatchRows& rows, const BuildContext& context, const BatchMessages& messages);

    // Starts what QueueTasks queued, one task at a time, and shows the tasks
    // that could not be queued as failed ("Error: <reason>" in their rows,
    // counted in the completion). False with the encoder's reason when it
    // refuses; the batch then counts as not started.
    bool Start(IBatchView& view, std::string& error);

    // The progress window's buttons. Stop does not wait: the batch ends on its
    // own and its last event empties the queue.
    void Pause();
    void Resume();
    void Stop();
    // For a window that is closing: stops and waits until every task has ended,
    // so a partly written output is removed before the program goes.
    void StopAndWait();

    // Events of the batch Start began; those of any other batch (a late one of
    // an earlier run) are ignored. The output line names the file the task
    // writes: the one it was queued with, or the next free number when another
    // run took that name first.
    void OnProgress(const ProgressInfo& info, IBatchView& view, const BatchMessages& messages);
    void OnTerminate(const TerminateInfo& info, IBatchView& view);

    // Rows inserted into or removed from the list while a batch's events may
    // still come: tasks keep naming the rows they came from, and a task whose
    // row was removed writes no cell any more.
    void RowsInserted(int first, int count);
    void RowsRemoved(int first, int count);

    // A batch was started and its last (-1) event has not been handled yet.
    bool Active() const { return m_active; }
    int AverageProgress() const;
    int ErrorCount() const { return m_errorCount; }
    // Each task of the batch that failed, in the order they ended.
    const std::vector<BatchFailure>& Failures() const { return m_failures; }
    const std::vector<int64_t>& TaskProgress() const { return m_taskProgress; }
    // The list row of each queued task; -1 once that row was removed.
    const std::vector<int>& TaskRows() const { return m_taskRows; }

private:
    std::vector<TaskListRow> ListRows(const IBatchRows& rows) const;
    // An event of the batch now running (or stopping): Start's batch number.
    bool OfThisBatch(int batch) const { return m_active && batch == m_batch; }
    // A task of that batch.
    bool KnownTask(int task, int batch) const;
    void WriteCell(IBatchView& view, int task, const std::string& text, const std::string& tip = {}) const;
    void AddFailure(IBatchView& view, int row, BatchFailure failure);
    // The name a task's lines use: the file it writes.
    std::string OutputNameOf(int task, const std::string& eventFile) const;

    IEncoder& m_encoder;
    BatchClock m_clock;
    std::vector<int64_t> m_taskProgress;
    std::vector<int> m_taskRows;
    int m_errorCount = 0;
    std::vector<BatchFailure> m_failures;
    // The rows QueueTasks could not queue, and why, for Start to show.
    struct QueueFailure {
        int Row = -1;
        BatchFailure Failure;
    };
    std::vector<QueueFailure> m_queueFailures;
    bool m_active = false;
    int m_batch = 0;  // the encoder's number of the batch Start began
};

}  // namespace orbisk

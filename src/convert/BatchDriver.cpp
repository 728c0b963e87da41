/*
 * Turns the checked task list into encoder tasks, and the encoder's events into cells and progress
 * figures. QueueTasks records which row each task came from and which rows failed to queue. Start
 * then begins the batch, keeps its number and shows those failures. OnProgress and OnTerminate act
 * only on that batch's events, and RowsInserted and RowsRemoved keep the task-to-row map in step
 * with edits to the list.
 */
#include "convert/BatchDriver.h"

#include <algorithm>

namespace orbisk {

BatchDriver::BatchDriver(IEncoder& encoder) : m_encoder(encoder) {}

std::vector<TaskListRow> BatchDriver::ListRows(const IBatchRows& rows) const {
    std::vector<TaskListRow> list;
    const int count = rows.RowCount();
    // A negative count reserves nothing rather than a huge size.
    list.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int row = 0; row < count; ++row) {
        const TaskSettings* task = rows.RowTask(row);
        list.push_back({rows.RowChecked(row), task ? task->SourceFile : std::string()});
    }
    return list;
}

BatchDriver::CheckResult BatchDriver::CheckBeforeQueue(const IBatchRows& rows,
                                                       const std::string& confirmTemplate) const {
    const std::vector<TaskListRow> list = ListRows(rows);
    // The no-checked-row case wins over a busy encoder.
    if (CountChecked(list) == 0) return {Verdict::NoFile, {}};
    // A stopped batch keeps the encoder working until its last event is handled.
    if (m_encoder.Working()) return {Verdict::Wait, {}};
    return {Verdict::Ask, BuildConfirmQuestion(confirmTemplate, list)};
}

BatchDriver::QueueResult BatchDriver::QueueTasks(const IBatchRows& rows, const BuildContext& context,
                                                 const BatchMessages& messages) {
    QueueResult result;
    m_encoder.ClearTasks();
    m_queueFailures.clear();
    // One slot per row is an upper bound on the tasks; unused slots stay -1 and are trimmed to the
    // task count after queueing.
    m_taskRows.assign(static_cast<size_t>(std::max(rows.RowCount(), 0)), -1);
    const auto queued = [&rows](int row) {
        const TaskSettings* task = rows.RowTask(row);
        return rows.RowChecked(row) && task != nullptr && task->Valid && task->Stored ? task : nullptr;
    };
    // What the user must settle first: nothing is queued then.
    for (int row = 0; row < rows.RowCount(); ++row)
        if (const TaskSettings* task = queued(row))
            if (std::string refusal = RefusedBeforeQueueing(*task, messages.Conversion); !refusal.empty())
                result.Errors += refusal + "\r\n";
    // The encoder's queue was already emptied above, so a refusal leaves nothing queued.
    if (!result.Errors.empty()) {
        m_taskRows.clear();
        result.Outcome = QueueOutcome::Failed;
        return result;
    }
    for (int row = 0; row < rows.RowCount(); ++row) {
        const TaskSettings* task = queued(row);
        if (!task) continue;
        const std::string error = AddConversionTask(*task, m_encoder, context, messages.Conversion);
        if (!error.empty()) {
            result.Errors += error + "\r\n";
            m_queueFailures.push_back({row, {FileNameOf(task->SourceFile), error}});
            continue;
        }
        // The task just added is taken to be the encoder's last; the bound check skips recording a
        // row for an index outside the map.
        const int index = m_encoder.TaskCount() - 1;
        if (index >= 0 && index < static_cast<int>(m_taskRows.size())) m_taskRows[static_cast<size_t>(index)] = row;
    }
    m_taskRows.resize(static_cast<size_t>(std::max(m_encoder.TaskCount(), 0)));
    if (m_encoder.TaskCount() > 0) {
        result.Outcome = QueueOutcome::Queued;
        m_taskProgress.assign(m_taskRows.size(), 0);
    } else {
        // Failed when every qualifying task errored, NoTasks when no row qualified; with no batch
        // to start, the pending queue failures are dropped.
        result.Outcome = result.Errors.empty() ? QueueOutcome::NoTasks : QueueOutcome::Failed;
        m_queueFailures.clear();
    }
    return result;
}

bool BatchDriver::Start(IBatchView& view, std::string& error) {
    m_errorCount = 0;
    m_failures.clear();
    m_encoder.SetThreadPriority(ThreadPriority::Normal);
    // On refusal m_active and the batch number are left as they were, and the queue failures stay
    // pending.
    if (!m_encoder.StartTask(1)) {
        error = m_encoder.LastError();
        return false;
    }
    m_active = true;
    // From here on, events carrying any other batch number are ignored.
    m_batch = m_encoder.CurrentBatch();
    m_clock.Start();
    for (QueueFailure& failed : m_queueFailures) AddFailure(view, failed.Row, std::move(failed.Failure));
    m_queueFailures.clear();
    return true;
}

void BatchDriver::Pause() {
    m_encoder.Pause();
    m_clock.Pause();
}

void BatchDriver::Resume() {
    m_encoder.Resume();
    m_clock.Resume();
}

void BatchDriver::Stop() { m_encoder.Stop(false); }

void BatchDriver::StopAndWait() {
    if (m_encoder.Working()) m_encoder.Stop(true);
}

bool BatchDriver::KnownTask(int task, int batch) const {
    // Also bounds the index, so WriteCell and the progress slot may index with it.
    return OfThisBatch(batch) && task >= 0 && task < static_cast<int>(m_taskProgress.size());
}

void BatchDriver::WriteCell(IBatchView& view, int task, const std::string& text, const std::string& tip) const {
    const int row = m_taskRows[static_cast<size_t>(task)];
    // Rows removed since queueing hold -1 and get no cell.
    if (row >= 0) view.SetProgressCell(row, text, tip);
}

std::string BatchDriver::OutputNameOf(int task, const std::string& eventFile) const {
    if (!eventFile.empty()) return FileNameOf(eventFile);
    TaskOutput options;
    m_encoder.GetOutputOptions(task, 0, options);
    return FileNameOf(options.FileName);
}

int BatchDriver::AverageProgress() const {
    if (m_taskProgress.empty()) return 0;
    int64_t sum = 0;
    for (int64_t percent : m_taskProgress) sum += percent;
    // Integer mean over all tasks, with unstarted ones counting 0: {100, 50, 0} gives 50.
    return static_cast<int>(sum / static_cast<int64_t>(m_taskProgress.size()));
}

void BatchDriver::OnProgress(const ProgressInfo& info, IBatchView& view, const BatchMessages& messages) {
    const int task = info.TaskIndex;
    if (!KnownTask(task, info.Batch)) return;
    // As computed: a task running past its expected length shows more than 100%.
    const int64_t percent = info.TotalTime > 0 ? info.ElapsedTime * 100 / info.TotalTime : 100;
    m_taskProgress[static_cast<size_t>(task)] = percent;
    WriteCell(view, task, std::to_string(percent) + "%");

    std::string output = messages.InfoLocat;
    std::string speed;
    // A negative rate keeps the locating text and leaves the speed empty.
    if (info.FramesPerSecond >= 0) {
        output = OutputNameOf(task, info.FileName);
        speed = std::to_string(info.FramesPerSecond) + "FPS";
    }
    const int total = AverageProgress();
    view.UpdateProgress(total, output, speed, RemainingTimeText(m_clock.ElapsedMicros(), total));
}

void BatchDriver::OnTerminate(const TerminateInfo& info, IBatchView& view) {
    if (!OfThisBatch(info.Batch)) return;
    // Task -1 ends the batch: clearing m_active makes later events ignored, and the encoder's
    // queue is emptied.
    if (info.TaskIndex == -1) {
        m_active = false;
        view.SetProgressPercent(100);
        view.ShowCompleted(m_errorCount, m_failures);
        m_encoder.ClearTasks();
        return;
    }
    const int task = info.TaskIndex;
    if (!KnownTask(task, info.Batch)) return;
    if (info.Completed) {
        // A completed task counts as 100 in the average, whatever its last progress event said.
        m_taskProgress[static_cast<size_t>(task)] = 100;
        WriteCell(view, task, "100%");
    }
    if (info.Failed)
        AddFailure(view, m_taskRows[static_cast<size_t>(task)], {OutputNameOf(task, info.FileName), info.FailureText});
}

void BatchDriver::AddFailure(IBatchView& view, int row, BatchFailure failure) {
    ++m_errorCount;
    // The reason goes where the user looks: the row (its tip holds it whole)
    // and the completion line.
    const std::string tip = failure.Reason;
    if (failure.Reason.empty()) failure.Reason = "Error";
    // Example: reason "disk full" gives the cell "Error: disk full"; an empty reason gives the
    // cell "Error" with no tip, and the stored failure reads "Error".
    if (row >= 0) view.SetProgressCell(row, tip.empty() ? "Error" : "Error: " + tip, tip);
    m_failures.push_back(std::move(failure));
}

void BatchDriver::RowsInserted(int first, int count) {
    if (count <= 0) return;
    for (int& row : m_taskRows)
        if (row >= first) row += count;
}

void BatchDriver::RowsRemoved(int first, int count) {
    if (count <= 0) return;
    for (int& row : m_taskRows) {
        if (row < first) continue;
        // Example: first 2, count 3 turns rows 2 to 4 into -1, turns row 7 into 4, and leaves row
        // 1 alone.
        row = row < first + count ? -1 : row - count;
    }
}

}  // namespace orbisk

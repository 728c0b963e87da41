/*
 * Queues encoder tasks for the owner, checks each source and output as it is added, and runs the
 * queue on worker threads that each take the first queued task in turn. Every change to the queue
 * or the run's state happens under m_mutex, and events are queued in the outbox within that hold.
 * They are handed to the owner's poster only after the lock is released, so no handler runs while
 * it is held. Editing calls are refused while a run is working. ClearTasks, Stop and the
 * destructor move the worker threads out under the lock and join them outside it.
 */
#include "engine/batch/BatchEncoder.h"

#include <cmath>
#include <cstdio>
#include <system_error>

#include "engine/batch/TaskRunner.h"
#include "engine/batch/ThreadPriority.h"
#include "engine/ffmpeg/FailureText.h"
#include "engine/options/OptionParser.h"

namespace orbisk {

namespace {

// 96 bytes hold the fixed words and any int, so the text is never cut.
std::string ReleasedText(int taskIndex) {
    char text[96];
    std::snprintf(text, sizeof text, "The task #%d had been released.", taskIndex);
    return text;
}

}  // namespace

BatchEncoder::BatchEncoder(TaskFunctions functions) : m_functions(std::move(functions)) {}

// Stop returns at once when no run is working, but a run that ended by itself still leaves its
// threads in m_workers. They are taken here and joined so that no worker outlives the object.
// Closing the outbox first keeps the events of that stop and join from reaching the owner's
// handlers.
BatchEncoder::~BatchEncoder() {
    // The owner is going away: its handlers must not run any more.
    m_outbox.Close();
    Stop(true);
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_mutex);
        workers = std::move(m_workers);
    }
    JoinWorkers(std::move(workers));
}

void BatchEncoder::SetPoster(Poster poster) { m_outbox.SetPoster(std::move(poster)); }

void BatchEncoder::SetOnProgress(ProgressHandler handler) { m_outbox.SetOnProgress(std::move(handler)); }

void BatchEncoder::SetOnTerminate(TerminateHandler handler) { m_outbox.SetOnTerminate(std::move(handler)); }

// Fills LastError so the owner's -1 or false return has a text; when no run is working it changes
// nothing and returns false.
bool BatchEncoder::RefuseWhileWorking(const char* operation) {
    if (!m_working) return false;
    m_lastError = std::string("Cannot ") + operation + " while working.";
    return true;
}

// Returns the new task's index, its position in the queue, or -1 with LastError set. The source is
// probed only when the options parse, and any exception from the probe is turned into a refusal.
int BatchEncoder::AddTask(const std::string& fileName, const TaskInput& options) {
    {
        std::lock_guard lock(m_mutex);
        if (RefuseWhileWorking("AddTask")) return -1;
    }
    auto task = std::make_unique<EncoderTask>();
    std::string error;
    bool ok = ParseInputOptions(options.Options, task->inputSpec, error);
    // Set whether or not parsing succeeded; the probe reads the name from inputSpec.
    task->inputSpec.fileName = fileName;
    // Opening a source can take a while; it runs without the lock, which only
    // the owner's thread takes at this point anyway.
    if (ok) {
        try {
            ok = m_functions.probe(task->inputSpec, error);
        } catch (const std::exception& e) {
            ok = false;
            error = e.what();
        } catch (...) {
            ok = false;  // LastError then says the source cannot be opened
        }
    }
    std::lock_guard lock(m_mutex);
    if (!ok) {
        // With no text from the parser or the probe, the refusal names the file instead.
        m_lastError = error.empty() ? "Cannot open " + fileName : LeadWithCause(error);
        return -1;
    }
    m_tasks.push_back(std::move(task));
    // The index stays valid only until an earlier task is removed, since RemoveTask shifts the
    // later ones down.
    return static_cast<int>(m_tasks.size()) - 1;
}

// Parsing, the checkOutput hook and the sound check all run before the task is touched, so a
// refused output leaves any earlier one in place. For example, an output with noVideo set and
// noAudio clear, on a source without sound, is refused because it would write nothing.
int BatchEncoder::SetOutput(int taskIndex, const std::string& fileName, const TaskOutput& options) {
    std::lock_guard lock(m_mutex);
    if (RefuseWhileWorking("SetOutput")) return -1;
    if (taskIndex < 0 || taskIndex >= static_cast<int>(m_tasks.size())) {
        m_lastError = ReleasedText(taskIndex);
        return -1;
    }
    OutputSpec spec;
    std::string error;
    if (!ParseOutputOptions(options.Options, spec, error)) {
        m_lastError = error;
        return -1;
    }
    spec.fileName = fileName;
    spec.takeNextFreeNumber = options.TakeNextFreeNumber;
    EncoderTask& task = *m_tasks[taskIndex];
    if (m_functions.checkOutput && !m_functions.checkOutput(spec, error)) {
        m_lastError = LeadWithCause(error);
        return -1;
    }
    if (spec.noVideo && !spec.noAudio && m_functions.hasSound && !m_functions.hasSound(task.inputSpec)) {
        m_lastError = "The source has no sound track.";
        return -1;
    }
    task.output = options;
    task.output.FileName = fileName;
    task.outputSpec = std::move(spec);
    task.hasOutput = true;
    return 0;  // the index of the task's one output
}

bool BatchEncoder::RemoveTask(int taskIndex) {
    std::lock_guard lock(m_mutex);
    if (RefuseWhileWorking("RemoveTask")) return false;
    if (taskIndex < 0 || taskIndex >= static_cast<int>(m_tasks.size())) {
        m_lastError = ReleasedText(taskIndex);
        return false;
    }
    // Every later task moves down by one, so indexes the owner holds for them change.
    m_tasks.erase(m_tasks.begin() + taskIndex);
    return true;
}

int BatchEncoder::TaskCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_tasks.size());
}

bool BatchEncoder::GetOutputOptions(int taskIndex, int outputIndex, TaskOutput& options) const {
    std::lock_guard lock(m_mutex);
    // Reset first, so a false return always leaves options empty; outputIndex must be 0 because a
    // task has at most one output.
    options = TaskOutput{};
    if (outputIndex != 0 || taskIndex < 0 || taskIndex >= static_cast<int>(m_tasks.size())) return false;
    const EncoderTask& task = *m_tasks[taskIndex];
    if (!task.hasOutput) return false;
    options = task.output;
    return true;
}

// While m_working is set this is allowed only once every task has ended. The workers are joined
// without the lock, because a worker may still be taking m_mutex to find the queue empty.
bool BatchEncoder::ClearTasks() {
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_mutex);
        if (m_working && !AllEnded()) {
            m_lastError = "Cannot ClearTasks while working.";
            return false;
        }
        workers = std::move(m_workers);
    }
    // Every task has ended, so the workers are at most handing over their last
    // events: joining them is short.
    JoinWorkers(std::move(workers));
    // Resets the run's state for the next StartTask; m_batch is kept, so batch numbers keep
    // growing across clears.
    std::lock_guard lock(m_mutex);
    m_tasks.clear();
    m_lastError.clear();
    m_working = false;
    m_paused = false;
    m_stopping = false;
    m_finalQueued = false;
    m_endedCount = 0;
    return true;
}

bool BatchEncoder::Working() const {
    std::lock_guard lock(m_mutex);
    return m_working;
}

bool BatchEncoder::Paused() const {
    std::lock_guard lock(m_mutex);
    return m_paused;
}

std::string BatchEncoder::LastError() const {
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

void BatchEncoder::SetThreadPriority(ThreadPriority priority) {
    std::lock_guard lock(m_mutex);
    m_priority = priority;
}

// Caller holds m_mutex. An empty queue counts as ended, since 0 equals 0.
bool BatchEncoder::AllEnded() const { return m_endedCount == m_tasks.size(); }

void BatchEncoder::QueueFinalEvent() {
    // Example: with three tasks, the worker that ends the third sees m_endedCount 3 equal to the
    // size and queues the final event right after its own terminate event. m_finalQueued keeps
    // Stop from queuing a second one.
    if (!m_working || m_finalQueued || !AllEnded()) return;
    m_finalQueued = true;
    TerminateInfo final;
    final.Batch = m_batch;
    m_outbox.QueueTerminate(final);
}

void BatchEncoder::JoinWorkers(std::vector<std::thread> workers) {
    // Threads already joined or never started are skipped.
    for (std::thread& worker : workers)
        if (worker.joinable()) worker.join();
}

// ---- The run ---------------------------------------------------------------------------------

bool BatchEncoder::StartTask(int parallel) {
    // Without a poster nothing could deliver the run's events, so the start is refused before any
    // state changes.
    if (!m_outbox.HasPoster()) {
        std::lock_guard lock(m_mutex);
        m_lastError = "Cannot StartTask without an event poster.";
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        if (RefuseWhileWorking("StartTask")) return false;
        // Example: parallel 0 or less counts as 1, and with 2 tasks and parallel 4 only 2 workers
        // start, because more would find nothing queued.
        size_t count = std::min(m_tasks.size(), static_cast<size_t>(std::max(parallel, 1)));
        // Every event of this run carries the new number, so the owner can tell it from a late
        // event of an earlier run.
        ++m_batch;
        m_working = true;
        m_paused = false;
        m_stopping = false;
        m_finalQueued = false;
        m_endedCount = 0;
        // Tasks that ended in an earlier run are queued again.
        for (auto& task : m_tasks) task->state = TaskState::Queued;
        try {
            for (size_t i = 0; i < count; ++i) m_workers.emplace_back(&BatchEncoder::WorkerMain, this, m_priority);
        } catch (const std::system_error& e) {
            if (m_workers.empty()) {
                m_working = false;
                m_lastError = std::string("Cannot start a worker thread: ") + e.what();
                return false;
            }
            // Fewer workers than asked for still work through the whole queue.
        }
        // An empty queue has ended at once.
        QueueFinalEvent();
    }
    // Handed over only after the lock is released, so handlers never run under m_mutex.
    m_outbox.HandOver();
    return true;
}

int BatchEncoder::CurrentBatch() const {
    std::lock_guard lock(m_mutex);
    return m_batch;
}

void BatchEncoder::Pause() {
    std::lock_guard lock(m_mutex);
    // Refused while stopping, because Stop clears m_paused while ending the tasks. Only running
    // tasks are paused here; a task started later reads m_paused in WorkerMain.
    if (!m_working || m_paused || m_stopping) return;
    m_paused = true;
    auto now = EncoderTask::Clock::now();
    for (auto& task : m_tasks) {
        if (task->state != TaskState::Running) continue;
        task->control.Pause();
        task->pausedNow = true;
        task->pausedAt = now;
    }
}

void BatchEncoder::Resume() {
    std::lock_guard lock(m_mutex);
    if (!m_working || !m_paused) return;
    m_paused = false;
    auto now = EncoderTask::Clock::now();
    for (auto& task : m_tasks) {
        if (task->state != TaskState::Running) continue;
        // Example: paused at 10 s and resumed at 14 s adds 4 s, which ActiveTime leaves out. A
        // task started during the pause has pausedAt at its own start, so only its wait counts.
        if (task->pausedNow) task->pausedFor += now - task->pausedAt;
        task->pausedNow = false;
        task->control.Resume();
    }
}

// Running tasks are only asked to stop; their workers end them and queue their events. Queued
// tasks end here with a terminate event carrying just the batch and index, neither completed nor
// failed.
void BatchEncoder::Stop(bool wait) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_working) return;
        m_stopping = true;
        m_paused = false;
        for (size_t i = 0; i < m_tasks.size(); ++i) {
            EncoderTask& task = *m_tasks[i];
            if (task.state == TaskState::Running) {
                task.control.RequestStop();
            } else if (task.state == TaskState::Queued) {
                task.state = TaskState::Ended;
                ++m_endedCount;
                TerminateInfo info;
                info.Batch = m_batch;
                info.TaskIndex = static_cast<int>(i);
                m_outbox.QueueTerminate(info);
            }
        }
        QueueFinalEvent();
    }
    m_outbox.HandOver();
    // Without wait, this returns once the events are handed over; the workers are joined later.
    if (!wait) return;
    std::vector<std::thread> workers;
    {
        // Moved out under the lock and joined outside it, because each worker still takes m_mutex
        // to end its task.
        std::lock_guard lock(m_mutex);
        workers = std::move(m_workers);
    }
    JoinWorkers(std::move(workers));
}

// Each worker sets the priority of its own thread. It then takes the first queued task under the
// lock and marks it running, so no other worker takes it. It returns when a stop is under way or
// nothing is queued.
void BatchEncoder::WorkerMain(ThreadPriority priority) {
    ApplyThreadPriority(priority);
    for (;;) {
        int index = -1;
        EncoderTask* task = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) return;
            for (size_t i = 0; i < m_tasks.size(); ++i) {
                if (m_tasks[i]->state != TaskState::Queued) continue;
                index = static_cast<int>(i);
                task = m_tasks[i].get();
                break;
            }
            if (!task) return;
            task->state = TaskState::Running;
            task->startedAt = EncoderTask::Clock::now();
            task->pausedFor = {};
            // Starting the pause clock at the task's start lets Resume count only the time this
            // task spent waiting.
            task->pausedNow = m_paused;
            task->pausedAt = task->startedAt;
            // A task that starts during a pause (another one just ended) waits too.
            if (m_paused) task->control.Pause();
        }
        RunTask(index, *task);
    }
}

// Both callers hold m_mutex, which covers m_tasks[index] and m_batch. Frames are divided by active
// time, with pauses left out and a floor of 1 ms against a zero divisor. Example: 600 frames after
// 20 s, 5 of them paused, give 600 / 15 = 40.
ProgressInfo BatchEncoder::MakeProgress(int index, const TranscodeProgress& figures) const {
    ProgressInfo info;
    info.Batch = m_batch;
    info.TaskIndex = index;
    info.FileName = figures.outputFile;
    info.ElapsedTime = figures.outputTime;
    info.TotalTime = figures.totalTime;
    info.VideoFrames = figures.videoFrames;
    info.OutputBytes = figures.outputBytes;
    if (figures.hasVideo && figures.videoFrames > 0) {
        const double seconds =
            std::chrono::duration<double>(m_tasks[index]->ActiveTime(EncoderTask::Clock::now())).count();
        info.FramesPerSecond = static_cast<int>(std::lround(figures.videoFrames / std::max(seconds, 1e-3)));
    }
    return info;
}

void BatchEncoder::RunTask(int index, EncoderTask& task) {
    TaskRunner runner(m_functions, kProgressInterval);
    // Each progress event is queued under the lock and handed over outside it, so the calls of
    // several workers stay in order.
    TerminateInfo end = runner.Run(index, task, [&](const TranscodeProgress& figures) {
        {
            std::lock_guard lock(m_mutex);
            m_outbox.QueueProgress(MakeProgress(index, figures));
        }
        m_outbox.HandOver();
    });
    {
        std::lock_guard lock(m_mutex);
        // The runner's last figures are queued once more ahead of the terminate event. Both go in
        // the same hold that marks the task ended.
        if (runner.HadProgress()) m_outbox.QueueProgress(MakeProgress(index, runner.LastFigures()));
        task.state = TaskState::Ended;
        ++m_endedCount;
        end.Batch = m_batch;
        end.FileName = runner.LastFigures().outputFile;
        m_outbox.QueueTerminate(end);
        QueueFinalEvent();
        // From here on the task may be released by the owner: only copies are used.
    }
    m_outbox.HandOver();
}

}  // namespace orbisk

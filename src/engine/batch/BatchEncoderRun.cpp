// The running side of the batch encoder: workers, pause and stop, and events.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <exception>
#include <system_error>

#include "engine/batch/BatchEncoder.h"

namespace orbisk {

namespace {

int NiceValue(TThreadPriority priority) {
    switch (priority) {
        // A lower nice value gets more CPU: Idle is the weakest, Highest the strongest.
        case TThreadPriority::Idle: return 19;
        case TThreadPriority::Lowest: return 10;
        case TThreadPriority::Lower: return 5;
        case TThreadPriority::Normal: return 0;
        case TThreadPriority::Higher: return -5;
        case TThreadPriority::Highest: return -10;
    }
    // A value outside the listed levels runs at normal priority.
    return 0;
}

// On Linux a nice value belongs to a thread. Raising the priority needs a
// privilege the program usually lacks; the task then runs at normal priority.
void ApplyThreadPriority(TThreadPriority priority) {
    // gettid gives this thread's kernel id, so the nice value is set for this worker alone.
    auto threadId = static_cast<id_t>(syscall(SYS_gettid));
    int wanted = NiceValue(priority);
    // A worker that already has the wanted value makes no call, and a refused setpriority is
    // ignored.
    if (getpriority(PRIO_PROCESS, threadId) != wanted) setpriority(PRIO_PROCESS, threadId, wanted);
}

}  // namespace

bool BatchEncoder::StartTask(int parallel) {
    bool noTasks = false;
    {
        std::lock_guard lock(m_mutex);
        if (RefuseWhileWorking("StartTask")) return false;
        size_t count = std::min(m_tasks.size(), static_cast<size_t>(std::max(parallel, 1)));
        m_working = true;
        m_paused = false;
        m_stopping = false;
        m_finalPosted = false;
        m_endedCount = 0;
        for (auto& task : m_tasks) task->state = TaskState::Queued;
        try {
            for (size_t i = 0; i < count; ++i)
                m_workers.emplace_back(&BatchEncoder::WorkerMain, this, m_priority);
        } catch (const std::system_error& e) {
            if (m_workers.empty()) {
                m_working = false;
                m_lastError = std::string("Cannot start a worker thread: ") + e.what();
                return false;
            }
            // Fewer workers than asked for still work through the whole queue.
        }
        // Read under the lock. With no tasks, no worker will end one, so the final event has to be
        // posted here.
        noTasks = m_tasks.empty();
    }
    if (noTasks) {
        // m_postMutex is taken before m_mutex, the same order Stop and RunTask use, so one
        // thread's posts cannot interleave with another's.
        std::lock_guard post(m_postMutex);
        bool final;
        {
            std::lock_guard lock(m_mutex);
            final = TakeFinalEvent();
        }
        if (final) PostTerminate(TTerminateInfo{});
    }
    return true;
}

void BatchEncoder::Pause() {
    std::lock_guard lock(m_mutex);
    // A pause is ignored during a stop, which is already ending every task.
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
        // Only a task that was actually paused adds the time since pausedAt.
        if (task->pausedNow) task->pausedFor += now - task->pausedAt;
        task->pausedNow = false;
        task->control.Resume();
    }
}

void BatchEncoder::Stop(bool wait) {
    {
        std::lock_guard post(m_postMutex);
        // Indexes are gathered under m_mutex and posted after it is released, so handlers never
        // run under it. Each of these events sets only TaskIndex.
        std::vector<int> endedNow;
        bool final = false;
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
                    endedNow.push_back(static_cast<int>(i));
                }
            }
            // Asked in the same hold that marks tasks ended, so the final event follows the last
            // terminate event.
            final = TakeFinalEvent();
        }
        for (int index : endedNow) {
            TTerminateInfo info;
            info.TaskIndex = index;
            PostTerminate(info);
        }
        if (final) PostTerminate(TTerminateInfo{});
    }
    if (!wait) return;
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_mutex);
        workers = std::move(m_workers);
    }
    JoinWorkers(std::move(workers));
}

void BatchEncoder::WorkerMain(TThreadPriority priority) {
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
            task->pausedNow = m_paused;
            task->pausedAt = task->startedAt;
            // A task that starts during a pause (another one just ended) waits too.
            if (m_paused) task->control.Pause();
        }
        RunTask(index, *task);
    }
}

// It takes m_mutex itself, and only to read the task's active time, so callers must not hold it.
// Frames per second uses the same active-time rule as before.
TProgressInfo BatchEncoder::MakeProgress(int index, const TranscodeProgress& figures) {
    TProgressInfo info;
    info.TaskIndex = index;
    info.ElapsedTime = figures.outputTime;
    info.TotalTime = figures.totalTime;
    info.VideoFrames = figures.videoFrames;
    info.OutputBytes = figures.outputBytes;
    if (figures.hasVideo && figures.videoFrames > 0) {
        double seconds;
        {
            std::lock_guard lock(m_mutex);
            seconds = std::chrono::duration<double>(m_tasks[index]->ActiveTime(EncoderTask::Clock::now())).count();
        }
        info.FramesPerSecond = static_cast<int>(std::lround(figures.videoFrames / std::max(seconds, 1e-3)));
    }
    return info;
}

void BatchEncoder::RunTask(int index, EncoderTask& task) {
    TranscodeProgress last;
    bool hadProgress = false;
    auto lastReport = EncoderTask::Clock::time_point{};
    // Every figure is kept in last, but at most one is posted per kProgressInterval, and the first
    // is always posted. Example: figures at 0, 200 and 600 ms are posted at 0 and 600.
    ProgressSink sink = [&](const TranscodeProgress& figures) {
        last = figures;
        auto now = EncoderTask::Clock::now();
        if (hadProgress && now - lastReport < kProgressInterval) return;
        hadProgress = true;
        lastReport = now;
        TProgressInfo info = MakeProgress(index, figures);
        std::lock_guard post(m_postMutex);
        PostProgress(info);
    };

    TTerminateInfo end;
    end.TaskIndex = index;
    // Nothing thrown by the conversion may leave this thread.
    try {
        // A task that never got an output ends as failed instead of running.
        if (!task.hasOutput) {
            char text[96];
            std::snprintf(text, sizeof text, "The task #%d has no output.", index);
            end.Failed = true;
            end.FailureText = text;
        } else {
            TranscodeResult result = m_functions.run(task.inputSpec, task.outputSpec, task.control, sink);
            if (result.stopped) {
                // Neither completed nor failed: the owner stopped it.
            } else if (!result.error.empty()) {
                end.Failed = true;
                end.FailureText = result.error;
            } else {
                // A run that neither fails nor completes ends with both flags false.
                end.Completed = result.completed;
            }
        }
    } catch (const std::exception& e) {
        end.Completed = false;
        end.Failed = true;
        end.FailureText = e.what();
    } catch (...) {
        end.Completed = false;
        end.Failed = true;
        end.FailureText = "Unknown failure while converting.";
    }

    // The final progress is built before the task is marked ended, because MakeProgress reads
    // m_tasks[index], and the owner may release the task after that.
    std::lock_guard post(m_postMutex);
    TProgressInfo finalFigures;
    if (hadProgress) finalFigures = MakeProgress(index, last);
    bool final;
    {
        std::lock_guard lock(m_mutex);
        task.state = TaskState::Ended;
        ++m_endedCount;
        final = TakeFinalEvent();
    }
    // From here on the task may be released by the owner: only copies are used.
    if (hadProgress) PostProgress(finalFigures);
    PostTerminate(end);
    if (final) PostTerminate(TTerminateInfo{});
}

// Runs the call through the poster when one is set, or at once on the calling thread otherwise.
void BatchEncoder::Deliver(std::function<void()> call) {
    try {
        if (m_poster)
            m_poster(std::move(call));
        else
            call();
    } catch (...) {
        // A handler's failure is the owner's; it must not end a worker thread.
    }
}

void BatchEncoder::PostProgress(const TProgressInfo& info) {
    // The handler is copied when the event is posted, so a handler set later does not change
    // events already posted.
    if (!m_onProgress) return;
    // The event carries copies, never this encoder: it may arrive after the
    // encoder has been destroyed.
    Deliver([handler = m_onProgress, info] { handler(info); });
}

void BatchEncoder::PostTerminate(const TTerminateInfo& info) {
    if (!m_onTerminate) return;
    Deliver([handler = m_onTerminate, info] { handler(info); });
}

}  // namespace orbisk

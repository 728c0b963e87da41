// The batch encoder: tasks queued by the owner, converted on worker threads in
// queue order, with progress and terminate events handed to the owner's poster.
//
// Locking: m_mutex guards the queue and the run's state. Whoever ends a task (a
// worker, or Stop for tasks that never started) queues its events in the outbox
// in the same hold of m_mutex that marks it ended, so events are queued in the
// order tasks end, and the one that ends the last task queues the final (-1) event
// after its own. The outbox hands them to the poster once m_mutex is released.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/api/Encoder.h"
#include "engine/batch/EncoderTask.h"
#include "engine/batch/EventOutbox.h"
#include "engine/batch/TaskFunctions.h"

namespace orbisk {

class BatchEncoder final : public IEncoder {
public:
    explicit BatchEncoder(TaskFunctions functions = TranscoderTaskFunctions());
    ~BatchEncoder() override;

    BatchEncoder(const BatchEncoder&) = delete;
    BatchEncoder& operator=(const BatchEncoder&) = delete;

    void SetPoster(Poster poster) override;
    void SetOnProgress(ProgressHandler handler) override;
    void SetOnTerminate(TerminateHandler handler) override;

    int AddTask(const std::string& fileName, const TaskInput& options) override;
    int SetOutput(int taskIndex, const std::string& fileName, const TaskOutput& options) override;
    bool RemoveTask(int taskIndex) override;
    int TaskCount() const override;
    bool GetOutputOptions(int taskIndex, int outputIndex, TaskOutput& options) const override;
    bool ClearTasks() override;

    bool StartTask(int parallel) override;
    int CurrentBatch() const override;
    void Pause() override;
    void Resume() override;
    bool Paused() const override;
    void Stop(bool wait) override;

    bool Working() const override;
    std::string LastError() const override;
    void SetThreadPriority(ThreadPriority priority) override;

    // Shortest time between two progress events of one task.
    static constexpr std::chrono::milliseconds kProgressInterval{500};

private:
    // Caller holds m_mutex.
    bool RefuseWhileWorking(const char* operation);
    bool AllEnded() const;
    // Queues the final (-1) event once, for whoever ends the last task.
    void QueueFinalEvent();
    ProgressInfo MakeProgress(int index, const TranscodeProgress& figures) const;

    void WorkerMain(ThreadPriority priority);
    void RunTask(int index, EncoderTask& task);
    void JoinWorkers(std::vector<std::thread> workers);

    const TaskFunctions m_functions;
    EventOutbox m_outbox;

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<EncoderTask>> m_tasks;
    std::vector<std::thread> m_workers;
    std::string m_lastError;
    ThreadPriority m_priority = ThreadPriority::Normal;
    int m_batch = 0;
    bool m_working = false;
    bool m_paused = false;
    bool m_stopping = false;
    bool m_finalQueued = false;
    size_t m_endedCount = 0;
};

}  // namespace orbisk

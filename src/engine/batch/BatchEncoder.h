// The batch encoder: tasks queued by the owner, converted on worker threads in
// queue order, with progress and terminate events handed to the owner's poster.
//
// Locking: m_postMutex is always taken before m_mutex. Whoever ends a task (a
// worker, or Stop for tasks that never started) holds m_postMutex from marking
// the task ended until its events are handed over, so the events reach the
// poster in the order the tasks end, and the one that ends the last task hands
// over the final (-1) event after its own.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/batch/EncoderTask.h"
#include "engine/api/Encoder.h"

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

    int AddTask(const std::string& fileName, const TInputOptions& options) override;
    int SetOutput(int taskIndex, const std::string& fileName, const TOutputOptions& options) override;
    bool RemoveTask(int taskIndex) override;
    int TaskCount() const override;
    bool GetOutputOptions(int taskIndex, int outputIndex, TOutputOptions& options) const override;
    bool ClearTasks() override;

    bool StartTask(int parallel) override;
    void Pause() override;
    void Resume() override;
    bool Paused() const override;
    void Stop(bool wait) override;

    bool Working() const override;
    std::string LastError() const override;
    void SetThreadPriority(TThreadPriority priority) override;

    // Shortest time between two progress events of one task.
    static constexpr std::chrono::milliseconds kProgressInterval{500};

private:
    // Caller holds m_mutex.
    bool RefuseWhileWorking(const char* operation);
    bool AllEnded() const;
    // Caller holds m_mutex: true once, for whoever must hand over the -1 event.
    bool TakeFinalEvent();

    // Worker side (BatchEncoderRun.cpp).
    void WorkerMain(TThreadPriority priority);
    void RunTask(int index, EncoderTask& task);
    TProgressInfo MakeProgress(int index, const TranscodeProgress& figures);

    // Caller holds m_postMutex.
    void Deliver(std::function<void()> call);
    void PostProgress(const TProgressInfo& info);
    void PostTerminate(const TTerminateInfo& info);

    void JoinWorkers(std::vector<std::thread> workers);

    const TaskFunctions m_functions;

    std::recursive_mutex m_postMutex;
    Poster m_poster;  // these three under m_postMutex
    ProgressHandler m_onProgress;
    TerminateHandler m_onTerminate;

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<EncoderTask>> m_tasks;
    std::vector<std::thread> m_workers;
    std::vector<std::thread> m_retired;  // workers that cleared the queue from their own handler
    std::string m_lastError;
    TThreadPriority m_priority = TThreadPriority::Normal;
    bool m_working = false;
    bool m_paused = false;
    bool m_stopping = false;
    bool m_finalPosted = false;
    size_t m_endedCount = 0;
};

}  // namespace orbisk

// The queue side of the batch encoder: what the owner does before and after a run.
#include "engine/batch/BatchEncoder.h"

#include <cstdio>

#include "engine/ffmpeg/FailureText.h"
#include "engine/options/OptionParser.h"

namespace orbisk {

namespace {

std::string ReleasedText(int taskIndex) {
    char text[96];
    std::snprintf(text, sizeof text, "The task #%d had been released.", taskIndex);
    return text;
}

}  // namespace

BatchEncoder::BatchEncoder(TaskFunctions functions) : m_functions(std::move(functions)) {}

BatchEncoder::~BatchEncoder() {
    // The owner is going away: its handlers must not run any more.
    {
        std::lock_guard post(m_postMutex);
        m_poster = nullptr;
        m_onProgress = nullptr;
        m_onTerminate = nullptr;
    }
    Stop(true);
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_mutex);
        workers = std::move(m_workers);
        for (std::thread& worker : m_retired) workers.push_back(std::move(worker));
        m_retired.clear();
    }
    for (std::thread& worker : workers) {
        if (!worker.joinable()) continue;
        // Only a handler run on a worker (no poster) that destroys the encoder
        // gets here on a worker: it cannot wait for itself.
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach();
        else
            worker.join();
    }
}

void BatchEncoder::SetPoster(Poster poster) {
    std::lock_guard post(m_postMutex);
    m_poster = std::move(poster);
}

void BatchEncoder::SetOnProgress(ProgressHandler handler) {
    std::lock_guard post(m_postMutex);
    m_onProgress = std::move(handler);
}

void BatchEncoder::SetOnTerminate(TerminateHandler handler) {
    std::lock_guard post(m_postMutex);
    m_onTerminate = std::move(handler);
}

bool BatchEncoder::RefuseWhileWorking(const char* operation) {
    if (!m_working) return false;
    m_lastError = std::string("Cannot ") + operation + " while working.";
    return true;
}

int BatchEncoder::AddTask(const std::string& fileName, const TInputOptions& options) {
    {
        std::lock_guard lock(m_mutex);
        if (RefuseWhileWorking("AddTask")) return -1;
    }
    auto task = std::make_unique<EncoderTask>();
    std::string error;
    bool ok = ParseInputOptions(options.Options, task->inputSpec, error);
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
        m_lastError = error.empty() ? "Cannot open " + fileName : LeadWithCause(error);
        return -1;
    }
    m_tasks.push_back(std::move(task));
    return static_cast<int>(m_tasks.size()) - 1;
}

int BatchEncoder::SetOutput(int taskIndex, const std::string& fileName, const TOutputOptions& options) {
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
    m_tasks.erase(m_tasks.begin() + taskIndex);
    return true;
}

int BatchEncoder::TaskCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_tasks.size());
}

bool BatchEncoder::GetOutputOptions(int taskIndex, int outputIndex, TOutputOptions& options) const {
    std::lock_guard lock(m_mutex);
    options = TOutputOptions{};
    if (outputIndex != 0 || taskIndex < 0 || taskIndex >= static_cast<int>(m_tasks.size())) return false;
    const EncoderTask& task = *m_tasks[taskIndex];
    if (!task.hasOutput) return false;
    options = task.output;
    return true;
}

bool BatchEncoder::ClearTasks() {
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(m_mutex);
        if (m_working && !AllEnded()) {
            m_lastError = "Cannot ClearTasks while working.";
            return false;
        }
        workers = std::move(m_workers);
        for (std::thread& worker : m_retired) workers.push_back(std::move(worker));
        m_retired.clear();
    }
    // Every task has ended, so the workers are at most handing over their last
    // events: joining them is short.
    JoinWorkers(std::move(workers));
    std::lock_guard lock(m_mutex);
    m_tasks.clear();
    m_lastError.clear();
    m_working = false;
    m_paused = false;
    m_stopping = false;
    m_finalPosted = false;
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

void BatchEncoder::SetThreadPriority(TThreadPriority priority) {
    std::lock_guard lock(m_mutex);
    m_priority = priority;
}

bool BatchEncoder::AllEnded() const { return m_endedCount == m_tasks.size(); }

bool BatchEncoder::TakeFinalEvent() {
    if (!m_working || m_finalPosted || !AllEnded()) return false;
    m_finalPosted = true;
    return true;
}

void BatchEncoder::JoinWorkers(std::vector<std::thread> workers) {
    for (std::thread& worker : workers) {
        if (!worker.joinable()) continue;
        if (worker.get_id() == std::this_thread::get_id()) {
            // A handler run on a worker (no poster) may clear the queue: that
            // worker cannot wait for itself. It still leaves through our lock,
            // so it is kept and joined later, at the latest by the destructor.
            std::lock_guard lock(m_mutex);
            m_retired.push_back(std::move(worker));
        } else {
            worker.join();
        }
    }
}

}  // namespace orbisk

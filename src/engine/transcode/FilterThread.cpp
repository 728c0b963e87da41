/*
 * Runs one stream's filter work on a thread of its own, fed jobs by the task's thread, and reports
 * back through a queue of steps that the task's thread takes. Jobs queue under the frame and byte
 * limits of the encoder threads. The worker runs m_work on each job; Encoding, Ready and Done post
 * steps. Ready blocks until the taker answers, so a step that must run on the task's thread
 * finishes before filtering goes on. Every wait polls, so a stop flag, which wakes no one, is
 * still seen.
 */
#include "engine/transcode/FilterThread.h"

#include <chrono>
#include <exception>

#include "engine/transcode/DecodeThread.h"

namespace orbisk {

namespace {

// How often a wait looks at the task's stop flag, which wakes no one: well
// within the 100 ms a stop is to be answered in.
constexpr std::chrono::milliseconds kStopPoll{20};

}  // namespace

FilterThread::FilterThread(Work work, const std::atomic<bool>* stop)
    : m_work(std::move(work)), m_stop(stop), m_thread([this] { Run(); }) {}

FilterThread::~FilterThread() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    m_jobsChanged.notify_all();
    m_thread.join();
}

bool FilterThread::GivingUp() const { return m_quit.load() || (m_stop && m_stop->load()); }

bool FilterThread::HasRoom() const {
    std::lock_guard lock(m_mutex);
    // One job always fits, however large.
    if (m_jobs.empty()) return true;
    return static_cast<int>(m_jobs.size()) < kFrameLimit && m_bytes < kByteLimit;
}

void FilterThread::Push(FilterJob job) {
    // Unlike EncoderThread, these bytes are released when the worker takes the job, not when its
    // result is taken.
    const int64_t bytes = DecodeThread::FrameBytes(job.frame.get());
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        m_sizes.push_back(bytes);
        m_bytes += bytes;
        // A missed wake costs at most one poll, because the worker never waits for longer than
        // that.
        wake = m_workerWaits;
    }
    if (wake) m_jobsChanged.notify_one();
}

bool FilterThread::Take(FilterStep& step, bool wait) {
    std::unique_lock lock(m_mutex);
    while (m_steps.empty()) {
        // m_ended is checked only once the queue is empty, so steps posted before the end are
        // still delivered.
        if (!wait || m_ended || (m_stop && m_stop->load())) return false;
        m_takerWaits = true;
        m_stepsChanged.wait_for(lock, kStopPoll);
        m_takerWaits = false;
    }
    step = std::move(m_steps.front());
    m_steps.pop_front();
    return true;
}

void FilterThread::Answer(bool ok) {
    {
        std::lock_guard lock(m_mutex);
        m_answer = ok ? Answered::Ok : Answered::Failed;
    }
    m_jobsChanged.notify_all();
}

void FilterThread::Post(FilterStep step) {
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_steps.push_back(std::move(step));
        wake = m_takerWaits;
    }
    if (wake) m_stepsChanged.notify_one();
}

void FilterThread::Encoding() {
    FilterStep step;
    step.kind = FilterStep::Kind::Encoding;
    Post(std::move(step));
}

bool FilterThread::Ready(std::function<bool(std::string&)> ready) {
    FilterStep step;
    step.kind = FilterStep::Kind::Ready;
    step.ready = std::move(ready);
    std::unique_lock lock(m_mutex);
    // Reset before posting, so an answer left from an earlier Ready is not read.
    m_answer = Answered::No;
    m_steps.push_back(std::move(step));
    const bool wake = m_takerWaits;
    lock.unlock();
    if (wake) m_stepsChanged.notify_one();
    lock.lock();
    while (m_answer == Answered::No && !GivingUp()) m_jobsChanged.wait_for(lock, kStopPoll);
    return m_answer == Answered::Ok;
}

void FilterThread::Done(bool failed, std::string error, bool finished) {
    // The task ends at a failure: the frames queued after it are not filtered.
    if (failed) m_failed = true;
    FilterStep step;
    step.kind = FilterStep::Kind::Done;
    step.failed = failed;
    step.error = std::move(error);
    step.finished = finished;
    Post(std::move(step));
}

void FilterThread::Run() {
    for (;;) {
        FilterJob job;
        {
            std::unique_lock lock(m_mutex);
            // After a failure the worker stops taking jobs, even queued ones.
            while (m_jobs.empty() && !GivingUp() && !m_failed) {
                m_workerWaits = true;
                m_jobsChanged.wait_for(lock, kStopPoll);
                m_workerWaits = false;
            }
            // A stop ends the task: what is queued is dropped.
            if (GivingUp() || m_failed) break;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_bytes -= m_sizes.front();
            m_sizes.pop_front();
        }
        // Nothing may escape this thread: a failure ends its job as its text.
        try {
            m_work(job);
        } catch (const std::exception& exception) {
            // The Done step ends the taker's ticket with this text, and the break ends the thread.
            Done(true, std::string("Error while filtering: ") + exception.what(), false);
            break;
        } catch (...) {
            Done(true, "Error while filtering", false);
            break;
        }
    }
    {
        std::lock_guard lock(m_mutex);
        // This lets a Take that is waiting return false instead of polling on.
        m_ended = true;
    }
    m_stepsChanged.notify_all();
}

}  // namespace orbisk

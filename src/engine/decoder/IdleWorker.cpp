/*
 * Runs one delayed job on a thread started on first use, with every piece of state guarded by one
 * mutex and one condition variable. Schedule stores the job and its due time, sets Waiting and
 * bumps the generation. Loop waits for Waiting, then waits until the due time unless the
 * generation changes, and runs the job outside the lock before setting Done. Settle drops a
 * waiting job or waits out a running one, then returns the state to Idle. Join sets the quit flag
 * and joins the thread.
 */
#include "engine/decoder/IdleWorker.h"

#include <system_error>
#include <utility>

namespace orbisk {

void IdleWorker::Schedule(std::chrono::milliseconds delay, Job job) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_job = std::move(job);
    m_due = std::chrono::steady_clock::now() + delay;
    m_state = State::Waiting;
    // A Loop already waiting for an earlier due time sees the new generation, goes back round, and
    // then waits for this job's due time.
    ++m_generation;
    // A cancel left from the previous job must not stop this one before it starts.
    m_cancel = false;
    if (!m_thread.joinable()) {
        m_quit = false;
        try {
            m_thread = std::thread([this] { Loop(); });
        } catch (const std::system_error&) {
            // No thread to be had: the job is only ever a saving, the owner goes on without it.
            m_job = nullptr;
            m_state = State::Idle;
            return;
        }
    }
    m_changed.notify_all();
}

bool IdleWorker::Settle(bool letFinish) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_state == State::Waiting) {
        m_state = State::Idle;
        // This wakes Loop out of its delay wait; finding Idle, it goes back to waiting and never
        // runs the dropped job.
        ++m_generation;
        Job dropped = std::move(m_job);
        m_job = nullptr;
        m_changed.notify_all();
        return false;
    }
    if (m_state == State::Running) {
        if (!letFinish) m_cancel = true;
        m_changed.wait(lock, [this] { return m_state != State::Running; });
    }
    // Done is set only by Loop after a job. Idle here means nothing ran since the last Settle, so
    // the result is false.
    const bool ran = m_state == State::Done;
    m_state = State::Idle;
    return ran;
}

void IdleWorker::WaitUntilIdle() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_state != State::Waiting && m_state != State::Running; });
}

void IdleWorker::Join() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread.joinable()) return;
        m_quit = true;
        m_cancel = true;
        m_changed.notify_all();
    }
    // The join happens without the lock, because Loop needs the mutex to see m_quit and return.
    m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_thread = std::thread();
    m_job = nullptr;
    m_state = State::Idle;
    m_quit = false;
    m_cancel = false;
}

void IdleWorker::Loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || m_state == State::Waiting; });
        if (m_quit) return;
        const uint64_t generation = m_generation;
        // Any call of the owner in the meantime drops the job or schedules another.
        if (m_changed.wait_until(lock, m_due, [&] { return m_quit || m_generation != generation; })) continue;
        m_state = State::Running;
        Job job = std::move(m_job);
        m_job = nullptr;
        // Unlocking lets the owner's Settle take the mutex and set m_cancel, which the job reads
        // as an atomic, while the job runs.
        lock.unlock();
        try {
            job(m_cancel);
        } catch (...) {
            // What the job made is incomplete; the owner's own calls report their own failures.
        }
        // The job's captures are released before Done is published, so Settle returns only after
        // they are gone.
        job = nullptr;
        lock.lock();
        m_state = State::Done;
        m_changed.notify_all();
    }
}

}  // namespace orbisk

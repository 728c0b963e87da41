// One background thread that runs a job once its owner has made no call for a
// while: the preview decoder reads ahead on it while the user looks at a picture.
//
// The owner schedules a job with a delay and settles the worker at the start of
// each of its own calls: a job still waiting for its delay is dropped, a running
// one is asked to stop (or let finish) and waited for. Between Settle and the
// next Schedule the worker touches nothing, so the owner may use whatever the
// job used without a lock of its own; the worker's mutex orders the job's
// writes before the owner's reads. The job stops itself when `cancel` is set; an
// exception it throws is dropped, never passed to the owner's thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace orbisk {

class IdleWorker {
public:
    using Job = std::function<void(const std::atomic<bool>& cancel)>;

    IdleWorker() = default;
    IdleWorker(const IdleWorker&) = delete;
    IdleWorker& operator=(const IdleWorker&) = delete;
    ~IdleWorker() { Join(); }

    // Runs `job` on the worker's thread once `delay` has passed without a Settle
    // (the thread starts on first use; when none can be started, the job is dropped).
    // The worker must be settled.
    void Schedule(std::chrono::milliseconds delay, Job job);
    // Returns once no job runs: a job still waiting is dropped; a running one is
    // cancelled, unless `letFinish`, and waited for. True when a job ran (to its end
    // or to its cancel) since the last Settle: what it made is there to take.
    bool Settle(bool letFinish);
    // Waits until the scheduled job, if any, has run to its end (tests and benchmarks).
    void WaitUntilIdle();
    // Drops or cancels the job and ends the thread; a later Schedule starts another.
    void Join();

private:
    enum class State { Idle, Waiting, Running, Done };
    void Loop();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state = State::Idle;
    uint64_t m_generation = 0;  // counts schedules and drops, so a wait for a delay sees either
    std::chrono::steady_clock::time_point m_due;
    Job m_job;
    std::atomic<bool> m_cancel{false};
    bool m_quit = false;
    std::thread m_thread;
};

}  // namespace orbisk

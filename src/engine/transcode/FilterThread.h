// Filtering off the task's thread: each stream's filters (the filter graph,
// the video frame sync, the audio re-chunking) run on a thread of its own,
// which hands what they make straight to the stream's encoder thread. The
// task's thread hands each decoded frame (and the stream's flush) over as a
// job and appends a ticket for it to the task's PacketOrder; the thread
// answers each job with an ordered account of what it did (each frame it
// handed to the encoder, the stream's header facts being ready, the job's
// end), and the task's thread muxes by those accounts in ticket order. So the
// muxer sees the packets in the order the serial engine writes them, and the
// file does not depend on thread timing.
//
// Threads: the stream's filters, its frame sync and its encoder's opening are
// this thread's from its start to its join; the task's thread calls Push,
// HasRoom, Take and Answer, and runs a Ready step's work while this thread
// waits for it. No exception crosses: a failure travels back as a Done's text.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "engine/ffmpeg/TranscodeHandles.h"

namespace orbisk {

// A decoded frame to filter, or the stream's end (flush).
struct FilterJob {
    FramePtr frame;
    bool flush = false;
};

// One step of a job's account, in the order the thread took it.
struct FilterStep {
    enum class Kind {
        Encoding,  // a frame (or the encoder's flush) went to the encoder thread: its batch follows there
        Ready,     // the encoder is open: `ready` gives the muxer the stream's facts, on the task's thread
        Done,      // the job is over; `error` when it failed ("" when it stopped), `finished` once the stream is
    };
    Kind kind = Kind::Done;
    std::function<bool(std::string&)> ready;
    bool failed = false;
    bool finished = false;
    std::string error;
};

class FilterThread {
public:
    // Decoded frames (and their bytes) that may wait for the filters; one
    // always fits, so a picture larger than the byte limit still moves.
    static constexpr int kFrameLimit = 4;
    static constexpr int64_t kByteLimit = int64_t{32} << 20;

    // Runs on the thread for each job; it reports through Encoding, Ready
    // and Done, ending every job with Done.
    using Work = std::function<void(FilterJob&)>;

    // Starts the thread. stop is the task's stop flag: a stop drops the jobs
    // still queued.
    FilterThread(Work work, const std::atomic<bool>* stop);
    // Drops what is queued, wakes the thread wherever it waits and joins it
    // (the current frame finishes first).
    ~FilterThread();
    FilterThread(const FilterThread&) = delete;
    FilterThread& operator=(const FilterThread&) = delete;

    // The task's thread.
    bool HasRoom() const;
    void Push(FilterJob job);
    // The next step of the oldest job's account. With wait it blocks until it
    // is there. False when it is not there (yet), or, with wait, never will be:
    // the task is stopping.
    bool Take(FilterStep& step, bool wait);
    // A Ready step's work is done (ok: the thread may go on).
    void Answer(bool ok);

    // The thread's own, inside Work.
    void Encoding();
    // Waits until the task's thread has run `ready`; false when it failed or
    // the task is stopping or going.
    bool Ready(std::function<bool(std::string&)> ready);
    void Done(bool failed, std::string error, bool finished);
    // Whether the thread is to give up a wait: the owner is going or the task stops.
    bool GivingUp() const;

private:
    void Run();
    void Post(FilterStep step);

    const Work m_work;
    const std::atomic<bool>* m_stop;
    std::atomic<bool> m_quit{false};  // the owner is going
    bool m_failed = false;            // a job failed; the thread's own

    mutable std::mutex m_mutex;              // guards everything below but the thread
    std::condition_variable m_jobsChanged;   // this thread waits for a job or an answer
    std::condition_variable m_stepsChanged;  // the task's thread waits for a step
    std::deque<FilterJob> m_jobs;
    std::deque<int64_t> m_sizes;  // bytes of each queued job's frame
    int64_t m_bytes = 0;
    std::deque<FilterStep> m_steps;
    enum class Answered { No, Ok, Failed } m_answer = Answered::No;
    // A side waits on its condition: only then does the other wake it.
    bool m_takerWaits = false;
    bool m_workerWaits = false;
    bool m_ended = false;  // the loop has returned
    std::thread m_thread;  // last: starts once the rest exists
};

}  // namespace orbisk

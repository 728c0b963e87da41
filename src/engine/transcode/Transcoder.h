// One task's transcoding run: demux, decode, filter, encode, mux.
//
// Threads: Run executes on the calling (worker) thread until the task ends;
// TaskControl is the only object other threads touch while it runs. Demuxing
// and decoding run on a thread of their own (DecodeThread.h), and each output
// stream's encoder on another (EncoderThreads.h); Run starts and joins them
// before it returns. The file is the same as with every stage on the calling
// thread.
// Failures: reported in TranscodeResult::error, led by the cause in plain words
// where it is a common one, with FFmpeg's own text (av_strerror and what it
// logged, from any of the task's threads) in parentheses.
// Files: every path is a file, never a URL. Run never writes over an existing
// file. It writes the output under its hidden partial name and renames it to
// the final name once complete and closed; it removes the partial file when
// it fails or is stopped. So a final name always holds a whole file. Muxers
// that write files of their own (picture sequences such as "out%03d.jpg",
// segments) are refused.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "engine/options/OptionSet.h"

namespace orbisk {

// Pause and stop requests from the owner's thread to the worker.
class TaskControl {
public:
    void RequestStop() {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_stopFlag = true;
        m_changed.notify_all();
    }
    // Set once a stop is requested, for FFmpeg's interrupt callback on the
    // task's I/O contexts (read from any thread without the lock).
    const std::atomic<bool>* StopFlag() const { return &m_stopFlag; }
    void Pause() {
        std::lock_guard lock(m_mutex);
        m_paused = true;
    }
    void Resume() {
        std::lock_guard lock(m_mutex);
        m_paused = false;
        m_changed.notify_all();
    }
    bool StopRequested() const {
        std::lock_guard lock(m_mutex);
        return m_stop;
    }
    // Called by the worker between packets: blocks while paused.
    // Returns false when the task is to stop (also when stopped during a pause).
    bool Checkpoint() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_paused || m_stop; });
        return !m_stop;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stop = false;
    bool m_paused = false;
    std::atomic<bool> m_stopFlag{false};
};

struct TranscodeProgress {
    int64_t outputTime = 0;   // microseconds of output written
    int64_t totalTime = 0;    // expected output length: -t, else input duration less its start offset; 0 unknown
    int64_t videoFrames = 0;  // video frames encoded
    int64_t outputBytes = 0;
    // Source packets the run has taken so far, of the streams it converts (the
    // demuxer skips the others): where the read stopped. A decode thread may
    // have read a few more ahead that went unused.
    int64_t packetsRead = 0;
    bool hasVideo = false;   // the output has a video stream
    std::string outputFile;  // the file's final name: output.fileName, or the next free number; "" for none
                             // (while it runs, the file is under PartialFileName(outputFile))
};

struct TranscodeResult {
    bool completed = false;  // ran to its end, trailer written
    bool stopped = false;    // ended by TaskControl::RequestStop
    std::string error;       // non-empty when it failed
};

using ProgressSink = std::function<void(const TranscodeProgress&)>;

class Transcoder {
public:
    // Opens the source with these options and reads its stream information, then
    // closes it again. Used by AddTask to refuse a source that cannot be opened.
    static bool ProbeInput(const InputSpec& input, std::string& error);

    // Whether the output can be written: its muxer exists and writes one file
    // of its own (picture sequences and segments cannot be).
    static bool CheckOutput(const OutputSpec& output, std::string& error);

    // Whether the source has a sound track (false when it cannot be opened).
    static bool HasSound(const InputSpec& input);

    // Whether each output stream encodes on a thread of its own (the file is
    // the same either way): yes, unless the environment sets
    // ORBISK_ENCODER_THREADS=0, which keeps every stage on the task's thread
    // (for comparisons and measurements).
    static bool ThreadedEncoding();

    // Whether demuxing and decoding run ahead on a thread of their own (the
    // file is the same either way): with threaded encoding, unless
    // ORBISK_DECODE_THREAD=0 keeps them on the task's thread.
    static bool ThreadedDecoding();

    // Whether each stream's filters run on a thread of their own (the file is
    // the same either way): with the decode thread, unless
    // ORBISK_FILTER_THREAD=0 keeps them on the task's thread.
    static bool ThreadedFiltering();

    // Runs one task to its end. progress is called once as soon as the output's
    // partial file exists (the final name in outputFile, nothing written yet),
    // then often (per packet or frame); the caller limits how often it reports.
    static TranscodeResult Run(const InputSpec& input, const OutputSpec& output, TaskControl& control,
                               const ProgressSink& progress);
};

}  // namespace orbisk

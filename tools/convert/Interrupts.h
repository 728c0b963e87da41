// Ctrl-C (SIGINT), SIGTERM, SIGHUP (the terminal closed) and SIGPIPE (a
// reader of our output went away): every one ends the run the same way. They
// are caught from the first thing main does, before any scratch file or
// output exists: the signals are blocked in every thread (threads started
// later inherit that) and one watcher thread waits for them.
//
// A write to a closed pipe does not end the process either: the write fails
// with EPIPE (the signal it raises stays blocked on the writing thread) and
// CheckStream turns that into the same first interrupt, so a closed standard
// error stops the run with status 141 instead of ending it unseen halfway.
//
// The first one is only noted. The tool notices it at its next step: between
// files while tasks are prepared, and while converting the pump below stops
// the encoder the way the progress window's Cancel does (the running task ends
// without a finished output, which the engine removes; waiting tasks do not
// start). The run then cleans up and exits with InterruptExitCode().
//
// A second one ends the process at once, from the watcher thread: the
// registered clean-ups run (the scratch folder, the outputs being written) and
// the process exits with InterruptExitCode() without waiting for anything else.
// So does the first one when the run has not ended 1.5 s after it: a read
// that blocks (a FIFO as source or watermark that nobody writes) or one huge
// frame still being encoded never holds the run beyond that.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "MainThreadQueue.h"
#include "engine/api/Encoder.h"

namespace orbisk {

// Once per process, before any other thread starts.
void CatchInterrupts();

// True once an interrupt arrived.
bool Interrupted();

// 128 + the number of the first signal caught: 130 for Ctrl-C, 143 for SIGTERM,
// 129 for SIGHUP, 141 for SIGPIPE, as shells report a command ended by that signal.
int InterruptExitCode();

// Notes `signal` as the first interrupt unless one came already (never as a
// second: only a signal that arrives can end the process at once).
void NoteInterrupt(int signal);

// Flushes `stream`; when it has been closed by its reader (EPIPE), that counts
// as SIGPIPE. False when the stream could not be written.
bool CheckStream(std::FILE* stream);

// "interrupted", or what ended the run in words ("the terminal was closed").
std::string InterruptText();

// A clean-up a second interrupt runs before the process ends, registered while
// this object lives. It runs on the watcher thread, so it must be safe to run
// while the thread that registered it is busy; the owner's destructor waits
// while it runs (and the process then ends).
class InterruptCleanup {
public:
    explicit InterruptCleanup(std::function<void()> cleanup);
    ~InterruptCleanup();

    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

private:
    std::function<void()> m_cleanup;
};

// Runs the encoder's events on this thread until `done` holds. The first
// interrupt stops the encoder, without waiting, and calls `stopping` (to say
// so); its terminate events then arrive as usual.
void PumpEventsStoppingOnInterrupt(MainThreadQueue& events, IEncoder& encoder, const std::function<bool()>& done,
                                   const std::function<void()>& stopping = {});

}  // namespace orbisk

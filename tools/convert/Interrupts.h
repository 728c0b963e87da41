// Ctrl-C (SIGINT) and SIGTERM. They are caught from the first thing main does,
// before any scratch file or output exists: both signals are blocked in every
// thread (threads started later inherit that) and one watcher thread waits
// for them.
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
#pragma once

#include <functional>

#include "MainThreadQueue.h"
#include "engine/api/Encoder.h"

namespace orbisk {

// Once per process, before any other thread starts.
void CatchInterrupts();

// True once an interrupt arrived.
bool Interrupted();

// 128 + the number of the first signal caught: 130 for Ctrl-C, 143 for SIGTERM,
// as shells report a command ended by that signal.
int InterruptExitCode();

// A clean-up a second interrupt runs before the process ends, registered while
// this object lives. It runs on the watcher thread, so it must be safe to run
// while the thread that registered it is busy; the owner's destructor waits
// while it runs (and the process then ends).
class TInterruptCleanup {
public:
    explicit TInterruptCleanup(std::function<void()> cleanup);
    ~TInterruptCleanup();

    TInterruptCleanup(const TInterruptCleanup&) = delete;
    TInterruptCleanup& operator=(const TInterruptCleanup&) = delete;

private:
    std::function<void()> m_cleanup;
};

// Runs the encoder's events on this thread until `done` holds. The first
// interrupt stops the encoder, without waiting; its terminate events then
// arrive as usual.
void PumpEventsStoppingOnInterrupt(MainThreadQueue& events, IEncoder& encoder, const std::function<bool()>& done);

}  // namespace orbisk

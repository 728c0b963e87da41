#include "Interrupts.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace orbisk {

namespace {

std::atomic<int> g_firstSignal{0};

// The registered clean-ups. Held by the watcher from the second interrupt to
// the end of the process, so no owner can take its clean-up away meanwhile.
std::mutex g_cleanupMutex;
std::vector<const std::function<void()>*> g_cleanups;

[[noreturn]] void EndNow() {
    std::lock_guard lock(g_cleanupMutex);
    for (const std::function<void()>* cleanup : g_cleanups) {
        try {
            (*cleanup)();
        } catch (...) {
            // The others still run: the process ends either way.
        }
    }
    // Said where it still can be: a closed standard error takes it silently.
    const std::string text = "\norbisk-convert: " + InterruptText() + "\n";
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
    _exit(InterruptExitCode());
}

// How long the run may take to stop by itself after the first interrupt. A
// read that blocks (a FIFO without a writer) or one huge frame still being
// encoded would otherwise hold the run for as long as they take; after this
// the run ends as on a second interrupt, its clean-ups run.
constexpr auto kStopGrace = std::chrono::milliseconds(1500);

void StartStopDeadline() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Never joined: it ends the process, or the process ends first.
        std::thread([] {
            std::this_thread::sleep_for(kStopGrace);
            EndNow();
        }).detach();
    });
}

void Watch(sigset_t signals) {
    for (;;) {
        int signal = 0;
        if (sigwait(&signals, &signal) != 0) continue;
        int none = 0;
        if (!g_firstSignal.compare_exchange_strong(none, signal)) EndNow();
        StartStopDeadline();
    }
}

}  // namespace

void CatchInterrupts() {
    static std::once_flag once;
    std::call_once(once, [] {
        sigset_t signals;
        sigemptyset(&signals);
        sigaddset(&signals, SIGINT);
        sigaddset(&signals, SIGTERM);
        sigaddset(&signals, SIGHUP);
        sigaddset(&signals, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &signals, nullptr);
        // Never joined: it waits for a signal as long as the process lives.
        std::thread(Watch, signals).detach();
    });
}

bool Interrupted() { return g_firstSignal.load() != 0; }

int InterruptExitCode() {
    const int signal = g_firstSignal.load();
    return 128 + (signal != 0 ? signal : SIGINT);
}

void NoteInterrupt(int signal) {
    int none = 0;
    if (g_firstSignal.compare_exchange_strong(none, signal)) StartStopDeadline();
}

bool CheckStream(std::FILE* stream) {
    // errno still holds the reason of a write before this one that failed
    // (standard error writes at once, so only its error flag tells).
    if (std::fflush(stream) == 0 && !std::ferror(stream)) return true;
    if (errno == EPIPE) NoteInterrupt(SIGPIPE);
    std::clearerr(stream);
    return false;
}

std::string InterruptText() {
    switch (g_firstSignal.load()) {
        case SIGHUP: return "interrupted: the terminal was closed";
        case SIGPIPE: return "interrupted: the output was closed";
        case SIGTERM: return "interrupted: asked to end";
        default: return "interrupted";
    }
}

InterruptCleanup::InterruptCleanup(std::function<void()> cleanup) : m_cleanup(std::move(cleanup)) {
    std::lock_guard lock(g_cleanupMutex);
    g_cleanups.push_back(&m_cleanup);
}

InterruptCleanup::~InterruptCleanup() {
    std::lock_guard lock(g_cleanupMutex);
    g_cleanups.erase(std::remove(g_cleanups.begin(), g_cleanups.end(), &m_cleanup), g_cleanups.end());
}

void PumpEventsStoppingOnInterrupt(MainThreadQueue& events, IEncoder& encoder, const std::function<bool()>& done,
                                   const std::function<void()>& stopping) {
    bool stopSent = false;
    events.PumpUntil(done, [&] {
        if (Interrupted() && !stopSent) {
            stopSent = true;
            encoder.Stop(false);
            if (stopping) stopping();
        }
    });
}

}  // namespace orbisk

#include "Interrupts.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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
    std::fputs("\norbisk-convert: interrupted\n", stderr);
    std::fflush(stderr);
    _exit(InterruptExitCode());
}

void Watch(sigset_t signals) {
    for (;;) {
        int signal = 0;
        if (sigwait(&signals, &signal) != 0) continue;
        int none = 0;
        if (!g_firstSignal.compare_exchange_strong(none, signal)) EndNow();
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

TInterruptCleanup::TInterruptCleanup(std::function<void()> cleanup) : m_cleanup(std::move(cleanup)) {
    std::lock_guard lock(g_cleanupMutex);
    g_cleanups.push_back(&m_cleanup);
}

TInterruptCleanup::~TInterruptCleanup() {
    std::lock_guard lock(g_cleanupMutex);
    g_cleanups.erase(std::remove(g_cleanups.begin(), g_cleanups.end(), &m_cleanup), g_cleanups.end());
}

void PumpEventsStoppingOnInterrupt(MainThreadQueue& events, IEncoder& encoder, const std::function<bool()>& done) {
    bool stopSent = false;
    events.PumpUntil(done, [&] {
        if (Interrupted() && !stopSent) {
            stopSent = true;
            encoder.Stop(false);
        }
    });
}

}  // namespace orbisk

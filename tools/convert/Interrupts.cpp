#include "Interrupts.h"

#include <csignal>

namespace orbisk {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void OnInterrupt(int) { g_interrupted = 1; }

}  // namespace

void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void PumpEventsStoppingOnInterrupt(MainThreadQueue& events, IEncoder& encoder, const std::function<bool()>& done) {
    bool stopSent = false;
    events.PumpUntil(done, [&] {
        if (g_interrupted && !stopSent) {
            stopSent = true;
            encoder.Stop(false);
        }
    });
}

}  // namespace orbisk

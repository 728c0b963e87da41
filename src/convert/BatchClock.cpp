/*
 * Measures a batch's running time as the total banked at the latest pause plus, while running, the
 * span since the last Start or Resume. The time is read from the injected source or from
 * steady_clock. RemainingTimeText scales that figure by the share of the work still undone.
 */
#include "convert/BatchClock.h"

#include <cstdio>

namespace orbisk {

BatchClock::BatchClock(Now now) : m_now(std::move(now)) {}

BatchClock::Clock::time_point BatchClock::Current() const { return m_now ? m_now() : Clock::now(); }

void BatchClock::Start() {
    m_before = 0;
    m_runningSince = Current();
    m_running = true;
}

void BatchClock::Pause() {
    if (!m_running) return;
    m_before = ElapsedMicros();
    m_running = false;
}

void BatchClock::Resume() {
    if (m_running) return;
    m_runningSince = Current();
    m_running = true;
}

int64_t BatchClock::ElapsedMicros() const {
    if (!m_running) return m_before;
    return m_before + std::chrono::duration_cast<std::chrono::microseconds>(Current() - m_runningSince).count();
}

std::string RemainingTimeText(int64_t elapsedMicros, int64_t percent) {
    if (percent <= 0 || elapsedMicros < 0) return {};
    // Milliseconds first: elapsed x (100 - percent) stays far from overflowing.
    const int64_t elapsedMillis = elapsedMicros / 1000;
    // Example: 90 s elapsed at 30% gives 90000 x 70 / 30 = 210000 ms, rounded to 210 s and shown
    // as 00:03:30; at 100% or more it shows 00:00:00.
    const int64_t millis = percent >= 100 ? 0 : elapsedMillis * (100 - percent) / percent;
    const int64_t seconds = (millis + 500) / 1000;
    char text[48];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

}  // namespace orbisk

// The running time of a batch, paused time left out, and the remaining-time
// estimate drawn from it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace orbisk {

class BatchClock {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;

    // now: the time source; steady_clock when empty (tests pass their own).
    explicit BatchClock(Now now = {});

    void Start();
    void Pause();
    void Resume();
    // Microseconds the batch has run since Start, pauses not counted.
    int64_t ElapsedMicros() const;

private:
    Clock::time_point Current() const;

    Now m_now;
    Clock::time_point m_runningSince{};
    int64_t m_before = 0;  // time run before the latest pause
    bool m_running = false;
};

// Time still needed at the pace so far, as "hh:mm:ss" (hours not wrapped);
// "" while nothing is done yet. Percentages above 100 leave nothing to do.
std::string RemainingTimeText(int64_t elapsedMicros, int64_t percent);

}  // namespace orbisk

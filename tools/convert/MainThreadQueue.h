// Runs the encoder's events on the tool's main thread, as the window's event
// loop does for the program: workers post, the main thread pumps.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "engine/api/EngineTypes.h"

namespace orbisk {

class MainThreadQueue {
public:
    // The poster to hand to the encoder. The queue must outlive the encoder.
    Poster MakePoster() {
        return [this](std::function<void()> call) {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(std::move(call));
            m_changed.notify_one();
        };
    }

    // Runs queued calls until `done` holds. Between calls, and at least every
    // `tick`, runs `idle` (a place to notice an interrupt).
    void PumpUntil(const std::function<bool()>& done, const std::function<void()>& idle,
                   std::chrono::milliseconds tick = std::chrono::milliseconds(100)) {
        while (!done()) {
            std::function<void()> call;
            {
                std::unique_lock lock(m_mutex);
                if (m_changed.wait_for(lock, tick, [this] { return !m_calls.empty(); })) {
                    call = std::move(m_calls.front());
                    m_calls.pop_front();
                }
            }
            if (call) call();
            if (idle) idle();
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_calls;
};

}  // namespace orbisk

// Keeps a slider drag in step with the mouse on a long source. Every handled
// position costs a seek and a decode; while one is being handled, the window
// system queues further positions, and handling each of them in turn would
// leave the picture trailing far behind the thumb. Positions that arrive
// before the queue has drained are folded into the latest one, which is
// handled once, after the current one.
//
// The owner handles a position when Arrive says so, then asks for Settle once
// the events queued meanwhile have been delivered (a zero timer in Qt): Settle
// hands back the latest position that arrived in between, if any.
#pragma once

#include <cstdint>
#include <optional>

namespace orbisk {

class PositionFolder {
public:
    // True: handle `position` now, then call Settle after the queued events.
    // False: a position is being handled; this one is kept as the latest.
    bool Arrive(int32_t position);

    // The latest position kept since the last one was handled (handle it, then
    // Settle again), or nothing, after which the next position is handled at once.
    std::optional<int32_t> Settle();

    // Forgets a kept position, e.g. when the source is closed mid-drag.
    void Reset();

    bool Busy() const { return m_busy; }

private:
    bool m_busy = false;
    std::optional<int32_t> m_pending;
};

}  // namespace orbisk

/*
 * Arrive lets the first position through and keeps any later one; Settle hands back the kept one,
 * and clears busy only when nothing was kept.
 */
#include "preview/PositionFolder.h"

namespace orbisk {

bool PositionFolder::Arrive(int32_t position) {
    if (!m_busy) {
        m_busy = true;
        return true;
    }
    m_pending = position;
    return false;
}

std::optional<int32_t> PositionFolder::Settle() {
    std::optional<int32_t> next = m_pending;
    m_pending.reset();
    if (!next) m_busy = false;
    return next;
}

void PositionFolder::Reset() {
    m_busy = false;
    m_pending.reset();
}

}  // namespace orbisk

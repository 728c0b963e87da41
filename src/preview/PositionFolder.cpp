#include "preview/PositionFolder.h"

namespace orbisk {

bool TPositionFolder::Arrive(int32_t position) {
    if (!m_busy) {
        m_busy = true;
        return true;
    }
    m_pending = position;
    return false;
}

std::optional<int32_t> TPositionFolder::Settle() {
    std::optional<int32_t> next = m_pending;
    m_pending.reset();
    if (!next) m_busy = false;
    return next;
}

void TPositionFolder::Reset() {
    m_busy = false;
    m_pending.reset();
}

}  // namespace orbisk

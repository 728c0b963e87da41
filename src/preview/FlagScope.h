// Raises a flag of the window (Updating, PositionBusy, a handler's own guard)
// for a scope and puts back what it was, also when the scope is left early.
#pragma once

namespace orbisk {

class TFlagScope {
public:
    explicit TFlagScope(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~TFlagScope() { m_flag = m_old; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

}  // namespace orbisk

// Raises a flag of the window (Updating, PositionBusy, a handler's own guard)
// for a scope and puts back what it was, also when the scope is left early.
#pragma once

namespace orbisk {

class FlagScope {
public:
    explicit FlagScope(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~FlagScope() { m_flag = m_old; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

}  // namespace orbisk

// The one guard for the windows' flags (their "updating" state, PositionBusy,
// a handler's own re-entry guard): a scope raises the flag and, when it is
// left, however early, puts back the value it found. So scopes nest: an inner
// one never lowers a flag that an outer one still holds up.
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

// A window's "updating" state: raised while the program sets many controls at
// once, so that their change handlers know the change is not the user's. Read
// through IsRaised; raised only through a FlagScope from Raise, or for good
// while the window is going.
class UpdatingFlag {
public:
    bool IsRaised() const { return m_raised; }
    [[nodiscard]] FlagScope Raise() { return FlagScope(m_raised); }
    // Closing and destruction: nothing the widgets announce from here on may
    // reach the handlers.
    void RaiseForGood() { m_raised = true; }

private:
    bool m_raised = false;
};

}  // namespace orbisk

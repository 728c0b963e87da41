/*
 * Clamps one axis of a language file's geometry: a length into Least..Room, and a start so the
 * widget stays within First..First+Room.
 */
#include "i18n/FormBounds.h"

#include <algorithm>

namespace orbisk {

int BoundLength(int value, const AxisLimits& limits) {
    const int least = std::max(limits.Least, 1);
    return std::clamp(value, least, std::max(least, limits.Room));
}

int BoundStart(int value, int length, const AxisLimits& limits) {
    const int last = limits.First + std::max(limits.Room - std::max(length, 0), 0);
    return std::clamp(value, limits.First, last);
}

}  // namespace orbisk

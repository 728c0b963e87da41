// Rounding as the converter's arithmetic asks for it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace orbisk {

// Nearest integer, halves to even (1.5 -> 2, 2.5 -> 2, -0.5 -> 0). Computed in
// long double, which is x87 extended precision on the machines we build for.
// Values outside the int64 range saturate and NaN gives 0: converting them would
// be undefined, and they come from damaged sources, not from settings.
inline int64_t RoundHalfEven(long double value) {
    if (std::isnan(value)) return 0;
    if (value >= 0x1p63L) return std::numeric_limits<int64_t>::max();
    if (value < -0x1p63L) return std::numeric_limits<int64_t>::min();
    long double floorValue = std::floor(value);
    long double diff = value - floorValue;
    int64_t result = static_cast<int64_t>(floorValue);
    if (diff > 0.5L || (diff == 0.5L && (result % 2 != 0))) ++result;
    return result;
}

// Held within int32: picture sizes, slider positions and rates taken from a
// damaged source must not wrap around when they are narrowed.
inline int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

inline int32_t RoundHalfEvenToInt32(long double value) { return ClampToInt32(RoundHalfEven(value)); }

// Toward zero, then even: 7 -> 6, -7 -> -6.
inline int64_t MakeEven(int64_t value) { return value / 2 * 2; }

}  // namespace orbisk

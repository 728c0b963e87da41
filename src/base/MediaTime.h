// Media time as the user reads it.
#pragma once

#include <cstdint>
#include <string>

namespace orbisk {

// "%.2d:%.2d:%.2d.%.3d": hours not wrapped, every division truncating toward zero;
// the unknown duration -1 reads "00:00:00.000".
std::string TimeText(int64_t time);

}  // namespace orbisk

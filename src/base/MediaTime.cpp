#include "base/MediaTime.h"

#include <cinttypes>
#include <cstdio>

namespace orbisk {

std::string TimeText(int64_t time) {
    const int64_t seconds = time / 1000000;
    const int64_t hours = seconds / 60 / 60;
    const int64_t minutes = (seconds / 60) % 60;
    const int64_t secs = seconds % 60;
    const int64_t millis = (time % 1000000) * 1000 / 1000000;
    // Fields of a negative time are negative or zero; small negatives (-1) give zeros.
    char text[64];
    std::snprintf(text, sizeof text, "%.2" PRId64 ":%.2" PRId64 ":%.2" PRId64 ".%.3" PRId64, hours, minutes, secs,
                  millis);
    return text;
}

}  // namespace orbisk

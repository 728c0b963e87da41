#include <gtest/gtest.h>

#include "base/MediaTime.h"

namespace orbisk {
namespace {

struct TimeTextCase {
    int64_t time;
    const char* text;
};

TEST(MediaTimeTest, TimeTextFormatsTruncatedFields) {
    const TimeTextCase cases[] = {
        {0, "00:00:00.000"},
        {3723004000, "01:02:03.004"},     // 1 h 2 min 3 s 4 ms
        {-1, "00:00:00.000"},             // unknown duration
        {360000000000, "100:00:00.000"},  // hours are not wrapped at 100
        {86400000000, "24:00:00.000"},    // nor at a day
        {999999, "00:00:00.999"},         // milliseconds truncate, never round up
        {59999999, "00:00:59.999"},
        {60000000, "00:01:00.000"},
        {3599999999, "00:59:59.999"},
        {90000000, "00:01:30.000"},
        {1999, "00:00:00.001"},
        {999, "00:00:00.000"},
    };
    for (const TimeTextCase& c : cases) EXPECT_EQ(TimeText(c.time), c.text) << "time " << c.time;
}

}  // namespace
}  // namespace orbisk

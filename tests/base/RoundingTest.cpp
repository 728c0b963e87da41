// Halves to even, and the ends of the range where slider and bit-rate arithmetic
// on damaged source facts arrive.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/Rounding.h"
#include "source/SliderScale.h"

namespace orbisk {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    const struct {
        long double value;
        int64_t rounded;
    } cases[] = {
        {0.5L, 0},   {1.5L, 2},    {2.5L, 2},    {-0.5L, 0},       {-1.5L, -2},
        {-2.5L, -2}, {2.4999L, 2}, {2.5001L, 3}, {1136.02L, 1136}, {0x1p62L + 0.5L, (int64_t{1} << 62)},
    };
    // Here 0x1p62 + 0.5 lies halfway between 2^62 and 2^62 + 1, and it goes to the even 2^62.
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << static_cast<double>(c.value);
}

TEST(RoundHalfEven, OutsideTheRangeSaturates) {
    // 2^63 is one beyond int64's maximum, so it saturates. NaN gives 0.
    EXPECT_EQ(RoundHalfEven(0x1p63L), kMax);
    EXPECT_EQ(RoundHalfEven(1e30L), kMax);
    EXPECT_EQ(RoundHalfEven(HUGE_VALL), kMax);
    EXPECT_EQ(RoundHalfEven(-0x1p63L), kMin);
    EXPECT_EQ(RoundHalfEven(-1e30L), kMin);
    EXPECT_EQ(RoundHalfEven(std::numeric_limits<long double>::quiet_NaN()), 0);
    EXPECT_EQ(RoundHalfEven(static_cast<long double>(kMax - 1024)), kMax - 1024);
}

TEST(RoundHalfEvenToInt32, NarrowsWithoutWrapping) {
    EXPECT_EQ(RoundHalfEvenToInt32(2.5L), 2);
    // -3.5 lies between -3 and -4 and goes to the even -4.
    EXPECT_EQ(RoundHalfEvenToInt32(-3.5L), -4);
    EXPECT_EQ(RoundHalfEvenToInt32(1e12L), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(RoundHalfEvenToInt32(-1e12L), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(ClampToInt32(int64_t{1} << 40), std::numeric_limits<int32_t>::max());
}

TEST(TimeToPosition, FarTimesLandAtTheEndsOfTheSlider) {
    // maximum x time would not fit in 64 bits; the position still only clamps.
    EXPECT_EQ(TimeToPosition(kMax, 32767, 10000000), 32767);
    EXPECT_EQ(TimeToPosition(kMin, 32767, 10000000), 0);
    // Half of the maximum time, scaled by a 32767-step slider over a duration of 1, still lands on
    // the last position.
    EXPECT_EQ(TimeToPosition(kMax / 2, 32767, 1), 32767);
}

}  // namespace
}  // namespace orbisk

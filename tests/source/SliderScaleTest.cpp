/*
 * Table tests for the slider arithmetic: StepCount turns a frame rate and a duration into a number
 * of steps, RescaleTrack fits that count into a slider whose maximum is capped at 32767 while
 * keeping the thumb's relative place, and PageSize picks the page step. PositionToTime,
 * TimeToPosition and OneSecondSteps convert between thumb positions and microsecond times. Cases
 * that land exactly on a half check that rounding goes to the even neighbour.
 */
#include <gtest/gtest.h>

#include "source/SliderScale.h"

namespace orbisk {
namespace {

// Times here are in microseconds, so 10 * Second is ten seconds and one third of it comes out as
// 3333333.
constexpr int64_t Second = 1000000;

// One source as StepCount sees it: the rate as a fraction, the stream's own duration (-1 when
// unknown) and the container's duration. It also holds the expected count, and the maximum and
// page size after rescaling a slider that had 100 positions.
struct ScaleCase {
    const char* name;
    int64_t rateNum;
    int64_t rateDen;
    int64_t streamDuration;
    int64_t sourceDuration;
    int64_t steps;
    int32_t maximum;  // starting from a maximum of 100
    int32_t pageSize;
};

// Steps are duration times rate, so 10 s at 25/1 gives 250. Without a rate the count is ten per
// second (12.34 s gives 123.4, kept as 123), and a stream duration above 0 replaces the source's.
// A count of 0 leaves the old maximum of 100 in place.
TEST(SliderScaleTest, StepCountMaximumAndPageForSources) {
    const ScaleCase cases[] = {
        {"10 s at 25 fps", 25, 1, -1, 10 * Second, 250, 250, 12},
        {"2 h at 25 fps", 25, 1, -1, 7200 * Second, 180000, 32767, 1638},
        {"3 s at 3 fps", 3, 1, -1, 3 * Second, 9, 9, 2},
        {"12.34 s, unknown rate", 0, 0, -1, 12340000, 123, 123, 6},
        {"stream duration preferred", 25, 1, 4 * Second, 10 * Second, 100, 100, 5},
        {"stream duration 0 falls back", 25, 1, 0, 10 * Second, 250, 250, 12},
        {"NTSC rate", 30000, 1001, -1, 10 * Second, 300, 300, 15},
        {"half step to even below", 5, 2, -1, Second, 2, 2, 2},
        {"half step to even above", 7, 2, -1, Second, 4, 4, 2},
        {"unknown rate and duration", 0, 0, -1, -1, 0, 100, 5},
        {"zero rate keeps maximum", 0, 1, -1, 10 * Second, 0, 100, 5},
        {"rate without duration", 25, 1, -1, -1, 0, 100, 5},
        {"just below the cap", 25, 1, -1, 1310680000, 32767, 32767, 1638},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t steps = StepCount(c.rateNum, c.rateDen, c.streamDuration, c.sourceDuration);
        EXPECT_EQ(steps, c.steps);
        // Old position 0 is passed because only the maximum and page size are checked here.
        const TrackScale scale = RescaleTrack(steps, 100, 0);
        EXPECT_EQ(scale.maximum, c.maximum);
        EXPECT_EQ(scale.pageSize, c.pageSize);
    }
}

// The table pins three bands: below 10 the page is 2, from 10 to 119 it is 5, and from 120 it is
// maximum / 20 without rounding up, so 32767 gives 1638.
TEST(SliderScaleTest, PageSizeBoundaries) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 2},   {9, 2},   {10, 5},  {99, 5},
                                                 {100, 5}, {119, 5}, {120, 6}, {32767, 1638}};
    for (const auto& [maximum, page] : cases) EXPECT_EQ(PageSize(maximum), page) << "maximum " << maximum;
}

struct RescaleCase {
    int64_t steps;
    int32_t oldMaximum;
    int32_t oldPosition;
    int32_t maximum;
    int32_t position;
};

// The new position is old position times new maximum over old maximum. With 180000 steps the
// maximum is capped at 32767, so 50 of 100 becomes 16383.5 and rounds to the even 16384.
TEST(SliderScaleTest, RescaleKeepsTheThumbsRelativePlace) {
    const RescaleCase cases[] = {
        {250, 100, 50, 250, 125},
        {250, 100, 100, 250, 250},
        {250, 0, 0, 250, 0},              // a slider without range starts at 0
        {10, 4, 1, 10, 2},                // 2.5 -> 2
        {10, 4, 3, 10, 8},                // 7.5 -> 8
        {0, 100, 50, 100, 50},            // unknown step count: unchanged
        {180000, 100, 50, 32767, 16384},  // 16383.5 -> 16384
    };
    for (const RescaleCase& c : cases) {
        const TrackScale scale = RescaleTrack(c.steps, c.oldMaximum, c.oldPosition);
        EXPECT_EQ(scale.maximum, c.maximum) << c.steps << " " << c.oldMaximum << " " << c.oldPosition;
        EXPECT_EQ(scale.position, c.position) << c.steps << " " << c.oldMaximum << " " << c.oldPosition;
    }
}

struct PositionTimeCase {
    int32_t position;
    int32_t maximum;
    int64_t duration;
    int64_t time;
};

// Time is position / maximum × duration, rounded half to even: 1 of 2 over 5 µs is 2.5, giving 2.
// A maximum of 0 gives 0. An unknown duration of -1 goes through the same proportion, so only the
// end position yields -1.
TEST(SliderScaleTest, PositionToTime) {
    const PositionTimeCase cases[] = {
        {125, 250, 10 * Second, 5 * Second},
        {250, 250, 10 * Second, 10 * Second},
        {0, 250, 10 * Second, 0},
        {1, 3, 10 * Second, 3333333},
        {125, 0, 10 * Second, 0},  // no range
        {1, 250, -1, 0},           // unknown duration: 0 or -1
        {250, 250, -1, -1},
        {1, 2, 3, 2},  // 1.5 -> 2
        {1, 2, 5, 2},  // 2.5 -> 2
        {32767, 32767, 7200 * Second, 7200 * Second},
    };
    for (const PositionTimeCase& c : cases)
        EXPECT_EQ(PositionToTime(c.position, c.maximum, c.duration), c.time)
            << c.position << "/" << c.maximum << " of " << c.duration;
}

// The inverse mapping is clamped to 0…maximum: 11 s of a 10 s source gives 250, and a negative
// time gives 0. A duration of 0 or -1 has no position at all.
TEST(SliderScaleTest, TimeToPosition) {
    const PositionTimeCase cases[] = {
        {125, 250, 10 * Second, 5 * Second},
        {250, 250, 10 * Second, 11 * Second},  // past the end: capped
        {0, 250, 10 * Second, -40000},         // before the start
        {2, 10, 4, 1},                         // 2.5 -> 2
        {8, 10, 4, 3},                         // 7.5 -> 8
        {32767, 32767, 7200 * Second, 7200 * Second},
        {16384, 32767, 7200 * Second, 3600 * Second},  // 16383.5 -> 16384
    };
    for (const PositionTimeCase& c : cases)
        EXPECT_EQ(TimeToPosition(c.time, c.maximum, c.duration), c.position) << c.time << " of " << c.duration;
    EXPECT_EQ(TimeToPosition(5 * Second, 250, 0), std::nullopt);
    EXPECT_EQ(TimeToPosition(5 * Second, 250, -1), std::nullopt);
}

// Each of the 251 positions of a 250-step, 10 s slider maps to a time and back to itself, so
// rounding in the two directions never moves the thumb.
TEST(SliderScaleTest, EveryFramePositionSurvivesTheRoundTrip) {
    const int32_t maximum = 250;
    const int64_t duration = 10 * Second;
    for (int32_t position = 0; position <= maximum; ++position)
        EXPECT_EQ(TimeToPosition(PositionToTime(position, maximum, duration), maximum, duration), position);
}

// Gives the positions per second of source, rounded half to even. 1500 positions over 60 s gives
// 25; 10 over 4 s is 2.5, giving 2; 14 over 4 s is 3.5, giving 4. A duration of 0 or less gives 0.
TEST(SliderScaleTest, OneSecondSteps) {
    struct Case {
        int64_t duration;
        int32_t maximum;
        int32_t steps;
    };
    const Case cases[] = {
        {60 * Second, 1500, 25},
        {10 * Second, 250, 25},
        {7200 * Second, 32767, 5},  // 4.55
        {4 * Second, 10, 2},        // 2.5 -> 2
        {4 * Second, 14, 4},        // 3.5 -> 4
        {0, 100, 0},
        {-1, 100, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(OneSecondSteps(c.duration, c.maximum), c.steps) << c.duration;
}

}  // namespace
}  // namespace orbisk

#include "preview/ClipMarks.h"

#include <gtest/gtest.h>

namespace orbisk {
namespace {

constexpr int64_t kSecond = 1000000;

// 60 s at 25 frames per second: 1500 steps, one second is 25 steps.
MarkPlace At60s(int32_t position) { return {position, position * 40000LL, 1500, 60 * kSecond}; }

ClipMarks Marks(int32_t selStart, int32_t selEnd) {
    return {selStart * 40000LL, selStart * 40000LL, selEnd * 40000LL, selStart, selEnd};
}

TEST(ClipMarks, FirstTickTakesTheWholeSource) {
    EXPECT_EQ(WholeSourceClip(90 * kSecond, 2250), (ClipMarks{0, 0, 90 * kSecond, 0, 2250}));
    // No stated duration: no end yet, but never one before the start.
    EXPECT_EQ(WholeSourceClip(-1, 100), (ClipMarks{0, 0, 0, 0, 100}));
}

TEST(ClipMarks, SetStartAcrossTheEndPushesTheEndOneSecond) {
    bool endMoved = false;
    const ClipMarks marks = SetStartMark(Marks(250, 500), At60s(600), &endMoved);
    EXPECT_TRUE(endMoved);
    EXPECT_EQ(marks, (ClipMarks{24 * kSecond, 24 * kSecond, 25 * kSecond, 600, 625}));

    // Before the end nothing else moves.
    const ClipMarks inside = SetStartMark(Marks(250, 500), At60s(300), &endMoved);
    EXPECT_FALSE(endMoved);
    EXPECT_EQ(inside, (ClipMarks{12 * kSecond, 12 * kSecond, 20 * kSecond, 300, 500}));
}

TEST(ClipMarks, PushesStopAtTheEndsOfTheSource) {
    // The end is held at the slider maximum and the duration.
    EXPECT_EQ(SetStartMark(Marks(0, 1490), At60s(1490)), (ClipMarks{59600000, 59600000, 60 * kSecond, 1490, 1500}));
    // "Set End" at step 10 with the start at 250: the start goes to 0, not below.
    bool startMoved = false;
    EXPECT_EQ(SetEndMark(Marks(250, 500), At60s(10), &startMoved), (ClipMarks{0, 0, 400000, 0, 10}));
    EXPECT_TRUE(startMoved);
    EXPECT_EQ(SetEndMark(Marks(250, 500), At60s(100)), (ClipMarks{3 * kSecond, 3 * kSecond, 4 * kSecond, 75, 100}));
}

TEST(ClipMarks, NeverAnEndBeforeTheStart) {
    struct Case {
        const char* name;
        ClipMarks marks;
        MarkPlace at;
        bool start;  // Set Start, else Set End
    } cases[] = {
        // Unknown duration: the slider stays at 0, S1 is 0 steps, only the times tell the order.
        {"unknown, start past end", WholeSourceClip(-1, 100), {0, 5 * kSecond, 100, -1}, true},
        {"unknown, end before start", {5 * kSecond, 5 * kSecond, 6 * kSecond, 0, 0}, {0, 3 * kSecond, 100, -1}, false},
        {"unknown, end at start", {5 * kSecond, 5 * kSecond, 6 * kSecond, 0, 0}, {0, 5 * kSecond, 100, -1}, false},
        // One step covers several frames: the slider says "before", the times say "after".
        {"same step, later frame", {kSecond, kSecond, 2 * kSecond, 10, 20}, {19, 2100000, 100, 10 * kSecond}, true},
        // A frame stamped past the stated duration.
        {"past the duration", Marks(0, 1500), {1500, 60200000, 1500, 60 * kSecond}, true},
        // A frame stamped before the source start.
        {"negative frame time", Marks(250, 500), {0, -20000, 1500, 60 * kSecond}, false},
    };
    for (const Case& c : cases) {
        const ClipMarks marks = c.start ? SetStartMark(c.marks, c.at) : SetEndMark(c.marks, c.at);
        EXPECT_LE(marks.ClipFrom, marks.ClipTo) << c.name;
        EXPECT_LE(marks.SelStart, marks.SelEnd) << c.name;
        EXPECT_EQ(c.start ? marks.ClipFrom : marks.ClipTo, c.at.Time) << c.name << ": the mark is the frame on show";
    }
    // Unknown duration: the pushed mark is a second away, not held at the duration -1.
    EXPECT_EQ(SetStartMark(WholeSourceClip(-1, 100), {0, 5 * kSecond, 100, -1}).ClipTo, 6 * kSecond);
    EXPECT_EQ(SetEndMark({5 * kSecond, 5 * kSecond, 6 * kSecond, 0, 0}, {0, 3 * kSecond, 100, -1}).ClipFrom,
              2 * kSecond);
}

}  // namespace
}  // namespace orbisk

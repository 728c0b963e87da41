/*
 * Checks ApplyAutoCut, which cuts a head and an end given in whole seconds off a task and rewrites
 * its clip fields, and ClipTimeText, which shows a clip's length or falls back to a given total.
 * StoredTask seeds a record with an earlier clip so each case shows which fields a cut keeps and
 * which it rewrites. FieldsOf and ExpectFields compare the six clip fields at once, and Untouched
 * holds the seeded values. Each case cuts a fresh record.
 */
#include <gtest/gtest.h>

#include "source/AutoCut.h"

namespace orbisk {
namespace {

constexpr int64_t Second = 1000000;

// A stored task carrying a clip from earlier marks that the cuts may keep.
TaskSettings StoredTask(int64_t duration, int32_t trackMax) {
    // The seeded clip, 11 s to 45 s with marks 111 and 222, differs from every value a cut below
    // computes, so a kept field is told apart from a rewritten one.
    TaskSettings record = NewTaskSettings("/videos/episode.mkv");
    record.Stored = true;
    record.Duration = duration;
    record.Slider.Max = trackMax;
    record.ClipStart = 11 * Second;
    record.ClipSeekStart = 10 * Second;
    record.ClipEnd = 45 * Second;
    record.ClipStartAdjusted = 12 * Second;
    record.Slider.SelStart = 111;
    record.Slider.SelEnd = 222;
    return record;
}

struct ClipFields {
    int64_t clipStart;
    int64_t clipSeekStart;
    int64_t clipEnd;
    int64_t clipStartAdjusted;
    int32_t trackSelStart;
    int32_t trackSelEnd;
};

ClipFields FieldsOf(const TaskSettings& r) {
    return {r.ClipStart, r.ClipSeekStart, r.ClipEnd, r.ClipStartAdjusted, r.Slider.SelStart, r.Slider.SelEnd};
}

void ExpectFields(const TaskSettings& r, const ClipFields& e) {
    EXPECT_EQ(r.ClipStart, e.clipStart);
    EXPECT_EQ(r.ClipSeekStart, e.clipSeekStart);
    EXPECT_EQ(r.ClipEnd, e.clipEnd);
    EXPECT_EQ(r.ClipStartAdjusted, e.clipStartAdjusted);
    EXPECT_EQ(r.Slider.SelStart, e.trackSelStart);
    EXPECT_EQ(r.Slider.SelEnd, e.trackSelEnd);
}

// Duration and slider size do not reach the seeded clip fields, so zeros give the values every
// StoredTask starts with.
const ClipFields Untouched = FieldsOf(StoredTask(0, 0));

struct AutoCutCase {
    const char* name;
    int64_t duration;
    int32_t trackMax;
    int32_t head;
    int32_t end;
    ClipFields fields;
    const char* clipTime;  // with the total time "TOTAL"
};

TEST(AutoCutTest, CutsHeadAndEndOfStoredTasks) {
    // First case: 7500 steps for 300 s is 25 a second, so the 30 s head lands on step 750 and the
    // end, 300 − 60 = 240 s, on step 6000, leaving 210 s, 00:03:30.000. An end that falls before
    // the new start, or leaves one second after it, keeps the old 45 s and mark 222: 45 − 40 = 5 s
    // still shows, but 45 s before a 50 s start falls back to TOTAL. A head leaving only one
    // second changes no field.
    const AutoCutCase cases[] = {
        {"300 s, head 30, end 60",
         300 * Second,
         7500,
         30,
         60,
         {30 * Second, 30 * Second, 240 * Second, 30 * Second, 750, 6000},
         "00:03:30.000"},
        {"50 s, head 40, end 20: end too far, old end kept",
         50 * Second,
         1250,
         40,
         20,
         {40 * Second, 40 * Second, 45 * Second, 40 * Second, 1000, 222},
         "00:00:05.000"},
        {"61 s, head 60: one second left is not enough", 61 * Second, 1525, 60, 0, Untouched, "00:00:34.000"},
        {"62 s, head 60: two seconds left",
         62 * Second,
         1550,
         60,
         0,
         {60 * Second, 60 * Second, 62 * Second, 60 * Second, 1500, 1550},
         "00:00:02.000"},
        {"head and end 0: the whole source", 90 * Second, 2250, 0, 0, {0, 0, 90 * Second, 0, 0, 2250}, "00:01:30.000"},
        {"end leaving exactly one second keeps the old end",
         100 * Second,
         2500,
         50,
         49,
         {50 * Second, 50 * Second, 45 * Second, 50 * Second, 1250, 222},
         "TOTAL"},
        {"longest end cut on a 2 h source",
         7200 * Second,
         32767,
         60,
         3600,
         {60 * Second, 60 * Second, 3600 * Second, 60 * Second, 273, 16384},
         "00:59:00.000"},
        {"slider marks round halves to even",
         4 * Second,
         10,
         1,
         0,
         {1 * Second, 1 * Second, 4 * Second, 1 * Second, 2, 10},
         "00:00:03.000"},
        {"slider marks round halves to even, upward",
         4 * Second,
         14,
         1,
         0,
         {1 * Second, 1 * Second, 4 * Second, 1 * Second, 4, 14},
         "00:00:03.000"},
    };
    // Marks are time × steps ÷ duration, rounded half to even: 3600 s of 7200 s on 32767 steps is
    // 16383.5, so 16384; 1 s of 4 s is 2.5 on 10 steps, so 2, and 3.5 on 14, so 4. Every case, the
    // unchanged 61 s one too, turns the cut on.
    for (const AutoCutCase& c : cases) {
        SCOPED_TRACE(c.name);
        TaskSettings record = StoredTask(c.duration, c.trackMax);
        ApplyAutoCut(record, c.head, c.end);
        EXPECT_TRUE(record.CutEnabled);
        EXPECT_TRUE(record.CutChecked);
        ExpectFields(record, c.fields);
        EXPECT_EQ(ClipTimeText(record, "TOTAL"), c.clipTime);
    }
}

// The old end, 30 s, stays before the new start, 40 s, so the clip is out of order and the given
// total is shown.
TEST(AutoCutTest, OldEndBeforeNewStartShowsTotalTime) {
    TaskSettings record = StoredTask(50 * Second, 1250);
    record.ClipEnd = 30 * Second;
    ApplyAutoCut(record, 40, 20);
    EXPECT_EQ(record.ClipStart, 40 * Second);
    EXPECT_EQ(record.ClipEnd, 30 * Second);
    EXPECT_EQ(ClipTimeText(record, "00:00:50.000"), "00:00:50.000");
}

// A task that is not Valid, or was never Stored, gets neither cut flag nor new fields from the
// same 30 and 60 cut.
TEST(AutoCutTest, LeavesUnusableAndNeverShownTasksAlone) {
    TaskSettings invalid = StoredTask(300 * Second, 7500);
    invalid.Valid = false;
    TaskSettings notStored = StoredTask(300 * Second, 7500);
    notStored.Stored = false;
    for (TaskSettings* record : {&invalid, &notStored}) {
        ApplyAutoCut(*record, 30, 60);
        EXPECT_FALSE(record->CutEnabled);
        EXPECT_FALSE(record->CutChecked);
        ExpectFields(*record, Untouched);
        EXPECT_EQ(ClipTimeText(*record, ""), "");  // a row never probed has no total time
    }
}

TEST(AutoCutTest, ClipTimeTextNeedsClipOnAndInOrder) {
    struct Case {
        bool clipOn;
        int64_t start;
        int64_t end;
        const char* text;
    };
    const Case cases[] = {
        {true, 24 * Second, 25 * Second, "00:00:01.000"},
        {true, 5 * Second, 5 * Second, "00:00:00.000"},  // an empty clip still counts
        {true, 6 * Second, 5 * Second, "TOTAL"},
        {false, 0, 90 * Second, "TOTAL"},
        {true, INT64_MAX, INT64_MIN, "TOTAL"},  // no clip set yet
    };
    for (const Case& c : cases) EXPECT_EQ(ClipTimeText(c.clipOn, c.start, c.end, "TOTAL"), c.text);

    TaskSettings record = StoredTask(90 * Second, 2250);
    // Enabled alone falls back to the total; ticked as well, the seeded 11 s to 45 s shows as 34
    // s.
    record.CutEnabled = true;  // enabled but not ticked
    EXPECT_EQ(ClipTimeText(record, "TOTAL"), "TOTAL");
    record.CutChecked = true;
    EXPECT_EQ(ClipTimeText(record, "TOTAL"), "00:00:34.000");
}

}  // namespace
}  // namespace orbisk

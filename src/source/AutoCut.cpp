/*
 * Moves a task record's clip marks by whole seconds cut from the head and the end, and picks the
 * text of its Clip Time column. ApplyAutoCut turns each new time into a slider mark on the
 * record's stored slider maximum, so the record's clip and slider selection agree without the
 * preview being open.
 */
#include "source/AutoCut.h"

#include "base/MediaTime.h"
#include "base/Rounding.h"
#include "engine/api/EngineTypes.h"

namespace orbisk {

namespace {

// Fraction of the duration times the slider maximum, rounded half to even; for example 10 s of 100
// s on a maximum of 2500 gives 250.
int32_t SliderMark(int64_t time, int64_t duration, int32_t trackMax) {
    return RoundHalfEvenToInt32(static_cast<long double>(time) / duration * trackMax);
}

}  // namespace

void ApplyAutoCut(TaskSettings& record, int32_t headSeconds, int32_t endSeconds) {
    // Gives no effect on records that were never stored or are unusable.
    if (!record.Valid || !record.Stored) return;
    record.CutEnabled = true;
    record.CutChecked = true;

    const int64_t head = int64_t{headSeconds} * kMicrosPerSecond;
    // The clip is already switched on when this returns, with its old marks kept; for example a 5
    // s source with a 4 s head cut leaves 1 s and stops here.
    if (record.Duration - head <= kMicrosPerSecond) return;
    record.ClipStart = head;
    record.ClipSeekStart = record.ClipStart;
    // Duration exceeds one second here, so the divisions below are safe.
    record.Slider.SelStart = SliderMark(record.ClipStart, record.Duration, record.Slider.Max);

    const int64_t bothCuts = (int64_t{headSeconds} + endSeconds) * kMicrosPerSecond;
    // The end mark moves only if both cuts together still leave over a second; 60 s with cuts of
    // 10 s and 49 s leaves exactly 1 s, so the old end stays.
    if (record.Duration - bothCuts > kMicrosPerSecond) {
        record.ClipEnd = record.Duration - int64_t{endSeconds} * kMicrosPerSecond;
        record.Slider.SelEnd = SliderMark(record.ClipEnd, record.Duration, record.Slider.Max);
    }
    // Without the preview no first-frame offset is known; the start is taken as it is.
    record.ClipStartAdjusted = record.ClipStart;
}

std::string ClipTimeText(bool clipOn, int64_t clipStart, int64_t clipEnd, const std::string& totalTimeText) {
    // A reversed clip (end before start) shows the total time instead.
    if (clipOn && clipEnd >= clipStart) return TimeText(clipEnd - clipStart);
    return totalTimeText;
}

std::string ClipTimeText(const TaskSettings& record, const std::string& totalTimeText) {
    return ClipTimeText(record.CutEnabled && record.CutChecked, record.ClipStart, record.ClipEnd, totalTimeText);
}

}  // namespace orbisk

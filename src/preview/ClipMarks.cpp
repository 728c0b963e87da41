/*
 * Builds and moves the clip marks of ClipMarks.h. Each setter copies the marks, places its own
 * mark at the frame on show, and pushes the other one second away, in slider steps and in
 * microseconds, when the two would cross.
 */
#include "preview/ClipMarks.h"

#include <algorithm>

#include "base/NumberText.h"
#include "engine/api/EngineTypes.h"
#include "source/SliderScale.h"

namespace orbisk {

namespace {

// Adds by subtracting the negated value with SaturatingDifference; b is kMicrosPerSecond here, so
// negating it cannot overflow.
int64_t SaturatingSum(int64_t a, int64_t b) { return SaturatingDifference(a, -b); }

}  // namespace

ClipMarks WholeSourceClip(int64_t sourceDuration, int32_t maximum) {
    ClipMarks marks;
    marks.ClipFrom = 0;
    // A duration of -1 (not stated) gives ClipTo 0, equal to ClipFrom.
    marks.ClipTo = std::max<int64_t>(sourceDuration, 0);
    marks.SelStart = 0;
    marks.SelEnd = maximum;
    return marks;
}

ClipMarks SetStartMark(const ClipMarks& marks, const MarkPlace& at, bool* endMoved) {
    ClipMarks result = marks;
    // S1 is 0 steps when the duration is unknown: the slider then stands still.
    const int32_t oneSecond = OneSecondSteps(at.SourceDuration, at.Maximum);
    // Both position and time are tested, since the slider stands still when the duration is
    // unknown.
    const bool crossing = at.Position >= marks.SelEnd || at.Time >= marks.ClipTo;
    if (crossing) {
        result.SelEnd = static_cast<int32_t>(std::min<int64_t>(int64_t{at.Position} + oneSecond, at.Maximum));
        int64_t end = SaturatingSum(at.Time, kMicrosPerSecond);
        if (at.SourceDuration > 0) end = std::min(end, at.SourceDuration);
        // A frame past the stated duration, e.g. Time 12 s with duration 10 s, gives end = min(13
        // s, 10 s) = 10 s; the max lifts it back to 12 s.
        result.ClipTo = std::max(end, at.Time);
    }
    if (endMoved) *endMoved = crossing;
    result.SelStart = at.Position;
    result.ClipFrom = at.Time;
    result.ClipSeekFrom = at.Time;
    return result;
}

ClipMarks SetEndMark(const ClipMarks& marks, const MarkPlace& at, bool* startMoved) {
    ClipMarks result = marks;
    const int32_t oneSecond = OneSecondSteps(at.SourceDuration, at.Maximum);
    const bool crossing = at.Position <= marks.SelStart || at.Time <= marks.ClipFrom;
    if (crossing) {
        // Clamped at 0: position 5 with a 25-step second gives SelStart 0.
        result.SelStart = static_cast<int32_t>(std::max<int64_t>(int64_t{at.Position} - oneSecond, 0));
        const int64_t start = std::max<int64_t>(SaturatingDifference(at.Time, kMicrosPerSecond), 0);
        // A frame before the source start (some have negative times) keeps start <= end.
        result.ClipFrom = std::min(start, at.Time);
        result.ClipSeekFrom = result.ClipFrom;
    }
    if (startMoved) *startMoved = crossing;
    result.SelEnd = at.Position;
    result.ClipTo = at.Time;
    return result;
}

}  // namespace orbisk

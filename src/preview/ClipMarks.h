// The clip marks of the shown task: "Set Start" and "Set End" at the frame on
// show, each pushing the other mark one second away when it would cross it.
// Times are microseconds, marks are slider positions.
#pragma once

#include <cstdint>
#include <limits>

namespace orbisk {

struct ClipMarks {
    int64_t ClipFrom = std::numeric_limits<int64_t>::max();  // the largest: no clip set yet
    int64_t ClipSeekFrom = 0;
    int64_t ClipTo = std::numeric_limits<int64_t>::min();
    int32_t SelStart = 0;  // the slider's selection
    int32_t SelEnd = 0;
    friend bool operator==(const ClipMarks&, const ClipMarks&) = default;
};

// Where a mark is set: the slider position and the time of the frame on show.
struct MarkPlace {
    int32_t Position = 0;
    int64_t Time = 0;
    int32_t Maximum = 0;         // the slider's maximum
    int64_t SourceDuration = 0;  // -1 when the source does not state it
};

// The clip the first tick of "Cut clip" gives: the whole source. A source
// that does not state its duration has no known end yet; its clip ends where
// it starts, which the conversion reads as "no clip" until an end is set.
ClipMarks WholeSourceClip(int64_t sourceDuration, int32_t maximum);

// "Set Start": the start at the frame on show. The end moves one second past
// it (within the source) when the start would not be before it. The result
// never ends before it starts, also when the slider cannot tell the order
// (an unknown duration keeps the slider still) or a frame lies past the
// stated duration. ClipSeekFrom is the start; its key-frame search is the
// caller's. endMoved tells whether the end had to move.
ClipMarks SetStartMark(const ClipMarks& marks, const MarkPlace& at, bool* endMoved = nullptr);

// "Set End": the end at the frame on show. The start moves one second before
// it (not below 0) when the end would not be after it.
ClipMarks SetEndMark(const ClipMarks& marks, const MarkPlace& at, bool* startMoved = nullptr);

}  // namespace orbisk

// The main window's state of the source on show in the preview: its scale,
// the frame on show, and the clip of the shown task. Plain values; closing the
// preview puts them back as ClosePreview leaves them.
#pragma once

#include <cstdint>
#include <limits>

#include "source/SourceProbe.h"

namespace orbisk {

// "No clip set yet" and its counterpart for the end.
inline constexpr int64_t kNoClipStart = std::numeric_limits<int64_t>::max();
inline constexpr int64_t kNoClipEnd = std::numeric_limits<int64_t>::min();

struct PreviewState {
    int64_t SourceDuration = 0;  // -1 when the source does not state it
    int64_t StepCount = 0;
    int64_t PreviewPosition = 0;
    int64_t FirstFrameTime = kUnknownFirstFrame;
    int64_t LastKeyTime = -1;
    int32_t LastTrackPosition = 0;
    int VideoStreamIndex = -1;
    int AudioStreamIndex = -1;
    int64_t ClipFrom = kNoClipStart;
    int64_t ClipSeekFrom = 0;
    int64_t ClipTo = kNoClipEnd;
    int32_t SavedSelStart = 0;
    int32_t SavedSelEnd = 0;
    bool PositionBusy = false;

    // What closing the preview resets; the last key time, the stream indexes,
    // the clip's seek start and the busy flag keep their values.
    void ResetOnClose() {
        SourceDuration = 0;
        StepCount = 0;
        PreviewPosition = 0;
        FirstFrameTime = kUnknownFirstFrame;
        LastTrackPosition = 0;
        ClipFrom = kNoClipStart;
        ClipTo = kNoClipEnd;
        SavedSelStart = 0;
        SavedSelEnd = 0;
    }

    // The facts a usable source's probe gives.
    void TakeProbe(const SourceProbe& probe) {
        VideoStreamIndex = probe.VideoStreamIndex;
        AudioStreamIndex = probe.AudioStreamIndex;
        SourceDuration = probe.SourceDuration;
        StepCount = probe.StepCount;
        LastKeyTime = probe.LastKeyTime;
    }
};

}  // namespace orbisk

// Moving the preview's decoder: frame-accurate and key-frame positioning, the
// three step buttons, what a slider move does, and where a clip's start must be
// sought from. The navigator only moves the decoder; whoever owns the screen shows
// the frame reached when a call says so.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/api/Decoder.h"
#include "source/ClipResolution.h"

namespace orbisk {

// What a slider move asks of the decoder.
struct SliderMove {
    enum MoveKind { None, StepForward, StepBack, Jump };
    MoveKind Kind = None;
    bool Exact = false;     // Jump only: walk to the exact frame
    bool Backward = false;  // Jump only: prefer the key frame before the target
};

// Decides the slider move from position to `position` (at `time`) when the last
// handled position was lastTrackPosition. One step either way never seeks; a jump
// is a key-frame seek, except beyond the last key frame, which only a walk reaches.
SliderMove PlanSliderMove(int32_t position, int32_t lastTrackPosition, int64_t time, int64_t lastKeyTime);

class FrameNavigator {
public:
    explicit FrameNavigator(IDecoder& decoder);

    // Called when an exact positioning asked to report its failure did fail; the
    // window shows its "Can not be positioned correctly!" notice from here.
    void SetPositionFailedHandler(std::function<void()> handler);

    // Moves the decoder to `time`. Exact: onto the first frame at or after it, true
    // when reached. Otherwise: to a key frame near it (before it first when backward),
    // true when a frame was decoded there. The decoder keeps whatever frame it reached.
    bool PositionAt(bool exact, bool showError, bool backward, int64_t time);

    // The step buttons; true when a new frame is ready to be shown.
    bool NextFrame();
    // The key frame after the frame on show; past the last one the frame on show
    // stays (false): the step never moves backwards.
    bool NextKeyFrame();
    // The key frame before the frame on show, never the frame itself; nothing at time 0.
    bool PreviousKeyFrame();

    // Carries out PlanSliderMove; true when the frame reached should be shown (a jump
    // always shows what it reached, a failed single step shows nothing new).
    bool FollowSlider(int32_t position, int32_t lastTrackPosition, int64_t time, int64_t lastKeyTime);

    // The key frame a start mark at clipFrom is sought from (source/ClipResolution).
    int64_t FindClipSeekStart(int64_t clipFrom);

private:
    bool JumpNear(int64_t time, bool backward);

    IDecoder& m_decoder;
    std::function<void()> m_positionFailed;
};

}  // namespace orbisk

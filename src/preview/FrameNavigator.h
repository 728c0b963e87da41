// Moving the preview's decoder: frame-accurate and key-frame positioning, the
// three step buttons, what a slider move does, and where a clip's start must be
// sought from. The navigator only moves the decoder; whoever owns the screen shows
// the frame reached when a call says so.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/api/Decoder.h"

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

    // For a start mark set at clipFrom, on the frame the decoder holds: the time of the
    // key frame at or before it, from which a conversion must seek. The decoder is
    // walked back to clipFrom afterwards. clipFrom itself when the frame is a key frame
    // or the backward seek fails.
    int64_t FindClipSeekStart(int64_t clipFrom);

private:
    bool WalkTo(int64_t time);
    bool JumpNear(int64_t time, bool backward);

    IDecoder& m_decoder;
    std::function<void()> m_positionFailed;
};

// A task's clip start as the conversion counts it: a source whose first frame lies
// before its start (a negative first frame time) shifts the start by that much.
int64_t AdjustedClipStart(int64_t clipStart, int64_t firstFrameTime);

// A clip given by times, resolved the way marks set in the preview would be: each
// end is the frame a frame-accurate positioning reaches (the last frame when the time
// lies beyond it), and the start gets its key-frame search.
struct ResolvedClip {
    bool Ok = false;
    std::string Error;
    int64_t ClipStart = 0;
    int64_t ClipSeekStart = 0;
    int64_t ClipEnd = 0;
    int64_t ClipStartAdjusted = 0;
};

// The decoder holds the source as ProbeSource left it; firstFrameTime is that probe's
// FirstFrameTime. Leaves the decoder on the start frame.
ResolvedClip ResolveClip(IDecoder& decoder, int64_t startTime, int64_t endTime, int64_t firstFrameTime);

}  // namespace orbisk

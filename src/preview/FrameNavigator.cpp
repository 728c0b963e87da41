#include "preview/FrameNavigator.h"

#include <utility>

#include "output/NumberText.h"
#include "preview/MediaTime.h"
#include "preview/SourceProbe.h"

namespace orbisk {

namespace {

// Seeking one second back from a key frame usually lands on the key frame before it.
constexpr int64_t kKeyFrameLookBack = kMicrosPerSecond;

}  // namespace

SliderMove PlanSliderMove(int32_t position, int32_t lastTrackPosition, int64_t time, int64_t lastKeyTime) {
    SliderMove move;
    const int64_t delta = int64_t{position} - lastTrackPosition;
    if (delta == 0) return move;
    if (delta == 1) {
        move.Kind = SliderMove::StepForward;
    } else if (delta == -1) {
        move.Kind = SliderMove::StepBack;
    } else {
        move.Kind = SliderMove::Jump;
        move.Exact = lastKeyTime < time;
        move.Backward = delta < 0;
    }
    return move;
}

FrameNavigator::FrameNavigator(IDecoder& decoder) : m_decoder(decoder) {}

void FrameNavigator::SetPositionFailedHandler(std::function<void()> handler) {
    m_positionFailed = std::move(handler);
}

bool FrameNavigator::PositionAt(bool exact, bool showError, bool backward, int64_t time) {
    if (!exact) return JumpNear(time, backward);
    const bool reached = WalkTo(time);
    if (!reached && showError && m_positionFailed) m_positionFailed();
    return reached;
}

bool FrameNavigator::WalkTo(int64_t time) {
    // A start is usable only when it puts a frame at or before the target in hand,
    // so that walking forward cannot skip the frame at the target.
    bool started = false;
    for (int flags : {SeekForward, SeekBackward, SeekAny}) {
        if (m_decoder.Seek(time, flags) && m_decoder.Decode(-1) && m_decoder.FramePTS() <= time) {
            started = true;
            break;
        }
    }
    if (!started) return false;
    while (m_decoder.FramePTS() < time) {
        if (!m_decoder.Decode(-1)) return false;
    }
    return true;
}

bool FrameNavigator::JumpNear(int64_t time, bool backward) {
    const int backwardOrder[] = {SeekBackward, SeekForward, SeekAny};
    const int forwardOrder[] = {SeekForward, SeekBackward, SeekAny};
    for (int flags : backward ? backwardOrder : forwardOrder) {
        if (m_decoder.Seek(time, flags)) return m_decoder.Decode(-1);
    }
    return false;
}

bool FrameNavigator::NextFrame() { return m_decoder.Decode(-1); }

bool FrameNavigator::NextKeyFrame() {
    const int64_t shown = m_decoder.FramePTS();
    if (m_decoder.SeekNextKeyFrame(-1) && (shown == kNoTime || m_decoder.FramePTS() > shown)) return true;
    // Past the last key frame there is none to go to: the frame on show stays.
    // A failed search leaves the decoder without a frame, and the next search would
    // then count from the start and land far before the frame on show.
    if (shown != kNoTime) WalkTo(shown);
    return false;
}

bool FrameNavigator::PreviousKeyFrame() {
    const int64_t shown = m_decoder.FramePTS();
    // Also covers "no frame at all" (kNoTime): nothing lies before the start.
    if (shown <= 0) return false;

    if (!m_decoder.Seek(shown, SeekBackward)) return m_decoder.SeekPreviousKeyFrame(-1);
    if (!m_decoder.Decode(-1)) return false;
    if (m_decoder.FramePTS() < shown) return true;

    // The backward seek came back to the frame on show: it is a key frame itself.
    if (!m_decoder.Seek(m_decoder.FramePTS() - kKeyFrameLookBack, SeekBackward)) return false;
    if (!m_decoder.Decode(-1)) return false;
    if (m_decoder.FramePTS() < shown) return true;

    // Key frames more than a second apart: let the decoder step back frame by frame.
    return m_decoder.SeekPreviousKeyFrame(-1);
}

bool FrameNavigator::FollowSlider(int32_t position, int32_t lastTrackPosition, int64_t time,
                                   int64_t lastKeyTime) {
    const SliderMove move = PlanSliderMove(position, lastTrackPosition, time, lastKeyTime);
    switch (move.Kind) {
        case SliderMove::None:
            return false;
        case SliderMove::StepForward:
            return m_decoder.Decode(-1);
        case SliderMove::StepBack:
            return m_decoder.DecodePreviousFrame(-1);
        case SliderMove::Jump:
            PositionAt(move.Exact, false, move.Backward, time);
            return true;
    }
    return false;
}

int64_t FrameNavigator::FindClipSeekStart(int64_t clipFrom) {
    int64_t seekStart = clipFrom;
    if (!m_decoder.FrameIsKey() && m_decoder.Seek(clipFrom, SeekBackward)) {
        m_decoder.Decode(-1);
        seekStart = m_decoder.FramePTS();
        PositionAt(true, false, false, clipFrom);
    }
    return seekStart;
}

int64_t AdjustedClipStart(int64_t clipStart, int64_t firstFrameTime) {
    // Held at the limit: a start still at "no clip set yet" (the largest time) would overflow.
    if (firstFrameTime != kUnknownFirstFrame && firstFrameTime < 0)
        return SaturatingDifference(clipStart, firstFrameTime);
    return clipStart;
}

namespace {

// The frame a mark set at `time` would take: the one an exact positioning reaches,
// or, past the last frame, the last one decoded on the way.
bool FrameAt(FrameNavigator& navigator, IDecoder& decoder, int64_t time, int64_t& frameTime,
             std::string& error) {
    navigator.PositionAt(true, false, false, time);
    frameTime = decoder.FramePTS();
    if (frameTime != kNoTime) return true;
    error = "No frame can be reached at " + TimeText(time);
    const std::string reason = decoder.LastError();
    if (!reason.empty()) error += ": " + reason;
    return false;
}

}  // namespace

ResolvedClip ResolveClip(IDecoder& decoder, int64_t startTime, int64_t endTime, int64_t firstFrameTime) {
    ResolvedClip clip;
    if (endTime <= startTime) {
        clip.Error = "The clip must end after it starts.";
        return clip;
    }
    FrameNavigator navigator(decoder);
    // The end first, so that the decoder ends up on the start frame as Set Start leaves it.
    if (!FrameAt(navigator, decoder, endTime, clip.ClipEnd, clip.Error)) return clip;
    if (!FrameAt(navigator, decoder, startTime, clip.ClipStart, clip.Error)) return clip;
    if (clip.ClipEnd <= clip.ClipStart) {
        clip.Error = "The clip from " + TimeText(startTime) + " to " + TimeText(endTime) +
                     " holds no frame after its first.";
        return clip;
    }
    clip.ClipSeekStart = navigator.FindClipSeekStart(clip.ClipStart);
    clip.ClipStartAdjusted = AdjustedClipStart(clip.ClipStart, firstFrameTime);
    clip.Ok = true;
    return clip;
}

}  // namespace orbisk

#include "preview/FrameNavigator.h"

#include <utility>

#include "source/ClipResolution.h"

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

void FrameNavigator::SetPositionFailedHandler(std::function<void()> handler) { m_positionFailed = std::move(handler); }

bool FrameNavigator::PositionAt(bool exact, bool showError, bool backward, int64_t time) {
    if (!exact) return JumpNear(time, backward);
    const bool reached = WalkToFrame(m_decoder, time);
    if (!reached && showError && m_positionFailed) m_positionFailed();
    return reached;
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
    if (shown != kNoTime) WalkToFrame(m_decoder, shown);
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

bool FrameNavigator::FollowSlider(int32_t position, int32_t lastTrackPosition, int64_t time, int64_t lastKeyTime) {
    const SliderMove move = PlanSliderMove(position, lastTrackPosition, time, lastKeyTime);
    switch (move.Kind) {
        case SliderMove::None: return false;
        case SliderMove::StepForward: return m_decoder.Decode(-1);
        case SliderMove::StepBack: return m_decoder.DecodePreviousFrame(-1);
        case SliderMove::Jump: PositionAt(move.Exact, false, move.Backward, time); return true;
    }
    return false;
}

int64_t FrameNavigator::FindClipSeekStart(int64_t clipFrom) { return orbisk::FindClipSeekStart(m_decoder, clipFrom); }

}  // namespace orbisk

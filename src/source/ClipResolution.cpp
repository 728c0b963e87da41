#include "source/ClipResolution.h"

#include "base/MediaTime.h"
#include "base/NumberText.h"
#include "source/SourceProbe.h"

namespace orbisk {

bool WalkToFrame(IDecoder& decoder, int64_t time) {
    // A start is usable only when it puts a frame at or before the target in hand,
    // so that walking forward cannot skip the frame at the target.
    bool started = false;
    // The frame on show at the target first: the decoder walks there in one go (the
    // pictures nothing refers to left out before it, on the walks' threads).
    for (int flags : {SeekAny, SeekForward, SeekBackward}) {
        if (decoder.Seek(time, flags) && decoder.Decode(-1) && decoder.FramePTS() <= time) {
            started = true;
            break;
        }
    }
    if (!started) return false;
    while (decoder.FramePTS() < time) {
        if (!decoder.Decode(-1)) return false;
    }
    return true;
}

int64_t FindClipSeekStart(IDecoder& decoder, int64_t clipFrom) {
    int64_t seekStart = clipFrom;
    if (!decoder.FrameIsKey() && decoder.Seek(clipFrom, SeekBackward)) {
        decoder.Decode(-1);
        seekStart = decoder.FramePTS();
        WalkToFrame(decoder, clipFrom);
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
bool FrameAt(IDecoder& decoder, int64_t time, int64_t& frameTime, std::string& error) {
    WalkToFrame(decoder, time);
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
    // The end first, so that the decoder ends up on the start frame as Set Start leaves it.
    if (!FrameAt(decoder, endTime, clip.ClipEnd, clip.Error)) return clip;
    if (!FrameAt(decoder, startTime, clip.ClipStart, clip.Error)) return clip;
    if (clip.ClipEnd <= clip.ClipStart) {
        clip.Error =
            "The clip from " + TimeText(startTime) + " to " + TimeText(endTime) + " holds no frame after its first.";
        return clip;
    }
    clip.ClipSeekStart = FindClipSeekStart(decoder, clip.ClipStart);
    clip.ClipStartAdjusted = AdjustedClipStart(clip.ClipStart, firstFrameTime);
    clip.Ok = true;
    return clip;
}

}  // namespace orbisk

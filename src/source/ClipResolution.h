// Where a task's clip lies on its source: the frame a mark takes, the key frame
// a conversion must seek from, and the start as the conversion counts it. The
// preview's marks and the command line's clip both come here, so a clip given by
// times converts exactly as one marked by hand.
#pragma once

#include <cstdint>
#include <string>

#include "engine/api/Decoder.h"

namespace orbisk {

// Moves the decoder onto the first frame at or after `time`; true when reached.
// The decoder keeps whatever frame it reached.
bool WalkToFrame(IDecoder& decoder, int64_t time);

// For a start mark set at clipFrom, on the frame the decoder holds: the time of the
// key frame at or before it, from which a conversion must seek. The decoder is
// walked back to clipFrom afterwards. clipFrom itself when the frame is a key frame
// or the backward seek fails.
int64_t FindClipSeekStart(IDecoder& decoder, int64_t clipFrom);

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

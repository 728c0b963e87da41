// Keeps decoded sound moving forward in time on its way into the filter graph.
//
// Some files restart their clock part way through (pieces joined with their
// stamps kept, in containers that do not mark the jump): sound stamped before
// the end of the sound already taken would reach the encoder with times that
// repeat or go backwards, and its packets could only be stamped one tick apart.
// The pictures of such a stretch are dropped by the frame-rate sync (their
// times are past); the sound of it goes the same way: whole frames that lie in
// time already taken are dropped and one that reaches past it loses its head,
// so the stream stays continuous and in step with the picture.
//
// The few samples that time stamps rounded to milliseconds go back and forth
// stay as they come (the tool keeps them too): only a step back of more than
// kOverlapTolerance counts.
#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
}

namespace orbisk {

class AudioOverlapCut {
public:
    // Steps back no longer than this are jitter, not a restarted clock; shorter
    // than any audio encoder's frame, so what passes still reads back in order.
    static constexpr int kOverlapToleranceMs = 10;

    enum class Outcome { Keep, Drop, Failed };

    // frame: decoded samples stamped in samples (time base 1/sample rate).
    // Keep: pass it on (its head cut where it overlapped); Drop: all of it lies
    // in time already taken; Failed: no memory for the shortened copy.
    Outcome Admit(AVFrame* frame);

    // Samples dropped so far.
    int64_t Dropped() const { return m_dropped; }

private:
    int m_sampleRate = 0;
    int64_t m_end = AV_NOPTS_VALUE;  // the time just after the last sample taken
    int64_t m_dropped = 0;
};

}  // namespace orbisk

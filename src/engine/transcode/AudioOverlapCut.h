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
// Stamps that go back and forth by less than one of the encoder's frames (a
// millisecond clock's rounding, a container's uneven sample counts) stay as
// they come, as the tool keeps them: a step back that short cannot put two of
// the encoder's frames at one time. Only a longer one counts as overlap.
#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
}

namespace orbisk {

class AudioOverlapCut {
public:
    enum class Outcome { Keep, Drop, Failed };

    // The encoder's frame, in samples of the decoded sound. Until it is known,
    // and for encoders that take frames of any size (PCM: each packet is a
    // frame as it comes, and the muxer's repair keeps them in order, as the
    // tool does), every frame passes as it comes.
    void SetEncoderFrame(int64_t samples) { m_encoderFrame = samples; }

    // frame: decoded samples stamped in samples (time base 1/sample rate).
    // Keep: pass it on (its head cut where it overlapped); Drop: all of it lies
    // in time already taken; Failed: no memory for the shortened copy.
    Outcome Admit(AVFrame* frame);

    // Samples dropped so far.
    int64_t Dropped() const { return m_dropped; }

private:
    int m_sampleRate = 0;
    int64_t m_encoderFrame = 0;
    int64_t m_end = AV_NOPTS_VALUE;  // the time just after the last sample taken
    int64_t m_dropped = 0;
};

}  // namespace orbisk

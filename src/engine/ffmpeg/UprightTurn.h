// How a stream's pictures are turned to be shown upright. Phones record in the
// sensor's orientation and store the turn in the stream (a display matrix); the
// ffmpeg tool applies it before any filter sees a picture, and so does the
// engine, in the transcoder's filter graph and in the preview decoder's copies.
// Both take the turn from here, so what the preview shows and what a
// conversion writes stay the same picture.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

namespace orbisk {

enum class UprightTurn {
    None,
    Clockwise,         // a quarter turn clockwise (transpose "clock")
    CounterClockwise,  // a quarter turn counter-clockwise (transpose "cclock")
    Transpose,         // mirrored along the main diagonal (transpose "cclock_flip")
    AntiTranspose,     // mirrored along the other diagonal (transpose "clock_flip")
    HalfTurn,          // upside down and mirrored (hflip and vflip)
    MirrorLeftRight,   // hflip
    MirrorTopBottom,   // vflip
    OddAngle,          // any other angle: only the transcoder's rotate filter turns it
};

// The turn the display matrix asks for; None without one.
UprightTurn UprightTurnOf(const int32_t* displayMatrix);
UprightTurn UprightTurnOf(const AVStream* stream);
// The angle, in degrees clockwise, of an OddAngle turn.
double UprightAngle(const int32_t* displayMatrix);

// Whether the turn swaps width and height.
inline bool SwapsSides(UprightTurn turn) {
    return turn == UprightTurn::Clockwise || turn == UprightTurn::CounterClockwise || turn == UprightTurn::Transpose ||
           turn == UprightTurn::AntiTranspose;
}

}  // namespace orbisk

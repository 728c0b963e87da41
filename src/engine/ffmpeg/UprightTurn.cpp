/*
 * Reads a stream's display matrix as one named turn: UprightAngle rounds and negates the matrix's
 * rotation and brings it into 0 to 359 degrees, then UprightTurnOf matches quarter angles within
 * one degree and uses the signs of matrix entries to tell mirrored turns from plain ones.
 */
#include "engine/ffmpeg/UprightTurn.h"

#include <cmath>

extern "C" {
#include <libavutil/display.h>
}

namespace orbisk {

double UprightAngle(const int32_t* matrix) {
    if (!matrix) return 0;
    double theta = -std::round(av_display_rotation_get(matrix));
    // Whole degrees wrap into [0, 360): -90 gives floor(-0.25 + 0.0025) = -1, so 270; 360 gives 0.
    theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
    return theta;
}

UprightTurn UprightTurnOf(const int32_t* matrix) {
    if (!matrix) return UprightTurn::None;
    // The tool's reading of the matrix: the angle, then the mirrorings it implies.
    const double theta = UprightAngle(matrix);
    // At 90 degrees, a positive matrix[3] marks a mirrored quarter turn.
    if (std::fabs(theta - 90) < 1.0) return matrix[3] > 0 ? UprightTurn::Transpose : UprightTurn::Clockwise;
    if (std::fabs(theta - 180) < 1.0) {
        const bool left = matrix[0] < 0;
        const bool top = matrix[4] < 0;
        if (left && top) return UprightTurn::HalfTurn;
        if (left) return UprightTurn::MirrorLeftRight;
        if (top) return UprightTurn::MirrorTopBottom;
        return UprightTurn::None;
    }
    if (std::fabs(theta - 270) < 1.0) return matrix[3] < 0 ? UprightTurn::AntiTranspose : UprightTurn::CounterClockwise;
    if (std::fabs(theta) > 1.0) return UprightTurn::OddAngle;
    // Near zero, only a vertical flip can remain.
    return matrix[4] < 0 ? UprightTurn::MirrorTopBottom : UprightTurn::None;
}

UprightTurn UprightTurnOf(const AVStream* stream) {
    if (!stream) return UprightTurn::None;
    return UprightTurnOf(
        reinterpret_cast<const int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr)));
}

}  // namespace orbisk

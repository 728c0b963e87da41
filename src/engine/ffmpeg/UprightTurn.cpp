#include "engine/ffmpeg/UprightTurn.h"

#include <cmath>

extern "C" {
#include <libavutil/display.h>
}

namespace orbisk {

double UprightAngle(const int32_t* matrix) {
    if (!matrix) return 0;
    double theta = -std::round(av_display_rotation_get(matrix));
    theta -= 360 * std::floor(theta / 360 + 0.9 / 360);
    return theta;
}

TUprightTurn UprightTurnOf(const int32_t* matrix) {
    if (!matrix) return TUprightTurn::None;
    // The tool's reading of the matrix: the angle, then the mirrorings it implies.
    const double theta = UprightAngle(matrix);
    if (std::fabs(theta - 90) < 1.0) return matrix[3] > 0 ? TUprightTurn::Transpose : TUprightTurn::Clockwise;
    if (std::fabs(theta - 180) < 1.0) {
        const bool left = matrix[0] < 0;
        const bool top = matrix[4] < 0;
        if (left && top) return TUprightTurn::HalfTurn;
        if (left) return TUprightTurn::MirrorLeftRight;
        if (top) return TUprightTurn::MirrorTopBottom;
        return TUprightTurn::None;
    }
    if (std::fabs(theta - 270) < 1.0)
        return matrix[3] < 0 ? TUprightTurn::AntiTranspose : TUprightTurn::CounterClockwise;
    if (std::fabs(theta) > 1.0) return TUprightTurn::OddAngle;
    return matrix[4] < 0 ? TUprightTurn::MirrorTopBottom : TUprightTurn::None;
}

TUprightTurn UprightTurnOf(const AVStream* stream) {
    if (!stream) return TUprightTurn::None;
    return UprightTurnOf(
        reinterpret_cast<const int32_t*>(av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr)));
}

}  // namespace orbisk

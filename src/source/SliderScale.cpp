#include "source/SliderScale.h"

#include <algorithm>

#include "base/Rounding.h"
#include "engine/api/EngineTypes.h"

namespace orbisk {

namespace {
constexpr long double MicrosPerSecond = kMicrosPerSecond;  // the step arithmetic runs in extended precision
}

int64_t StepCount(int64_t rateNum, int64_t rateDen, int64_t streamDuration, int64_t sourceDuration) {
    // The operation order matters for the rounding of borderline counts; keep it.
    if (rateDen >= 1) {
        const int64_t duration = streamDuration > 0 ? streamDuration : sourceDuration;
        return RoundHalfEven(static_cast<long double>(duration) / MicrosPerSecond * rateNum / rateDen);
    }
    return RoundHalfEven(static_cast<long double>(sourceDuration) / MicrosPerSecond * 10);
}

int32_t SliderMaximum(int64_t stepCount, int32_t currentMaximum) {
    if (stepCount <= 0) return currentMaximum;
    return static_cast<int32_t>(std::min<int64_t>(stepCount, MaxSliderSteps));
}

int32_t PageSize(int32_t maximum) {
    if (maximum < 10) return 2;
    if (maximum < 100) return 5;
    return maximum / 20;
}

TrackScale RescaleTrack(int64_t stepCount, int32_t oldMaximum, int32_t oldPosition) {
    const long double fraction = oldMaximum > 0 ? static_cast<long double>(oldPosition) / oldMaximum : 0.0L;
    TrackScale scale;
    scale.maximum = SliderMaximum(stepCount, oldMaximum);
    scale.pageSize = PageSize(scale.maximum);
    scale.position = RoundHalfEvenToInt32(scale.maximum * fraction);
    return scale;
}

int64_t PositionToTime(int32_t position, int32_t maximum, int64_t sourceDuration) {
    if (maximum <= 0) return 0;
    return RoundHalfEven(static_cast<long double>(position) / maximum * sourceDuration);
}

std::optional<int32_t> TimeToPosition(int64_t time, int32_t maximum, int64_t sourceDuration) {
    if (sourceDuration <= 0) return std::nullopt;
    // The product is formed in extended precision, whose 64-bit mantissa holds it
    // exactly wherever a 64-bit integer could; a damaged time beyond that cannot
    // overflow, it only lands at an end of the slider.
    const long double scaled = static_cast<long double>(maximum) * time;
    const int64_t position = RoundHalfEven(scaled / sourceDuration);
    return static_cast<int32_t>(std::clamp<int64_t>(position, 0, std::max(maximum, 0)));
}

int32_t OneSecondSteps(int64_t sourceDuration, int32_t maximum) {
    if (sourceDuration <= 0) return 0;
    return RoundHalfEvenToInt32(MicrosPerSecond / sourceDuration * maximum);
}

}  // namespace orbisk

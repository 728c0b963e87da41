// The preview slider's scale: how many steps a source gets, and the mapping
// between slider positions and media time (microseconds).
#pragma once

#include <cstdint>
#include <optional>

namespace orbisk {

// Slider positions stay within 16 bits; a longer source shares steps between frames.
inline constexpr int32_t MaxSliderSteps = 32767;

// Steps the source asks for: one per frame when the stream states its rate
// (rateDen >= 1), else ten per second of the source. The stream's own duration
// is preferred when it is known. May be 0 or negative for an unknown duration,
// and larger than MaxSliderSteps.
int64_t StepCount(int64_t rateNum, int64_t rateDen, int64_t streamDuration, int64_t sourceDuration);

// Slider maximum for a step count; a count of 0 or less keeps the current maximum.
int32_t SliderMaximum(int64_t stepCount, int32_t currentMaximum);

// Distance of a page move (PgUp/PgDn, click beside the thumb).
int32_t PageSize(int32_t maximum);

struct TrackScale {
    int32_t maximum = 0;
    int32_t position = 0;
    int32_t pageSize = 0;
};

// The slider rescaled for a newly opened source: the thumb keeps its relative place.
TrackScale RescaleTrack(int64_t stepCount, int32_t oldMaximum, int32_t oldPosition);

// Media time of a slider position; 0 while the slider has no range. An unknown
// source duration (-1) maps every position to 0 or -1.
int64_t PositionToTime(int32_t position, int32_t maximum, int64_t sourceDuration);

// Slider position of a media time, within 0..maximum (a time before the source
// start, as some first frames have, sits at 0); nothing when the source duration
// is not positive.
std::optional<int32_t> TimeToPosition(int64_t time, int32_t maximum, int64_t sourceDuration);

// Slider steps that make one second: the gap kept between clip marks when one is
// set across the other. 0 when the source duration is not positive.
int32_t OneSecondSteps(int64_t sourceDuration, int32_t maximum);

}  // namespace orbisk

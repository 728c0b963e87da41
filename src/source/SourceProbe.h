// Opening a source for the preview is also the test of whether its task can be
// converted at all. This is that test, and the facts a task keeps from its source,
// over the decoder contract only, so the window and the command-line tool share it.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "engine/api/Decoder.h"
#include "tasks/TaskSettings.h"

namespace orbisk {

// What opening a source found out. The numbers are the values the task list and the
// slider rely on, so they are plain ints rather than an enum class.
enum ProbeOutcome : int {
    ProbeUnusable = -1,     // cannot be opened, or neither video nor audio
    ProbeStillPicture = 0,  // "image2" or a "<codec>_pipe" picture demuxer
    ProbeVideo = 1,
    ProbeAudioOnly = 2,  // "mp3" (even with cover art), or audio streams only
};

// The preview marks "no frame shown since the source was opened" with the largest time.
inline constexpr int64_t kUnknownFirstFrame = std::numeric_limits<int64_t>::max();

struct SourceProbe {
    int Outcome = ProbeUnusable;
    std::string Error;       // why a source is unusable; "" otherwise
    std::string FormatName;  // the detected input format's short name

    // The fields below are read only for ProbeVideo; the decoder is closed otherwise.
    int VideoStreamIndex = -1;
    int AudioStreamIndex = -1;
    int64_t SourceDuration = 0;  // microseconds; -1 when the container does not tell
    int64_t VideoDuration = -1;  // the video stream's own duration; -1 when unknown
    Rational FrameRate{0, 1};    // of the video stream, average else base rate
    int64_t StepCount = 0;       // slider steps the source asks for (see SliderScale)

    // Where a forward seek to the end of the source landed: beyond it only an exact
    // walk reaches a frame. -1 when that seek failed; the decoder's kNoTime when the
    // seek worked but no frame followed it.
    int64_t LastKeyTime = -1;

    bool FirstFrameDecoded = false;
    int64_t FirstFrameTime = kUnknownFirstFrame;  // time of that first frame
};

// Opens fileName with a detected format and classifies it, first match winning:
// a picture format, format "mp3", a video stream, an audio stream. Only a video
// source stays open, sought back to its start with its first frame decoded.
SourceProbe ProbeSource(IDecoder& decoder, const std::string& fileName);

// The dynamic range a transfer name (FFmpeg's, as VideoStreamInfo::ColorTransfer)
// stands for; an unknown or missing transfer is SDR.
DynamicRange DynamicRangeOf(const std::string& transfer);

// The facts a task takes from its source while that source is open in the decoder:
// forced format, duration, picture size, frame rate, bit rates, sample rate, channels,
// dynamic range, colour primaries and matrix.
void ReadSourceFacts(IDecoder& decoder, TaskSettings& record);

}  // namespace orbisk

// Fits filtered pictures to the output frame rate on their way into the video
// encoder: time stamps move to the encoder's clock (1/rate), and for muxers
// that store a constant rate pictures are repeated or dropped to keep it.
//
// This is the tool's video sync: "cfr" for containers without variable frame
// rate support (AVI is treated as variable, as the tool does), "vfr" otherwise,
// where pictures are only dropped when two land on the same tick.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/ffmpeg/TranscodeHandles.h"

namespace orbisk {

enum class VideoSyncMode { Passthrough, ConstantRate, VariableRate, ConstantRateKeepStart };

VideoSyncMode ChooseVideoSyncMode(const AVOutputFormat* format, unsigned inputStreamCount);

// Gaps in the source longer than this are not filled with repeats of one picture
// where the output must fill them (constant-rate muxers, and AVI, which fills
// them itself and gives up beyond 60000 frames): a damaged stamp must not write
// an hour of frozen picture. Legitimately long still stretches stay whole.
inline constexpr int64_t kLongestRepeatSeconds = 300;

// Whether the output repeats pictures to fill gaps (and so needs the limit above).
bool FillsGaps(VideoSyncMode mode, const AVOutputFormat* format);

class VideoFrameSync {
public:
    struct Clock {
        AVRational encoderBase{1, 25};  // 1 / output frame rate
        AVRational outputRate{25, 1};   // the rate the output promises
        AVRational filterBase{1, 25};   // time base of the filtered frames
        AVRational streamBase{1, 25};   // input stream, for picture durations
        int64_t outputStart = 0;        // output -ss, microseconds (0 none)
        int64_t outputDuration = 0;     // output -t, microseconds (0 none)
        bool userFilters = false;       // a -vf graph may change durations
        // Longest stretch one picture may be repeated over, in encoder ticks
        // (0: no limit). A longer gap in the source is cut down to it: the
        // pictures after it come that much earlier.
        int64_t gapLimit = 0;
    };

    void Init(VideoSyncMode mode, const Clock& clock);

    // Takes a filtered picture (nullptr at the end of the stream) and calls
    // encode once per picture to encode, with pts on the encoder's clock.
    // Stops early when encode returns a negative error, and returns it.
    // sinkRate is the rate the filter graph reports for its output.
    int Process(AVFrame* frame, AVRational sinkRate, const std::function<int(AVFrame*)>& encode);

    bool Finished() const { return m_finished; }

private:
    VideoSyncMode m_mode = VideoSyncMode::VariableRate;
    Clock m_clock;
    FramePtr m_last = MakeFrame();
    int64_t m_syncPts = 0;  // next output tick
    int64_t m_frameNumber = 0;
    int64_t m_lastNb0[3] = {0, 0, 0};
    double m_gapCut = 0;  // ticks taken out of the source's gaps so far
    bool m_finished = false;
};

}  // namespace orbisk

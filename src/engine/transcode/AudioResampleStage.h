// The audio branch of the filter graph: decoded samples in, samples in the
// layout, rate and sample format the audio encoder takes out, cut into frames
// of the encoder's frame size.
//
// Chain: abuffer -> input trim -> the -af graph -> aformat -> output trim -> sink.
// The aformat filter lists what the encoder accepts (or -ar/-ac); libavfilter
// then negotiates the nearest match to the source and inserts the resampler,
// which is how the tool arrives at its choice, so we arrive at the same one.
#pragma once

#include <string>

#include "engine/transcode/FilterGraphStage.h"

namespace orbisk {

struct AudioSourceParams {
    int sampleRate = 0;
    int format = -1;  // AVSampleFormat
    AVChannelLayout layout{};

    AudioSourceParams() = default;
    AudioSourceParams(const AudioSourceParams& other) { *this = other; }
    AudioSourceParams& operator=(const AudioSourceParams& other);
    ~AudioSourceParams() { av_channel_layout_uninit(&layout); }

    static AudioSourceParams FromFrame(const AVFrame& frame);
    static AudioSourceParams FromCodec(const AVCodecParameters& par);
    bool SameInput(const AVFrame& frame) const;
};

class AudioResampleStage : public FilterGraphStage {
public:
    // formatArgs: the aformat arguments ("sample_fmts=..:sample_rates=..:channel_layouts=..").
    bool Configure(const AudioSourceParams& source, const FilterGraphSettings& settings, const std::string& formatArgs,
                   std::string& error);

    // After the encoder is open: hand out frames of exactly this many samples
    // (the last one may be shorter). 0 leaves frames as they come.
    void SetFrameSize(int samples);

    const AudioSourceParams& Source() const { return m_sourceParams; }

private:
    AudioSourceParams m_sourceParams;
};

}  // namespace orbisk

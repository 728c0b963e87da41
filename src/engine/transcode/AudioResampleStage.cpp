#include "engine/transcode/AudioResampleStage.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavutil/samplefmt.h>
}

namespace orbisk {

AudioSourceParams& AudioSourceParams::operator=(const AudioSourceParams& other) {
    if (this != &other) {
        sampleRate = other.sampleRate;
        format = other.format;
        av_channel_layout_uninit(&layout);
        av_channel_layout_copy(&layout, &other.layout);
    }
    return *this;
}

namespace {

// A source that knows only its channel count gets the usual layout for that
// count, as the tool guesses it, so that remixing has something to go by.
AudioSourceParams MakeSourceParams(int sampleRate, int format, const AVChannelLayout& layout) {
    AudioSourceParams params;
    params.sampleRate = sampleRate;
    params.format = format;
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&params.layout, layout.nb_channels);
    else
        av_channel_layout_copy(&params.layout, &layout);
    return params;
}

}  // namespace

AudioSourceParams AudioSourceParams::FromFrame(const AVFrame& frame) {
    return MakeSourceParams(frame.sample_rate, frame.format, frame.ch_layout);
}

AudioSourceParams AudioSourceParams::FromCodec(const AVCodecParameters& par) {
    return MakeSourceParams(par.sample_rate, par.format, par.ch_layout);
}

bool AudioSourceParams::SameInput(const AVFrame& frame) const {
    if (frame.sample_rate != sampleRate || frame.format != format) return false;
    if (frame.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) return frame.ch_layout.nb_channels == layout.nb_channels;
    return av_channel_layout_compare(&frame.ch_layout, &layout) == 0;
}

bool AudioResampleStage::Configure(const AudioSourceParams& source, const FilterGraphSettings& settings,
                                   const std::string& formatArgs, std::string& error) {
    m_sourceParams = source;
    if (!BeginGraph(settings, error)) return false;

    // The source clock counts samples, so every time stamp is exact.
    std::string args = "time_base=1/" + std::to_string(source.sampleRate) +
                       ":sample_rate=" + std::to_string(source.sampleRate) +
                       ":sample_fmt=" + av_get_sample_fmt_name(static_cast<AVSampleFormat>(source.format));
    if (source.layout.order != AV_CHANNEL_ORDER_UNSPEC) {
        char layout[128] = {};
        av_channel_layout_describe(&source.layout, layout, sizeof layout);
        args += std::string(":channel_layout=") + layout;
    } else {
        args += ":channels=" + std::to_string(source.layout.nb_channels);
    }
    if (!CreateSource("abuffer", args, error)) return false;

    if (!AppendTrim(false, settings.inputSeek ? 0 : kNoTime, settings.inputDuration, error)) return false;
    if (!AppendUserGraph(settings.description, false, error)) return false;
    if (!formatArgs.empty() && !Append("aformat", formatArgs, error)) return false;
    if (!AppendTrim(false, settings.outputStart, settings.outputDuration, error)) return false;
    return FinishGraph(false, error);
}

void AudioResampleStage::SetFrameSize(int samples) {
    // The sink's own frame cutting does what an AVAudioFifo in front of the
    // encoder would, without another copy of the samples.
    if (samples > 0) av_buffersink_set_frame_size(Sink(), static_cast<unsigned>(samples));
}

}  // namespace orbisk

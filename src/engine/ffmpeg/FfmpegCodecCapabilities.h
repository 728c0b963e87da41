// What an encoder accepts, answered by FFmpeg itself: the encoder's own lists
// where it has them, otherwise trial openings of the encoder, remembered for the
// life of the process. Safe to call from any thread.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
}

#include "engine/api/CodecCapabilities.h"

namespace orbisk {

class FfmpegCodecCapabilities final : public ICodecCapabilities {
public:
    // The encoder's listed rates; else those of the usual rates (8000 to 96000 Hz)
    // a trial opening accepts; empty when it accepts all of them (any rate).
    std::vector<int> SampleRates(const std::string& encoder) const override;

    // Of the encoder's rates (the usual rates for one that takes any), those
    // for which the container's muxer writes a header; the encoder's own list
    // when the muxer refuses every one (it cannot be asked that way).
    std::vector<int> SampleRatesIn(const std::string& encoder, const std::string& container) const override;

    // The encoder's listed rates that a trial opening accepts at the default
    // strictness (mpeg1video lists 15/1 among rates it then refuses).
    std::vector<Rational> FrameRates(const std::string& encoder) const override;

    // Fixed sizes for H.263 and H.261 (nearest by area); otherwise the size
    // rounded down to the chroma subsampling of pixFmt, and further down to
    // multiples of 2, 4, 8 or 16 when a trial opening refuses it.
    std::pair<int, int> NearestFrameSize(const std::string& encoder, const std::string& pixFmt, int width,
                                         int height) const override;

    // Found by trial openings at 44.1 kHz stereo (or the encoder's own rate and
    // layout), to the kilobit; 0 when it opens at 1 kbit/s or not even at 1 Mbit/s.
    int MinimumBitRate(const std::string& encoder) const override;

private:
    bool OpensAtSize(const std::string& encoder, int pixFmt, int width, int height) const;

    mutable std::mutex m_mutex;
    mutable std::map<std::string, std::vector<int>> m_sampleRates;
    mutable std::map<std::string, std::vector<int>> m_containerRates;
    mutable std::map<std::string, std::vector<Rational>> m_frameRates;
    mutable std::map<std::string, bool> m_sizeTrials;
    mutable std::map<std::string, int> m_minimumBitRates;
};

// The process-wide instance the engine module hands out.
const ICodecCapabilities& FfmpegCapabilities();

// Channel layouts the encoder lists; empty when it lists none (any layout) or
// the encoder is unknown. Native-order layouts: copies need no uninit.
std::vector<AVChannelLayout> EncoderChannelLayouts(const std::string& encoder);

// The channel count nearest to wanted among the encoder's layouts (the lower one
// on a tie); for an encoder that lists none, the largest count up to wanted that
// a trial opening accepts.
int NearestEncoderChannelCount(const std::string& encoder, int wanted);

// The accepted sample rate nearest to wanted (the higher one on a tie); wanted
// itself when the encoder takes any rate.
int NearestEncoderSampleRate(const std::string& encoder, int wanted);

// The accepted frame rate nearest to wanted, as the ffmpeg tool picks it
// (av_find_nearest_q_idx); wanted itself when the encoder takes any rate.
Rational NearestEncoderFrameRate(const std::string& encoder, Rational wanted);

}  // namespace orbisk

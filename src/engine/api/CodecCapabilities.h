// What an encoder accepts, asked before option texts are written, so that a
// value derived from the source ("Auto") never names a setting the encoder refuses.
// The engine answers from FFmpeg itself; tests supply a fixed table.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/api/EngineTypes.h"

namespace orbisk {

class ICodecCapabilities {
public:
    virtual ~ICodecCapabilities() = default;

    // Sample rates the encoder accepts, ascending. Empty: any rate, or an unknown encoder.
    virtual std::vector<int> SampleRates(const std::string& encoder) const = 0;

    // Sample rates the encoder accepts that the container accepts for it too
    // (the MP4 muxer refuses MP3 below 16 kHz). container is a muxer name
    // ("mp4", "psp") or a file extension ("mkv"). The encoder's own list when
    // the container cannot be asked; empty: any rate.
    virtual std::vector<int> SampleRatesIn(const std::string& encoder, const std::string& container) const = 0;

    // Frame rates the encoder accepts. Empty: any rate, or an unknown encoder.
    virtual std::vector<Rational> FrameRates(const std::string& encoder) const = 0;

    // The picture size closest to width x height that the encoder accepts in
    // pixel format pixFmt ("" means the format the encoder would choose).
    // Returns the size unchanged when it is accepted or the encoder is unknown.
    virtual std::pair<int, int> NearestFrameSize(const std::string& encoder, const std::string& pixFmt, int width,
                                                 int height) const = 0;

    // The lowest bit rate (bit/s) the audio encoder opens with (the WMA
    // encoders refuse less than 24 kbit/s). 0: no minimum, or none known.
    virtual int MinimumBitRate(const std::string& encoder) const {
        (void)encoder;
        return 0;
    }
};

}  // namespace orbisk

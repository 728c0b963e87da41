// The panel's encoder display names and the ffmpeg encoders behind them, with
// each format's choice when the panel says "Auto".
#pragma once

#include <string>

namespace orbisk {

// ext with its dot (".mp4"), key from the catalogue. An unknown non-empty name
// is passed through, so a name typed in a tool reaches ffmpeg unchanged.
std::string VideoCodecFor(const std::string& displayName, const std::string& ext, const std::string& key);

// Audio-only formats fix the encoder whatever the panel says.
std::string AudioCodecFor(const std::string& displayName, const std::string& ext);

// Bits per pixel-frame divisor used by the automatic video bit rate: the
// better the codec compresses, the larger the factor. 0 for an unknown codec.
int CodecFactor(const std::string& videoCodec);

}  // namespace orbisk

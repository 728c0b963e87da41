// Moves a value taken from the source to the nearest one the chosen encoder
// accepts, so that "Auto" never asks an encoder for what it refuses (an AC-3
// encoder fed a 22050 Hz rate, MPEG-1 fed 15 fps, 4:2:0 chroma fed an odd size).
// Values the user picked are never passed through here.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/api/CodecCapabilities.h"
#include "engine/api/EngineTypes.h"

namespace orbisk {

// Nearest of rates by absolute distance; a tie goes to the higher rate, which
// loses nothing. rate itself when rates is empty.
int NearestSampleRate(int rate, const std::vector<int>& rates);

// Nearest of rates to rate frames per second; a tie keeps the earlier entry.
// rate/1 when rates is empty.
Rational NearestFrameRate(int rate, const std::vector<Rational>& rates);

// "25" for 25/1 (or 50/2), "24000/1001" otherwise: the -r value.
std::string FrameRateText(const Rational& rate);

// The pixel format the option text forces for an encoder, "" when it forces none.
std::string ForcedPixelFormat(const std::string& videoCodec);

// The capabilities-aware versions of the above; with no provider, the value unchanged.
// container: the muxer name or file extension the output goes through.
std::string FitSampleRate(const ICodecCapabilities* capabilities, const std::string& audioCodec,
                          const std::string& container, int rate);
std::string FitFrameRate(const ICodecCapabilities* capabilities, const std::string& videoCodec, int rate);
// An audio bit rate in kbit/s raised to the encoder's minimum (whole kilobits)
// when it is below it; unchanged otherwise or without a provider.
double FitAudioBitRate(const ICodecCapabilities* capabilities, const std::string& audioCodec, double kilobits);
std::pair<int, int> FitFrameSize(const ICodecCapabilities* capabilities, const std::string& videoCodec, int width,
                                 int height);

}  // namespace orbisk

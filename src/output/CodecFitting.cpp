/*
 * Snaps audio and video values taken from the source to values the chosen encoder accepts. The
 * Fit* functions ask an ICodecCapabilities provider for its accepted values, and return the input
 * unchanged when there is no provider. The Nearest* helpers do the choosing, and FrameRateText
 * turns the chosen rational into option text.
 */
#include "output/CodecFitting.h"

#include <cstdint>
#include <cstdlib>

namespace orbisk {

int NearestSampleRate(int rate, const std::vector<int>& rates) {
    if (rates.empty()) return rate;
    int best = rates.front();
    // Distances are taken in 64 bits so the subtraction cannot overflow int. For example, rate
    // 22050 with {44100, 48000, 32000} gives distances 22050, 25950 and 9950, so 32000 wins; rate
    // 46050 ties 44100 and 48000 at 1950, and 48000 wins.
    int64_t bestDistance = std::llabs(static_cast<int64_t>(best) - rate);
    for (int candidate : rates) {
        int64_t distance = std::llabs(static_cast<int64_t>(candidate) - rate);
        if (distance < bestDistance || (distance == bestDistance && candidate > best)) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

Rational NearestFrameRate(int rate, const std::vector<Rational>& rates) {
    Rational best{rate, 1};
    // Compare |num/den - rate| exactly: |num - rate*den| / den, cross-multiplied.
    __int128 bestNum = -1;
    __int128 bestDen = 1;
    for (const Rational& candidate : rates) {
        // Entries with a zero or negative part are skipped; if every entry is skipped, rate/1 is
        // returned.
        if (candidate.den <= 0 || candidate.num <= 0) continue;
        __int128 num = static_cast<__int128>(candidate.num) - static_cast<__int128>(rate) * candidate.den;
        if (num < 0) num = -num;
        __int128 den = candidate.den;
        if (bestNum < 0 || num * bestDen < bestNum * den) {
            best = candidate;
            bestNum = num;
            bestDen = den;
        }
    }
    return best;
}

std::string FrameRateText(const Rational& rate) {
    if (rate.den != 0 && rate.num % rate.den == 0) return std::to_string(rate.num / rate.den);
    return std::to_string(rate.num) + "/" + std::to_string(rate.den);
}

std::string ForcedPixelFormat(const std::string& videoCodec) { return videoCodec == "libx264" ? "yuv420p" : ""; }

std::string FitSampleRate(const ICodecCapabilities* capabilities, const std::string& audioCodec,
                          const std::string& container, int rate) {
    if (!capabilities) return std::to_string(rate);
    return std::to_string(NearestSampleRate(rate, capabilities->SampleRatesIn(audioCodec, container)));
}

std::string FitFrameRate(const ICodecCapabilities* capabilities, const std::string& videoCodec, int rate) {
    if (!capabilities) return std::to_string(rate);
    return FrameRateText(NearestFrameRate(rate, capabilities->FrameRates(videoCodec)));
}

double FitAudioBitRate(const ICodecCapabilities* capabilities, const std::string& audioCodec, double kilobits) {
    if (!capabilities) return kilobits;
    const int minimum = capabilities->MinimumBitRate(audioCodec);
    // Integer division rounds the minimum up to whole kilobits before it becomes a double: 32000
    // gives 32, and 32001 gives 33.
    const double minimumKilobits = (minimum + 999) / 1000;
    return minimum > 0 && kilobits < minimumKilobits ? minimumKilobits : kilobits;
}

std::pair<int, int> FitFrameSize(const ICodecCapabilities* capabilities, const std::string& videoCodec, int width,
                                 int height) {
    // A size that is not positive is passed through without asking the provider.
    if (!capabilities || width <= 0 || height <= 0) return {width, height};
    return capabilities->NearestFrameSize(videoCodec, ForcedPixelFormat(videoCodec), width, height);
}

}  // namespace orbisk

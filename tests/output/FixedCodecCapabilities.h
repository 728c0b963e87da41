// A fixed table of what a few encoders accept, so the option builder's
// corrections can be checked without FFmpeg.
#pragma once

#include <map>

#include "engine/api/CodecCapabilities.h"

namespace orbisk::test {

class FixedCodecCapabilities : public ICodecCapabilities {
public:
    std::vector<int> SampleRates(const std::string& encoder) const override {
        static const std::map<std::string, std::vector<int>> rates{
            {"ac3", {32000, 44100, 48000}},
            {"libmp3lame", {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}},
            {"wmav2", {}},  // any
            {"aac", {7350, 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000}},
        };
        auto it = rates.find(encoder);
        return it == rates.end() ? std::vector<int>{} : it->second;
    }

    // MP3 inside MP4 (and PSP's MP4) needs 16 kHz or more; QuickTime takes any.
    std::vector<int> SampleRatesIn(const std::string& encoder, const std::string& container) const override {
        std::vector<int> rates = SampleRates(encoder);
        if (encoder == "libmp3lame" && (container == "mp4" || container == "psp"))
            std::erase_if(rates, [](int rate) { return rate < 16000; });
        return rates;
    }

    std::vector<Rational> FrameRates(const std::string& encoder) const override {
        if (encoder == "mpeg1video" || encoder == "mpeg2video")
            return {{24000, 1001}, {24, 1}, {25, 1}, {30000, 1001}, {30, 1}, {50, 1}, {60000, 1001}, {60, 1}};
        return {};
    }

    int MinimumBitRate(const std::string& encoder) const override {
        return encoder == "wmav1" || encoder == "wmav2" ? 24000 : 0;
    }

    std::pair<int, int> NearestFrameSize(const std::string& encoder, const std::string& pixFmt, int width,
                                         int height) const override {
        // 4:2:0 chroma needs even sizes; the table rounds down.
        if (pixFmt == "yuv420p" || encoder == "mpeg4" || encoder == "libxvid" || encoder == "mpeg1video")
            return {width / 2 * 2, height / 2 * 2};
        return {width, height};
    }
};

}  // namespace orbisk::test

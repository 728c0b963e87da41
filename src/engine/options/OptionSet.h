// What an option text means once it has been read: the engine's internal form of
// one task's input and output options. Produced by OptionParser, consumed by the
// transcoding stages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/api/EngineTypes.h"

namespace orbisk {

// An option that ffmpeg hands to a codec, (de)muxer or scaler as an AVOption.
// "-astrict experimental" is {name "strict", specifier "a", value "experimental"};
// "-crf:v 20" is {name "crf", specifier "v", value "20"}.
// targets says which layers know the name (ffmpeg hands a name known to both the
// codec and the (de)muxer to both); OptionRouting.h builds the dictionaries from it.
enum OptionTarget : unsigned {
    kCodecOption = 1u,     // AVCodecContext or an encoder's/decoder's private options
    kFormatOption = 2u,    // AVFormatContext, AVIOContext or a (de)muxer's private options
    kScaleOption = 4u,     // swscale
    kResampleOption = 8u,  // swresample
};

struct GenericOption {
    std::string name;
    std::string specifier;  // stream specifier as ffmpeg writes it: "", "a", "v", "s", "v:0", "1" ...
    std::string value;
    unsigned targets = 0;  // OptionTarget bits
    bool operator==(const GenericOption&) const = default;
};

struct InputSpec {
    std::string fileName;
    std::string format;                  // -f: forced demuxer
    int64_t seekStart = kNoTime;         // -ss: seek the input, drop what precedes the target
    int64_t duration = kNoTime;          // -t: read at most this much
    bool noVideo = false;                // -vn
    bool noAudio = false;                // -an
    std::vector<GenericOption> options;  // demuxer and decoder options
    bool operator==(const InputSpec&) const = default;
};

struct OutputSpec {
    std::string fileName;
    bool takeNextFreeNumber = false;  // TaskOutput::TakeNextFreeNumber
    std::string format;               // -f: muxer; else guessed from the file name
    int64_t seekStart = kNoTime;      // -ss: decode and drop up to this output time
    int64_t duration = kNoTime;       // -t: length of the output
    bool noVideo = false;
    bool noAudio = false;
    std::string videoCodec;              // -c:v / -vcodec; "" the muxer's default
    std::string audioCodec;              // -c:a / -acodec
    int64_t videoBitRate = 0;            // -b:v, bit/s; 0 unset
    int64_t audioBitRate = 0;            // -b:a, bit/s; 0 unset
    int sampleRate = 0;                  // -ar; 0 unset
    int channels = 0;                    // -ac; 0 unset
    Rational frameRate{0, 0};            // -r; den 0 unset. Set: constant output rate
    Rational aspect{0, 0};               // -aspect (display aspect); den 0 unset
    std::string pixelFormat;             // -pix_fmt
    int threads = -1;                    // -threads; -1 unset, 0 auto
    std::string videoFilter;             // -vf graph, [in]/[out] labels allowed
    std::string audioFilter;             // -af
    int64_t muxDelay = 700000;           // -muxdelay, microseconds: the muxer's max_delay (the tool's default 0.7 s)
    int64_t muxPreload = 0;              // -muxpreload, microseconds; 0 unset
    std::vector<GenericOption> options;  // encoder and muxer options
};

}  // namespace orbisk

// One output stream's encoder: which encoder, what it accepts (so the filter
// graph can convert to it), how it is set up from the filtered stream and the
// task's options, and the frame-in, packet-out exchange.
#pragma once

#include <string>

#include "engine/ffmpeg/TranscodeHandles.h"
#include "engine/options/OptionSet.h"

namespace orbisk {

// Settings of the option text that shape one encoder.
struct EncoderSettings {
    int64_t bitRate = 0;        // -b:v / -b:a; 0 the encoder's default
    int threads = -1;           // -threads; -1 unset (FFmpeg's "auto")
    Rational frameRate{0, 0};   // -r; den 0 unset
    Rational aspect{0, 0};      // -aspect; den 0 unset
    bool globalHeader = false;  // the muxer wants codec headers out of band
    Dictionary options;         // codec options that apply to this stream
};

class StreamEncoder {
public:
    // Finds the encoder: by name, else the muxer's default for this kind of
    // stream. Errors use the tool's wording ("Unknown encoder 'x'").
    bool Find(AVMediaType type, const std::string& name, const AVOutputFormat* format, const std::string& outputName,
              std::string& error);

    // -strict decides which pixel formats count as supported, so it is known
    // before the encoder is opened.
    void ApplyStrictness(const Dictionary& options);

    // Pixel formats for the format filter: -pix_fmt (or the nearest the encoder
    // takes), else every format the encoder lists; "" when it takes any.
    bool PixelFormatArgs(const std::string& requested, std::string& args, std::string& error) const;
    // aformat arguments: -ar/-ac when given (0 unset), else the encoder's lists.
    std::string AudioFormatArgs(int sampleRate, int channels) const;
    // Once open, the encoder's picture or sample format is fixed: the format or
    // aformat arguments that make a rebuilt graph deliver exactly that.
    std::string OpenedFormatArgs() const;

    // For an encoder that lists no channel layouts: the most channels, at most
    // sourceChannels, that it agrees to open with (asked of the codec
    // capabilities). Used when no -ac is given.
    int AcceptedChannels(int sourceChannels) const;

    // Opens the encoder for what the filter sink delivers. picture (the first
    // decoded one, or null) lends its colour properties to the output, as the
    // tool tags it; options that name them (-color_primaries...) win.
    bool OpenVideo(AVFilterContext* sink, const AVFrame* picture, EncoderSettings settings, std::string& error);
    bool OpenAudio(AVFilterContext* sink, EncoderSettings settings, std::string& error);

    // frame nullptr flushes. Errors are real failures (the encoder refused).
    int Send(AVFrame* frame);
    // 0 with a packet in the encoder's time base, AVERROR(EAGAIN) or AVERROR_EOF.
    int Receive(AVPacket* packet);

    const AVCodec* Codec() const { return m_codec; }
    AVCodecContext* Context() const { return m_context.get(); }
    bool Opened() const { return m_opened; }
    // The output frame rate chosen for video (-r, else the filtered rate, then
    // snapped to what the encoder supports).
    AVRational FrameRate() const { return m_frameRate; }

private:
    bool Open(EncoderSettings& settings, std::string& error);

    const AVCodec* m_codec = nullptr;
    CodecContextPtr m_context;
    AVRational m_frameRate{0, 1};
    bool m_opened = false;
};

}  // namespace orbisk

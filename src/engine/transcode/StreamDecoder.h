// Decodes one input stream and gives every frame a time stamp the filters can
// use: the decoder's best guess for video, a sample-exact clock for audio.
//
// A damaged packet is not an error here: it is skipped, the way the ffmpeg
// tool goes on after "error while decoding".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/ffmpeg/TranscodeHandles.h"
#include "engine/options/OptionSet.h"

namespace orbisk {

class StreamDecoder {
public:
    // Decoders run with automatic threads (frame threads on every core) unless
    // the input options say otherwise, which is what the tool does.
    bool Open(AVFormatContext* input, AVStream* stream, const std::vector<GenericOption>& codecOptions,
              std::string& error);

    // Feeds one packet (nullptr: end of stream, drain the decoder). Returns
    // AVERROR(EAGAIN) when frames must be taken out first and the packet sent
    // again; a damaged packet the decoder rejects is skipped (0).
    int Send(const AVPacket* packet);

    // Next decoded frame: 0, AVERROR(EAGAIN) when the decoder wants more input,
    // AVERROR_EOF after the drain is complete. Frames that fail to decode are
    // skipped.
    int Receive(AVFrame* frame);

    AVCodecContext* Context() const { return m_context.get(); }
    // The frame rate the stream claims, used to describe the filter input.
    AVRational GuessedFrameRate() const { return m_frameRate; }

private:
    void StampVideo(AVFrame* frame);
    void StampAudio(AVFrame* frame);

    CodecContextPtr m_context;
    AVStream* m_stream = nullptr;
    AVRational m_frameRate{0, 1};
    // Audio clock in 1/sample_rate units: time stamps are rescaled with
    // av_rescale_delta so that rounding never opens gaps between frames.
    int64_t m_nextAudioPts = AV_NOPTS_VALUE;
    // Where the next picture goes when it comes without a time (stream base).
    int64_t m_nextVideoPts = AV_NOPTS_VALUE;
    int64_t m_rescaleLast = AV_NOPTS_VALUE;
    int64_t m_lastPacketPts = AV_NOPTS_VALUE;
    int64_t m_lastPacketDuration = 0;
    int64_t m_prevPacketPts = AV_NOPTS_VALUE;
    bool m_packetFresh = false;  // no frame of the packet sent last has been stamped yet
};

}  // namespace orbisk

#include "engine/transcode/StreamDecoder.h"

#include <algorithm>

#include "engine/ffmpeg/AvError.h"
#include "engine/ffmpeg/FfmpegLog.h"
#include "engine/options/OptionRouting.h"

namespace orbisk {

bool StreamDecoder::Open(AVFormatContext* input, AVStream* stream, const std::vector<GenericOption>& codecOptions,
                         std::string& error) {
    m_stream = stream;
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) {
        error = std::string("Decoder (codec ") + avcodec_get_name(stream->codecpar->codec_id) +
                ") not found for input stream #" + std::to_string(stream->index);
        return false;
    }
    m_context.reset(avcodec_alloc_context3(codec));
    if (!m_context) {
        error = AvFailure("Decoder", AVERROR(ENOMEM));
        return false;
    }
    FfmpegLogCapture::ClaimContext(m_context.get());
    int ret = avcodec_parameters_to_context(m_context.get(), stream->codecpar);
    if (ret < 0) {
        error = AvFailure("Decoder parameters", ret);
        return false;
    }
    m_context->pkt_timebase = stream->time_base;
    m_frameRate = av_guess_frame_rate(input, stream, nullptr);
    // Stream information no longer fills this in; some decoders time their
    // frames by it.
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) m_context->framerate = stream->avg_frame_rate;

    Dictionary options = CodecOptionsForStream(codecOptions, input, stream, codec, false);
    // Decoding is usually the first bottleneck: thread on every core unless told otherwise.
    if (!options.Has("threads")) options.Set("threads", "auto");
    FfmpegLogCapture reason;  // a decoder refusing its parameters says why only in the log
    ret = avcodec_open2(m_context.get(), codec, options.Slot());
    if (ret < 0) {
        error = AvFailure(std::string("Error while opening decoder for input stream #") + std::to_string(stream->index),
                          ret) +
                reason.Detail();
        return false;
    }
    return true;
}

int StreamDecoder::Send(const AVPacket* packet) {
    // A damaged packet is skipped: what the decoder says of it is no reason
    // for a failure that comes later.
    FfmpegLogCapture skipped;
    const int ret = avcodec_send_packet(m_context.get(), packet);
    if (ret == AVERROR(EAGAIN)) return ret;  // frames of earlier packets come out first
    if (packet) {
        m_lastPacketPts = packet->pts;
        m_lastPacketDuration = packet->duration;
    }
    // The draining frames at the end belong to no packet: their time is where the
    // stream has got to, never the last packet's again.
    m_packetFresh = packet != nullptr;
    return 0;
}

int StreamDecoder::Receive(AVFrame* frame) {
    // Errors surface here too (with frame threads a bad packet shows up a few
    // calls later); each is one lost picture. A decoder that only fails is
    // treated as drained for this packet rather than spun on.
    FfmpegLogCapture skipped;
    for (int failures = 0; failures < 64; ++failures) {
        int ret = avcodec_receive_frame(m_context.get(), frame);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) return ret;
        if (ret < 0) continue;
        if (m_context->codec_type == AVMEDIA_TYPE_VIDEO) {
            StampVideo(frame);
            // The container's sample aspect wins over the coded one, as the preview
            // and the size rules read it, so the picture is shaped as they planned.
            if (m_stream->sample_aspect_ratio.num > 0 && m_stream->sample_aspect_ratio.den > 0)
                frame->sample_aspect_ratio = m_stream->sample_aspect_ratio;
        } else {
            StampAudio(frame);
        }
        return 0;
    }
    return AVERROR(EAGAIN);
}

void StreamDecoder::StampVideo(AVFrame* frame) {
    frame->pts = frame->best_effort_timestamp;
    // A stream whose packets carry no time (an MPEG programme stream written
    // without stamps) would leave every picture unplaced, and a rate change
    // would then keep them all: such pictures follow the one before at the
    // stream's rate, as the tool places them from its running clock.
    if (frame->pts == AV_NOPTS_VALUE && m_nextVideoPts != AV_NOPTS_VALUE) frame->pts = m_nextVideoPts;
    if (frame->pts == AV_NOPTS_VALUE) frame->pts = m_stream->start_time != AV_NOPTS_VALUE ? m_stream->start_time : 0;
    int64_t duration = frame->pkt_duration;
    if (duration <= 0 && m_frameRate.num > 0 && m_frameRate.den > 0)
        duration = av_rescale_q(2 + frame->repeat_pict, av_mul_q(av_inv_q(m_frameRate), AVRational{1, 2}),
                                m_stream->time_base);
    m_nextVideoPts = frame->pts + std::max<int64_t>(duration, 1);
}

void StreamDecoder::StampAudio(AVFrame* frame) {
    const AVRational sampleBase{1, frame->sample_rate > 0 ? frame->sample_rate : m_context->sample_rate};
    AVRational sourceBase = m_stream->time_base;
    int64_t pts = frame->pts;
    // Only the first frame out of a packet may take the packet's time: a packet
    // that holds several frames (or the decoder's tail at the end) would give two
    // frames the same time, and the muxer two packets with one time stamp.
    // Later frames continue the clock, as in the tool.
    if (m_packetFresh) {
        if (pts == AV_NOPTS_VALUE && m_lastPacketPts != AV_NOPTS_VALUE) pts = m_lastPacketPts;
        // A jump between packets larger than a packet is a real gap: restart the
        // smoothing so the gap stays a gap instead of being spread out.
        if (m_lastPacketDuration && m_prevPacketPts != AV_NOPTS_VALUE && m_lastPacketPts != AV_NOPTS_VALUE &&
            m_lastPacketPts - m_prevPacketPts > m_lastPacketDuration)
            m_rescaleLast = AV_NOPTS_VALUE;
        m_prevPacketPts = m_lastPacketPts;
        m_packetFresh = false;
    }

    if (pts == AV_NOPTS_VALUE) {
        frame->pts = m_nextAudioPts == AV_NOPTS_VALUE ? 0 : m_nextAudioPts;
    } else {
        frame->pts = av_rescale_delta(sourceBase, pts, sampleBase, frame->nb_samples, &m_rescaleLast, sampleBase);
    }
    m_nextAudioPts = frame->pts + frame->nb_samples;
}

}  // namespace orbisk

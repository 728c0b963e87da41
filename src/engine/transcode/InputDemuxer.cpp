#include "engine/transcode/InputDemuxer.h"

#include <algorithm>

#include "engine/ffmpeg/AvError.h"
#include "engine/ffmpeg/FfmpegLog.h"
#include "engine/ffmpeg/SourceOpener.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace orbisk {

bool InputDemuxer::Open(const InputSpec& spec, std::string& error, const std::atomic<bool>* stop) {
    m_spec = spec;
    if (!RouteOptions(spec.options, m_options, error)) return false;

    // A run adopts the opening of the check that queued it, when that is still
    // good (ProbedSource.h): the file would otherwise be probed twice.
    if (stop) {
        KeptOpening kept = ProbedSource::Take(spec);
        if (kept.context) {
            kept.relay->PointAt(stop);
            m_relay = std::move(kept.relay);
            m_context = std::move(kept.context);
        }
    }
    // The opener takes a copy of the format options, which the demuxer consumes:
    // ours stay intact for a second open (ProbeInput and Run share one InputSpec).
    if (!m_context) m_context = SourceOpener::Open(spec.fileName, spec.format, m_options.format, error, stop);
    if (!m_context) return false;
    m_openedStreams = m_context->nb_streams;

    // Every time stamp is moved by the file's start time and the -ss target so
    // that the output starts at 0, as the tool does without -copyts.
    int64_t timestamp = spec.seekStart == kNoTime ? 0 : spec.seekStart;
    if (m_context->start_time != AV_NOPTS_VALUE) timestamp += m_context->start_time;
    m_tsOffset = -timestamp;
    m_nextDts.assign(m_openedStreams, AV_NOPTS_VALUE);
    m_lastDts.assign(m_openedStreams, AV_NOPTS_VALUE);
    return true;
}

int InputDemuxer::ChooseVideoStream(const AVOutputFormat* format, const std::string& outputName) const {
    if (m_spec.noVideo) return -1;
    return SourceOpener::ChooseStream(m_context.get(), AVMEDIA_TYPE_VIDEO, format, outputName);
}

int InputDemuxer::ChooseAudioStream(const AVOutputFormat* format, const std::string& outputName) const {
    if (m_spec.noAudio) return -1;
    return SourceOpener::ChooseStream(m_context.get(), AVMEDIA_TYPE_AUDIO, format, outputName);
}

void InputDemuxer::DiscardUnused(int videoStream, int audioStream) {
    for (unsigned i = 0; i < m_context->nb_streams; ++i) {
        const int index = static_cast<int>(i);
        if (index != videoStream && index != audioStream) m_context->streams[i]->discard = AVDISCARD_ALL;
    }
}

void InputDemuxer::SeekToStart() {
    if (m_spec.seekStart == kNoTime) return;
    int64_t target = -m_tsOffset;
    // Formats that seek by decode time land too late for streams with B-frames;
    // aiming a little earlier keeps the target frame reachable.
    if (!(m_context->iformat->flags & AVFMT_SEEK_TO_PTS)) {
        for (unsigned i = 0; i < m_context->nb_streams; ++i) {
            if (m_context->streams[i]->codecpar->video_delay) {
                target -= 3 * AV_TIME_BASE / 23;
                break;
            }
        }
    }
    avformat_seek_file(m_context.get(), -1, INT64_MIN, target, target, 0);
}

int InputDemuxer::ReadPacket(AVPacket* packet) {
    for (;;) {
        // What the demuxer says of damaged data it skips is no reason for a later failure.
        FfmpegLogCapture skipped;
        int ret = av_read_frame(m_context.get(), packet);
        if (ret == AVERROR(EAGAIN)) continue;
        if (ret < 0) return ret;
        const unsigned index = static_cast<unsigned>(packet->stream_index);
        const AVStream* stream = m_context->streams[index];
        if (index >= m_openedStreams || stream->discard == AVDISCARD_ALL) {
            av_packet_unref(packet);
            continue;
        }
        const int64_t offset = av_rescale_q(m_tsOffset, AV_TIME_BASE_Q, stream->time_base);
        if (packet->dts != AV_NOPTS_VALUE) packet->dts += offset;
        if (packet->pts != AV_NOPTS_VALUE) packet->pts += offset;
        CorrectDiscontinuity(packet, stream);
        NoteReadEnd(packet, stream);
        return 0;
    }
}

void InputDemuxer::CorrectDiscontinuity(AVPacket* packet, const AVStream* stream) {
    const AVMediaType type = stream->codecpar->codec_type;
    if (packet->dts == AV_NOPTS_VALUE || (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO)) return;
    const unsigned index = static_cast<unsigned>(packet->stream_index);
    int64_t dts = av_rescale_q(packet->dts, stream->time_base, AV_TIME_BASE_Q);
    if (m_context->iformat->flags & AVFMT_TS_DISCONT) {
        const int64_t expected = m_nextDts[index];
        int64_t delta = 0;
        if (expected == AV_NOPTS_VALUE) {
            // A stream's first packet is judged against the file's clock.
            if (m_fileLastDts != AV_NOPTS_VALUE) delta = dts - m_fileLastDts;
            if (delta >= -kDiscontinuityLimit && delta <= kDiscontinuityLimit) delta = 0;
        } else {
            delta = dts - expected;
            const bool backwards = m_lastDts[index] != AV_NOPTS_VALUE && dts + AV_TIME_BASE / 10 < m_lastDts[index];
            if (delta >= -kDiscontinuityLimit && delta <= kDiscontinuityLimit && !backwards) delta = 0;
        }
        if (delta != 0) {
            m_clockJumped = true;
            m_tsOffset -= delta;
            const int64_t shift = av_rescale_q(delta, AV_TIME_BASE_Q, stream->time_base);
            packet->dts -= shift;
            if (packet->pts != AV_NOPTS_VALUE) packet->pts -= shift;
            dts -= delta;
        }
    }
    // Where the next packet of this stream should start: after this one's
    // duration, or a frame at the stream's rate when the packet does not say.
    int64_t duration = packet->duration > 0 ? av_rescale_q(packet->duration, stream->time_base, AV_TIME_BASE_Q) : 0;
    if (duration == 0 && type == AVMEDIA_TYPE_VIDEO) {
        const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
        if (rate.num > 0 && rate.den > 0) duration = av_rescale_q(1, av_inv_q(rate), AV_TIME_BASE_Q);
    }
    m_nextDts[index] = dts + duration;
    m_lastDts[index] = m_lastDts[index] == AV_NOPTS_VALUE ? dts : std::max(m_lastDts[index], dts);
    m_fileLastDts = dts;
}

void InputDemuxer::NoteReadEnd(const AVPacket* packet, const AVStream* stream) {
    int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (time == AV_NOPTS_VALUE) return;
    if (packet->duration > 0) time += packet->duration;
    const int64_t end = av_rescale_q(time, stream->time_base, AV_TIME_BASE_Q);
    m_readEnd = m_readEnd == kNoTime ? end : std::max(m_readEnd, end);
}

int64_t InputDemuxer::ReadEnd() const {
    if (m_readEnd == kNoTime) return kNoTime;
    return m_readEnd + (m_spec.seekStart == kNoTime ? 0 : m_spec.seekStart);
}

int64_t InputDemuxer::StatedEnd() const {
    const AVFormatContext* context = m_context.get();
    // A length guessed from the file size and the bit rate is no promise, nor
    // one measured across a clock that jumped (it counts the jump).
    if (!context || context->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE || m_clockJumped) return 0;
    const int64_t fileStart = context->start_time == AV_NOPTS_VALUE ? 0 : context->start_time;
    // The streams converted may end before the file does (a longer sound track
    // left out): their own lengths count where the file states them.
    int64_t end = 0;
    for (unsigned i = 0; i < m_openedStreams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->discard == AVDISCARD_ALL || stream->duration == AV_NOPTS_VALUE || stream->duration <= 0) continue;
        const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
        end = std::max(end, av_rescale_q(start + stream->duration, stream->time_base, AV_TIME_BASE_Q) - fileStart);
    }
    if (end <= 0 && context->duration != AV_NOPTS_VALUE && context->duration > 0) end = context->duration;
    return std::max<int64_t>(end, 0);
}

int64_t InputDemuxer::ExpectedDuration() const {
    if (m_spec.duration != kNoTime) return m_spec.duration;
    if (!m_context || m_context->duration == AV_NOPTS_VALUE || m_context->duration <= 0) return 0;
    int64_t length = m_context->duration;
    if (m_spec.seekStart != kNoTime) length -= m_spec.seekStart;
    return length > 0 ? length : 0;
}

bool ProbeSource(const InputSpec& spec, std::string& error) {
    RoutedOptions options;
    if (!RouteOptions(spec.options, options, error)) return false;
    KeptOpening opening;
    opening.relay = std::make_unique<StopRelay>();
    const AVIOInterruptCB interrupt = opening.relay->Callback();
    opening.context = SourceOpener::Open(spec.fileName, spec.format, options.format, error, nullptr, 0, &interrupt);
    if (!opening.context) return false;
    ProbedSource::Keep(spec, std::move(opening));
    return true;
}

}  // namespace orbisk

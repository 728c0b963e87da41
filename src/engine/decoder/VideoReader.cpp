#include "engine/decoder/VideoReader.h"

#include <algorithm>

#include "engine/ffmpeg/AvError.h"
#include "engine/ffmpeg/FfmpegLog.h"
#include "engine/ffmpeg/SourceOpener.h"

namespace orbisk {

AVRational StreamFrameRate(const AVStream* stream) {
    if (!stream) return AVRational{0, 1};
    if (stream->avg_frame_rate.num != 0 && stream->avg_frame_rate.den != 0) return stream->avg_frame_rate;
    return stream->r_frame_rate;
}

int64_t ClampMediaTime(int64_t time) {
    return std::clamp(time, -VideoReader::kMediaTimeLimit, VideoReader::kMediaTimeLimit);
}

void VideoReader::Close() {
    // The decoder goes before the demuxer whose stream it was made for.
    m_active = nullptr;
    m_walkCodec.reset();
    m_codec.reset();
    // Frames still referenced elsewhere keep their memory until they go.
    m_pool.reset();
    m_offeredPool.reset();
    m_packet.reset();
    m_format.reset();
    m_stream = -1;
    m_origin = 0;
    m_inputDone = false;
    m_lastTime = kNoRunTime;
    m_lastDuration = 0;
    m_runStart = 0;
}

std::unique_ptr<FramePool> VideoReader::ReleasePool() {
    // The decoders call into the pool until they are gone.
    m_active = nullptr;
    m_walkCodec.reset();
    m_codec.reset();
    m_stream = -1;
    return std::move(m_pool);
}

std::string VideoReader::FormatName() const { return m_format && m_format->iformat ? m_format->iformat->name : ""; }

std::string VideoReader::Open(const std::string& fileName, const std::string& formatName, const std::atomic<bool>* stop,
                              int idleLimitMs) {
    Close();
    std::string error;
    InputContextPtr format = SourceOpener::Open(fileName, formatName, Dictionary(), error, stop, idleLimitMs);
    if (!format) return error;
    PacketPtr packet = MakePacket();
    if (!packet) return AvFailure(fileName, AVERROR(ENOMEM));
    m_format = std::move(format);
    m_packet = std::move(packet);
    if (m_format->start_time != AV_NOPTS_VALUE) m_origin = ClampMediaTime(m_format->start_time);
    return {};
}

namespace {

std::string OpenDecoder(const AVStream* st, const AVCodec* codec, const ReaderThreads& threads, FramePool* pool,
                        CodecContextPtr& out) {
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) return "out of memory.";
    if (pool) pool->Attach(context.get());
    int ret = avcodec_parameters_to_context(context.get(), st->codecpar);
    if (ret < 0) return AvFailure("Could not set up the video decoder", ret);
    context->pkt_timebase = st->time_base;
    context->thread_count = threads.Count;
    if (threads.Type != 0) context->thread_type = threads.Type;
    FfmpegLogCapture reason;  // a decoder refusing its parameters says why only in the log
    ret = avcodec_open2(context.get(), codec, nullptr);
    if (ret < 0)
        return AvFailure(std::string("Could not open the video decoder ") + codec->name, ret) + reason.Detail();
    out = std::move(context);
    return {};
}

}  // namespace

std::string VideoReader::SelectVideoStream(int stream, const ReaderThreads& threads, const ReaderThreads& walkThreads) {
    m_active = nullptr;
    m_walkCodec.reset();
    m_codec.reset();
    m_pool.reset();
    m_stream = -1;
    if (!m_format || stream < 0 || stream >= static_cast<int>(m_format->nb_streams)) return "no video stream.";
    AVStream* st = m_format->streams[stream];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) return std::string("no decoder for codec ") + avcodec_get_name(st->codecpar->codec_id) + ".";
    // Made aside and kept only once open: the reading calls take m_codec as "a stream is selected".
    CodecContextPtr context;
    std::unique_ptr<FramePool> offered = std::move(m_offeredPool);
    if (m_usePool) {
        // A pool made for pictures of this size keeps its memory, already faulted in.
        const FramePool::Figures slots = offered ? offered->Count() : FramePool::Figures();
        const AVCodecParameters* par = st->codecpar;
        const bool fits = slots.SlotBytes > 0 && slots.Width == par->width && slots.Height == par->height &&
                          slots.Format == par->format;
        m_pool = fits ? std::move(offered) : std::make_unique<FramePool>();
    }
    const std::string error = OpenDecoder(st, codec, threads, m_pool.get(), context);
    if (!error.empty()) {
        m_pool.reset();
        return error;
    }
    m_codec = std::move(context);
    m_active = m_codec.get();
    m_stream = stream;
    const bool sameThreads = walkThreads.Count == threads.Count && walkThreads.Type == threads.Type;
    // Without a decoder of their own, walks are only slower.
    if (walkThreads.Count != 1 && !sameThreads &&
        !OpenDecoder(st, codec, walkThreads, m_pool.get(), m_walkCodec).empty())
        m_walkCodec.reset();
    if (m_format->start_time == AV_NOPTS_VALUE && st->start_time != AV_NOPTS_VALUE)
        m_origin = ClampMediaTime(av_rescale_q(st->start_time, st->time_base, AV_TIME_BASE_Q));
    m_inputDone = false;
    return {};
}

int VideoReader::ReadFrame(AVFrame* frame) {
    if (!m_codec) return AVERROR(EINVAL);
    for (;;) {
        int ret = avcodec_receive_frame(m_active, frame);
        if (ret == 0) {
            m_lastTime = NextFrameTime(frame);
            const AVStream* st = Stream();
            m_lastDuration = frame->pkt_duration > 0 && st
                                 ? ClampMediaTime(av_rescale_q(frame->pkt_duration, st->time_base, AV_TIME_BASE_Q))
                                 : 0;
            return 0;
        }
        if (ret != AVERROR(EAGAIN)) return ret;
        if (m_inputDone) return AVERROR_EOF;
        ret = av_read_frame(m_format.get(), m_packet.get());
        if (ret == AVERROR_EOF || (ret < 0 && avio_feof(m_format->pb))) {
            avcodec_send_packet(m_active, nullptr);
            m_inputDone = true;
            continue;
        }
        if (ret < 0) return ret;
        if (m_packet->stream_index == m_stream) {
            // Pictures nobody refers to and nobody will be shown need no decoding.
            bool skip = false;
            if (m_skipBefore != kNoSkip && m_packet->pts != AV_NOPTS_VALUE)
                skip = ToMediaTime(m_packet->pts) < m_skipBefore;
            m_active->skip_frame = skip ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
            ret = avcodec_send_packet(m_active, m_packet.get());
            // A damaged packet only costs its own picture; the next ones decode again.
            if (ret < 0 && ret != AVERROR(EAGAIN) && ret != AVERROR_INVALIDDATA) {
                av_packet_unref(m_packet.get());
                return ret;
            }
        }
        av_packet_unref(m_packet.get());
    }
}

void VideoReader::ResetDecoding(int64_t landing) {
    // Also after a refused seek: the caller then no longer trusts the position,
    // and a decoder left half-way through a drain would hand out nothing more.
    AVCodecContext* next = m_wantWalk && m_walkCodec ? m_walkCodec.get() : m_codec.get();
    // The decoder left lets go of its pictures too.
    if (next != m_active) avcodec_flush_buffers(m_active);
    m_active = next;
    avcodec_flush_buffers(m_active);
    m_inputDone = false;
    m_lastTime = kNoRunTime;
    m_lastDuration = 0;
    m_runStart = ClampMediaTime(landing);
}

int VideoReader::SeekStream(int64_t streamTime, int flags) {
    if (!m_codec) return AVERROR(EINVAL);
    const int ret = av_seek_frame(m_format.get(), m_stream, streamTime, flags);
    ResetDecoding(ToMediaTime(streamTime));
    return ret;
}

bool VideoReader::SeeksByBytes() const {
    // Only formats without seeking of their own resync cleanly from any byte; the
    // others would take a header for media.
    const AVInputFormat* format = m_format ? m_format->iformat : nullptr;
    return format && !(format->flags & AVFMT_NO_BYTE_SEEK) && !format->read_seek && !format->read_seek2;
}

int VideoReader::SeekToByte(int64_t position, int64_t time) {
    if (!m_codec) return AVERROR(EINVAL);
    const int ret = av_seek_frame(m_format.get(), -1, position, AVSEEK_FLAG_BYTE);
    ResetDecoding(time);
    return ret;
}

int VideoReader::NextKeyPacket(int64_t& time, int64_t& position) {
    for (;;) {
        int ret = av_read_frame(m_format.get(), m_packet.get());
        if (ret < 0) return ret;
        const bool found = m_packet->stream_index == m_stream && (m_packet->flags & AV_PKT_FLAG_KEY) &&
                           m_packet->pos >= 0 && (m_packet->pts != AV_NOPTS_VALUE || m_packet->dts != AV_NOPTS_VALUE);
        if (found) {
            const int64_t stamp = m_packet->pts != AV_NOPTS_VALUE ? m_packet->pts : m_packet->dts;
            time = ToMediaTime(stamp);
            position = m_packet->pos;
        }
        av_packet_unref(m_packet.get());
        if (found) return 0;
    }
}

int VideoReader::SeekToStart() {
    if (!m_codec) return AVERROR(EINVAL);
    int ret = -1;
    if (SeeksByBytes()) ret = av_seek_frame(m_format.get(), -1, 0, AVSEEK_FLAG_BYTE);
    const AVStream* st = Stream();
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    if (ret < 0) ret = av_seek_frame(m_format.get(), m_stream, start, AVSEEK_FLAG_BACKWARD);
    // A first frame without a stamp is the start of the stream.
    ResetDecoding(st->start_time != AV_NOPTS_VALUE ? ToMediaTime(start) : 0);
    return ret;
}

int64_t VideoReader::NextFrameTime(const AVFrame* frame) const {
    const AVStream* st = Stream();
    int64_t stamp = frame->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE) stamp = frame->pts;
    const bool stamped = stamp != AV_NOPTS_VALUE && st;
    if (m_lastTime == kNoRunTime) return stamped ? ToMediaTime(stamp) : m_runStart;
    if (!stamped) return ClampMediaTime(m_lastTime + (m_lastDuration > 0 ? m_lastDuration : FrameDuration()));
    const int64_t time = ToMediaTime(stamp);
    return time > m_lastTime ? time : ClampMediaTime(m_lastTime + 1);
}

int64_t VideoReader::ToMediaTime(int64_t streamStamp) const {
    // Both terms lie within the limit, so the difference cannot overflow.
    return ClampMediaTime(ClampMediaTime(av_rescale_q(streamStamp, Stream()->time_base, AV_TIME_BASE_Q)) - m_origin);
}

int64_t VideoReader::ToStreamTime(int64_t mediaTime) const {
    const AVStream* st = Stream();
    if (!st) return mediaTime;
    return av_rescale_q(ClampMediaTime(mediaTime) + m_origin, AV_TIME_BASE_Q, st->time_base);
}

int64_t VideoReader::FrameDuration() const {
    AVRational rate = StreamFrameRate(Stream());
    if (rate.num <= 0 || rate.den <= 0) return 40000;
    return av_rescale(1000000, rate.den, rate.num);
}

}  // namespace orbisk

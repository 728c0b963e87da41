#include "engine/decoder/DurationProbe.h"

#include <sys/stat.h>

#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
}

#include "engine/decoder/VideoReader.h"
#include "engine/ffmpeg/SourceOpener.h"

namespace orbisk {

namespace {

// Packets read to test an estimate: more than any plausible estimate's worth
// of frames would be wrong, and few enough that a long file opens at once.
constexpr int64_t kPacketsToCheck = 64;

// What the packets of one stream read so far tell, on the stream's clock.
struct PacketSpan {
    int64_t Packets = 0;
    int64_t Start = AV_NOPTS_VALUE;  // the earliest stamp
    int64_t End = AV_NOPTS_VALUE;    // the latest stamp plus its packet's duration
};

class StreamReading {
public:
    StreamReading(InputContextPtr format, int stream) : m_format(std::move(format)), m_stream(stream) {
        AVStream* st = m_format->streams[stream];
        for (unsigned i = 0; i < m_format->nb_streams; ++i)
            if (static_cast<int>(i) != stream) m_format->streams[i]->discard = AVDISCARD_ALL;
        const AVRational rate = StreamFrameRate(st);
        if (rate.num > 0 && rate.den > 0) m_frameTicks = av_rescale_q(1, av_inv_q(rate), st->time_base);
    }

    // Reads on until the stream ends or `enough` holds; false at the end of the file.
    template <class Enough>
    bool ReadUntil(Enough enough) {
        PacketPtr packet = MakePacket();
        if (!packet) return false;
        while (!enough(m_span)) {
            if (av_read_frame(m_format.get(), packet.get()) < 0) return false;
            if (packet->stream_index == m_stream) Count(*packet);
            av_packet_unref(packet.get());
        }
        return true;
    }

    // Microseconds the packets so far cover, and how that was found; -1 when unknown.
    int64_t Covered(std::string& method) const {
        const AVStream* st = m_format->streams[m_stream];
        if (m_span.End != AV_NOPTS_VALUE) {
            method = kDurationFromLastTimeStamp;
            return av_rescale_q(m_span.End - m_span.Start, st->time_base, AV_TIME_BASE_Q);
        }
        if (m_span.Packets > 0 && m_frameTicks > 0) {
            method = kDurationFromFrameCount;
            return av_rescale_q(m_span.Packets * m_frameTicks, st->time_base, AV_TIME_BASE_Q);
        }
        method.clear();
        return -1;
    }

private:
    void Count(const AVPacket& packet) {
        ++m_span.Packets;
        const int64_t stamp = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
        if (stamp == AV_NOPTS_VALUE) return;
        // A picture lasts its packet's duration, else one frame at the stream's rate.
        const int64_t end = stamp + (packet.duration > 0 ? packet.duration : std::max<int64_t>(m_frameTicks, 0));
        m_span.Start = m_span.Start == AV_NOPTS_VALUE ? stamp : std::min(m_span.Start, stamp);
        m_span.End = m_span.End == AV_NOPTS_VALUE ? end : std::max(m_span.End, end);
    }

    InputContextPtr m_format;
    int m_stream;
    int64_t m_frameTicks = 0;  // one frame on the stream's clock; 0 when the rate is unknown
    PacketSpan m_span;
};

bool HasDuration(const AVFormatContext* format) { return format->duration != AV_NOPTS_VALUE && format->duration > 0; }

int64_t BitRateOver(const AVFormatContext* format, int64_t duration) {
    const int64_t bytes = format->pb ? avio_size(format->pb) : -1;
    if (bytes <= 0 || duration <= 0) return -1;
    return av_rescale(bytes * 8, AV_TIME_BASE, duration);
}

}  // namespace

DurationFinding FindDuration(const AVFormatContext* format, int videoStream, const std::string& fileName,
                             const std::string& formatName, const std::atomic<bool>* stop) {
    DurationFinding finding;
    if (!format) return finding;
    const bool known = HasDuration(format);
    const bool estimate = known && format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    const bool noVideo = videoStream < 0 || videoStream >= static_cast<int>(format->nb_streams);
    // A second opening of a FIFO or device reads other bytes than the first
    // (or waits for a writer that has gone): only a file can be read twice.
    struct stat info {};
    const bool file = stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (noVideo || !file || (known && !estimate)) {
        if (known) finding.Duration = format->duration, finding.Method = kDurationFromContainer;
        return finding;
    }
    const AVStream* video = format->streams[videoStream];

    std::string error;
    InputContextPtr second = SourceOpener::Open(fileName, formatName, Dictionary(), error, stop);
    // The same demuxer on the same bytes lists the same streams; anything else is left as found.
    const bool sameStreams = second && second->nb_streams == format->nb_streams &&
                             second->streams[videoStream]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    if (!sameStreams) {
        if (known) finding.Duration = format->duration, finding.Method = kDurationFromContainer;
        return finding;
    }
    StreamReading reading(std::move(second), videoStream);
    std::string method;

    if (estimate && video->codecpar->bit_rate <= kMostPlausibleBitRate && format->bit_rate <= kMostPlausibleBitRate) {
        // A plausible rate: the estimate stands unless the first packets already outlast it.
        const int64_t estimated = format->duration;
        const bool outlasts = reading.ReadUntil([&](const PacketSpan& span) {
            std::string unused;
            return span.Packets >= kPacketsToCheck || reading.Covered(unused) > estimated;
        });
        if (!outlasts || reading.Covered(method) <= estimated) {
            finding.Duration = estimated;
            finding.Method = kDurationFromContainer;
            return finding;
        }
    }
    reading.ReadUntil([](const PacketSpan&) { return false; });
    finding.Replaced = true;
    finding.Duration = reading.Covered(finding.Method);
    finding.FileBitRate = BitRateOver(format, finding.Duration);
    // A lone stream is the whole file; beside others, only a stated plausible rate is kept.
    const int64_t stated = video->codecpar->bit_rate;
    if (format->nb_streams == 1)
        finding.VideoBitRate = finding.FileBitRate;
    else if (stated > 0 && stated <= kMostPlausibleBitRate)
        finding.VideoBitRate = stated;
    return finding;
}

}  // namespace orbisk

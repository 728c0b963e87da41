#include "engine/transcode/OutputMuxer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/api/PartialFile.h"
#include "engine/ffmpeg/AvError.h"
#include "engine/ffmpeg/FfmpegLog.h"
#include "engine/ffmpeg/FileUrl.h"
#include "engine/ffmpeg/InterruptFlag.h"

extern "C" {
#include <libavcodec/version.h>
}

namespace orbisk {

std::string NextNumberedName(const std::string& fileName) {
    const size_t nameStart = fileName.find_last_of('/') + 1;  // 0 without a folder
    size_t stemEnd = fileName.find_last_of('.');
    if (stemEnd == std::string::npos || stemEnd <= nameStart) stemEnd = fileName.size();
    size_t digits = stemEnd;
    while (digits > nameStart && std::isdigit(static_cast<unsigned char>(fileName[digits - 1]))) --digits;
    static const std::string kMark = "_new";
    if (stemEnd - digits < 3 || digits < nameStart + kMark.size() ||
        fileName.compare(digits - kMark.size(), kMark.size(), kMark) != 0)
        return {};
    long long number = 0;
    const auto [end, ec] = std::from_chars(fileName.data() + digits, fileName.data() + stemEnd, number);
    if (ec != std::errc() || number == std::numeric_limits<long long>::max()) return {};
    char next[24];
    std::snprintf(next, sizeof next, "%03lld", number + 1);
    return fileName.substr(0, digits) + next + fileName.substr(stemEnd);
}

OutputMuxer::~OutputMuxer() {
    if (!m_finished) Abandon();
}

bool OutputMuxer::CheckTarget(const std::string& fileName, const std::string& format, std::string& error) {
    AVFormatContext* context = nullptr;
    const bool ok = ChooseMuxer(fileName, format, context, error);
    avformat_free_context(context);
    return ok;
}

bool OutputMuxer::ChooseMuxer(const std::string& fileName, const std::string& format, AVFormatContext*& context,
                              std::string& error) {
    int ret =
        avformat_alloc_output_context2(&context, nullptr, format.empty() ? nullptr : format.c_str(), fileName.c_str());
    if (!context) {
        if (!format.empty())
            error = "Requested output format '" + format + "' is not a suitable output format";
        else
            error = AvFailure("Unable to find a suitable output format for '" + fileName + "'",
                              ret < 0 ? ret : AVERROR(EINVAL));
        return false;
    }
    // Muxers that open files of their own (picture sequences, segments, tee)
    // would write names this program never created exclusively, over existing
    // files, and leave what they wrote behind on failure. Only the null muxer,
    // which writes nothing, is one of them that stays usable.
    const AVOutputFormat* muxer = context->oformat;
    if ((muxer->flags & AVFMT_NOFILE) && std::string(muxer->name) != "null") {
        error = "'" + fileName + "' cannot be written: the " + muxer->name +
                " format writes files of its own (picture sequences and the like); choose a video or audio format";
        return false;
    }
    return true;
}

bool OutputMuxer::Create(const std::string& fileName, const std::string& format, bool nextFreeNumber,
                         std::string& error, const std::atomic<bool>* stop) {
    m_fileName = fileName;
    if (!ChooseMuxer(fileName, format, m_context, error)) return false;
    m_context->interrupt_callback = InterruptOn(stop);
    FfmpegLogCapture::ClaimContext(m_context);
    if (m_context->oformat->flags & AVFMT_NOFILE) return true;  // the null muxer: no file

    // A partial file an ended run left here would keep its final name
    // reserved for good: it goes now, unless its writer still lives.
    const size_t nameStart = m_fileName.find_last_of('/') + 1;
    RemoveAbandonedPartialFiles(m_fileName.substr(0, nameStart));

    // The partial file is created exclusively: "is the name free" and "take
    // it" are one step, so another task or program cannot slip in between, and
    // nothing that exists is ever truncated or written through.
    for (;;) {
        int code = 0;
        const PartialFile::Outcome outcome = m_partial.Create(m_fileName, code);
        if (outcome == PartialFile::Outcome::Created) break;
        if (outcome == PartialFile::Outcome::Taken && nextFreeNumber) {
            std::string next = NextNumberedName(m_fileName);
            if (!next.empty()) {
                m_fileName = std::move(next);
                continue;
            }
        }
        error = outcome == PartialFile::Outcome::Taken ? "File '" + m_fileName + "' already exists"
                                                       : AvFailure(m_fileName, AVERROR(code));
        return false;
    }
    m_created = true;
    m_nextFreeNumber = nextFreeNumber;
    // The muxer opens the file again by this name where it rewrites what it
    // wrote (the index moved to the front): the very file, never a URL the
    // name might spell ("file:v.mp4" is the file of that name, not "v.mp4").
    av_free(m_context->url);
    m_context->url = av_strdup(FileUrl(m_partial.Path()).c_str());
    int ret = avio_open2(&m_context->pb, m_context->url, AVIO_FLAG_WRITE, &m_context->interrupt_callback, nullptr);
    if (ret < 0) {
        error = AvFailure(m_fileName, ret);
        return false;
    }
    if (ProgramStreamGuard::Applies(m_context->oformat)) return OpenGuardedOutput(error);
    return true;
}

bool OutputMuxer::OpenGuardedOutput(std::string& error) {
    constexpr int kBufferSize = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
    AVIOContext* layer =
        buffer ? avio_alloc_context(buffer, kBufferSize, 1, this, nullptr, &OutputMuxer::WriteGuarded, nullptr)
               : nullptr;
    if (!layer) {
        av_free(buffer);
        error = AvFailure(m_fileName, AVERROR(ENOMEM));
        return false;
    }
    m_guard = std::make_unique<ProgramStreamGuard>();
    m_filePb = m_context->pb;
    m_context->pb = layer;
    return true;
}

int OutputMuxer::WriteGuarded(void* opaque, uint8_t* data, int size) {
    auto* self = static_cast<OutputMuxer*>(opaque);
    const std::vector<uint8_t> ready = self->m_guard->Take(data, size);
    if (!ready.empty()) avio_write(self->m_filePb, ready.data(), static_cast<int>(ready.size()));
    return self->m_filePb->error < 0 ? self->m_filePb->error : size;
}

void OutputMuxer::CloseGuard(bool flush) {
    if (!m_guard || !m_filePb || !m_context) return;
    if (flush) {
        avio_flush(m_context->pb);
        const std::vector<uint8_t> rest = m_guard->Flush();
        if (!rest.empty()) avio_write(m_filePb, rest.data(), static_cast<int>(rest.size()));
    }
    AVIOContext* layer = m_context->pb;
    av_freep(&layer->buffer);
    avio_context_free(&layer);
    m_context->pb = m_filePb;
    m_filePb = nullptr;
}

void OutputMuxer::SetMuxTiming(int64_t maxDelay, int64_t preload) {
    m_context->max_delay = static_cast<int>(maxDelay);
    if (preload > 0) m_options.Set("preload", std::to_string(preload));
}

void OutputMuxer::CopyMetadata(const AVDictionary* source) {
    av_dict_copy(&m_context->metadata, source, AV_DICT_DONT_OVERWRITE);
    // Facts about the source file that would be false for the new one.
    for (const char* key : {"duration", "creation_time", "company_name", "product_name", "product_version", "encoder"})
        av_dict_set(&m_context->metadata, key, nullptr, 0);
}

AVStream* OutputMuxer::AddStream(AVMediaType type, const AVStream* source) {
    AVStream* stream = avformat_new_stream(m_context, nullptr);
    if (!stream) return nullptr;
    stream->codecpar->codec_type = type;
    // The source's marks (default, language...) carry over, as in the tool.
    stream->disposition = source ? source->disposition : 0;
    const AVDictionary* metadata = source ? source->metadata : nullptr;
    if (metadata) {
        av_dict_copy(&stream->metadata, metadata, 0);
        av_dict_set(&stream->metadata, "encoder", nullptr, 0);
    }
    m_ready.push_back(false);
    m_lastDts.push_back(AV_NOPTS_VALUE);
    return stream;
}

bool OutputMuxer::StreamReady(int index, const AVCodecContext* encoder, AVRational frameRate, std::string& error) {
    AVStream* stream = m_context->streams[index];
    int ret = avcodec_parameters_from_context(stream->codecpar, encoder);
    if (ret < 0) {
        error = AvFailure("Error initializing the output stream codec parameters", ret);
        return false;
    }
    stream->time_base = av_add_q(encoder->time_base, AVRational{0, 1});
    // What the encoder tells about its stream (buffer size, peak rate) goes
    // with it, as the tool copies it: programme-stream muxers size their
    // buffers and the declared mux rate from it.
    for (int i = 0; i < encoder->nb_coded_side_data; ++i) {
        const AVPacketSideData& side = encoder->coded_side_data[i];
        uint8_t* data = av_stream_new_side_data(stream, side.type, side.size);
        if (!data) {
            error = AvFailure("Error copying the encoder's stream data for " + m_fileName, AVERROR(ENOMEM));
            return false;
        }
        std::memcpy(data, side.data, side.size);
    }
    // Name the encoder in the stream's tags, as files written by the tool do.
    if (!(encoder->flags & AV_CODEC_FLAG_BITEXACT) && !(m_context->flags & AVFMT_FLAG_BITEXACT))
        av_dict_set(&stream->metadata, "encoder", (std::string(LIBAVCODEC_IDENT) + " " + encoder->codec->name).c_str(),
                    0);
    if (encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
        stream->avg_frame_rate = frameRate;
        stream->sample_aspect_ratio = encoder->sample_aspect_ratio;
    }
    m_ready[index] = true;
    for (bool ready : m_ready)
        if (!ready) return true;
    return WriteHeader(error);
}

bool OutputMuxer::WriteHeader(std::string& error) {
    if (m_guard) m_guard->Setup(m_context);
    Dictionary options = m_options;
    FfmpegLogCapture reason;
    int ret = avformat_write_header(m_context, options.Slot());
    if (ret < 0) {
        error =
            AvFailure("Could not write header for output file " + m_fileName + " (incorrect codec parameters ?)", ret) +
            reason.Detail();
        return false;
    }
    m_headerWritten = true;
    std::vector<Held> held;
    held.swap(m_held);
    for (Held& item : held) {
        if (!WriteNow(item.index, item.packet.get(), item.base, error)) return false;
    }
    return true;
}

bool OutputMuxer::Write(int index, AVPacket* packet, AVRational base, std::string& error) {
    if (!m_headerWritten) {
        // A stream whose encoder never opens (its decoder yields nothing) would
        // make the others wait forever; give up where the tool gives up.
        m_heldBytes += packet->size;
        if (m_held.size() >= 128 && m_heldBytes > 50 * 1024 * 1024) {
            error = "Too many packets buffered for output stream #" + std::to_string(index) + " of " + m_fileName;
            return false;
        }
        PacketPtr copy = MakePacket();
        if (!copy) {
            error = AvFailure("Holding a packet for " + m_fileName, AVERROR(ENOMEM));
            return false;
        }
        av_packet_move_ref(copy.get(), packet);
        m_held.push_back(Held{index, base, std::move(copy)});
        return true;
    }
    return WriteNow(index, packet, base, error);
}

bool OutputMuxer::WriteNow(int index, AVPacket* packet, AVRational base, std::string& error) {
    AVStream* stream = m_context->streams[index];
    packet->stream_index = index;
    av_packet_rescale_ts(packet, base, stream->time_base);

    if (!(m_context->oformat->flags & AVFMT_NOTIMESTAMPS)) {
        // Muxers refuse a decode time after the presentation time or going
        // backwards; repair both the way the tool does instead of failing.
        if (packet->dts != AV_NOPTS_VALUE && packet->pts != AV_NOPTS_VALUE && packet->dts > packet->pts) {
            int64_t last = m_lastDts[index];
            int64_t a = packet->pts, b = packet->dts, c = last == AV_NOPTS_VALUE ? 0 : last + 1;
            int64_t lo = std::min({a, b, c}), hi = std::max({a, b, c});
            packet->pts = packet->dts = a + b + c - lo - hi;
        }
        int64_t last = m_lastDts[index];
        if (packet->dts != AV_NOPTS_VALUE && last != AV_NOPTS_VALUE) {
            int64_t minimum = last + !(m_context->oformat->flags & AVFMT_TS_NONSTRICT);
            if (packet->dts < minimum) {
                if (packet->pts >= packet->dts) packet->pts = std::max(packet->pts, minimum);
                packet->dts = minimum;
            }
        }
    }
    m_lastDts[index] = packet->dts;

    int64_t end = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (end != AV_NOPTS_VALUE) {
        end = av_rescale_q(end + packet->duration, stream->time_base, AV_TIME_BASE_Q);
        if (end > m_outputTime) m_outputTime = end;
    }

    if (m_guard) m_guard->NoteFrame(index, packet->data, packet->size);
    int ret = av_interleaved_write_frame(m_context, packet);
    if (ret < 0) {
        error = AvFailure("Error muxing a packet for " + m_fileName, ret);
        return false;
    }
    return true;
}

bool OutputMuxer::Finish(std::string& error) {
    if (!m_headerWritten) {
        // A stream that never got data still needs the header before the trailer.
        if (!WriteHeader(error)) return false;
    }
    int ret = av_write_trailer(m_context);
    if (ret < 0) {
        error = AvFailure("Error writing trailer of " + m_fileName, ret);
        return false;
    }
    m_finalBytes = BytesWritten();
    CloseGuard(true);
    if (!(m_context->oformat->flags & AVFMT_NOFILE)) {
        ret = avio_closep(&m_context->pb);
        if (ret < 0) {
            error = AvFailure("Error closing file " + m_fileName, ret);
            return false;
        }
        // Complete and closed: only now does it get its final name. Another
        // program may have made a file of that name meanwhile (ours only
        // reserve it by the partial file): a numbered name moves on, as at
        // its creation.
        int code = m_partial.Commit();
        for (std::string next = NextNumberedName(m_fileName); code == EEXIST && m_nextFreeNumber && !next.empty();
             next = NextNumberedName(next)) {
            if (OutputNameTaken(next)) continue;
            code = m_partial.CommitAs(next);
            if (code == 0) m_fileName = next;
        }
        if (code == EEXIST) {
            error = "File '" + m_fileName + "' already exists: another program made it while this one was written";
            return false;
        }
        if (code != 0) {
            error = AvFailure("Error naming the finished file " + m_fileName, AVERROR(code));
            return false;
        }
    }
    avformat_free_context(m_context);
    m_context = nullptr;
    m_finished = true;
    return true;
}

void OutputMuxer::Abandon() {
    m_held.clear();
    CloseGuard(false);
    if (m_context) {
        if (m_context->pb && !(m_context->oformat->flags & AVFMT_NOFILE)) avio_closep(&m_context->pb);
        avformat_free_context(m_context);
        m_context = nullptr;
    }
    if (m_created) {
        m_partial.Discard();
        m_created = false;
    }
    m_finished = true;
}

int64_t OutputMuxer::BytesWritten() const {
    if (!m_context || !m_context->pb) return m_finalBytes;
    int64_t position = avio_tell(m_context->pb);
    return position > 0 ? position : 0;
}

}  // namespace orbisk

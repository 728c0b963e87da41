#include "engine/ffmpeg/SourceOpener.h"

#include "engine/ffmpeg/AvError.h"
#include "engine/ffmpeg/FfmpegLog.h"
#include "engine/ffmpeg/FileUrl.h"
#include "engine/ffmpeg/InterruptFlag.h"
#include "engine/ffmpeg/StreamSource.h"

namespace orbisk {

namespace {

std::string NothingArrived(const std::string& fileName, int idleLimitMs) {
    return "Nothing arrived to read in " + std::to_string((idleLimitMs + 999) / 1000) +
           " s; it may be a pipe nobody writes to (" + fileName + ")";
}

}  // namespace

InputContextPtr SourceOpener::Open(const std::string& fileName, const std::string& formatName, Dictionary formatOptions,
                                   std::string& error, const std::atomic<bool>* stop, int idleLimitMs,
                                   const AVIOInterruptCB* interrupt) {
    const AVInputFormat* forced = nullptr;
    if (!formatName.empty()) {
        forced = av_find_input_format(formatName.c_str());
        if (!forced) {
            error = "Unknown input format: " + formatName;
            return nullptr;
        }
    }
    // Like the tool: read the whole program of an MPEG-TS file, not only the first.
    if (!formatOptions.Has("scan_all_pmts")) formatOptions.Set("scan_all_pmts", "1");
    // Demuxers often say what is wrong ("moov atom not found") only in the log.
    FfmpegLogCapture reason;
    AVFormatContext* raw = avformat_alloc_context();
    if (!raw) {
        error = AvFailure(fileName, AVERROR(ENOMEM));
        return nullptr;
    }
    // Set before opening: the file's own I/O context takes it from here.
    raw->interrupt_callback = interrupt ? *interrupt : InterruptOn(stop);
    // A FIFO or device is read so that a stop, or the caller's limit on
    // waiting, reaches its reads; FFmpeg's own would block in the system.
    int ret = 0;
    AVIOContext* stream = stop || idleLimitMs > 0 ? OpenStreamSource(fileName, stop, idleLimitMs, ret) : nullptr;
    if (ret < 0) {
        avformat_free_context(raw);
        error = AvFailure(fileName, ret);
        return nullptr;
    }
    if (stream) {
        raw->pb = stream;
        raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    }
    // On failure avformat_open_input frees the context itself, never our own I/O.
    ret = avformat_open_input(&raw, FileUrl(fileName).c_str(), forced, formatOptions.Slot());
    if (ret < 0) {
        FreeStreamSource(stream);
        error = stream && ret == AVERROR(ETIMEDOUT) ? NothingArrived(fileName, idleLimitMs)
                                                    : AvFailure(fileName, ret) + reason.Detail();
        return nullptr;
    }
    InputContextPtr context(raw);
    // Like the tool, incomplete stream information is only fatal when no stream
    // was found at all; the rest may still be shown and converted.
    ret = avformat_find_stream_info(context.get(), nullptr);
    if (ret < 0 && context->nb_streams == 0) {
        if (stream && ret == AVERROR(ETIMEDOUT)) {
            error = NothingArrived(fileName, idleLimitMs);
            return nullptr;
        }
        error = AvFailure(fileName + ": could not find codec parameters", ret) + reason.Detail();
        return nullptr;
    }
    return context;
}

int SourceOpener::ChooseStream(const AVFormatContext* context, AVMediaType type, const AVOutputFormat* muxer,
                               const std::string& outputName) {
    if (!context) return -1;
    // A muxer that takes no stream of this kind gets none.
    if (muxer && av_guess_codec(muxer, nullptr, outputName.c_str(), nullptr, type) == AV_CODEC_ID_NONE) return -1;

    int apicTag = 0;
    if (type == AVMEDIA_TYPE_VIDEO && muxer) apicTag = avformat_query_codec(muxer, muxer->video_codec, 0);
    const bool muxerWantsCover = apicTag == MKTAG('A', 'P', 'I', 'C');

    int64_t bestScore = 0;
    int best = -1;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        if (par->codec_type != type) continue;
        // Streams that really carry packets and default streams come first, then
        // size (video) or channel count (audio), as in the tool's own scoring.
        int64_t score = 100000000LL * !!(stream->event_flags & AVSTREAM_EVENT_FLAG_NEW_PACKETS) +
                        5000000LL * !!(stream->disposition & AV_DISPOSITION_DEFAULT);
        if (type == AVMEDIA_TYPE_VIDEO) {
            score += static_cast<int64_t>(par->width) * par->height;
            const bool attached = stream->disposition & AV_DISPOSITION_ATTACHED_PIC;
            if (!muxerWantsCover && attached) score = 1;
            if (muxerWantsCover && !attached) continue;
        } else {
            score += par->ch_layout.nb_channels;
        }
        if (score > bestScore) {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

}  // namespace orbisk

/*
 * Reads what an opened FFmpeg input says about itself: how many streams of a type it holds, the
 * container's start, duration, bit rate and tags, and a record for one video or audio stream. Both
 * record readers first call ResolveStream, which turns stream -1 into the caller's current stream
 * and checks the index and media type. They then fill the fields every stream has through
 * ReadSharedStreamInfo before adding their own. Missing figures read as -1, and a failed resolve
 * returns a default record with the reason in error.
 */
#include "engine/decoder/StreamInfoReader.h"

#include "engine/ffmpeg/UprightTurn.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include "engine/decoder/VideoReader.h"

namespace orbisk {

namespace {

// The duration is in the stream's time base and is rescaled to microseconds, so 90000 ticks at
// 1/90000 give 1000000. A missing or negative duration gives -1.
int64_t StreamDuration(const AVStream* stream) {
    if (stream->duration == AV_NOPTS_VALUE || stream->duration < 0) return -1;
    return av_rescale_q(stream->duration, stream->time_base, AV_TIME_BASE_Q);
}

// Zero counts as unknown too, so a bit rate of 0 reads -1.
int64_t KnownOrMinusOne(int64_t value) { return value > 0 ? value : -1; }

// Resolves stream -1 and checks the index and its media type.
const AVStream* ResolveStream(const AVFormatContext* format, int stream, int current, AVMediaType type,
                              const char* typeName, std::string& error) {
    if (!format) {
        error = "file not loaded.";
        return nullptr;
    }
    // Any negative index falls back to current. A negative current means the file has no stream of
    // that type.
    if (stream < 0) {
        if (current < 0) {
            error = std::string("no ") + typeName + " stream.";
            return nullptr;
        }
        stream = current;
    }
    // Only the upper bound needs checking here, since a negative stream was already replaced by a
    // current that is not negative.
    if (stream >= static_cast<int>(format->nb_streams)) {
        error = "stream index #" + std::to_string(stream) + " is invalid.";
        return nullptr;
    }
    const AVStream* st = format->streams[stream];
    // An index that names a stream of the other media type fails rather than returning a record of
    // the wrong kind.
    if (st->codecpar->codec_type != type) {
        error = "stream #" + std::to_string(stream) + " is not " + typeName + " stream.";
        return nullptr;
    }
    return st;
}

// The fields that the video and the audio record share, read alike.
template <typename StreamInfo>
void ReadSharedStreamInfo(const AVStream* st, StreamInfo& info) {
    info.StreamIndex = st->index;
    info.Duration = StreamDuration(st);
    info.BitRate = KnownOrMinusOne(st->codecpar->bit_rate);
    info.CodecName = avcodec_get_name(st->codecpar->codec_id);
}

}  // namespace

int CountStreams(const AVFormatContext* format, int mediaType) {
    if (!format) return -1;
    int count = 0;
    for (unsigned i = 0; i < format->nb_streams; ++i)
        if (format->streams[i]->codecpar->codec_type == mediaType) ++count;
    return count;
}

FileStreamInfo ReadFileStreamInfo(const AVFormatContext* format) {
    FileStreamInfo info;
    if (!format) return info;
    if (format->start_time != AV_NOPTS_VALUE) info.StartTime = format->start_time;
    // The container's start and duration stay in AV_TIME_BASE units, and a negative duration is
    // left unset.
    if (format->duration != AV_NOPTS_VALUE && format->duration >= 0) info.Duration = format->duration;
    info.BitRate = KnownOrMinusOne(format->bit_rate);
    const AVDictionaryEntry* tag = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry. Passing the previous tag
    // resumes after it, so all tags are copied in dictionary order.
    while ((tag = av_dict_get(format->metadata, "", tag, AV_DICT_IGNORE_SUFFIX)))
        info.Tags.emplace_back(tag->key, tag->value);
    return info;
}

Rational StreamSampleAspect(const AVFormatContext* format, const AVStream* stream) {
    if (!format || !stream) return {1, 1};
    // FFmpeg only reads both, yet declares them writable.
    const AVRational sar =
        av_guess_sample_aspect_ratio(const_cast<AVFormatContext*>(format), const_cast<AVStream*>(stream), nullptr);
    // A zero or negative part in the guess means the aspect is unknown, and pixels are then taken
    // as square.
    if (sar.num <= 0 || sar.den <= 0) return {1, 1};
    return {sar.num, sar.den};
}

VideoStreamInfo ReadVideoStreamInfo(const AVFormatContext* format, int stream, int current, std::string& error) {
    VideoStreamInfo info;
    const AVStream* st = ResolveStream(format, stream, current, AVMEDIA_TYPE_VIDEO, "video", error);
    if (!st) return info;
    ReadSharedStreamInfo(st, info);
    const AVCodecParameters* par = st->codecpar;
    // The size as shown: a picture the stream asks to turn a quarter is as wide
    // as it is coded high, and a stored width plays stretched by the sample aspect.
    const bool swap = SwapsSides(UprightTurnOf(st));
    const int playedWidth = DisplayedWidth(par->width, StreamSampleAspect(format, st));
    // A 1920x1080 stream with a quarter turn and 1:1 aspect reads Width 1080 and Height 1920. Its
    // pixel size swaps the same way but ignores the aspect.
    info.Width = swap ? par->height : playedWidth;
    info.Height = swap ? playedWidth : par->height;
    info.PixelWidth = swap ? par->height : par->width;
    info.PixelHeight = swap ? par->width : par->height;
    AVRational rate = StreamFrameRate(st);
    info.FrameRate = Rational{rate.num, rate.den};
    const char* pixel = av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format));
    info.PixelFormat = pixel ? pixel : "";
    // av_color_*_name gives "unknown" for an unspecified value too: that says nothing.
    if (par->color_trc != AVCOL_TRC_UNSPECIFIED) {
        const char* transfer = av_color_transfer_name(par->color_trc);
        info.ColorTransfer = transfer ? transfer : "";
    }
    if (par->color_primaries != AVCOL_PRI_UNSPECIFIED) {
        const char* primaries = av_color_primaries_name(par->color_primaries);
        info.ColorPrimaries = primaries ? primaries : "";
    }
    if (par->color_space != AVCOL_SPC_UNSPECIFIED) {
        const char* matrix = av_color_space_name(par->color_space);
        info.ColorMatrix = matrix ? matrix : "";
    }
    return info;
}

AudioStreamInfo ReadAudioStreamInfo(const AVFormatContext* format, int stream, int current, std::string& error) {
    AudioStreamInfo info;
    const AVStream* st = ResolveStream(format, stream, current, AVMEDIA_TYPE_AUDIO, "audio", error);
    if (!st) return info;
    ReadSharedStreamInfo(st, info);
    const AVCodecParameters* par = st->codecpar;
    // A zero sample rate or channel count is reported as -1, like other unknown figures.
    info.SampleRate = par->sample_rate > 0 ? par->sample_rate : -1;
    info.Channels = par->ch_layout.nb_channels > 0 ? par->ch_layout.nb_channels : -1;
    return info;
}

}  // namespace orbisk

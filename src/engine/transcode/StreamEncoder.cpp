#include "engine/transcode/StreamEncoder.h"

#include "engine/ffmpeg/AvError.h"
#include "engine/ffmpeg/FfmpegCodecCapabilities.h"
#include "engine/ffmpeg/FfmpegLog.h"

#include <string_view>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace orbisk {

namespace {

std::string LayoutText(const AVChannelLayout& layout) {
    char text[128] = {};
    av_channel_layout_describe(&layout, text, sizeof text);
    return text;
}

// Joins "key=value" pairs with ':' for aformat, leaving out empty values.
void AddArgument(std::string& args, const char* key, const std::string& value) {
    if (value.empty()) return;
    if (!args.empty()) args += ':';
    args += key;
    args += '=';
    args += value;
}

bool IsFullRangeFormat(int format) {
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
           format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
}

// The filters a task's graph holds keep primaries, transfer and matrix; the
// range is the one the pictures reach the encoder in: the full-range formats
// are full, and a full-range format turned into another one is made limited
// on the way. Without this the output of a tagged source says nothing, and
// players guess.
void TakeColourProperties(const AVFrame& picture, AVCodecContext& context) {
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(context.pix_fmt);
    if (!format || (format->flags & AV_PIX_FMT_FLAG_RGB)) return;  // RGB: the YUV tags do not apply
    context.color_primaries = picture.color_primaries;
    context.color_trc = picture.color_trc;
    context.colorspace = picture.colorspace;
    if (IsFullRangeFormat(context.pix_fmt))
        context.color_range = AVCOL_RANGE_JPEG;
    else if (IsFullRangeFormat(picture.format))
        context.color_range = AVCOL_RANGE_MPEG;
    else
        context.color_range = picture.color_range;
}

// Interlaced pictures keep their field order, everything else is declared
// progressive, as the tool declares it: a container that stores the field
// order (3GP, MP4) otherwise says "unknown" and players guess.
void TakeFieldOrder(const AVFrame& picture, AVCodecContext& context) {
    if (!picture.interlaced_frame)
        context.field_order = AV_FIELD_PROGRESSIVE;
    else if (context.codec_id == AV_CODEC_ID_MJPEG)
        context.field_order = picture.top_field_first ? AV_FIELD_TT : AV_FIELD_BB;
    else
        context.field_order = picture.top_field_first ? AV_FIELD_TB : AV_FIELD_BT;
}

}  // namespace

bool StreamEncoder::Find(AVMediaType type, const std::string& name, const AVOutputFormat* format,
                         const std::string& outputName, std::string& error) {
    if (name.empty()) {
        AVCodecID id = av_guess_codec(format, nullptr, outputName.c_str(), nullptr, type);
        m_codec = avcodec_find_encoder(id);
        if (!m_codec) {
            error = std::string("Automatic encoder selection failed. Default encoder for format ") + format->name +
                    " (codec " + avcodec_get_name(id) + ") is probably disabled. Please choose an encoder manually.";
            return false;
        }
    } else {
        m_codec = avcodec_find_encoder_by_name(name.c_str());
        if (!m_codec) {
            // The tool also takes a codec name ("h264") where an encoder name is expected.
            const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name(name.c_str());
            if (descriptor) m_codec = avcodec_find_encoder(descriptor->id);
        }
        if (!m_codec) {
            error = "Unknown encoder '" + name + "'";
            return false;
        }
        if (m_codec->type != type) {
            error = "Invalid encoder type '" + name + "'";
            return false;
        }
    }
    m_context.reset(avcodec_alloc_context3(m_codec));
    if (!m_context) {
        error = AvFailure("Encoder", AVERROR(ENOMEM));
        return false;
    }
    // An external encoder (libx264) says why it fails from threads of its own.
    FfmpegLogCapture::ClaimContext(m_context.get());
    return true;
}

void StreamEncoder::ApplyStrictness(const Dictionary& options) {
    if (options.Has("strict")) av_opt_set(m_context.get(), "strict", options.Get("strict").c_str(), 0);
}

bool StreamEncoder::PixelFormatArgs(const std::string& requested, std::string& args, std::string& error) const {
    args.clear();
    const AVPixelFormat* list = m_codec->pix_fmts;
    // MJPEG lists the limited-range formats too, but writing them is only
    // allowed with -strict unofficial; without it only the full-range ones count.
    static const AVPixelFormat kMjpegFormats[] = {AV_PIX_FMT_YUVJ420P, AV_PIX_FMT_YUVJ422P, AV_PIX_FMT_YUVJ444P,
                                                  AV_PIX_FMT_NONE};
    if (list && m_context->strict_std_compliance > FF_COMPLIANCE_UNOFFICIAL &&
        std::string_view(m_codec->name) == "mjpeg")
        list = kMjpegFormats;
    if (!requested.empty()) {
        AVPixelFormat target = av_get_pix_fmt(requested.c_str());
        if (target == AV_PIX_FMT_NONE) {
            error = "Unknown pixel format requested: " + requested + ".";
            return false;
        }
        // Not every encoder takes every format: like the tool, fall back to the
        // closest one the encoder lists instead of failing the task.
        if (list) {
            const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(target);
            int hasAlpha = descriptor ? descriptor->nb_components % 2 == 0 : 0;
            AVPixelFormat best = AV_PIX_FMT_NONE;
            const AVPixelFormat* p = list;
            for (; *p != AV_PIX_FMT_NONE; ++p) {
                best = av_find_best_pix_fmt_of_2(best, *p, target, hasAlpha, nullptr);
                if (*p == target) break;
            }
            if (*p == AV_PIX_FMT_NONE) target = best;
        }
        args = av_get_pix_fmt_name(target);
        return true;
    }
    if (!list) return true;
    for (const AVPixelFormat* p = list; *p != AV_PIX_FMT_NONE; ++p) {
        if (!args.empty()) args += '|';
        args += av_get_pix_fmt_name(*p);
    }
    return true;
}

std::string StreamEncoder::AudioFormatArgs(int sampleRate, int channels) const {
    std::string formats;
    if (m_codec->sample_fmts) {
        for (const AVSampleFormat* p = m_codec->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p) {
            if (!formats.empty()) formats += '|';
            formats += av_get_sample_fmt_name(*p);
        }
    }
    std::string rates;
    if (sampleRate > 0) {
        rates = std::to_string(sampleRate);
    } else if (m_codec->supported_samplerates) {
        for (const int* p = m_codec->supported_samplerates; *p; ++p) {
            if (!rates.empty()) rates += '|';
            rates += std::to_string(*p);
        }
    }
    std::string layouts;
    if (channels > 0) {
        // -ac: the encoder's first layout with that many channels, else the
        // usual layout for the count.
        const AVChannelLayout* match = nullptr;
        for (const AVChannelLayout* p = m_codec->ch_layouts; p && p->nb_channels; ++p) {
            if (p->nb_channels == channels) {
                match = p;
                break;
            }
        }
        AVChannelLayout fallback{};
        av_channel_layout_default(&fallback, channels);
        layouts = LayoutText(match ? *match : fallback);
        av_channel_layout_uninit(&fallback);
    } else if (m_codec->ch_layouts) {
        for (const AVChannelLayout* p = m_codec->ch_layouts; p->nb_channels; ++p) {
            if (!layouts.empty()) layouts += '|';
            layouts += LayoutText(*p);
        }
    }
    std::string args;
    AddArgument(args, "sample_fmts", formats);
    AddArgument(args, "sample_rates", rates);
    AddArgument(args, "channel_layouts", layouts);
    return args;
}

std::string StreamEncoder::OpenedFormatArgs() const {
    const AVCodecContext* context = m_context.get();
    if (context->codec_type == AVMEDIA_TYPE_VIDEO) return av_get_pix_fmt_name(context->pix_fmt);
    std::string args;
    AddArgument(args, "sample_fmts", av_get_sample_fmt_name(context->sample_fmt));
    AddArgument(args, "sample_rates", std::to_string(context->sample_rate));
    AddArgument(args, "channel_layouts", LayoutText(context->ch_layout));
    return args;
}

int StreamEncoder::AcceptedChannels(int sourceChannels) const {
    if (m_codec->ch_layouts || sourceChannels <= 2) return sourceChannels;
    // The encoder keeps its limit to itself (WMA takes at most stereo).
    return NearestEncoderChannelCount(m_codec->name, sourceChannels);
}

bool StreamEncoder::OpenVideo(AVFilterContext* sink, const AVFrame* picture, EncoderSettings settings,
                              std::string& error) {
    AVCodecContext* context = m_context.get();
    context->width = av_buffersink_get_w(sink);
    context->height = av_buffersink_get_h(sink);
    context->pix_fmt = static_cast<AVPixelFormat>(av_buffersink_get_format(sink));
    if (picture) {
        TakeColourProperties(*picture, *context);
        TakeFieldOrder(*picture, *context);
    }

    // -aspect sets the display shape; the encoder stores it as the shape of a pixel.
    if (settings.aspect.den != 0 && settings.aspect.num > 0)
        context->sample_aspect_ratio =
            av_mul_q(AVRational{settings.aspect.num, settings.aspect.den}, AVRational{context->height, context->width});
    else
        context->sample_aspect_ratio = av_buffersink_get_sample_aspect_ratio(sink);

    AVRational rate{0, 1};
    if (settings.frameRate.den != 0 && settings.frameRate.num > 0)
        rate = AVRational{settings.frameRate.num, settings.frameRate.den};
    else
        rate = av_buffersink_get_frame_rate(sink);
    if (rate.num <= 0 || rate.den <= 0) rate = AVRational{25, 1};
    if (m_codec->supported_framerates)
        rate = m_codec->supported_framerates[av_find_nearest_q_idx(rate, m_codec->supported_framerates)];
    // MPEG-4 part 2 stores the rate in 16 bits.
    if (m_codec->id == AV_CODEC_ID_MPEG4) av_reduce(&rate.num, &rate.den, rate.num, rate.den, 65535);
    m_frameRate = rate;
    context->framerate = rate;
    context->time_base = av_inv_q(rate);
    return Open(settings, error);
}

bool StreamEncoder::OpenAudio(AVFilterContext* sink, EncoderSettings settings, std::string& error) {
    AVCodecContext* context = m_context.get();
    context->sample_fmt = static_cast<AVSampleFormat>(av_buffersink_get_format(sink));
    context->sample_rate = av_buffersink_get_sample_rate(sink);
    int ret = av_buffersink_get_ch_layout(sink, &context->ch_layout);
    if (ret < 0) {
        error = AvFailure("Audio encoder layout", ret);
        return false;
    }
    context->time_base = AVRational{1, context->sample_rate};
    return Open(settings, error);
}

bool StreamEncoder::Open(EncoderSettings& settings, std::string& error) {
    AVCodecContext* context = m_context.get();
    if (settings.bitRate > 0) context->bit_rate = settings.bitRate;
    if (settings.globalHeader) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    // -threads reaches every encoder; without it FFmpeg picks per encoder,
    // which is the tool's "auto".
    if (!settings.options.Has("threads"))
        settings.options.Set("threads", settings.threads >= 0 ? std::to_string(settings.threads) : "auto");
    FfmpegLogCapture reason;
    int ret = avcodec_open2(context, m_codec, settings.options.Slot());
    if (ret < 0) {
        error = AvFailure(std::string("Error while opening encoder ") + m_codec->name +
                              " - maybe incorrect parameters such as bit_rate, rate, width or height",
                          ret) +
                reason.Detail();
        return false;
    }
    m_opened = true;
    return true;
}

int StreamEncoder::Send(AVFrame* frame) {
    if (frame) {
        // The decoder's picture types must not force frame types on the encoder.
        frame->pict_type = AV_PICTURE_TYPE_NONE;
    }
    return avcodec_send_frame(m_context.get(), frame);
}

int StreamEncoder::Receive(AVPacket* packet) { return avcodec_receive_packet(m_context.get(), packet); }

}  // namespace orbisk

/*
 * Answers what an encoder or muxer accepts by asking FFmpeg: the lists an AVCodec carries where it
 * has them, else trial openings of throwaway encoder contexts, and for containers trial headers
 * written into a memory buffer. Each public method checks its cache under m_mutex, works outside
 * the lock, then stores the answer under the lock; two threads asking at once may both compute,
 * and both store. The free functions at the end go through the FfmpegCapabilities() instance, so
 * they share its caches.
 */
#include "engine/ffmpeg/FfmpegCodecCapabilities.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
#include <libavutil/rational.h>
}

#include "engine/ffmpeg/FfmpegLog.h"
#include "engine/ffmpeg/TranscodeHandles.h"

namespace orbisk {

namespace {

// Candidates for encoders that list no rates, and for SampleRatesIn when the encoder takes any
// rate.
constexpr int kUsualSampleRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 64000, 88200, 96000};

struct FixedSize {
    int width;
    int height;
};
// Plain H.263 (not H.263+) and H.261 code a picture-size index, not a size.
constexpr FixedSize kH263Sizes[] = {{128, 96}, {176, 144}, {352, 288}, {704, 576}, {1408, 1152}};
constexpr FixedSize kH261Sizes[] = {{176, 144}, {352, 288}};

const AVCodec* FindEncoder(const std::string& name) {
    // An empty name gives null without asking FFmpeg; every caller treats null as an unknown
    // encoder and returns its empty or unchanged answer.
    return name.empty() ? nullptr : avcodec_find_encoder_by_name(name.c_str());
}

// A context for a trial opening: one thread, quiet (a refusal is the expected
// answer, not an error to print), experimental encoders allowed.
CodecContextPtr TrialContext(const AVCodec* codec) {
    // Null when allocation fails; every caller then answers false.
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context) return context;
    context->thread_count = 1;
    context->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
    context->log_level_offset = 100;  // below the 0xff mask of av_log, above every level it prints
    return context;
}

// No options dictionary, so only the fields set on the context take part in the trial.
bool Opens(AVCodecContext* context, const AVCodec* codec) { return avcodec_open2(context, codec, nullptr) >= 0; }

bool OpensAudio(const AVCodec* codec, int rate, const AVChannelLayout& layout, int64_t bitRate = 0) {
    CodecContextPtr context = TrialContext(codec);
    if (!context) return false;
    if (bitRate > 0) context->bit_rate = bitRate;
    context->sample_rate = rate;
    context->time_base = {1, rate};
    // The encoder's first listed sample format, or S16 when it lists none.
    context->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    if (av_channel_layout_copy(&context->ch_layout, &layout) < 0) return false;
    return Opens(context.get(), codec);
}

bool OpensAtSampleRate(const AVCodec* codec, int rate, int64_t bitRate = 0) {
    // Stereo when the encoder lists no layouts or lists stereo among them, else its first listed
    // layout: an encoder listing only mono is tried in mono.
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    const AVChannelLayout* layout = &stereo;
    if (codec->ch_layouts && codec->ch_layouts[0].nb_channels > 0) {
        layout = &codec->ch_layouts[0];
        // The list ends at an entry with zero channels.
        for (const AVChannelLayout* l = codec->ch_layouts; l->nb_channels > 0; ++l)
            if (av_channel_layout_compare(l, &stereo) == 0) layout = &stereo;
    }
    return OpensAudio(codec, rate, *layout, bitRate);
}

AVPixelFormat DefaultPixelFormat(const AVCodec* codec) {
    return codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_NONE;
}

// The frame-rate trial judges at the strictness a real encoding uses: mpeg1video
// takes its unofficial rates only when told to be lax.
bool OpensVideo(const AVCodec* codec, AVPixelFormat pixFmt, int width, int height, AVRational rate,
                bool defaultStrictness) {
    CodecContextPtr context = TrialContext(codec);
    if (!context) return false;
    // Lifts TrialContext's experimental setting back to normal for frame-rate trials only; size
    // trials keep the lax setting.
    if (defaultStrictness) context->strict_std_compliance = FF_COMPLIANCE_NORMAL;
    context->width = width;
    context->height = height;
    context->pix_fmt = pixFmt;
    context->framerate = rate;
    // The time base is the inverse rate: 30000/1001 gives 1001/30000.
    context->time_base = av_inv_q(rate);
    return Opens(context.get(), codec);
}

// A muxer by name ("mp4", "psp"), else by the file extension ("mkv").
const AVOutputFormat* FindMuxer(const std::string& container) {
    if (container.empty()) return nullptr;
    if (const AVOutputFormat* format = av_guess_format(container.c_str(), nullptr, nullptr)) return format;
    // Fallback through a made-up file name: "mkv" becomes "x.mkv", which av_guess_format matches
    // by extension.
    return av_guess_format(nullptr, ("x." + container).c_str(), nullptr);
}

// Writes the header of a file with one stereo stream of the codec at rate
// into memory: whether the muxer takes that pair (MP4 refuses MP3 below 16 kHz).
// withPicture adds a stream of the muxer's own video codec first, for muxers
// that take no file without one (PSP).
bool MuxerTakes(const AVOutputFormat* muxer, const AVCodec* codec, int rate, bool withPicture) {
    AVFormatContext* context = nullptr;
    if (avformat_alloc_output_context2(&context, muxer, nullptr, nullptr) < 0 || !context) return false;
    // The deleter closes the dynamic buffer this function opens and frees its bytes before freeing
    // the context, on every return path; when the buffer was never opened pb is null and only the
    // context goes.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owner(context, [](AVFormatContext* c) {
        if (c->pb) {
            uint8_t* bytes = nullptr;
            avio_close_dyn_buf(c->pb, &bytes);
            av_free(bytes);
            c->pb = nullptr;
        }
        avformat_free_context(c);
    });
    if (withPicture) {
        AVStream* picture = avformat_new_stream(context, nullptr);
        if (!picture) return false;
        picture->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        picture->codecpar->codec_id = muxer->video_codec;
        // A minimal 64x48 YUV420P picture at 25 fps, only so the muxer sees a video stream.
        picture->codecpar->width = 64;
        picture->codecpar->height = 48;
        picture->codecpar->format = AV_PIX_FMT_YUV420P;
        picture->time_base = {1, 25};
    }
    AVStream* stream = avformat_new_stream(context, nullptr);
    // The buffer is opened after the streams exist; a failure here leaves pb null for the deleter.
    if (!stream || avio_open_dyn_buf(&context->pb) < 0) return false;
    AVCodecParameters* par = stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_AUDIO;
    par->codec_id = codec->id;
    par->sample_rate = rate;
    par->format = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (av_channel_layout_copy(&par->ch_layout, &stereo) < 0) return false;
    stream->time_base = {1, rate};
    // The header's result is the whole answer; no packets or trailer are written, and the bytes
    // are discarded by the deleter.
    return avformat_write_header(context, nullptr) >= 0;
}

bool Contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Rounds down to a multiple of step but never below step: 1001 with step 16 gives 992, 1 with step
// 2 gives 2.
int AlignDown(int value, int step) { return std::max(step, value / step * step); }

}  // namespace

std::vector<int> FfmpegCodecCapabilities::SampleRates(const std::string& encoder) const {
    const AVCodec* codec = FindEncoder(encoder);
    if (!codec || codec->type != AVMEDIA_TYPE_AUDIO) return {};
    {
        std::lock_guard lock(m_mutex);
        if (auto found = m_sampleRates.find(encoder); found != m_sampleRates.end()) return found->second;
    }
    std::vector<int> rates;
    if (codec->supported_samplerates) {
        for (const int* rate = codec->supported_samplerates; *rate; ++rate) rates.push_back(*rate);
    } else {
        for (int rate : kUsualSampleRates)
            if (OpensAtSampleRate(codec, rate)) rates.push_back(rate);
        // Every usual rate opened: the list is cleared, so empty means "any rate" to callers.
        if (rates.size() == std::size(kUsualSampleRates)) rates.clear();
    }
    // Sorted and deduplicated, since listed rates need not be ordered or distinct.
    std::sort(rates.begin(), rates.end());
    rates.erase(std::unique(rates.begin(), rates.end()), rates.end());

    std::lock_guard lock(m_mutex);
    m_sampleRates[encoder] = rates;
    return rates;
}

std::vector<int> FfmpegCodecCapabilities::SampleRatesIn(const std::string& encoder,
                                                        const std::string& container) const {
    const std::vector<int> own = SampleRates(encoder);
    const AVCodec* codec = FindEncoder(encoder);
    const AVOutputFormat* muxer = FindMuxer(container);
    if (!codec || codec->type != AVMEDIA_TYPE_AUDIO || !muxer) return own;
    // Keyed by the muxer's own name, so "mkv" and "matroska" share one cache entry.
    const std::string key = encoder + "|" + muxer->name;
    {
        std::lock_guard lock(m_mutex);
        if (auto found = m_containerRates.find(key); found != m_containerRates.end()) return found->second;
    }
    const std::vector<int> candidates =
        own.empty() ? std::vector<int>(std::begin(kUsualSampleRates), std::end(kUsualSampleRates)) : own;
    std::vector<int> rates;
    {
        FfmpegLogSilence quiet;  // refusals are the answer, not errors
        for (bool withPicture : {false, true}) {
            // The pass with a picture stream runs only when the plain pass found nothing and the
            // muxer names a default video codec.
            if (withPicture && (!rates.empty() || muxer->video_codec == AV_CODEC_ID_NONE)) break;
            for (int rate : candidates)
                if (MuxerTakes(muxer, codec, rate, withPicture)) rates.push_back(rate);
        }
    }
    // Refused at every rate: the muxer wants more than a trial header gives
    // (or the codec at all), which the rate cannot mend.
    if (rates.empty() || (own.empty() && rates.size() == candidates.size())) rates = own;

    std::lock_guard lock(m_mutex);
    m_containerRates[key] = rates;
    return rates;
}

std::vector<Rational> FfmpegCodecCapabilities::FrameRates(const std::string& encoder) const {
    const AVCodec* codec = FindEncoder(encoder);
    // No list means any rate: empty, with no trials and nothing cached.
    if (!codec || codec->type != AVMEDIA_TYPE_VIDEO || !codec->supported_framerates) return {};
    {
        std::lock_guard lock(m_mutex);
        if (auto found = m_frameRates.find(encoder); found != m_frameRates.end()) return found->second;
    }
    std::vector<Rational> rates;
    const AVPixelFormat pixFmt = DefaultPixelFormat(codec);
    // The list ends at an entry with a zero numerator or denominator; each listed rate is tried at
    // 64x48 in the default pixel format.
    for (const AVRational* rate = codec->supported_framerates; rate->num && rate->den; ++rate) {
        if (OpensVideo(codec, pixFmt, 64, 48, *rate, true)) rates.push_back({rate->num, rate->den});
    }
    std::sort(rates.begin(), rates.end(), [](Rational a, Rational b) {
        // Compared by cross-multiplying in 64 bits so large terms cannot overflow: 30000/1001
        // against 30/1 compares 30000 with 30030.
        return static_cast<int64_t>(a.num) * b.den < static_cast<int64_t>(b.num) * a.den;
    });
    rates.erase(std::unique(rates.begin(), rates.end()), rates.end());

    std::lock_guard lock(m_mutex);
    m_frameRates[encoder] = rates;
    return rates;
}

bool FfmpegCodecCapabilities::OpensAtSize(const std::string& encoder, int pixFmt, int width, int height) const {
    // A key such as "name|0|640x480": the pixel format enters as its enum number.
    const std::string key =
        encoder + "|" + std::to_string(pixFmt) + "|" + std::to_string(width) + "x" + std::to_string(height);
    {
        std::lock_guard lock(m_mutex);
        if (auto found = m_sizeTrials.find(key); found != m_sizeTrials.end()) return found->second;
    }
    const bool opens =
        OpensVideo(FindEncoder(encoder), static_cast<AVPixelFormat>(pixFmt), width, height, AVRational{25, 1}, false);
    std::lock_guard lock(m_mutex);
    m_sizeTrials[key] = opens;
    return opens;
}

std::pair<int, int> FfmpegCodecCapabilities::NearestFrameSize(const std::string& encoder, const std::string& pixFmt,
                                                              int width, int height) const {
    const AVCodec* codec = FindEncoder(encoder);
    if (!codec || codec->type != AVMEDIA_TYPE_VIDEO || width <= 0 || height <= 0) return {width, height};

    auto nearestFixed = [&](const auto& sizes) {
        const int64_t area = static_cast<int64_t>(width) * height;
        // Nearest by area, the first entry winning ties: 320x240 (76800) is 51456 from 176x144 and
        // 24576 from 352x288, so 352x288.
        FixedSize best = sizes[0];
        for (const FixedSize& size : sizes) {
            if (std::llabs(static_cast<int64_t>(size.width) * size.height - area) <
                std::llabs(static_cast<int64_t>(best.width) * best.height - area))
                best = size;
        }
        return std::pair{best.width, best.height};
    };
    if (codec->id == AV_CODEC_ID_H263) return nearestFixed(kH263Sizes);
    if (codec->id == AV_CODEC_ID_H261) return nearestFixed(kH261Sizes);

    AVPixelFormat format = pixFmt.empty() ? AV_PIX_FMT_NONE : av_get_pix_fmt(pixFmt.c_str());
    if (format == AV_PIX_FMT_NONE) format = DefaultPixelFormat(codec);
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    // Steps from the chroma subsampling: YUV420P has log2 factors of 1, so widths and heights go
    // to multiples of 2.
    const int stepW = descriptor ? 1 << descriptor->log2_chroma_w : 1;
    const int stepH = descriptor ? 1 << descriptor->log2_chroma_h : 1;
    const std::pair aligned{AlignDown(width, stepW), AlignDown(height, stepH)};
    // With no pixel format known nothing can be tried; the chroma-aligned size is returned
    // unchecked.
    if (format == AV_PIX_FMT_NONE) return aligned;

    // Some encoders want more than the chroma grid (wmv1/wmv2 an even width,
    // others multiples of 4 or 16); try coarser grids until one opens.
    std::pair<int, int> tried{0, 0};
    for (int grid : {1, 2, 4, 8, 16}) {
        const std::pair candidate{AlignDown(width, std::max(stepW, grid)), AlignDown(height, std::max(stepH, grid))};
        // Grids that round to the same size as the last one are not tried again: 1001x1001 in
        // YUV420P gives 1000x1000 for grids 1 to 8 and 992x992 only at 16.
        if (candidate == tried) continue;
        tried = candidate;
        if (OpensAtSize(encoder, format, candidate.first, candidate.second)) return candidate;
    }
    // No grid opened: the chroma-aligned size, which the caller's own opening will then judge.
    return aligned;
}

int FfmpegCodecCapabilities::MinimumBitRate(const std::string& encoder) const {
    const AVCodec* codec = FindEncoder(encoder);
    if (!codec || codec->type != AVMEDIA_TYPE_AUDIO) return 0;
    {
        std::lock_guard lock(m_mutex);
        if (auto found = m_minimumBitRates.find(encoder); found != m_minimumBitRates.end()) return found->second;
    }
    const std::vector<int> rates = SampleRates(encoder);
    // 44.1 kHz when the encoder takes any rate or lists it, else its highest listed rate.
    const int rate = rates.empty() || Contains(rates, 44100) ? 44100 : rates.back();
    auto opensAt = [&](int kilobits) { return OpensAtSampleRate(codec, rate, int64_t{kilobits} * 1000); };
    int minimum = 0;
    // Searched only when refused at 1 kbit/s and taken at 1000 kbit/s; either other outcome stores
    // 0.
    if (!opensAt(1) && opensAt(1000)) {
        // Refused low, taken high: the lowest whole kilobit rate it takes.
        int low = 1, high = 1000;
        // Bisection keeps low refused and high taken until they are adjacent, about ten trials;
        // high is then the lowest kilobit rate taken, assuming refusals stop once a rate is taken.
        while (high - low > 1) {
            const int middle = (low + high) / 2;
            (opensAt(middle) ? high : low) = middle;
        }
        // Kilobits back to bits per second.
        minimum = high * 1000;
    }
    std::lock_guard lock(m_mutex);
    m_minimumBitRates[encoder] = minimum;
    return minimum;
}

const ICodecCapabilities& FfmpegCapabilities() {
    // Function-local static: built once on first call, with thread-safe initialisation, so every
    // caller shares one set of caches.
    static const FfmpegCodecCapabilities instance;
    return instance;
}

std::vector<AVChannelLayout> EncoderChannelLayouts(const std::string& encoder) {
    std::vector<AVChannelLayout> layouts;
    const AVCodec* codec = FindEncoder(encoder);
    if (!codec || codec->type != AVMEDIA_TYPE_AUDIO || !codec->ch_layouts) return layouts;
    // The list ends at an entry with zero channels; entries are copied by value into the result.
    for (const AVChannelLayout* layout = codec->ch_layouts; layout->nb_channels > 0; ++layout)
        layouts.push_back(*layout);
    return layouts;
}

int NearestEncoderChannelCount(const std::string& encoder, int wanted) {
    const AVCodec* codec = FindEncoder(encoder);
    // Unknown or non-audio encoders and counts of zero or less come back unchanged.
    if (!codec || codec->type != AVMEDIA_TYPE_AUDIO || wanted <= 0) return wanted;
    if (!codec->ch_layouts) {
        // No list (the WMA encoders stop at two): the largest count up to wanted
        // that opens, in the default layout of that count.
        const std::vector<int> rates = FfmpegCapabilities().SampleRates(encoder);
        const int rate = rates.empty() || Contains(rates, 44100) ? 44100 : rates.back();
        // Tries counts downward from wanted to 2, each in its default layout: wanted 6 for an
        // encoder that stops at two refuses 6, 5, 4 and 3 and returns 2; below that, 1 without a
        // trial.
        for (int count = wanted; count > 1; --count) {
            AVChannelLayout layout{};
            av_channel_layout_default(&layout, count);
            const bool opens = OpensAudio(codec, rate, layout);
            // Releases what av_channel_layout_default set up, before the next count is tried.
            av_channel_layout_uninit(&layout);
            if (opens) return count;
        }
        return 1;
    }
    int best = 0;
    for (const AVChannelLayout& layout : EncoderChannelLayouts(encoder)) {
        const int count = layout.nb_channels;
        // Smallest distance wins, and an equal distance keeps the lower count: wanted 4 among 3
        // and 5 gives 3.
        if (best == 0 || std::abs(count - wanted) < std::abs(best - wanted) ||
            (std::abs(count - wanted) == std::abs(best - wanted) && count < best))
            best = count;
    }
    return best == 0 ? wanted : best;
}

int NearestEncoderSampleRate(const std::string& encoder, int wanted) {
    const std::vector<int> rates = FfmpegCapabilities().SampleRates(encoder);
    int best = 0;
    for (int rate : rates) {  // ascending, so taking ties ("<=") keeps the higher rate
        if (best == 0 || std::abs(rate - wanted) <= std::abs(best - wanted)) best = rate;
    }
    // An empty list (any rate, or an unknown encoder) returns wanted as it is.
    return best == 0 ? wanted : best;
}

Rational NearestEncoderFrameRate(const std::string& encoder, Rational wanted) {
    const std::vector<Rational> rates = FfmpegCapabilities().FrameRates(encoder);
    // A zero denominator is returned unchanged instead of being handed to FFmpeg.
    if (rates.empty() || wanted.den == 0) return wanted;
    std::vector<AVRational> list;
    for (Rational rate : rates) list.push_back({rate.num, rate.den});
    // The zero entry ends the list, as av_find_nearest_q_idx reads it.
    list.push_back({0, 0});
    const int index = av_find_nearest_q_idx({wanted.num, wanted.den}, list.data());
    // The list was built in the order of rates, so the index points at the same rate there.
    return rates[static_cast<size_t>(index)];
}

}  // namespace orbisk

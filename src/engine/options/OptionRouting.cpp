/*
 * Delivers checked AVOption settings to where they take effect. RouteOptions sorts a list by
 * target: codec options stay a list, because their stream specifiers can only be matched once the
 * streams exist, while format, scaler and resampler options go into dictionaries.
 * CodecOptionsForStream then picks the codec options one stream's encoder or decoder takes, and
 * JoinFilterOptions turns a dictionary into key=value text joined by colons.
 */
#include "engine/options/OptionRouting.h"

extern "C" {
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace orbisk {

namespace {

// A fake-object search needs only the class, not an instance. The child search counts the private
// options of codecs, (de)muxers and protocols. flags 0 accepts an option of any kind.
bool Knows(const AVClass* cls, const std::string& name, int flags = 0) {
    return av_opt_find(&cls, name.c_str(), nullptr, flags, AV_OPT_SEARCH_CHILDREN | AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

}  // namespace

// Options carrying targets from the parser are routed as marked. The others are looked up in
// order: codec, then format without a specifier, then the scaler and then the resampler, only if
// nothing earlier knew the name. The first unknown name stops routing with an error; routed keeps
// what was added before it.
bool RouteOptions(const std::vector<GenericOption>& options, RoutedOptions& routed, std::string& error) {
    const AVClass* codecClass = avcodec_get_class();
    const AVClass* formatClass = avformat_get_class();
    const AVClass* scaleClass = sws_get_class();
    const AVClass* resampleClass = swr_get_class();

    for (const GenericOption& option : options) {
        unsigned targets = option.targets;
        if (targets == 0) {
            // Built by hand rather than by the option parser: look the name up
            // in the order the tool does (scaler and resampler only as a last resort).
            if (Knows(codecClass, option.name)) targets |= kCodecOption;
            if (option.specifier.empty() && Knows(formatClass, option.name)) targets |= kFormatOption;
            if (!targets && option.specifier.empty() && Knows(scaleClass, option.name)) targets = kScaleOption;
            if (!targets && option.specifier.empty() && Knows(resampleClass, option.name)) targets = kResampleOption;
        }
        if (!targets) {
            error = "Unrecognized option '" + option.name + "'.";
            return false;
        }
        if (targets & kCodecOption) routed.codec.push_back(option);
        if (targets & kFormatOption) routed.format.Set(option.name, option.value);
        if (targets & kScaleOption) routed.scaler.Set(option.name, option.value);
        if (targets & kResampleOption) routed.resampler.Set(option.name, option.value);
    }
    return true;
}

Dictionary CodecOptionsForStream(const std::vector<GenericOption>& options, AVFormatContext* context, AVStream* stream,
                                 const AVCodec* codec, bool encoding) {
    // av_opt_find demands every bit of flags. So for encoding a video stream, an option must be
    // marked both as an encoding and as a video parameter.
    int flags = encoding ? AV_OPT_FLAG_ENCODING_PARAM : AV_OPT_FLAG_DECODING_PARAM;
    switch (stream->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO: flags |= AV_OPT_FLAG_VIDEO_PARAM; break;
        case AVMEDIA_TYPE_AUDIO: flags |= AV_OPT_FLAG_AUDIO_PARAM; break;
        case AVMEDIA_TYPE_SUBTITLE: flags |= AV_OPT_FLAG_SUBTITLE_PARAM; break;
        default: break;
    }
    const AVClass* codecClass = avcodec_get_class();
    const AVClass* privateClass = codec ? codec->priv_class : nullptr;

    Dictionary result;
    for (const GenericOption& option : options) {
        // A result of 0 (no match) and a negative one (bad specifier) both leave the option out
        // for this stream.
        if (!option.specifier.empty() &&
            avformat_match_stream_specifier(context, stream, option.specifier.c_str()) <= 0)
            continue;
        // An option neither the context nor this codec knows for this kind of
        // stream (a video option on the audio stream) is left out, as in the tool.
        const char* name = option.name.c_str();
        // Without a codec every matching option is kept. Otherwise the context class or this
        // codec's private class must know it; no child search is done, so other codecs' private
        // options are left out.
        const bool known = av_opt_find(&codecClass, name, nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ) || !codec ||
                           (privateClass && av_opt_find(&privateClass, name, nullptr, flags, AV_OPT_SEARCH_FAKE_OBJ));
        if (known) result.Set(option.name, option.value);
    }
    return result;
}

std::string JoinFilterOptions(const Dictionary& options) {
    std::string text;
    const AVDictionaryEntry* entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry, and passing the previous entry
    // steps through them in dictionary order. Entries a=1 and b=2 give "a=1:b=2"; an empty
    // dictionary gives "".
    while ((entry = av_dict_get(options.Get(), "", entry, AV_DICT_IGNORE_SUFFIX))) {
        if (!text.empty()) text += ':';
        text += std::string(entry->key) + "=" + entry->value;
    }
    return text;
}

}  // namespace orbisk

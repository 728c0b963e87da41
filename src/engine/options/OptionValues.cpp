/*
 * Reads the tool's option values by handing the text to the FFmpeg parser the tool uses for each,
 * then checking the result against the engine's own range rules. Every reader with an output
 * parameter writes it only on success, so a caller's default survives a refusal. ReadCodecInteger
 * and CheckStreamSpecifier build a throwaway codec or format context for one call and release it
 * on return.
 */
#include "engine/options/OptionValues.h"

#include <memory>

#include "engine/ffmpeg/TranscodeHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/eval.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
}

namespace orbisk {

bool ReadToolTime(const std::string& text, int64_t& micros) {
    int64_t parsed = 0;
    if (text.empty() || av_parse_time(&parsed, text.c_str(), 1) < 0) return false;
    micros = parsed;
    return true;
}

bool ReadToolInteger(const std::string& text, int64_t min, int64_t max, int64_t& value) {
    char* tail = nullptr;
    const double number = av_strtod(text.c_str(), &tail);
    // Empty text would parse as 0 with tail already at its end, so it is refused apart; any
    // leftover character, as in "12x", fails.
    if (text.empty() || *tail != '\0') return false;
    // Written so that "nan" fails too: converting it to an integer below is undefined.
    if (!(number >= static_cast<double>(min) && number <= static_cast<double>(max))) return false;
    const auto whole = static_cast<int64_t>(number);
    // A fraction such as "44.1" fails here, while "44.1k" (44100.0) passes.
    if (static_cast<double>(whole) != number) return false;
    value = whole;
    return true;
}

int ReadCodecInteger(const char* name, const std::string& text, int64_t& value) {
    CodecContextPtr context(avcodec_alloc_context3(nullptr));
    if (!context) return AVERROR(ENOMEM);
    context->log_level_offset = 100;  // quiet: the caller reports a refusal with the option's name
    // The context's own option table decides units and named constants, so "128k" for "b" becomes
    // 128000.
    int result = av_opt_set(context.get(), name, text.c_str(), 0);
    if (result < 0) return result;
    int64_t parsed = 0;
    // Read back from the context, so the number is the one the option actually stored.
    result = av_opt_get_int(context.get(), name, 0, &parsed);
    if (result < 0) return result;
    value = parsed;
    return 0;
}

bool ReadFrameRate(const std::string& text, Rational& rate) {
    AVRational parsed{0, 1};
    if (text.empty() || av_parse_video_rate(&parsed, text.c_str()) < 0) return false;
    // Only strictly positive terms pass, so den 0 keeps meaning unset in OutputSpec.
    if (parsed.num <= 0 || parsed.den <= 0) return false;
    rate = {parsed.num, parsed.den};
    return true;
}

bool ReadAspect(const std::string& text, Rational& aspect) {
    AVRational parsed{0, 1};
    if (text.empty() || av_parse_ratio(&parsed, text.c_str(), 255, 0, nullptr) < 0) return false;
    // Likewise, a zero or negative ratio is refused so that den 0 stays the unset mark.
    if (parsed.num <= 0 || parsed.den <= 0) return false;
    aspect = {parsed.num, parsed.den};
    return true;
}

int CheckStreamSpecifier(const std::string& specifier) {
    if (specifier.empty()) return 0;
    struct FormatDeleter {
        void operator()(AVFormatContext* c) const { avformat_free_context(c); }
    };
    // FFmpeg checks the syntax only while matching, so match against one stream.
    std::unique_ptr<AVFormatContext, FormatDeleter> context(avformat_alloc_context());
    if (!context) return AVERROR(ENOMEM);
    AVStream* stream = avformat_new_stream(context.get(), nullptr);
    if (!stream) return AVERROR(ENOMEM);
    // A specifier that merely fails to match this video stream, such as "a", returns 0 and passes;
    // only a syntax error is negative.
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    const int result = avformat_match_stream_specifier(context.get(), stream, specifier.c_str());
    return result < 0 ? result : 0;
}

bool SpecifierSelectsType(const std::string& specifier, char type) {
    const std::string one(1, type);
    // For 'v': "", "v" and "v:0" are true; "v:1", "1" and "a" are false.
    return specifier.empty() || specifier == one || specifier == one + ":0";
}

}  // namespace orbisk

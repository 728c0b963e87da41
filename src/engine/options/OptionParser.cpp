// Reading option words the way the ffmpeg tool reads them: its own options
// first (-f, -ss, -c:v ...), then any name FFmpeg's AVOption tables know, which
// is handed on to the codec, the (de)muxer, the scaler or the resampler.
// Every value is checked here, so a task that cannot be set up is refused when
// it is queued, with a text naming the option, not halfway through a batch.
#include "engine/options/OptionParser.h"

#include <algorithm>
#include <climits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/eval.h>
#include <libavutil/pixdesc.h>
}

#include "engine/ffmpeg/AvError.h"
#include "engine/options/GenericOptionLookup.h"
#include "engine/options/OptionValues.h"

namespace orbisk {

namespace {

// Bit values, so a ToolOption's sides can hold both and ParseWords can test a tool option against
// the current side with one &.
enum Side : unsigned { kInputSide = 1u, kOutputSide = 2u };

struct OptionWord {
    std::string written;    // without the dash, as written: "b:v:0"
    std::string name;       // up to the first colon: "b"
    std::string specifier;  // after it: "v:0"
};

// One per parse. It holds copies of the caller's spec, and only the copy for the current side is
// written back, and only on success. error holds the text of the first failure, after which
// parsing stops.
struct ParseState {
    Side side;
    InputSpec input;
    OutputSpec output;
    std::string error;

    // Always returns false, so handlers can end with return s.Fail(...) and ParseWords passes that
    // false straight out.
    bool Fail(std::string text) {
        error = std::move(text);
        return false;
    }
    bool InvalidValue(const OptionWord& word, const std::string& value, const std::string& reason) {
        return Fail("Invalid value '" + value + "' for option '" + word.written + "': " + reason + ".");
    }
    bool UnsupportedSpecifier(const OptionWord& word) {
        return Fail("Stream specifier '" + word.specifier + "' of option '" + word.written + "' is not supported.");
    }
};

using Handler = bool (*)(ParseState&, const OptionWord&, const std::string& value);

// The stream type of an option that exists once per type (-c, -filter): 'v' or 'a'
// from its one-type alias (-vcodec, -af) or its specifier; 0 when it has neither,
// '?' for a specifier that picks no whole stream type.
char StreamTypeOf(const OptionWord& w, const char* videoAlias, const char* audioAlias) {
    // An alias settles the type before any specifier is looked at. "-vcodec" gives 'v', "-c" alone
    // gives 0, and a specifier goes to SpecifierSelectsType, first for video, then for audio.
    if (w.name == videoAlias) return 'v';
    if (w.name == audioAlias) return 'a';
    if (w.specifier.empty()) return 0;
    if (SpecifierSelectsType(w.specifier, 'v')) return 'v';
    if (SpecifierSelectsType(w.specifier, 'a')) return 'a';
    return '?';
}

bool FailStreamType(ParseState& s, const OptionWord& w, char type) {
    // 0 asks the user to add :v or :a; '?' (a specifier that selects no whole type) is reported as
    // an unsupported specifier.
    if (type == 0)
        return s.Fail("Option '" + w.written + "' needs a stream type: write -" + w.name + ":v or -" + w.name + ":a.");
    return s.UnsupportedSpecifier(w);
}

// -c:v, -vcodec ...: the named encoder must exist and encode that stream type.
// Like the tool, a codec name ("h264") picks that codec's default encoder.
bool HandleCodec(ParseState& s, const OptionWord& w, const std::string& value) {
    // The encoder name is tried first; only when no encoder has that name is it read as a codec
    // name whose default encoder is taken. "copy" is refused before either lookup. The encoder's
    // media type must then match the stream type, so "-c:v aac" fails with "needs a video
    // encoder". The stored name is the encoder's own, not the text written.
    const char type = StreamTypeOf(w, "vcodec", "acodec");
    if (type != 'v' && type != 'a') return FailStreamType(s, w, type);

    if (value == "copy") return s.Fail("Stream copy (-" + w.written + " copy) is not supported; name an encoder.");
    const AVCodec* codec = avcodec_find_encoder_by_name(value.c_str());
    if (!codec) {
        if (const AVCodecDescriptor* descriptor = avcodec_descriptor_get_by_name(value.c_str()))
            codec = avcodec_find_encoder(descriptor->id);
    }
    if (!codec) return s.Fail("Unknown encoder '" + value + "'.");
    const AVMediaType wanted = type == 'v' ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO;
    if (codec->type != wanted)
        return s.Fail("Invalid encoder type '" + value + "': option '" + w.written + "' needs " +
                      (type == 'v' ? "a video" : "an audio") + " encoder.");
    (type == 'v' ? s.output.videoCodec : s.output.audioCodec) = codec->name;
    return true;
}

// The text is read by ReadCodecInteger under the codec-context name "b", and a refusal's AVERROR
// becomes the reason in the error text.
bool StoreBitRate(ParseState& s, const OptionWord& w, char type, const std::string& value) {
    int64_t bitRate = 0;
    const int result = ReadCodecInteger("b", value, bitRate);
    if (result < 0) return s.InvalidValue(w, value, AvErrorText(result));
    (type == 'v' ? s.output.videoBitRate : s.output.audioBitRate) = bitRate;
    return true;
}

// -b:v, -b:a, -ab, and -b alone, which the tool takes as the video rate.
bool HandleBitRate(ParseState& s, const OptionWord& w, const std::string& value) {
    // Without a specifier, -ab is the audio rate and -b the video rate. -ab with any specifier
    // ("-ab:a") fails both name == "b" tests and goes on as a generic "b" for its specifier. So
    // does -b with a specifier that selects neither type.
    if (w.specifier.empty()) return StoreBitRate(s, w, w.name == "ab" ? 'a' : 'v', value);
    if (w.name == "b" && SpecifierSelectsType(w.specifier, 'v')) return StoreBitRate(s, w, 'v', value);
    if (w.name == "b" && SpecifierSelectsType(w.specifier, 'a')) return StoreBitRate(s, w, 'a', value);
    // Any other stream: an ordinary codec option for the streams it selects.
    GenericMatch match;
    // "b" is the codec-context bit rate, so the lookup fills the definitions that AddGenericOption
    // checks the value against. Its result is not needed to choose the route.
    LookUpGenericOption("b", match);
    return AddGenericOption(match, "b", w.specifier, w.written, value, s.output.options, s.error);
}

bool HandleAudioNumber(ParseState& s, const OptionWord& w, const std::string& value) {
    // Shared by -ar and -ac, which are taken for audio streams only. The value must be a whole
    // number from 1 to INT_MAX, and the name decides whether it lands in sampleRate or channels.
    if (!SpecifierSelectsType(w.specifier, 'a')) return s.UnsupportedSpecifier(w);
    int64_t number = 0;
    if (!ReadToolInteger(value, 1, INT_MAX, number))
        return s.InvalidValue(w, value, "expected a positive whole number");
    (w.name == "ar" ? s.output.sampleRate : s.output.channels) = static_cast<int>(number);
    return true;
}

bool HandleFrameRate(ParseState& s, const OptionWord& w, const std::string& value) {
    if (!SpecifierSelectsType(w.specifier, 'v')) return s.UnsupportedSpecifier(w);
    if (!ReadFrameRate(value, s.output.frameRate))
        return s.InvalidValue(w, value, "expected a frame rate such as 25, 30000/1001 or ntsc");
    const Rational rate = s.output.frameRate;
    // Cross-multiplying in 64 bits compares num/den with kMaxFrameRate without division or int
    // overflow. For 30000/1001 the test is 30000 > kMaxFrameRate * 1001.
    if (static_cast<int64_t>(rate.num) > static_cast<int64_t>(kMaxFrameRate) * rate.den)
        return s.InvalidValue(w, value, "at most " + std::to_string(kMaxFrameRate) + " frames per second");
    return true;
}

bool HandleAspect(ParseState& s, const OptionWord& w, const std::string& value) {
    // Only a video specifier is taken. ReadAspect fills s.output.aspect directly, as in "16:9" or
    // "1.7778".
    if (!SpecifierSelectsType(w.specifier, 'v')) return s.UnsupportedSpecifier(w);
    if (!ReadAspect(value, s.output.aspect))
        return s.InvalidValue(w, value, "expected a ratio such as 16:9 or a decimal such as 1.7778");
    return true;
}

bool HandlePixelFormat(ParseState& s, const OptionWord& w, const std::string& value) {
    if (!SpecifierSelectsType(w.specifier, 'v')) return s.UnsupportedSpecifier(w);
    // A leading "+" asks the tool to keep the format exactly, which is what the
    // engine does anyway.
    const std::string name = !value.empty() && value[0] == '+' ? value.substr(1) : value;
    if (name.empty() || av_get_pix_fmt(name.c_str()) == AV_PIX_FMT_NONE)
        return s.Fail("Unknown pixel format '" + value + "' for option '" + w.written + "'.");
    s.output.pixelFormat = name;
    return true;
}

bool HandleFilter(ParseState& s, const OptionWord& w, const std::string& value) {
    // Covers -vf, -af and -filter:v / -filter:a. The graph text is stored as it is;
    // SplitCommandLine has already removed its quotes.
    const char type = StreamTypeOf(w, "vf", "af");
    if (type != 'v' && type != 'a') return FailStreamType(s, w, type);
    (type == 'v' ? s.output.videoFilter : s.output.audioFilter) = value;
    return true;
}

bool HandleFormat(ParseState& s, const OptionWord&, const std::string& value) {
    // The same -f is checked against the demuxers on the input side and the muxers on the output
    // side. Only the name is kept, not the format found.
    if (s.side == kInputSide) {
        if (!av_find_input_format(value.c_str()))
            return s.Fail("Unknown input format '" + value + "' for option '-f'.");
        s.input.format = value;
    } else {
        if (!av_guess_format(value.c_str(), nullptr, nullptr))
            return s.Fail("Unknown output format '" + value + "' for option '-f'.");
        s.output.format = value;
    }
    return true;
}

bool HandleTime(ParseState& s, const OptionWord& w, const std::string& value) {
    int64_t micros = 0;
    if (!ReadToolTime(value, micros))
        return s.InvalidValue(w, value, "expected seconds (12.5) or [-][HH:]MM:SS[.m...]");
    // Only -t refuses a negative time; a negative -ss is kept. The name and side pick one of four
    // fields: for example -ss on the input side sets input.seekStart.
    if (w.name == "t" && micros < 0) return s.InvalidValue(w, value, "a duration cannot be negative");
    int64_t& target = w.name == "ss" ? (s.side == kInputSide ? s.input.seekStart : s.output.seekStart)
                                     : (s.side == kInputSide ? s.input.duration : s.output.duration);
    target = micros;
    return true;
}

void SetDisabled(ParseState& s, const std::string& name, bool disabled) {
    // Used for -vn/-an with true and for -novn/-noan with false, on whichever spec the side picks.
    bool& video = s.side == kInputSide ? s.input.noVideo : s.output.noVideo;
    bool& audio = s.side == kInputSide ? s.input.noAudio : s.output.noAudio;
    // -sn is read and has nothing to do: a run converts one video and one audio stream, never subtitles.
    if (name == "vn") video = disabled;
    if (name == "an") audio = disabled;
}

// -muxdelay and -muxpreload: seconds, as the tool reads them (a plain number).
// The muxer's clock counts whole microseconds in an int.
bool HandleMuxSeconds(ParseState& s, const OptionWord& w, const std::string& value) {
    char* tail = nullptr;
    const double seconds = av_strtod(value.c_str(), &tail);
    // tail must reach the end, so trailing text is refused. The empty check is needed because the
    // parse of "" also stops on the terminator. The negated range test refuses NaN as well. The
    // upper bound keeps the result in an int: 2000 s * 1e6 = 2,000,000,000 µs, below INT_MAX
    // (2,147,483,647).
    if (value.empty() || *tail != '\0' || !(seconds >= 0 && seconds <= 2000))
        return s.InvalidValue(w, value, "expected seconds from 0 to 2000");
    (w.name == "muxdelay" ? s.output.muxDelay : s.output.muxPreload) = static_cast<int64_t>(seconds * 1e6);
    return true;
}

// Flag option: takesValue is false, so ParseWords hands it an empty value and consumes no word.
bool HandleDisable(ParseState& s, const OptionWord& w, const std::string&) {
    SetDisabled(s, w.name, true);
    return true;
}

// takesValue decides whether ParseWords consumes the next word as this option's value. sides is
// checked against the current side before the handler runs.
struct ToolOption {
    const char* name;
    bool takesValue;
    unsigned sides;  // where the engine applies it
    Handler handler;
};

// Matched on the name before the first colon only. Each handler checks the specifier itself, so
// "-c:v" and "-c:a" share one entry.
constexpr ToolOption kToolOptions[] = {
    {"f", true, kInputSide | kOutputSide, HandleFormat},
    {"ss", true, kInputSide | kOutputSide, HandleTime},
    {"t", true, kInputSide | kOutputSide, HandleTime},
    {"vn", false, kInputSide | kOutputSide, HandleDisable},
    {"an", false, kInputSide | kOutputSide, HandleDisable},
    {"sn", false, kInputSide | kOutputSide, HandleDisable},
    {"c", true, kOutputSide, HandleCodec},
    {"codec", true, kOutputSide, HandleCodec},
    {"vcodec", true, kOutputSide, HandleCodec},
    {"acodec", true, kOutputSide, HandleCodec},
    {"b", true, kOutputSide, HandleBitRate},
    {"ab", true, kOutputSide, HandleBitRate},
    {"ar", true, kOutputSide, HandleAudioNumber},
    {"ac", true, kOutputSide, HandleAudioNumber},
    {"r", true, kOutputSide, HandleFrameRate},
    {"aspect", true, kOutputSide, HandleAspect},
    {"pix_fmt", true, kOutputSide, HandlePixelFormat},
    {"vf", true, kOutputSide, HandleFilter},
    {"af", true, kOutputSide, HandleFilter},
    {"filter", true, kOutputSide, HandleFilter},
    {"muxdelay", true, kOutputSide, HandleMuxSeconds},
    {"muxpreload", true, kOutputSide, HandleMuxSeconds},
};

// Options of the ffmpeg tool that the engine does not carry out. The tool reads
// them before any AVOption of the same name, so they are named as unsupported
// rather than passed on.
constexpr const char* kUnsupportedToolOptions[] = {
    "map",
    "map_metadata",
    "map_chapters",
    "s",
    "to",
    "fs",
    "frames",
    "vframes",
    "aframes",
    "dframes",
    "q",
    "qscale",
    "aq",
    "tag",
    "vtag",
    "atag",
    "stag",
    "metadata",
    "disposition",
    "filter_complex",
    "lavfi",
    "filter_script",
    "filter_complex_script",
    "shortest",
    "itsoffset",
    "itsscale",
    "re",
    "stream_loop",
    "sseof",
    "y",
    "n",
    "copyts",
    "start_at_zero",
    "vsync",
    "async",
    "sample_fmt",
    "channel_layout",
    "ch_layout",
    "target",
    "timestamp",
    "apad",
    "dn",
    "bsf",
    "absf",
    "vbsf",
    "copytb",
    "program",
    "attach",
    "dump_attachment",
    "loglevel",
    "v",
    "hide_banner",
    "report",
    "stats",
    "nostdin",
    "max_muxing_queue_size",
    "pass",
    "passlogfile",
    "rc_override",
    "top",
    "force_key_frames",
    "hwaccel",
    "hwaccel_device",
    "init_hw_device",
    "filter_hw_device",
    "vstats",
    "autorotate",
    "autoscale",
    "fpsmax",
    "guess_layout_max",
    "discard",
    "canvas_size",
    "scodec",
    "dcodec",
    "pre",
    "vpre",
    "apre",
    "spre",
    "fpre",
    "intra",
    "sameq",
    "psnr",
    "vdt",
    "dc",
    "streamid",
    "sdp_file",
    "fix_sub_duration",
    "reinit_filter",
    "filter_threads",
    "filter_complex_threads",
    "benchmark",
    "benchmark_all",
    "progress",
    "debug_ts",
    "xerror",
    "abort_on",
    "readrate",
    "bitexact",
    "thread_queue_size",
    "find_stream_info",
    "display_rotation",
    "display_hflip",
    "display_vflip",
    "enc_time_base",
    "copyinkf",
    "copypriorss",
    "frame_drop_threshold",
    "max_error_rate",
    "accurate_seek",
    "seek_timestamp",
    "bits_per_raw_sample",
    "vol",
    "timelimit",
    "dump",
    "hex",
    "ignore_unknown",
    "copy_unknown",
    "stats_period",
    "qphist",
    "hwaccel_output_format",
    "time_base",
    "force_fps",
    "stdin",
    "adrift_threshold",
};

// Linear search with exact comparison; nullptr sends ParseWords on to the unsupported list and
// then the AVOption tables.
const ToolOption* FindToolOption(const std::string& name) {
    for (const ToolOption& option : kToolOptions)
        if (name == option.name) return &option;
    return nullptr;
}

// ParseWords checks this list before the AVOption lookup. A name listed here is therefore refused
// even if some AVOption table defines it.
bool IsUnsupportedToolOption(const std::string& name) {
    return std::any_of(std::begin(kUnsupportedToolOptions), std::end(kUnsupportedToolOptions),
                       [&](const char* known) { return name == known; });
}

// The caller has ensured a leading '-' and at least one more character. For "-crf" there is no
// colon: the name is the whole word and the specifier stays empty.
OptionWord SplitOptionWord(const std::string& word) {
    OptionWord w;
    w.written = word.substr(1);
    const size_t colon = w.written.find(':');
    w.name = w.written.substr(0, colon);
    if (colon != std::string::npos) w.specifier = w.written.substr(colon + 1);
    return w;
}

// A generic option: "-crf:v 20", "-astrict experimental", "-movflags +faststart".
// Bit rates and the thread count reached this way land in their own fields.
bool HandleGeneric(ParseState& s, const OptionWord& w, const GenericMatch& match, const std::string& value) {
    // The thread count is bounded on both sides and for any specifier before it is routed; the
    // later read for s.output.threads repeats the same parse.
    if (match.name == "threads") {
        int64_t threads = 0;
        const int result = ReadCodecInteger("threads", value, threads);
        if (result < 0) return s.InvalidValue(w, value, AvErrorText(result));
        if (threads > kMaxThreads)
            return s.InvalidValue(w, value, "at most " + std::to_string(kMaxThreads) + " threads");
    }
    // Only output-side codec options are diverted. "b" with a v or a specifier goes to the
    // bit-rate fields, for example "-vb 2M" when the lookup splits it into "b" and "v". A plain
    // "threads" sets output.threads. Everything else falls through.
    if (s.side == kOutputSide && (match.targets & kCodecOption)) {
        const bool toVideo = !match.specifier.empty() && SpecifierSelectsType(match.specifier, 'v');
        const bool toAudio = !match.specifier.empty() && SpecifierSelectsType(match.specifier, 'a');
        if (match.name == "b" && (toVideo || toAudio)) return StoreBitRate(s, w, toVideo ? 'v' : 'a', value);
        if (match.name == "threads" && match.specifier.empty()) {
            int64_t threads = 0;
            const int result = ReadCodecInteger("threads", value, threads);
            if (result < 0) return s.InvalidValue(w, value, AvErrorText(result));
            s.output.threads = static_cast<int>(threads);
            return true;
        }
    }
    // Input options go to the input list. AddGenericOption checks the specifier and value, and a
    // later entry with the same name and specifier replaces an earlier one.
    std::vector<GenericOption>& options = s.side == kInputSide ? s.input.options : s.output.options;
    return AddGenericOption(match, match.name, match.specifier, w.written, value, options, s.error);
}

// The value word is taken with ++i, so it is never read as an option even when it starts with a
// dash ("-ss -5"). Order of tests: the tool table, the unsupported list, the AVOption tables, then
// the "no" forms; anything else fails.
bool ParseWords(const std::string& text, ParseState& s) {
    const std::vector<std::string> words = SplitCommandLine(text);
    const char* sideName = s.side == kInputSide ? "input" : "output";
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Refuses bare words such as file names and a lone "-".
        if (word.size() < 2 || word[0] != '-')
            return s.Fail("Unexpected word '" + word + "' in the " + sideName +
                          " options: an option such as -b:v was expected.");
        const OptionWord w = SplitOptionWord(word);
        const bool hasNext = i + 1 < words.size();

        if (const ToolOption* tool = FindToolOption(w.name)) {
            if (!(tool->sides & s.side))
                return s.Fail("Option '" + w.written + "' cannot be applied to the " + sideName + ".");
            if (tool->takesValue && !hasNext) return s.Fail("Missing argument for option '" + w.written + "'.");
            // Flag options get an empty value; i is advanced only when a value is taken.
            const std::string value = tool->takesValue ? words[++i] : std::string();
            if (!tool->handler(s, w, value)) return false;
            continue;
        }
        if (IsUnsupportedToolOption(w.name)) return s.Fail("Option '" + w.written + "' is not supported.");

        GenericMatch match;
        // The whole word is passed because the lookup splits the specifier itself and also
        // recognises prefixed forms such as "astrict".
        if (LookUpGenericOption(w.written, match)) {
            // A known but refused name (the scaler's sizes and formats) fails before its value is
            // consumed.
            if (!match.refusal.empty()) return s.Fail(match.refusal);
            if (!hasNext) return s.Fail("Missing argument for option '" + w.written + "'.");
            if (!HandleGeneric(s, w, match, words[++i])) return false;
            continue;
        }
        // The tool's boolean options also take a "no" form: -novn.
        if (w.written.size() > 2 && w.written.compare(0, 2, "no") == 0) {
            const std::string flag = w.written.substr(2);
            if (flag == "vn" || flag == "an" || flag == "sn") {
                SetDisabled(s, flag, false);
                continue;
            }
        }
        return s.Fail("Unrecognized option '" + w.written + "'.");
    }
    return true;
}

}  // namespace

bool ParseInputOptions(const std::string& text, InputSpec& spec, std::string& error) {
    // The state starts from a copy of spec, so options add to what spec already holds. spec is
    // replaced only on success, so a failed parse leaves it as it was and only error changes.
    ParseState state{kInputSide, spec, {}, {}};
    if (!ParseWords(text, state)) {
        error = state.error;
        return false;
    }
    spec = std::move(state.input);
    return true;
}

bool ParseOutputOptions(const std::string& text, OutputSpec& spec, std::string& error) {
    // Same as the input case, with the copy of spec in the output slot.
    ParseState state{kOutputSide, {}, spec, {}};
    if (!ParseWords(text, state)) {
        error = state.error;
        return false;
    }
    spec = std::move(state.output);
    return true;
}

}  // namespace orbisk

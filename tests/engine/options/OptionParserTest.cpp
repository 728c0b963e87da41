/*
 * Checks ParseOutputOptions and ParseInputOptions, which read an option text in the ffmpeg tool's
 * syntax into an OutputSpec or InputSpec, with failure reported through the bool and the error
 * string. Known options fill typed fields: bit rates in bits per second, times in microseconds,
 * and frame rates and aspects as rationals, with aspects reduced to lowest terms. Other options
 * the libraries know go into the options list, tagged with the targets they are routed to. A
 * failed parse leaves the spec as it was, and a file name set beforehand survives a successful
 * one.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/options/OptionParser.h"

namespace orbisk {
namespace {

// A refused parse fails the current test with the text and error, but the spec is still returned
// so later checks run and report too.
OutputSpec ParseOutputOk(const std::string& text) {
    OutputSpec spec;
    std::string error;
    EXPECT_TRUE(ParseOutputOptions(text, spec, error)) << text << " -> " << error;
    return spec;
}

InputSpec ParseInputOk(const std::string& text) {
    InputSpec spec;
    std::string error;
    EXPECT_TRUE(ParseInputOptions(text, spec, error)) << text << " -> " << error;
    return spec;
}

// Returns the first entry with that name, or null; callers that expect a single entry check the
// list size separately.
const GenericOption* FindOption(const std::vector<GenericOption>& options, const std::string& name) {
    for (const GenericOption& option : options)
        if (option.name == name) return &option;
    return nullptr;
}

// The texts the option builder writes for its worked examples.
TEST(OptionParserTest, ReadsTheMp4WorkedExample) {
    // Every field the text does not name must keep its default: kNoTime for times, 0 channels, a
    // zero denominator for no aspect, and an empty options list.
    const OutputSpec spec = ParseOutputOk(
        " -b:a 128k -b:v 1136k -ar 44100 -r 30 -c:a libmp3lame -c:v libx264 -threads 4 -pix_fmt yuv420p -sn");
    EXPECT_EQ(spec.audioBitRate, 128000);
    EXPECT_EQ(spec.videoBitRate, 1136000);
    EXPECT_EQ(spec.sampleRate, 44100);
    EXPECT_EQ(spec.frameRate, (Rational{30, 1}));
    EXPECT_EQ(spec.audioCodec, "libmp3lame");
    EXPECT_EQ(spec.videoCodec, "libx264");
    EXPECT_EQ(spec.threads, 4);
    EXPECT_EQ(spec.pixelFormat, "yuv420p");
    EXPECT_FALSE(spec.noVideo);
    EXPECT_FALSE(spec.noAudio);
    EXPECT_EQ(spec.seekStart, kNoTime);
    EXPECT_EQ(spec.duration, kNoTime);
    EXPECT_EQ(spec.channels, 0);
    EXPECT_EQ(spec.aspect.den, 0);
    // 700000 µs is 0.7 s.
    EXPECT_EQ(spec.muxDelay, 700000) << "the tool's default";
    EXPECT_EQ(spec.muxPreload, 0);
    EXPECT_TRUE(spec.options.empty());
}

TEST(OptionParserTest, ReadsTheMuxTimingInSeconds) {
    const OutputSpec spec = ParseOutputOk("-muxdelay 0.2 -muxpreload 0.5");
    // muxdelay and muxpreload are read in seconds and stored in microseconds: 0.2 gives 200000.
    EXPECT_EQ(spec.muxDelay, 200000);
    EXPECT_EQ(spec.muxPreload, 500000);
    EXPECT_TRUE(spec.options.empty()) << "tool options, not the muxer's own";
}

TEST(OptionParserTest, ReadsThe3gpWorkedExampleWithWatermark) {
    // 12.2k gives 12200 and 176:144 reduces to 11/9. "-astrict experimental" becomes one generic
    // "strict" option with specifier "a", routed to codecs only. The filter's double backslashes
    // survive because backslashes not before a quote are literal.
    const OutputSpec spec = ParseOutputOk(
        " -b:a 12.2k -b:v 122k -aspect 176:144 -ac 1 -ar 8000 -r 15 -c:a aac -astrict experimental -c:v h263"
        " -vf \"movie=C\\\\:/Conv/Tmp/1.png [watermark]; [in] [watermark] overlay=20:20, scale=176:144 [out]\" -sn");
    EXPECT_EQ(spec.audioBitRate, 12200);
    EXPECT_EQ(spec.videoBitRate, 122000);
    EXPECT_EQ(spec.aspect, (Rational{11, 9}));
    EXPECT_EQ(spec.channels, 1);
    EXPECT_EQ(spec.sampleRate, 8000);
    EXPECT_EQ(spec.frameRate, (Rational{15, 1}));
    EXPECT_EQ(spec.audioCodec, "aac");
    EXPECT_EQ(spec.videoCodec, "h263");
    EXPECT_EQ(spec.videoFilter,
              "movie=C\\\\:/Conv/Tmp/1.png [watermark]; [in] [watermark] overlay=20:20, scale=176:144 [out]");
    ASSERT_EQ(spec.options.size(), 1u);
    EXPECT_EQ(spec.options[0].name, "strict");
    EXPECT_EQ(spec.options[0].specifier, "a");
    EXPECT_EQ(spec.options[0].value, "experimental");
    EXPECT_EQ(spec.options[0].targets, unsigned(kCodecOption));
}

TEST(OptionParserTest, ReadsAudioOnlyAndClipTexts) {
    const InputSpec input = ParseInputOk(" -f mpegts -ss 299.5 -vn");
    EXPECT_EQ(input.format, "mpegts");
    // 299.5 s gives 299500000 µs.
    EXPECT_EQ(input.seekStart, 299500000);
    EXPECT_TRUE(input.noVideo);

    const OutputSpec mp3 = ParseOutputOk(" -b:a 192k -vn -ar 48000 -c:a libmp3lame -sn");
    EXPECT_TRUE(mp3.noVideo);
    EXPECT_EQ(mp3.audioBitRate, 192000);

    const OutputSpec clip = ParseOutputOk(" -b:a 64k -ss 10 -t 10.04 -f psp");
    // 10 s and 10.04 s give 10000000 and 10040000 µs.
    EXPECT_EQ(clip.seekStart, 10000000);
    EXPECT_EQ(clip.duration, 10040000);
    EXPECT_EQ(clip.format, "psp");
}

TEST(OptionParserTest, KeepsTheFileNameAndLeavesSpecAloneOnFailure) {
    OutputSpec spec;
    spec.fileName = "/out/clip_new001.mp4";
    std::string error;
    ASSERT_TRUE(ParseOutputOptions(" -b:a 64k", spec, error)) << error;
    EXPECT_EQ(spec.fileName, "/out/clip_new001.mp4");
    EXPECT_EQ(spec.audioBitRate, 64000);

    // The parse reads -b:v before failing on -foo, yet videoBitRate stays 0 and the earlier 64000
    // stays, so the spec is written only when the whole text parses.
    EXPECT_FALSE(ParseOutputOptions(" -b:v 100k -foo 1", spec, error));
    EXPECT_EQ(spec.videoBitRate, 0) << "a failed parse must not half-fill the output settings";
    EXPECT_EQ(spec.audioBitRate, 64000);

    InputSpec input;
    input.fileName = "/in/a.avi";
    ASSERT_TRUE(ParseInputOptions("", input, error));
    EXPECT_EQ(input.fileName, "/in/a.avi");
}

// Each row: an output text and what it must set, read back as text.
struct ValueCase {
    // field is a key that FieldText understands; expected is the field's value as text.
    const char* text;
    const char* field;
    std::string expected;
};

// Renders one field as text so a single table can compare numbers, rationals (as num/den), strings
// and flags (as yes/no). An unknown key gives "?", which matches no expected value.
std::string FieldText(const OutputSpec& s, const std::string& field) {
    auto ratio = [](Rational r) { return std::to_string(r.num) + "/" + std::to_string(r.den); };
    if (field == "vb") return std::to_string(s.videoBitRate);
    if (field == "ab") return std::to_string(s.audioBitRate);
    if (field == "ar") return std::to_string(s.sampleRate);
    if (field == "ac") return std::to_string(s.channels);
    if (field == "r") return ratio(s.frameRate);
    if (field == "aspect") return ratio(s.aspect);
    if (field == "ss") return std::to_string(s.seekStart);
    if (field == "t") return std::to_string(s.duration);
    if (field == "threads") return std::to_string(s.threads);
    if (field == "pix") return s.pixelFormat;
    if (field == "vcodec") return s.videoCodec;
    if (field == "acodec") return s.audioCodec;
    if (field == "vf") return s.videoFilter;
    if (field == "af") return s.audioFilter;
    if (field == "novideo") return s.noVideo ? "yes" : "no";
    return "?";
}

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.text; }

class OptionValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(OptionValueTest, ReadsTheValueAsTheToolDoes) {
    const OutputSpec spec = ParseOutputOk(GetParam().text);
    EXPECT_EQ(FieldText(spec, GetParam().field), GetParam().expected) << GetParam().text;
}

// k and M are powers of ten and Ki a power of two, so 64Ki is 65536. A repeated option keeps its
// last value (12.2k then 24k gives 24000). ntsc gives 30000/1001, and 1:02.25 is 62.25 s, or
// 62250000 µs. "auto" threads gives 0, and the names h264 and mp3 become libx264 and libmp3lame. A
// leading + on the pixel format is dropped, and -novn undoes -vn.
INSTANTIATE_TEST_SUITE_P(Values, OptionValueTest,
                         ::testing::ValuesIn(std::vector<ValueCase>{
                             {"-b:v 1.5M", "vb", "1500000"},
                             {"-b:v 64Ki", "vb", "65536"},
                             {"-b:v 2000000", "vb", "2000000"},
                             {"-b 800k", "vb", "800000"},
                             {"-vb 500k", "vb", "500000"},
                             {"-b:v:0 300k", "vb", "300000"},
                             {"-ab 96k", "ab", "96000"},
                             {"-b:a:0 32k", "ab", "32000"},
                             {"-b:a 12.2k -b:a 24k", "ab", "24000"},
                             {"-ar 44.1k", "ar", "44100"},
                             {"-ar:a 22050", "ar", "22050"},
                             {"-ac 2", "ac", "2"},
                             {"-r ntsc", "r", "30000/1001"},
                             {"-r 29.97", "r", "2997/100"},
                             {"-r 24000/1001", "r", "24000/1001"},
                             {"-r:v 25", "r", "25/1"},
                             {"-aspect 16:9", "aspect", "16/9"},
                             {"-aspect 320:240", "aspect", "4/3"},
                             {"-aspect 240:320", "aspect", "3/4"},
                             {"-aspect 1.5", "aspect", "3/2"},
                             {"-ss 83.5", "ss", "83500000"},
                             {"-ss 1:02.25", "ss", "62250000"},
                             {"-ss 01:00:00", "ss", "3600000000"},
                             {"-ss -1.5", "ss", "-1500000"},
                             {"-t 60", "t", "60000000"},
                             {"-t 12.04", "t", "12040000"},
                             {"-t 0.000001", "t", "1"},
                             {"-threads auto", "threads", "0"},
                             {"-threads 3", "threads", "3"},
                             {"-pix_fmt +yuv420p", "pix", "yuv420p"},
                             {"-c:v h264", "vcodec", "libx264"},
                             {"-vcodec mpeg4", "vcodec", "mpeg4"},
                             {"-codec:v:0 wmv2", "vcodec", "wmv2"},
                             {"-acodec ac3", "acodec", "ac3"},
                             {"-codec:a mp3", "acodec", "libmp3lame"},
                             {"-c:a wmav2", "acodec", "wmav2"},
                             {"-filter:v hflip", "vf", "hflip"},
                             {"-af volume=2", "af", "volume=2"},
                             {"-filter:a \"volume=0.5, aresample=8000\"", "af", "volume=0.5, aresample=8000"},
                             {"-vn -novn", "novideo", "no"},
                         }));

struct GenericCase {
    const char* text;
    GenericOption expected;
};

void PrintTo(const GenericCase& c, std::ostream* os) { *os << c.text; }

class GenericOptionTest : public ::testing::TestWithParam<GenericCase> {};

// The text must give exactly one generic entry, with its name, the specifier after the colon, its
// value, and the set of target bits it is routed to.
TEST_P(GenericOptionTest, RoutesLikeTheTool) {
    const OutputSpec spec = ParseOutputOk(GetParam().text);
    const GenericOption& want = GetParam().expected;
    const GenericOption* got = FindOption(spec.options, want.name);
    ASSERT_NE(got, nullptr) << GetParam().text;
    EXPECT_EQ(got->specifier, want.specifier);
    EXPECT_EQ(got->value, want.value);
    EXPECT_EQ(got->targets, want.targets);
    // A repeated option word replaces its entry rather than adding a second one.
    EXPECT_EQ(spec.options.size(), 1u) << "one option word, one entry";
}

// -vprofile is read as profile with specifier v. -strict goes to both codecs and the format, while
// movflags and muxrate go to the format only. sws_flags goes to the scaler and dither_method to
// the resampler.
INSTANTIATE_TEST_SUITE_P(Generic, GenericOptionTest,
                         ::testing::ValuesIn(std::vector<GenericCase>{
                             {"-crf:v 23", {"crf", "v", "23", kCodecOption}},
                             {"-crf 20 -crf 23", {"crf", "", "23", kCodecOption}},
                             {"-preset veryfast", {"preset", "", "veryfast", kCodecOption}},
                             {"-g 12", {"g", "", "12", kCodecOption}},
                             {"-vprofile baseline", {"profile", "v", "baseline", kCodecOption}},
                             {"-profile:v high", {"profile", "v", "high", kCodecOption}},
                             {"-b:1 100k", {"b", "1", "100k", kCodecOption}},
                             {"-strict experimental", {"strict", "", "experimental", kCodecOption | kFormatOption}},
                             {"-flags +global_header", {"flags", "", "+global_header", kCodecOption}},
                             {"-movflags +faststart", {"movflags", "", "+faststart", kFormatOption}},
                             {"-muxrate 10M", {"muxrate", "", "10M", kFormatOption}},
                             {"-sws_flags lanczos", {"sws_flags", "", "lanczos", kScaleOption}},
                             {"-dither_method triangular", {"dither_method", "", "triangular", kResampleOption}},
                         }));

TEST(OptionParserTest, PassesDemuxerAndDecoderOptionsOnTheInput) {
    // On the input, -analyzeduration and -fflags go to the demuxer and -threads to the decoder. -t
    // fills the duration field instead of the list, so only three entries remain.
    const InputSpec spec = ParseInputOk("-analyzeduration 10M -fflags +genpts -threads 2 -t 5");
    ASSERT_EQ(spec.options.size(), 3u);
    EXPECT_EQ(FindOption(spec.options, "analyzeduration")->targets, unsigned(kFormatOption));
    EXPECT_EQ(FindOption(spec.options, "fflags")->value, "+genpts");
    EXPECT_EQ(FindOption(spec.options, "threads")->targets, unsigned(kCodecOption));
    EXPECT_EQ(spec.duration, 5000000);
}

// input picks which parser reads the text; expected need only appear somewhere in the error.
struct ErrorCase {
    const char* text;
    bool input;
    const char* expected;  // a part of the error text
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.text; }

class OptionErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(OptionErrorTest, RefusesWithATextNamingTheOption) {
    std::string error;
    bool ok;
    if (GetParam().input) {
        InputSpec spec;
        ok = ParseInputOptions(GetParam().text, spec, error);
    } else {
        OutputSpec spec;
        ok = ParseOutputOptions(GetParam().text, spec, error);
    }
    EXPECT_FALSE(ok) << GetParam().text;
    // Both a refusal and an error containing the expected words are required; the rest of the
    // wording is left free.
    EXPECT_NE(error.find(GetParam().expected), std::string::npos) << GetParam().text << " -> " << error;
}

// The stream-typed prefix astrict takes no index. An audio codec slot refuses a video encoder, a
// negative bit rate is out of range, and 44k1 is not read as a number. A bare word or a lone dash
// is unexpected. On the input, output-only options such as b:v, vf and muxdelay are refused, and
// -f is checked against input formats.
INSTANTIATE_TEST_SUITE_P(Errors, OptionErrorTest,
                         ::testing::ValuesIn(std::vector<ErrorCase>{
                             {"-foo 1", false, "Unrecognized option 'foo'."},
                             {"-astrict:0 experimental", false, "Unrecognized option 'astrict:0'."},
                             {"-c:v bar", false, "Unknown encoder 'bar'."},
                             {"-c:a libx264", false, "Invalid encoder type 'libx264'"},
                             {"-c:v copy", false, "copy) is not supported"},
                             {"-c libx264", false, "needs a stream type"},
                             {"-filter hflip", false, "needs a stream type"},
                             {"-b:v 12x", false, "Invalid value '12x' for option 'b:v': Invalid argument."},
                             {"-b:v -5k", false,
                              "Invalid value '-5k' for option 'b:v': Numerical result out of range."},
                             {"-b:v", false, "Missing argument for option 'b:v'."},
                             {"-b:a 64k -crf", false, "Missing argument for option 'crf'."},
                             {"-f nosuchformat", false, "Unknown output format 'nosuchformat'"},
                             {"-pix_fmt yuv999", false, "Unknown pixel format 'yuv999'"},
                             {"-r abc", false, "Invalid value 'abc' for option 'r'"},
                             {"-r 0", false, "Invalid value '0' for option 'r'"},
                             {"-aspect 0", false, "Invalid value '0' for option 'aspect'"},
                             {"-aspect 4:x", false, "Invalid value '4:x' for option 'aspect'"},
                             {"-ar 44100.5", false, "Invalid value '44100.5' for option 'ar'"},
                             {"-ar 44k1", false, "Invalid value '44k1' for option 'ar'"},
                             {"-ac 0", false, "Invalid value '0' for option 'ac'"},
                             {"-ar:v 44100", false, "Stream specifier 'v' of option 'ar:v' is not supported."},
                             {"-t abc", false, "Invalid value 'abc' for option 't'"},
                             {"-t -5", false, "a duration cannot be negative"},
                             {"-ss 1:2:3:4", false, "Invalid value '1:2:3:4' for option 'ss'"},
                             {"-threads -2", false, "Invalid value '-2' for option 'threads'"},
                             {"-crf:x 23", false, "Invalid stream specifier 'x' in option 'crf:x'"},
                             {"-strict bogus", false, "Invalid value 'bogus' for option 'strict'"},
                             {"-movflags +nonsense", false, "Invalid value '+nonsense' for option 'movflags'"},
                             {"-g ten", false, "Invalid value 'ten' for option 'g'"},
                             {"-muxdelay x", false, "Invalid value 'x' for option 'muxdelay'"},
                             {"-muxpreload -1", false, "Invalid value '-1' for option 'muxpreload'"},
                             {"-muxdelay 0.7", true, "Option 'muxdelay' cannot be applied to the input."},
                             {"-map 0", false, "Option 'map' is not supported."},
                             {"-s 320x240", false, "Option 's' is not supported."},
                             {"-srcw 100", false, "Option 'srcw' cannot be given"},
                             {"128k", false, "Unexpected word '128k'"},
                             {"-b:a 64k -", false, "Unexpected word '-'"},
                             {"-b:v 100k", true, "Option 'b:v' cannot be applied to the input."},
                             {"-vf hflip", true, "Option 'vf' cannot be applied to the input."},
                             {"-f nosuchformat", true, "Unknown input format 'nosuchformat'"},
                             {"-ss", true, "Missing argument for option 'ss'."},
                         }));

}  // namespace
}  // namespace orbisk

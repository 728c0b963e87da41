// The same option words given to Debian's ffmpeg tool and to the parser: what
// the tool wrote (judged by ffprobe) must be what the parser read.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "engine/options/OptionParser.h"
#include "support/MediaFixtures.h"

namespace orbisk {
namespace {

using test::Probe;
using test::ProbeResult;
using test::RunCommand;
using test::ShellQuote;
using test::TempDir;

// Three seconds of tone at 44100 Hz, longer than every -t tested, so a cut to 1.5 or 1.25 s shows
// in the probed duration.
constexpr const char* kTone = "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=3";
// A 0.4 s, 64x48 test picture at 25 fps, just ten frames, so each video case encodes quickly.
constexpr const char* kPicture = "-f lavfi -i testsrc=size=64x48:rate=25:duration=0.4";

// Writes the fraction as stored, so {30000, 1001} with '/' gives "30000/1001". Nothing is reduced
// here: the parser must already hold the form the probe prints, as for "-aspect 176:144", whose
// case name marks it reduced.
std::string Ratio(Rational r, char separator) { return std::to_string(r.num) + separator + std::to_string(r.den); }

// Turns microseconds into seconds with six decimals, e.g. 1500000 gives "1.500000", the text the
// probed format.duration is compared with.
std::string Seconds(int64_t micros) {
    // 32 bytes hold any int64 value shown this way: at most 13 whole digits, sign, point and six
    // decimals.
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(micros) / 1e6);
    return text;
}

// One row of the suite. Both conversion functions below must yield the same text for the parser's
// reading to count as the tool's.
struct ToolCase {
    const char* name;
    const char* source;  // the tool's input
    const char* words;   // the option words under test, given to both
    const char* extras;  // further words only the tool needs (encoder, -y ...)
    const char* file;    // output file name; its extension picks the muxer
    std::string (*probed)(const ProbeResult&);
    std::string (*parsed)(const OutputSpec&);
};

// Lets gtest name a failing case by its option words instead of dumping the struct's bytes.
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.words; }

class OptionParserToolTest : public ::testing::TestWithParam<ToolCase> {};

TEST_P(OptionParserToolTest, ReadsTheWordsAsTheToolDoes) {
    const ToolCase& c = GetParam();
    OutputSpec spec;
    std::string error;
    // Parsing comes first, so words the parser refuses fail the case before any tool run.
    ASSERT_TRUE(ParseOutputOptions(c.words, spec, error)) << error;

    // Every case has its own file name, so cases never overwrite each other's output.
    const std::string out = TempDir() + "/" + c.file;
    std::string log;
    // The words come after the input, so ffmpeg applies them to the output. -nostdin keeps the
    // tool off the terminal, and 2>&1 puts its errors in the log.
    const std::string command = std::string("ffmpeg -y -hide_banner -loglevel error -nostdin ") + c.source + " " +
                                c.words + " " + c.extras + " " + ShellQuote(out) + " 2>&1";
    ASSERT_EQ(RunCommand(command, &log), 0) << command << "\n" << log;
    const ProbeResult probe = Probe(out);
    ASSERT_TRUE(probe.ok);
    // Worked examples: "-b:a 0.16M" must read as 160000, "-ar 22.05k" as 22050, "-r ntsc" as
    // 30000/1001, and "-c:v h264" as the libx264 encoder, since the probe's h264 is mapped to that
    // name.
    EXPECT_EQ(c.parsed(spec), c.probed(probe)) << c.words;
}

// The last argument names each test after its case, so each name must be unique and use only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Tool, OptionParserToolTest,
    ::testing::ValuesIn(std::vector<ToolCase>{
        {"DurationMinutesSeconds", kTone, "-t 0:01.5", "", "t1.wav",
         [](const ProbeResult& p) { return p.Get("format.duration"); },
         [](const OutputSpec& s) { return Seconds(s.duration); }},
        {"DurationFraction", kTone, "-t 1.25", "", "t2.wav",
         [](const ProbeResult& p) { return p.Get("format.duration"); },
         [](const OutputSpec& s) { return Seconds(s.duration); }},
        {"SampleRateWithSuffix", kTone, "-ar 22.05k", "", "ar.wav",
         [](const ProbeResult& p) { return p.Stream("audio", "sample_rate"); },
         [](const OutputSpec& s) { return std::to_string(s.sampleRate); }},
        {"Channels", kTone, "-ac 1", "", "ac.wav", [](const ProbeResult& p) { return p.Stream("audio", "channels"); },
         [](const OutputSpec& s) { return std::to_string(s.channels); }},
        {"AudioBitRateWithSuffix", kTone, "-b:a 0.16M", "-c:a mp2", "ab.mp2",
         [](const ProbeResult& p) { return p.Stream("audio", "bit_rate"); },
         [](const OutputSpec& s) { return std::to_string(s.audioBitRate); }},
        {"AudioBitRateOldForm", kTone, "-ab 96k", "-c:a mp2", "ab2.mp2",
         [](const ProbeResult& p) { return p.Stream("audio", "bit_rate"); },
         [](const OutputSpec& s) { return std::to_string(s.audioBitRate); }},
        {"FrameRateAbbreviation", kPicture, "-r ntsc", "-c:v mpeg4", "r1.avi",
         [](const ProbeResult& p) { return p.Stream("video", "avg_frame_rate"); },
         [](const OutputSpec& s) { return Ratio(s.frameRate, '/'); }},
        {"FrameRateDecimal", kPicture, "-r 29.97", "-c:v mpeg4", "r2.avi",
         [](const ProbeResult& p) { return p.Stream("video", "avg_frame_rate"); },
         [](const OutputSpec& s) { return Ratio(s.frameRate, '/'); }},
        {"AspectDecimal", kPicture, "-aspect 1.7777", "-c:v mpeg4", "a1.avi",
         [](const ProbeResult& p) { return p.Stream("video", "display_aspect_ratio"); },
         [](const OutputSpec& s) { return Ratio(s.aspect, ':'); }},
        {"AspectRatioReduced", kPicture, "-aspect 176:144", "-c:v mpeg4", "a2.avi",
         [](const ProbeResult& p) { return p.Stream("video", "display_aspect_ratio"); },
         [](const OutputSpec& s) { return Ratio(s.aspect, ':'); }},
        {"PixelFormat", kPicture, "-pix_fmt yuv444p", "-c:v libx264 -preset ultrafast", "p.mkv",
         [](const ProbeResult& p) { return p.Stream("video", "pix_fmt"); },
         [](const OutputSpec& s) { return s.pixelFormat; }},
        {"EncoderByCodecName", kPicture, "-c:v h264", "-preset ultrafast", "c.mkv",
         [](const ProbeResult& p) { return p.Stream("video", "codec_name") == "h264" ? std::string("libx264") : ""; },
         [](const OutputSpec& s) { return s.videoCodec; }},
    }),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return info.param.name; });

}  // namespace
}  // namespace orbisk

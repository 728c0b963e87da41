// The transcoding run judged against the ffmpeg tool: the same option texts go
// to `ffmpeg` and to Transcoder::Run, and ffprobe compares what both wrote.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "TranscodeRun.h"
#include "support/MediaFixtures.h"
#include "support/QuietFfmpeg.h"

namespace orbisk {
namespace {

namespace fs = std::filesystem;
using test::MakeMedia;
using test::Probe;
using test::ProbeResult;
using test::RunCommand;
using test::RunTranscode;
using test::ShellQuote;
using test::TempDir;
using test::TranscodeRun;

// 2 s of 320x240 at 29.97 frames per second with 48 kHz stereo sound: the
// builder's Auto values for it are -r 30, -ar 48000, -b:a 96k.
std::string Source() {
    // Both lavfi inputs last 2 s, so -shortest changes nothing here; -g 15 at about 29.97 frames
    // per second puts a key frame roughly every half second.
    return MakeMedia("transcoder-av.mp4",
                     "-f lavfi -i testsrc=size=320x240:rate=30000/1001:duration=2 "
                     "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 -ac 2 "
                     "-c:v libx264 -preset ultrafast -g 15 -pix_fmt yuv420p -c:a aac -b:a 96k -shortest");
}

// 3 s with a key frame every second, for cutting.
std::string ClipSource() {
    // At 25 frames per second, -g 25 puts key frames at 0, 1 and 2 s. InputSeekToKeyFrame's -ss 1
    // lands on one of them, while InputSeek's -ss 1.2 falls between two.
    return MakeMedia("transcoder-clip.mp4",
                     "-f lavfi -i testsrc=size=160x120:rate=25:duration=3 "
                     "-f lavfi -i sine=frequency=1000:sample_rate=44100:duration=3 "
                     "-c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p -c:a aac -shortest");
}

// Callers add a "-engine" or "-tool" suffix to the name, so the two outputs of one case sit side
// by side in the shared temp folder and neither overwrites the other.
std::string OutputPath(const std::string& name) { return (fs::path(TempDir()) / name).string(); }

// What the tool writes for the same option texts.
std::string RunTool(const std::string& source, const std::string& inputText, const std::string& outputText,
                    const std::string& target) {
    // Removing the target first means that, if the tool fails, a file left by an earlier test run
    // cannot be probed as though this run wrote it.
    fs::remove(target);
    std::string out;
    // inputText goes before -i so it acts on reading the source (a seek, a forced demuxer such as
    // -f mpegts), and outputText goes after it so it acts on the target. This is the same split
    // RunTranscode takes. 2>&1 folds the tool's errors into `out` so a failure prints them.
    int rc = RunCommand("ffmpeg -nostdin -y -hide_banner -loglevel error " + inputText + " -i " + ShellQuote(source) +
                            " " + outputText + " " + ShellQuote(target) + " 2>&1",
                        &out);
    // A failing tool run is only recorded as a failure here; the path is still returned, and
    // callers stop at their own checks, such as ASSERT_TRUE(expected.ok).
    EXPECT_EQ(rc, 0) << out;
    return target;
}

// An absent key or "N/A" gives -1 instead of letting stod throw, so a missing duration shows up as
// a number mismatch in EXPECT_NEAR.
double Seconds(const ProbeResult& probe, const std::string& key) {
    std::string text = probe.Get(key);
    return text.empty() || text == "N/A" ? -1 : std::stod(text);
}

// Fingerprint of all decoded samples of the first audio stream.
std::string AudioHash(const std::string& path) {
    std::string out;
    // The md5 muxer digests every decoded sample of the first audio stream into one line. Two
    // files therefore match only when their decoded sound is identical, whatever their containers
    // or packet layout.
    RunCommand("ffmpeg -nostdin -loglevel error -i " + ShellQuote(path) + " -map 0:a:0 -f md5 - 2>/dev/null", &out);
    return out;
}

// Frame-exact fingerprint of every decoded video frame.
std::vector<std::string> VideoFrameHashes(const std::string& path) {
    // framemd5 writes one line per decoded frame of the first video stream, with header lines that
    // start with '#'.
    std::string out;
    RunCommand("ffmpeg -nostdin -loglevel error -i " + ShellQuote(path) + " -map 0:v:0 -f framemd5 - 2>/dev/null",
               &out);
    std::vector<std::string> hashes;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        // Only the last comma-separated field, the frame's hash, is kept. The earlier fields
        // (stream, timestamps, size) drop out, so the list compares picture content in order
        // rather than timing.
        hashes.push_back(line.substr(line.rfind(',') + 1));
    }
    return hashes;
}

// ---------------------------------------------------------------------------
// Every catalogue format with every setting on Auto, as the builder writes it.

struct FormatRow {
    // Also used as the gtest name, so it must stay a valid identifier and unique across rows.
    const char* name;
    const char* extension;
    // Placed before -i on both the tool and engine side; the audio-only rows pass -vn here as well
    // as in outputText.
    const char* inputText;
    const char* outputText;
};

// Each row is the option text the builder writes for Source() with every setting on Auto. For
// example, 29.97 frames per second becomes -r 30 and the 96k source bitrate becomes -b:a 96k.
const FormatRow kFormatRows[] = {
    {"Row00_3GP", ".3gp", "",
     " -b:a 12.2k -b:v 122k -aspect 176:144 -ac 1 -ar 8000 -r 15 -c:a aac -astrict experimental -c:v h263 "
     "-vf \"scale=176:144\" -sn"},
    {"Row01_AVI", ".avi", "", " -b:a 96k -b:v 398k -ar 48000 -r 30 -c:a libmp3lame -c:v libxvid -sn"},
    {"Row02_FLV", ".flv", "",
     " -b:a 96k -b:v 284k -ar 44100 -r 30 -c:a libmp3lame -c:v libx264 -threads 4 -pix_fmt yuv420p -sn"},
    {"Row03_MKV", ".mkv", "",
     " -b:a 96k -b:v 284k -ar 48000 -r 30 -c:a libmp3lame -c:v libx264 -threads 4 -pix_fmt yuv420p -sn"},
    {"Row04_MOV", ".mov", "",
     " -b:a 96k -b:v 284k -ar 48000 -r 30 -c:a libmp3lame -c:v libx264 -threads 4 -pix_fmt yuv420p -sn"},
    {"Row05_MP4", ".mp4", "",
     " -b:a 96k -b:v 284k -ar 48000 -r 30 -c:a libmp3lame -c:v libx264 -threads 4 -pix_fmt yuv420p -sn"},
    {"Row06_iPhoneH264", ".mp4", "",
     " -b:a 96k -b:v 284k -aspect 320:240 -ar 48000 -r 30 -c:a libmp3lame -c:v libx264 -vf \"scale=320:240\" "
     "-threads 4 -pix_fmt yuv420p -sn"},
    {"Row07_iPhoneMpeg4", ".mp4", "",
     " -b:a 96k -b:v 513k -aspect 320:240 -ar 48000 -r 30 -c:a libmp3lame -c:v mpeg4 -vf \"scale=320:240\" -sn"},
    {"Row08_iPodH264", ".mp4", "",
     " -b:a 96k -b:v 284k -aspect 320:240 -ar 48000 -r 30 -c:a libmp3lame -c:v libx264 -vf \"scale=320:240\" "
     "-threads 4 -pix_fmt yuv420p -sn"},
    {"Row09_iPodMpeg4", ".mp4", "",
     " -b:a 96k -b:v 513k -aspect 320:240 -ar 48000 -r 30 -c:a libmp3lame -c:v mpeg4 -vf \"scale=320:240\" -sn"},
    {"Row10_PspH264", ".mp4", "",
     " -b:a 96k -b:v 284k -aspect 320:240 -f psp -ar 48000 -r 30 -c:a libmp3lame -c:v libx264 "
     "-vf \"scale=320:240\" -threads 4 -pix_fmt yuv420p -sn"},
    {"Row11_PspMpeg4", ".mp4", "",
     " -b:a 96k -b:v 513k -aspect 320:240 -f psp -ar 48000 -r 30 -c:a libmp3lame -c:v mpeg4 "
     "-vf \"scale=320:240\" -sn"},
    {"Row12_MPG", ".mpg", "", " -b:a 96k -b:v 439k -ar 48000 -r 30 -c:a ac3 -c:v mpeg1video -sn"},
    {"Row13_WMV", ".wmv", "", " -b:a 96k -b:v 439k -ar 48000 -r 30 -c:a wmav2 -c:v wmv2 -sn"},
    {"Row14_AAC", ".aac", " -vn", " -b:a 96k -vn -ar 48000 -c:a aac -astrict experimental -sn"},
    {"Row15_AC3", ".ac3", " -vn", " -b:a 96k -vn -ar 48000 -c:a ac3 -sn"},
    {"Row16_MP3", ".mp3", " -vn", " -b:a 96k -vn -ar 48000 -c:a libmp3lame -sn"},
    {"Row17_WAV", ".wav", " -vn", " -b:a 96k -vn -ar 48000 -c:a wmav2 -sn"},
    {"Row18_WMA", ".wma", " -vn", " -b:a 96k -vn -ar 48000 -c:a wmav2 -sn"},
};

class FormatRowTest : public ::testing::TestWithParam<FormatRow> {};

// Each row is run once through the tool and once through the engine with identical texts;
// ffprobe's view of the tool's file is the expectation.
TEST_P(FormatRowTest, WritesWhatTheToolWrites) {
    const FormatRow& row = GetParam();
    const std::string source = Source();
    const std::string mine = OutputPath(std::string(row.name) + "-engine" + row.extension);
    const std::string theirs =
        RunTool(source, row.inputText, row.outputText, OutputPath(std::string(row.name) + "-tool" + row.extension));

    TranscodeRun outcome = RunTranscode(source, row.inputText, row.outputText, mine);
    ASSERT_TRUE(outcome.result.completed) << outcome.result.error;
    // A completed run must also carry no error text, so warnings along the way must not leak into
    // the result.
    EXPECT_TRUE(outcome.result.error.empty());

    ProbeResult expected = Probe(theirs);
    ProbeResult actual = Probe(mine);
    ASSERT_TRUE(expected.ok);
    ASSERT_TRUE(actual.ok) << "ffprobe cannot read " << mine;

    // format_name catches a wrong muxer, for example when -f psp is ignored and a plain mp4 is
    // written.
    EXPECT_EQ(actual.Get("format.format_name"), expected.Get("format.format_name"));
    EXPECT_EQ(actual.StreamCount("video"), expected.StreamCount("video"));
    EXPECT_EQ(actual.StreamCount("audio"), expected.StreamCount("audio"));
    // tags.encoder is compared too, so the engine must stamp the same encoder tag the tool writes.
    for (const char* field : {"codec_name", "width", "height", "pix_fmt", "r_frame_rate", "avg_frame_rate",
                              "sample_aspect_ratio", "display_aspect_ratio", "disposition.default", "tags.encoder"})
        EXPECT_EQ(actual.Stream("video", field), expected.Stream("video", field)) << "video " << field;
    for (const char* field : {"codec_name", "sample_rate", "channels", "sample_fmt", "disposition.default"})
        EXPECT_EQ(actual.Stream("audio", field), expected.Stream("audio", field)) << "audio " << field;

    const double expectedLength = Seconds(expected, "format.duration");
    // 0.1 s is about three frames at -r 30, which leaves room for container rounding but not for a
    // dropped tail.
    EXPECT_NEAR(Seconds(actual, "format.duration"), expectedLength, 0.1);
    if (expected.StreamCount("video") > 0) {
        // nb_frames comes from the container header and ProbeVideoFrames counts decoded frames, so
        // both the stated and the actual frame counts must agree with the tool's.
        EXPECT_EQ(actual.Stream("video", "nb_frames"), expected.Stream("video", "nb_frames"));
        EXPECT_EQ(test::ProbeVideoFrames(mine).size(), test::ProbeVideoFrames(theirs).size());
    }

    // Progress: the final report counts what was written.
    ASSERT_FALSE(outcome.reports.empty());
    const TranscodeProgress& last = outcome.reports.back();
    EXPECT_EQ(last.hasVideo, expected.StreamCount("video") > 0);
    // Times in the reports are in microseconds. totalTime is the source's 2 s length, independent
    // of the output's own duration.
    EXPECT_NEAR(last.totalTime / 1e6, 2.0, 0.1);
    // outputTime should end at the output's length as the tool wrote it, within 0.15 s.
    EXPECT_NEAR(last.outputTime / 1e6, expectedLength, 0.15);
    EXPECT_GT(last.outputBytes, 0);
    if (last.hasVideo) {
        // MPEG-1 without an end code hides its last picture from the decoder.
        EXPECT_NEAR(last.videoFrames, static_cast<double>(test::ProbeVideoFrames(mine).size()), 1.0);
    }
}

// The lambda names each instance after its row, for example
// AllAuto/FormatRowTest.WritesWhatTheToolWrites/Row12_MPG.
INSTANTIATE_TEST_SUITE_P(AllAuto, FormatRowTest, ::testing::ValuesIn(kFormatRows),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Cutting and filtering, frame-exact: a lossless encoder makes every decoded
// frame comparable with the tool's.

struct ExactCase {
    const char* name;
    const char* inputText;
    const char* outputText;
    // Worked from the 3 s ClipSource. OutputSeekNoLength: 3 - 2.5 = 0.5.
    // ConstantRateAfterOutputSeek: 3 - 0.7 = 2.3. BothSidesSeek: the input -ss 1 leaves 2 s, the
    // output -ss 0.5 skips 0.5 s of that, and -t 1 keeps 1.0.
    double length;                   // seconds the output should last
    const char* codecs = nullptr;    // default kLossless
    const char* extension = ".mkv";  // Matroska keeps variable frame rate; MOV is constant
};

// With ffv1 and pcm_s16le, decoded output equals decoded input. Identical hashes therefore prove
// that the engine chose the same frames and samples as the tool.
const char* const kLossless = " -c:v ffv1 -c:a pcm_s16le -sn";
// For the constant-rate containers: an intra-only encoder at a fixed quantizer keeps its output
// a function of its input alone, so frame hashes still compare.
const char* const kFixedQuality = " -c:v mjpeg -qmin 3 -qmax 3 -c:a pcm_s16le -sn";

class ExactOutputTest : public ::testing::TestWithParam<ExactCase> {};

TEST_P(ExactOutputTest, SameFramesAsTheTool) {
    const ExactCase& c = GetParam();
    const std::string source = ClipSource();
    // The codec text is appended after the case's own options, so cut and filter options always
    // come first in the output text.
    const std::string outputText = std::string(c.outputText) + (c.codecs ? c.codecs : kLossless);
    const std::string theirs =
        RunTool(source, c.inputText, outputText, OutputPath(std::string(c.name) + "-tool" + c.extension));
    const std::string mine = OutputPath(std::string(c.name) + "-engine" + c.extension);
    TranscodeRun outcome = RunTranscode(source, c.inputText, outputText, mine);
    ASSERT_TRUE(outcome.result.completed) << outcome.result.error;

    std::vector<std::string> expected = VideoFrameHashes(theirs);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(VideoFrameHashes(mine), expected);
    // Sound is cut to the sample where the tool cuts it.
    EXPECT_EQ(AudioHash(mine), AudioHash(theirs));

    ProbeResult actual = Probe(mine);
    // Two tolerances: within 0.02 s of the tool, which is half a frame at 25 frames per second,
    // and within 0.15 s of the case's intended length.
    EXPECT_NEAR(Seconds(actual, "format.duration"), Seconds(Probe(theirs), "format.duration"), 0.02);
    EXPECT_NEAR(Seconds(actual, "format.duration"), c.length, 0.15);
    // After a seek, the first stream's timestamps must be shifted so the output begins near 0
    // instead of at the seek point.
    EXPECT_NEAR(Seconds(actual, "streams.stream.0.start_time"), 0.0, 0.05) << "output starts at 0";
    EXPECT_EQ(actual.Stream("video", "width"), Probe(theirs).Stream("video", "width"));
    EXPECT_EQ(actual.Stream("video", "height"), Probe(theirs).Stream("video", "height"));
}

// ConstantRateDropsFrames (-r 15) and ConstantRateRepeatsFrames (-r 40) drive the 25 frames per
// second source down and up, so the frame selection must match the tool in both directions.
const ExactCase kExactCases[] = {
    {"InputSeek", " -ss 1.2", " -t 1", 1.0},
    {"InputSeekToKeyFrame", " -ss 1", " -t 1.5", 1.5},
    {"OutputSeek", "", " -ss 1.2 -t 1", 1.0},
    {"OutputSeekNoLength", "", " -ss 2.5", 0.5},
    {"LengthOnly", "", " -t 0.8", 0.8},
    {"InputLength", " -t 1.3", "", 1.3},
    {"BothSidesSeek", " -ss 1", " -ss 0.5 -t 1", 1.0},
    {"ConstantRateDropsFrames", "", " -r 15", 3.0, kFixedQuality, ".mov"},
    {"ConstantRateRepeatsFrames", "", " -r 40", 3.0, kFixedQuality, ".mov"},
    {"ConstantRateAfterOutputSeek", "", " -ss 0.7 -r 30", 2.3, kFixedQuality, ".mov"},
    {"StretchFlipRotate", "", " -r 25 -vf \"scale=320:240,hflip,rotate=1.5707963267949\"", 3.0},
    {"CutVerticalFlip", "", " -vf \"crop=120:120:20:0,scale=96:96,vflip\"", 3.0},
    {"FitPad", "", " -vf \"pad=160:160:0:20:black,scale=100:100\"", 3.0},
    {"SquareRotate", "", " -aspect 120:160 -vf \"scale=160:160,rotate=4.71238898038469\"", 3.0},
};

INSTANTIATE_TEST_SUITE_P(ClipsAndFilters, ExactOutputTest, ::testing::ValuesIn(kExactCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TranscoderWatermark, MovieSourceOverlaysLikeTheTool) {
    const std::string source = ClipSource();
    // A single 24x16 red frame saved as PNG, which the movie filter in the graph then reads by its
    // path.
    const std::string mark = MakeMedia("transcoder-mark.png", "-f lavfi -i color=c=red:size=24x16 -frames:v 1");
    // The overlay puts the mark at x=20, y=10 on each frame, and the scale is applied after the
    // overlay, so the mark is enlarged along with the picture.
    const std::string graph = "movie=" + mark + " [watermark]; [in] [watermark] overlay=20:10, scale=320:240 [out]";
    const std::string outputText = " -vf \"" + graph + "\"" + kLossless;
    const std::string theirs = RunTool(source, "", outputText, OutputPath("watermark-tool.mkv"));
    const std::string mine = OutputPath("watermark-engine.mkv");
    TranscodeRun outcome = RunTranscode(source, "", outputText, mine);
    ASSERT_TRUE(outcome.result.completed) << outcome.result.error;
    std::vector<std::string> expected = VideoFrameHashes(theirs);
    // 3 s at 25 frames per second gives 75 frames; the mark must not drop or add any.
    ASSERT_EQ(expected.size(), 75u);
    EXPECT_EQ(VideoFrameHashes(mine), expected);
    // And the watermark is really there: the output differs from the bare scale.
    const std::string bare =
        RunTool(source, "", " -vf scale=320:240" + std::string(kLossless), OutputPath("watermark-bare.mkv"));
    // Comparing only the first frame is enough, because the mark sits on every frame. Equal hashes
    // would mean the overlay had no effect.
    EXPECT_NE(VideoFrameHashes(bare).front(), expected.front());
}

// A transport stream whose second half has a bigger picture and another sample
// rate: the graph is rebuilt mid-run, the encoder keeps the first size.
TEST(TranscoderChanges, PictureAndSoundChangingMidStreamComeOutAsFromTheTool) {
    // The first part is 160x120 with sine's default sample rate; the second part is 320x240 at
    // 48000 Hz and starts at 1 s, so the stamps run on across the join.
    const std::string first = MakeMedia("transcoder-part1.ts",
                                        "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                                        "-f lavfi -i sine=duration=1 -c:v mpeg2video -c:a mp2");
    const std::string second = MakeMedia("transcoder-part2.ts",
                                         "-f lavfi -i testsrc2=size=320x240:rate=25:duration=1 "
                                         "-f lavfi -i sine=duration=1:sample_rate=48000 "
                                         "-c:v mpeg2video -c:a mp2 -output_ts_offset 1");
    // Forced demuxer too: the joined file gets a name that says nothing.
    const std::string joined = OutputPath("joined.dat");
    // The parts are joined byte for byte through the shell, so the demuxer meets the size and rate
    // change inside one stream. A non-zero exit code stops the test.
    ASSERT_EQ(RunCommand("cat " + ShellQuote(first) + " " + ShellQuote(second) + " > " + ShellQuote(joined)), 0);

    // The .dat name gives no hint of the format, so both sides force -f mpegts.
    const std::string theirs = RunTool(joined, " -f mpegts", kLossless, OutputPath("joined-tool.mkv"));
    const std::string mine = OutputPath("joined-engine.mkv");
    TranscodeRun outcome = RunTranscode(joined, " -f mpegts", kLossless, mine);
    ASSERT_TRUE(outcome.result.completed) << outcome.result.error;
    // The output stays at the first part's 160 pixel width, so the 320 pixel second half must be
    // scaled down, as the tool does.
    EXPECT_EQ(Probe(mine).Stream("video", "width"), "160");
    std::vector<std::string> expected = VideoFrameHashes(theirs);
    // Two one-second parts at 25 frames per second give about 50 frames; more than 40 shows that
    // the second part was not lost at the change.
    EXPECT_GT(expected.size(), 40u);
    EXPECT_EQ(VideoFrameHashes(mine), expected);
    EXPECT_EQ(AudioHash(mine), AudioHash(theirs));
}

// A phone-style source that stores its picture sideways with a rotation mark:
// it is turned upright before the filters, as the tool does.
TEST(TranscoderChanges, RotationMarkTurnsThePictureUpright) {
    // The stream is copied untouched and only a rotate=90 mark is added to its metadata, so the
    // stored frames stay 160x120.
    const std::string rotated =
        MakeMedia("transcoder-rotated.mp4", "-i " + ShellQuote(ClipSource()) + " -c copy -metadata:s:v rotate=90");
    // -t 1 keeps the comparison short. hflip runs after the turn, so a mistake in the order of
    // turning and flipping would change the hashes.
    const std::string outputText = std::string(" -t 1 -vf hflip") + kLossless;
    const std::string theirs = RunTool(rotated, "", outputText, OutputPath("rotated-tool.mkv"));
    const std::string mine = OutputPath("rotated-engine.mkv");
    TranscodeRun outcome = RunTranscode(rotated, "", outputText, mine);
    ASSERT_TRUE(outcome.result.completed) << outcome.result.error;
    // Turning 160x120 upright gives 120 wide and 160 high. Without the turn, the output would keep
    // the stored 160x120.
    EXPECT_EQ(Probe(mine).Stream("video", "width"), "120");
    EXPECT_EQ(Probe(mine).Stream("video", "height"), "160");
    EXPECT_EQ(VideoFrameHashes(mine), VideoFrameHashes(theirs));
}

}  // namespace
}  // namespace orbisk

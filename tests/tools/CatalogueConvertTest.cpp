// orbisk-convert converting for real: every catalogue row with all settings
// Auto, from sources whose own values the format's encoders would refuse if
// they were copied literally (odd sizes, 15 fps for MPEG-1, 22050 Hz for AC-3,
// 96 kHz 5.1 for MP3 and WMA). ffprobe and a full decode judge the outputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/api/PartialFile.h"
#include "tools/ToolFixtures.h"
#include "tools/ToolRunner.h"

namespace fs = std::filesystem;

namespace orbisk::test {
namespace {

// Each value names one fixture built by MakeSource below; PcmSound also changes the case name.
enum class Source { Plain, OddSize, Mpeg1Unfriendly, HiResAudio, PcmSound };

// Each case asks MakeMedia for a fixed file name with its ffmpeg arguments, so a given Source maps
// to the same path on every call.
std::string MakeSource(Source source) {
    switch (source) {
        case Source::Plain:
            return MakeMedia("cli-e2e-plain.mkv",
                             "-f lavfi -i testsrc=size=320x240:rate=25:duration=1 "
                             "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 "
                             "-c:v mpeg4 -q:v 5 -c:a aac -ac 2 -shortest");
        case Source::OddSize:
            // FFV1 keeps the odd size that 4:2:0 encoders cannot take as it is.
            return MakeMedia("cli-e2e-odd-321x241.mkv",
                             "-f lavfi -i testsrc=size=321x241:rate=25:duration=1 "
                             "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 "
                             "-c:v ffv1 -c:a aac -ac 2 -shortest");
        // 15 fps and 22050 Hz, values the MPG and AC3 rows must turn into ones their encoders
        // take.
        case Source::Mpeg1Unfriendly:
            return MakeMedia("cli-e2e-15fps-22050.mkv",
                             "-f lavfi -i testsrc=size=160x120:rate=15:duration=1 "
                             "-f lavfi -i sine=frequency=440:sample_rate=22050:duration=1 "
                             "-c:v mpeg4 -q:v 5 -c:a aac -ac 2 -shortest");
        // 96 kHz in six channels, 5.1, which the audio-only rows must bring down.
        case Source::HiResAudio:
            return MakeMedia("cli-e2e-96k-51.mkv",
                             "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                             "-f lavfi -i sine=frequency=440:sample_rate=96000:duration=1 "
                             "-c:v mpeg4 -q:v 5 -c:a aac -ac 6 -shortest");
        case Source::PcmSound:
            // Uncompressed sound states 1411 kbit/s, which Auto copies as the bit rate.
            return MakeMedia("cli-e2e-pcm.avi",
                             "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                             "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 "
                             "-c:v mpeg4 -q:v 5 -c:a pcm_s16le -ac 2 -shortest");
    }
    // Reached only with a value outside the five enumerators, and the path is then empty.
    return {};
}

// ffprobe names the whole mov demuxer family alike for 3GP, MOV, MP4 and the device rows.
const char* const kMovFamily = "mov,mp4,m4a,3gp,3g2,mj2";

struct RowCase {
    // A catalogue row from 0 to 18, passed as --format and used as the index into CaseName's
    // names.
    int row;
    Source source;
    const char* container;  // ffprobe's format_name
    const char* video;      // codec_name; "" for the audio-only formats
    const char* audio;
    int width = 0;  // 0: not fixed by the format
    int height = 0;
};

// Row 5 gives "Row5_MP4". The _FromPcm suffix keeps a PCM case's test name and output folder apart
// from the plain case of the same row.
std::string CaseName(const RowCase& c) {
    static const char* const names[] = {
        "3GP",     "AVI",      "FLV", "MKV", "MOV", "MP4", "iPhoneH264", "iPhoneMpeg4", "iPodH264", "iPodMpeg4",
        "PspH264", "PspMpeg4", "MPG", "WMV", "AAC", "AC3", "MP3",        "WAV",         "WMA"};
    std::string name = "Row" + std::to_string(c.row) + "_" + names[c.row];
    return c.source == Source::PcmSound ? name + "_FromPcm" : name;
}

// Most video rows take the 321x241 source; rows 0 and 6 to 11 also check the size their format
// sets.
const RowCase kRows[] = {
    {0, Source::OddSize, kMovFamily, "h263", "aac", 176, 144},
    {1, Source::OddSize, "avi", "mpeg4", "mp3"},
    {2, Source::OddSize, "flv", "h264", "mp3"},
    {3, Source::OddSize, "matroska,webm", "h264", "mp3"},
    {4, Source::Plain, kMovFamily, "h264", "mp3"},
    {5, Source::OddSize, kMovFamily, "h264", "mp3"},
    {6, Source::Plain, kMovFamily, "h264", "mp3", 320, 240},
    {7, Source::OddSize, kMovFamily, "mpeg4", "mp3", 320, 240},
    {8, Source::Plain, kMovFamily, "h264", "mp3", 320, 240},
    {9, Source::Plain, kMovFamily, "mpeg4", "mp3", 320, 240},
    {10, Source::OddSize, kMovFamily, "h264", "mp3", 320, 240},
    {11, Source::Plain, kMovFamily, "mpeg4", "mp3", 320, 240},
    {12, Source::Mpeg1Unfriendly, "mpeg", "mpeg1video", "ac3"},
    {13, Source::OddSize, "asf", "wmv2", "wmav2"},
    {14, Source::HiResAudio, "aac", "", "aac"},
    {15, Source::Mpeg1Unfriendly, "ac3", "", "ac3"},
    {16, Source::HiResAudio, "mp3", "", "mp3"},
    {17, Source::HiResAudio, "wav", "", "pcm_s16le"},
    {18, Source::HiResAudio, "asf", "", "wmav2"},
};

// Decodes every stream to the end; the text of any error, "" when it plays.
std::string PlayErrors(const std::string& file) {
    // 2>&1 sends ffmpeg's messages into out. With -v error only errors are printed, and a non-zero
    // exit is reported with its code, as "exit 1: ...".
    std::string out;
    int rc = RunCommand("ffmpeg -v error -nostdin -i " + ShellQuote(file) + " -f null - 2>&1", &out);
    return rc == 0 ? out : "exit " + std::to_string(rc) + ": " + out;
}

void PrintTo(const RowCase& c, std::ostream* os) { *os << CaseName(c); }

class ConvertEveryRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(ConvertEveryRow, AllAutoGivesAPlayableFileOfTheFormat) {
    const RowCase& c = GetParam();
    const std::string source = MakeSource(c.source);
    // The folder is named after the case, so the listing below sees this case's output only.
    const std::string outDir = TempDir() + "/" + CaseName(c) + "/";
    fs::create_directories(outDir);

    ToolResult result = RunConvert({"-q", "--format", std::to_string(c.row), "--output-dir", outDir, source});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // -q hides the [1/1] line that a finished task would otherwise print.
    EXPECT_EQ(result.err.find("[1/1]"), std::string::npos) << "-q: a completed task is not told";

    std::vector<fs::path> outputs;
    for (const auto& entry : fs::directory_iterator(outDir)) outputs.push_back(entry.path());
    // Exactly one new file, named after the source's stem with _new001.
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0].stem().string(), fs::path(source).stem().string() + "_new001");

    ProbeResult probe = Probe(outputs[0].string());
    ASSERT_TRUE(probe.ok) << outputs[0];
    EXPECT_EQ(probe.Get("format.format_name"), c.container);
    EXPECT_EQ(probe.Stream("audio", "codec_name"), c.audio);
    // Audio rows must hold no video stream at all.
    if (std::string(c.video).empty()) {
        EXPECT_EQ(probe.StreamCount("video"), 0);
    } else {
        EXPECT_EQ(probe.Stream("video", "codec_name"), c.video);
        // Size is checked only where the row sets it.
        if (c.width) {
            EXPECT_EQ(probe.Stream("video", "width"), std::to_string(c.width));
            EXPECT_EQ(probe.Stream("video", "height"), std::to_string(c.height));
        }
    }
    // Sources last one second, and 0.5 to 1.5 leaves room on either side.
    const double duration = std::atof(probe.Get("format.duration").c_str());
    EXPECT_GT(duration, 0.5);
    EXPECT_LT(duration, 1.5);
    EXPECT_EQ(PlayErrors(outputs[0].string()), "");
}

INSTANTIATE_TEST_SUITE_P(CatalogueConvert, ConvertEveryRow, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return CaseName(info.param); });

// The same rows from a source with uncompressed sound, whose stated bit rate is
// far above what the audio encoders take.
const RowCase kPcmRows[] = {
    {1, Source::PcmSound, "avi", "mpeg4", "mp3"},   {12, Source::PcmSound, "mpeg", "mpeg1video", "ac3"},
    {13, Source::PcmSound, "asf", "wmv2", "wmav2"}, {15, Source::PcmSound, "ac3", "", "ac3"},
    {18, Source::PcmSound, "asf", "", "wmav2"},
};

// Same fixture and test with another prefix, so these run as CatalogueConvertPcm/ConvertEveryRow.
INSTANTIATE_TEST_SUITE_P(CatalogueConvertPcm, ConvertEveryRow, ::testing::ValuesIn(kPcmRows),
                         [](const auto& info) { return CaseName(info.param); });

// WAV is 16-bit PCM: the source's rate and channels where the panel offers
// them, the nearest it offers otherwise.
TEST(CatalogueConvert, WavIsPcmAtTheSourcesRateWithinThePanel) {
    // 22050 Hz stereo is kept as it is, while 96 kHz 5.1 becomes 44100 Hz stereo.
    const struct {
        Source source;
        const char* rate;
        const char* channels;
    } cases[] = {
        {Source::Mpeg1Unfriendly, "22050", "2"}, {Source::HiResAudio, "44100", "2"},  // 96 kHz 5.1
    };
    for (const auto& c : cases) {
        const std::string source = MakeSource(c.source);
        // The rate names the folder, so the two cases write to separate folders.
        const std::string outDir = TempDir() + "/wav-" + c.rate + "/";
        fs::create_directories(outDir);
        ToolResult result = RunConvert({"-q", "--format", "17", "--output-dir", outDir, source});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string output = outDir + fs::path(source).stem().string() + "_new001.wav";
        ProbeResult probe = Probe(output);
        EXPECT_EQ(probe.Stream("audio", "codec_name"), "pcm_s16le") << output;
        EXPECT_EQ(probe.Stream("audio", "sample_rate"), c.rate) << output;
        EXPECT_EQ(probe.Stream("audio", "channels"), c.channels) << output;
        EXPECT_EQ(PlayErrors(output), "");
    }
}

TEST(CatalogueConvert, ClipLengthFollowsTheSeekSide) {
    const std::string source = LongSource();
    const struct {
        const char* clip;
        double seconds;  // what the output must hold
    } cases[] = {
        {"2,4.4", 2.4},  // output side
        {"61,65", 4},    // input side, 1 s after the key frame at 60 s
        {"64,66", 2},    // input side, 4 s after it
    };
    for (const auto& c : cases) {
        const std::string outDir = TempDir() + "/clip-" + c.clip + "/";
        fs::create_directories(outDir);
        // Format 3 writes MKV, hence the .mkv name below.
        ToolResult result = RunConvert({"-q", "--format", "3", "--clip", c.clip, "--output-dir", outDir, source});
        ASSERT_EQ(result.exitCode, 0) << c.clip << ": " << result.err;
        const std::string output = outDir + fs::path(source).stem().string() + "_new001.mkv";
        std::vector<FrameEntry> frames = ProbeVideoFrames(output);
        // At 5 fps the expected count is seconds × 5, 2.4 s giving 12 frames, with one frame of
        // slack.
        EXPECT_NEAR(static_cast<double>(frames.size()), c.seconds * 5, 1) << c.clip;
        EXPECT_EQ(PlayErrors(output), "") << c.clip;
    }
}

// The picture of frame `index` of a source, as the ffmpeg tool decodes it.
std::vector<unsigned char> SourceFrame(const std::string& path, int index) {
    // select=eq(n,index) keeps only frame index; the comma is escaped so the filter graph does not
    // read it as a separator. rgb24 output gives 3 bytes a pixel, and an empty result makes
    // MeanDifference return 1e9.
    std::string data;
    RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(path) + " -vf " +
                   ShellQuote("select=eq(n\\," + std::to_string(index) + ")") +
                   " -frames:v 1 -f rawvideo -pix_fmt rgb24 -",
               &data);
    return {data.begin(), data.end()};
}

double MeanDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    // 1e9 marks pictures that cannot be compared, because their sizes differ or they are empty.
    // Such a pair never seems closest and never passes a < 1 check.
    if (a.size() != b.size() || a.empty()) return 1e9;
    double sum = 0;
    // int{} makes each byte a signed int before subtracting, so 10 - 200 gives -190 and abs gives
    // 190.
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int{a[i]} - int{b[i]});
    return sum / static_cast<double>(a.size());
}

TEST(CatalogueConvert, AClipPastTheFirstMinuteStartsOnItsMarkedFrame) {
    // 5 fps, key frames every 10 s: the mark at 61.2 s is frame 306, 1.2 s after
    // the key frame at 60 s (frame 300). The picture moves from frame to frame;
    // a high bit rate keeps the output close enough to tell neighbours apart.
    const std::string source = LongSource();
    const std::string outDir = TempDir() + "/clip-marked-frame/";
    fs::create_directories(outDir);
    ToolResult result = RunConvert(
        {"-q", "--format", "3", "--video-bitrate", "3000", "--clip", "61.2,63", "--output-dir", outDir, source});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string output = outDir + fs::path(source).stem().string() + "_new001.mkv";

    const std::vector<FrameEntry> frames = ProbeVideoFrames(output);
    EXPECT_EQ(frames.size(), 9u) << "1.8 s at 5 fps, as the clip's length says";
    const RgbPicture first = FirstPicture(output);
    ASSERT_EQ(first.width, 64);
    // Frame 306 is 61.2 s × 5 fps. 300 is the key frame at 60 s, and 305 and 307 are its
    // neighbours; each must lie farther from the first output picture.
    const double marked = MeanDifference(first.pixels, SourceFrame(source, 306));
    for (int other : {300, 305, 307})
        EXPECT_LT(marked, MeanDifference(first.pixels, SourceFrame(source, other))) << "closer to frame " << other;
    EXPECT_LT(marked, 1) << "the marked frame itself (neighbours differ by about 3 levels)";
}

TEST(CatalogueConvert, BatchConvertsTheGoodFilesReportsTheRestAndTellsProgress) {
    const std::string outDir = TempDir() + "/batch/";
    fs::create_directories(outDir);
    const std::string plain = MakeSource(Source::Plain);
    const std::string mp3 = ToneMp3();

    // The sources are plain, mp3, plain. The middle file has no video for FLV, so two tasks run,
    // numbered [1/2] and [2/2], with names 001 and 002.
    ToolResult result = RunConvert({"--format", "2", "--output-dir", outDir, plain, mp3, plain});
    EXPECT_EQ(result.exitCode, 1) << "the MP3 file was skipped";
    const std::string stem = fs::path(plain).stem().string();
    EXPECT_TRUE(fs::exists(outDir + stem + "_new001.flv"));
    EXPECT_TRUE(fs::exists(outDir + stem + "_new002.flv"));
    EXPECT_NE(result.err.find(mp3 + ": no video stream"), std::string::npos) << result.err;
    // Not a terminal: no running line, one closing line per task.
    EXPECT_NE(result.err.find("[1/2] " + stem + "_new001.flv: 100%\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("[2/2] " + stem + "_new002.flv: 100%\n"), std::string::npos) << result.err;
}

TEST(CatalogueConvert, OnATerminalTheRunningLineIsRewrittenInPlaceAndWipedBeforeTheClosingLine) {
    const std::string source = MakeSource(Source::Plain);
    const std::string closing = "[1/1] " + fs::path(source).stem().string() + "_new001.flv: 100%";

    const std::string outDir = TempDir() + "/terminal/";
    fs::create_directories(outDir);
    ToolResult shown = RunOnTerminal({"--format", "2", "--output-dir", outDir, source});
    ASSERT_EQ(shown.exitCode, 0) << shown.out;
    // The first report is always shown: the running line starts at once.
    EXPECT_EQ(shown.out.rfind("\r[1/1] ", 0), 0u) << shown.out;
    const size_t closingAt = shown.out.find(closing);
    ASSERT_NE(closingAt, std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.substr(closingAt + closing.size()), "\r\n") << "the closing line is the last";

    // Play the carriage returns on a screen line: each running line must show
    // alone, with no tail of a longer one before it, and the blanks written
    // before the closing line must leave the line empty.
    std::vector<std::string> writes;
    // Splits the text before the closing line at each '\r'. With "\rA\rB\r   \r[1/1] ..." the
    // pieces are A, B, the blanks and an empty piece; the last is empty because the '\r' just
    // before the closing line is cut at closingAt.
    for (size_t at = 0; at < closingAt;) {
        const size_t next = shown.out.find('\r', at + 1);
        writes.push_back(shown.out.substr(at + 1, std::min(next, closingAt) - at - 1));
        at = next;
    }
    ASSERT_GE(writes.size(), 3u) << "a running line, the blanks, an empty rest: " << shown.out;
    ASSERT_EQ(writes.back(), "") << "the closing line starts at the line's start";
    writes.pop_back();
    const std::string wipe = writes.back();
    writes.pop_back();
    // Drops trailing blanks. A text of blanks only gives npos + 1 = 0, so it becomes empty.
    auto trimmed = [](std::string text) { return text.erase(text.find_last_not_of(' ') + 1); };
    std::string screen;
    // Models a carriage return followed by text: it overwrites from the first column and leaves
    // any longer earlier tail, so the line grows and only its start is replaced.
    auto show = [&screen](const std::string& text) {
        if (screen.size() < text.size()) screen.resize(text.size(), ' ');
        screen.replace(0, text.size(), text);
    };
    for (const std::string& running : writes) {
        EXPECT_EQ(running.rfind("[1/1] ", 0), 0u) << running;
        show(running);
        // Equal after trimming means no characters of an earlier, longer running line remain
        // visible.
        EXPECT_EQ(trimmed(screen), trimmed(running)) << shown.out;
    }
    // The wipe is blanks only, and after it the screen line must hold nothing but spaces.
    EXPECT_EQ(wipe.find_first_not_of(' '), std::string::npos) << shown.out;
    show(wipe);
    EXPECT_EQ(trimmed(screen), "") << shown.out;

    const std::string quietDir = TempDir() + "/terminal-quiet/";
    fs::create_directories(quietDir);
    ToolResult quiet = RunOnTerminal({"-q", "--format", "2", "--output-dir", quietDir, source});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.out;
    EXPECT_EQ(quiet.out, "") << "-q shows neither the running line nor a completed task";
}

TEST(CatalogueConvert, WatermarkLandsWhereThePositionSays) {
    const std::string outDir = TempDir() + "/watermark/";
    fs::create_directories(outDir);
    const std::string logo = WhiteLogo();
    // Position 4 is the centre of the 320x240 picture.
    ToolResult result = RunConvert({"-q", "--format", "5", "--watermark", logo, "--watermark-position", "4",
                                    "--output-dir", outDir, MakeSource(Source::Plain)});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // MakeSource gives the same file name again, so the stem matches the run above.
    const std::string output = outDir + fs::path(MakeSource(Source::Plain)).stem().string() + "_new001.mp4";
    EXPECT_EQ(PlayErrors(output), "");
    ASSERT_EQ(Probe(output).Stream("video", "codec_name"), "h264") << "the picture must survive the watermark";

    // The centre of the picture is the white logo: 20x10 centred on 320x240.
    std::string pixel;
    // Crops a 4x2 block around the centre. x 158 to 161 and y 119 to 120 lie inside the 20x10
    // logo, which spans x 150 to 169 and y 115 to 124; gray gives one byte a pixel, 8 in all.
    RunCommand("ffmpeg -v error -nostdin -i " + ShellQuote(output) +
                   " -vf crop=4:2:158:119 -frames:v 1 -f rawvideo -pix_fmt gray - 2>/dev/null",
               &pixel);
    ASSERT_EQ(pixel.size(), 8u);
    for (unsigned char value : pixel) EXPECT_GT(value, 230) << "not the white watermark";
}

TEST(CatalogueConvert, TwoRunsAtOnceIntoOneFolderBothSucceedWithDifferentNames) {
    const std::string outDir = TempDir() + "/two-runs/";
    fs::create_directories(outDir);
    const std::string source = MakeSource(Source::Plain);
    // Both runs plan their names before either has written a file, so they
    // plan the same ones; whichever creates a name second moves on.
    std::vector<std::string> args{"-q", "--format", "2", "--output-dir", outDir, source, source, source};
    // Both runs start in the background of one shell. stdin and stdout go to /dev/null, and stderr
    // goes to files beside the output folder, so that folder holds only outputs.
    std::string command;
    for (int run = 0; run < 2; ++run) {
        command += ShellQuote(ConvertTool());
        for (const std::string& arg : args) command += " " + ShellQuote(arg);
        command += " </dev/null >/dev/null 2>" + ShellQuote(outDir + "../two-runs-" + std::to_string(run) + ".err") +
                   " & p" + std::to_string(run) + "=$!; ";
    }
    // wait on each saved pid returns that run's exit status, so "0 0" means both succeeded.
    command += "wait $p0; a=$?; wait $p1; echo $a $?";
    std::string status;
    RunCommand(command, &status);
    EXPECT_EQ(status, "0 0\n");

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(outDir)) {
        names.push_back(entry.path().filename().string());
        EXPECT_EQ(PlayErrors(entry.path().string()), "") << entry.path();
    }
    std::sort(names.begin(), names.end());
    const std::string stem = fs::path(source).stem().string();
    std::vector<std::string> expected;
    // Three files per run, six in all; "_new00" + n holds while n stays below 10.
    for (int n = 1; n <= 6; ++n) expected.push_back(stem + "_new00" + std::to_string(n) + ".flv");
    EXPECT_EQ(names, expected);
}

// ---------------------------------------------------------------- Ctrl-C

// 20 seconds of a picture large enough that converting it takes a while.
std::string SlowSource() {
    // 20 s at 640x360, so the conversion is still running when the interrupt comes.
    return MakeMedia("cli-slow-640x360.mkv",
                     "-f lavfi -i testsrc=size=640x360:rate=25:duration=20 "
                     "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=20 "
                     "-c:v mpeg4 -q:v 5 -c:a aac -shortest");
}

TEST(CatalogueConvert, InterruptWhileConvertingExits130AndLeavesNeitherOutputNorScratchFile) {
    const std::string outDir = TempDir() + "/interrupt-converting/";
    fs::create_directories(outDir);
    const std::string source = SlowSource();
    const std::string first = outDir + fs::path(source).stem().string() + "_new001.mp4";
    // The second argument is a shell test for the partial file that PartialFileName names for the
    // first output.
    ToolResult run =
        RunInterrupted({"--format", "5", "--watermark", WhiteLogo(), "--output-dir", outDir, source, source},
                       "[ -e " + ShellQuote(PartialFileName(first)) + " ]");
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_NE(run.err.find("orbisk-convert: interrupted"), std::string::npos) << run.err;
    // The first of the two tasks is reported as stopped.
    EXPECT_NE(run.err.find("[1/2] " + fs::path(first).filename().string() + ": stopped"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(outDir)) << "the partial output is removed and the second task never starts";
    // No scratch folder of the run's process id may remain.
    EXPECT_EQ(ScratchFoldersOf(run.pid), std::vector<std::string>{});
}

TEST(CatalogueConvert, InterruptWhileWatermarksArePreparedExits130AndLeavesNoPreparedPicture) {
    const std::string outDir = TempDir() + "/interrupt-preparing/";
    fs::create_directories(outDir);
    // Many files, so that the run is still preparing tasks when the first
    // picture appears in its scratch folder.
    std::vector<std::string> args{"--watermark", WhiteLogo(), "--output-dir", outDir};
    // The same plain source is given 80 times.
    for (int i = 0; i < 80; ++i) args.push_back(MakeSource(Source::Plain));
    // The shell test looks for a PNG in any convert-$pid- folder under the tool's Tmp folder,
    // where the prepared pictures go.
    ToolResult run = RunInterrupted(args, "ls " + ShellQuote(AppTmpDir()) + "/convert-$pid-*/*.png >/dev/null 2>&1");
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_NE(run.err.find("orbisk-convert: interrupted"), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(outDir)) << "nothing was converted";
    EXPECT_EQ(ScratchFoldersOf(run.pid), std::vector<std::string>{});
}

}  // namespace
}  // namespace orbisk::test

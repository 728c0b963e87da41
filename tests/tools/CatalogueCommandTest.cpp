// orbisk-convert's catalogue mode without converting: the command line checked
// against the panel's lists, --plan against the option builder's worked
// examples and clip rules, --inspect against the probe outcomes and ffprobe.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <thread>

#include "output/SettingsTable.h"
#include "tools/ToolFixtures.h"
#include "tools/ToolRunner.h"

namespace fs = std::filesystem;

namespace orbisk::test {
namespace {

// 640x480 at 29.97 frames per second with 128 kbit/s audio at 44100 Hz.
std::string NtscSource() {
    // The pattern and the 440 Hz tone each last one second, and -shortest stops at the shorter.
    // Its 29.97 fps, 128k and -ac 2 are the values the Auto plans and the --inspect test expect to
    // read back, such as -r 30 and -b:a 128k in the MP4 plan.
    return MakeMedia("cli-ntsc-640x480.mkv",
                     "-f lavfi -i testsrc=size=640x480:rate=30000/1001:duration=1 "
                     "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 "
                     "-c:v mpeg4 -q:v 5 -c:a libmp3lame -b:a 128k -ac 2 -shortest");
}

// Without -ac the tone keeps the sine generator's single channel. Its 25 fps is what the 3GP plan
// turns into 15, the top of that format's frame rates.
std::string PalSource() {
    return MakeMedia("cli-pal-320x240.mkv",
                     "-f lavfi -i testsrc=size=320x240:rate=25:duration=1 "
                     "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 "
                     "-c:v mpeg4 -q:v 5 -c:a libmp3lame -b:a 128k -shortest");
}

// A video whose sound has 192 kbit/s at 48000 Hz.
std::string Audio48kSource() {
    // Its 192k and 48000 Hz reach the MP3 plan unchanged, as -b:a 192k and -ar 48000.
    return MakeMedia("cli-audio48k.mkv",
                     "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                     "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 "
                     "-c:v mpeg4 -q:v 5 -c:a libmp3lame -b:a 192k -ac 2 -shortest");
}

// Creates one folder per test under TempDir if it is absent. The trailing slash lets callers
// append a file name directly, as outDir + Stem(...) + "_new001.mp4" does.
std::string OutputDir(const std::string& name) {
    fs::path dir = fs::path(TempDir()) / name;
    fs::create_directories(dir);
    return dir.string() + "/";
}

// Builds the thread option the plan is expected to print after -c:v libx264. hardware_concurrency
// may report 0, which max turns into 1, and one thread gives no option at all; with 8 threads the
// text is " -threads 8".
std::string ThreadsOption() {
    unsigned n = std::max(1u, std::thread::hardware_concurrency());
    return n >= 2 ? " -threads " + std::to_string(n) : "";
}

// Strips the folder and the extension: "/tmp/x/cli-pal-320x240.mkv" gives "cli-pal-320x240", the
// stem the tool puts before _new001.
std::string Stem(const std::string& path) { return fs::path(path).stem().string(); }

// The three lines --plan prints for one file.
struct Plan {
    // Each field keeps the text after its prefix. input and output start with the space that
    // follows their colon ("input: -vn" gives " -vn"), while file drops it.
    std::string input, output, file;
};

// Reads stdout as consecutive triples of input:, output: and file: lines. rfind(prefix, 0) == 0 is
// a starts-with test, and the substr offsets 6, 7 and 6 are the lengths of "input:", "output:" and
// "file: ".
std::vector<Plan> Plans(const ToolResult& result) {
    std::vector<Plan> plans;
    std::vector<std::string> lines = Lines(result.out);
    // i + 2 < size reads only complete triples and cannot underflow on an empty output; leftover
    // lines are caught by the count check after the loop.
    for (size_t i = 0; i + 2 < lines.size(); i += 3) {
        EXPECT_EQ(lines[i].rfind("input:", 0), 0u) << lines[i];
        EXPECT_EQ(lines[i + 1].rfind("output:", 0), 0u) << lines[i + 1];
        EXPECT_EQ(lines[i + 2].rfind("file: ", 0), 0u) << lines[i + 2];
        plans.push_back({lines[i].substr(6), lines[i + 1].substr(7), lines[i + 2].substr(6)});
    }
    // With 7 lines the loop reads two plans and this check fails, 7 against 6, so a stray line in
    // stdout does not pass unnoticed.
    EXPECT_EQ(lines.size(), plans.size() * 3) << result.out;
    return plans;
}

// args is a copy, so prepending --plan leaves the caller's vector alone. Exactly one plan is
// required, and an empty Plan is returned when none was read, so callers' comparisons fail instead
// of front() running on an empty vector.
Plan PlanOne(std::vector<std::string> args) {
    args.insert(args.begin(), "--plan");
    ToolResult result = RunConvert(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<Plan> plans = Plans(result);
    EXPECT_EQ(plans.size(), 1u) << result.out << result.err;
    return plans.empty() ? Plan{} : plans.front();
}

// ---------------------------------------------------------------- usage errors

struct UsageCase {
    // Serves both as the test name and in the output folder's name, so it must be unique and hold
    // only letters, digits or underscores.
    const char* name;
    std::vector<std::string> args;  // NOFILE: give no source; LOGO: a readable watermark image
    const char* message;            // part of what stderr must say, the allowed values as a rule
};

// googletest calls this to print a parameter, so failures show the case's name instead of its
// bytes.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, StopBeforeAnyWorkWithExitTwoAndTheAllowedValues) {
    const UsageCase& c = GetParam();
    // Each case gets a folder of its own, so the emptiness check at the end sees only what this
    // run wrote.
    const std::string outDir = OutputDir(std::string("usage-") + c.name);
    // A real source first: a check that came after the probe would plan or
    // convert it. The case's own words come last, so a value can be missing.
    std::vector<std::string> args{"--output-dir", outDir};
    // The RawAfterAFile case relies on this order: its --raw lands after the file.
    if (std::find(c.args.begin(), c.args.end(), "NOFILE") == c.args.end()) args.push_back(PalSource());
    // LOGO is replaced by the white logo's path and NOFILE is dropped; every other word passes as
    // written.
    for (const std::string& arg : c.args) {
        if (arg == "LOGO")
            args.push_back(WhiteLogo());
        else if (arg != "NOFILE")
            args.push_back(arg);
    }

    ToolResult result = RunConvert(args);
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << "stderr: " << result.err;
    EXPECT_EQ(result.err.rfind("orbisk-convert: ", 0), 0u) << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out;
    EXPECT_TRUE(fs::is_empty(outDir)) << "a usage error must not write anything";
}

// Each message is a substring searched for in stderr, mostly the tail of the list of allowed
// values. With --format 19 the list ends at row 18, and MP4's frame rates hold no 24. Numbers name
// catalogue rows: 0 is 3GP, 10 a PSP row, 12 MPG, 13 WMV, 16 MP3.
const UsageCase kUsageCases[] = {
    {"FormatRowOutOfRange", {"--format", "19"}, "18  WMA - Windows Media Audio"},
    {"FormatNotADescription", {"--format", "MP4"}, "5  MP4 - MPEG-4 Video"},
    {"FrameRateNotForMp4", {"--frame-rate", "24"}, "allowed: Auto, 10, 12, 15, 20, 25, 30"},
    {"FrameRateNotFor3gp", {"--format", "0", "--frame-rate", "20"}, "allowed: Auto, 2, 3, 5, 10, 12, 15"},
    {"SizeNotForIpod",
     {"--format", "MP4 - iPod Touch MPEG-4 Video", "--size", "480x320"},
     "allowed: Auto, 320x240, 480x480, 640x480"},
    {"SizeNotInGeneralList", {"--size", "100x100"}, "176x144, 192x168, 240x180, 320x240"},
    {"VideoEncoderNotForWmv",
     {"--format", "13", "--video-encoder", "H.264"},
     "allowed: Auto, \"Windows Media Video 7\", \"Windows Media Video 8\""},
    {"AudioEncoderNotForMpg", {"--format", "12", "--audio-encoder", "MP3"}, "allowed: Auto, AC3"},
    {"AudioEncoderFollowsAudioFormat", {"--format", "16", "--audio-encoder", "MP3"}, "allowed: Auto"},
    {"AudioBitRateNotFor3gp",
     {"--format", "0", "--audio-bitrate", "128"},
     "allowed: Auto, 4.75, 5.15, 5.9, 6.7, 7.4, 7.95, 10.2, 12.2"},
    {"VideoBitRateOffTheSteps", {"--video-bitrate", "250"}, "allowed: Auto, 200, 300, 400"},
    {"SampleRateNotOffered", {"--sample-rate", "48000"}, "allowed: Auto, 8000, 11025, 22050, 44100"},
    {"AspectNotOffered", {"--aspect", "21:9"}, "allowed: Auto, 4:3, 16:9"},
    {"ChannelsNotOffered", {"--channels", "5.1"}, "auto|mono|stereo"},
    {"SizeModeNotOffered", {"--size-mode", "zoom"}, "stretch|cut|fit"},
    {"FlipNotOffered", {"--flip", "both"}, "none|vertical|horizontal"},
    {"RotationRefusedFor3gp", {"--format", "0", "--rotate", "90"}, "allowed: 0"},
    {"RotationRefusedForPsp", {"--format", "10", "--rotate", "180"}, "allowed: 0"},
    {"RotationNotARightAngle", {"--rotate", "45"}, "allowed: 0, 90, 180, 270"},
    {"VideoSettingForAudioFormat", {"--format", "16", "--size", "320x240"}, "writes no video"},
    {"WatermarkUnreadable", {"--watermark", "/nonexistent/logo.png"}, "cannot be read as an image"},
    {"WatermarkDetailWithoutImage", {"--watermark-position", "3"}, "need --watermark FILE"},
    {"WatermarkPositionOutOfRange", {"--watermark", "LOGO", "--watermark-position", "9"}, "from 0 to 8"},
    {"WatermarkMarginOutOfRange", {"--watermark", "LOGO", "--watermark-margin", "5,1001"}, "0 to 1000"},
    {"WatermarkMarginNotAPair", {"--watermark", "LOGO", "--watermark-margin", "5"}, "0 to 1000"},
    {"WatermarkScaleTooLarge", {"--watermark", "LOGO", "--watermark-scale", "10.5"}, "0.1 to 10"},
    {"WatermarkScaleTooSmall", {"--watermark", "LOGO", "--watermark-scale", "0.04"}, "0.1 to 10"},
    {"ClipReversed", {"--clip", "5,2"}, "START,END"},
    {"ClipNotNumbers", {"--clip", "a,b"}, "START,END"},
    {"CutHeadTooLong", {"--cut-head", "61"}, "from 0 to 60"},
    {"CutTailTooLong", {"--cut-tail", "3601"}, "from 0 to 3600"},
    {"CutHeadNotWhole", {"--cut-head", "1.5"}, "from 0 to 60"},
    {"OutputDirMissing", {"--output-dir", "/nonexistent/folder"}, "is not an existing folder"},
    {"UnknownOption", {"--speed", "fast"}, "unknown option \"--speed\""},
    {"UnknownSingleDashWord", {"-format", "3"}, "unknown option \"-format\""},
    {"FlagGivenAValue", {"--plan=yes"}, "Unexpected value after '--plan'"},
    {"RawAfterAFile", {"--raw"}, "--raw comes first"},
    {"ValueMissing", {"--frame-rate"}, "--frame-rate needs a value"},
    {"PlanAndInspect", {"--plan", "--inspect"}, "cannot be combined"},
    {"NoFile", {"NOFILE"}, "no FILE given"},
};

// The generator names each test after its case, so names must differ within kUsageCases.
INSTANTIATE_TEST_SUITE_P(CatalogueCommand, UsageErrors, ::testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CatalogueCommand, HelpDocumentsEverySettingAndTheListsOfTheFormatAsked) {
    ToolResult result = RunConvert({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    // Each option, the exit status section with its 130, and the last catalogue row must appear
    // somewhere in the help text.
    for (const char* part : {"--format",
                             "--output-dir",
                             "--video-encoder",
                             "--size",
                             "--size-mode",
                             "--video-bitrate",
                             "--frame-rate",
                             "--aspect",
                             "--audio-encoder",
                             "--audio-bitrate",
                             "--sample-rate",
                             "--channels",
                             "--rotate",
                             "--flip",
                             "--watermark",
                             "--watermark-position",
                             "--watermark-margin",
                             "--watermark-scale",
                             "--clip",
                             "--cut-head",
                             "--cut-tail",
                             "--plan",
                             "--inspect",
                             "-q",
                             "--version",
                             "--raw",
                             "Exit status",
                             "130",
                             "18  WMA - Windows Media Audio"})
        EXPECT_NE(result.out.find(part), std::string::npos) << part;
    // The settings block is the table's, word for word.
    EXPECT_NE(result.out.find(SettingsHelpText()), std::string::npos);
    // The default format's lists follow the general text.
    EXPECT_NE(result.out.find("Values for \"MP4 - MPEG-4 Video\""), std::string::npos);

    // The format picks the lists wherever it stands.
    for (const auto& args :
         {std::vector<std::string>{"--format", "0", "--help"}, std::vector<std::string>{"--help", "--format", "0"}}) {
        // The trace shows which order failed: "--format" when the format comes first, "--help"
        // when help comes first.
        SCOPED_TRACE(args[0]);
        ToolResult threeGp = RunConvert(args);
        EXPECT_EQ(threeGp.exitCode, 0);
        EXPECT_NE(threeGp.out.find("Values for \"3GP - 3GP Video\""), std::string::npos) << threeGp.out;
        // This list differs from MP4's "Auto, 10, 12, 15, 20, 25, 30", so finding it shows that
        // the 3GP lists were printed.
        EXPECT_NE(threeGp.out.find("Auto, 2, 3, 5, 10, 12, 15"), std::string::npos) << threeGp.out;
    }
}

// ---------------------------------------------------------------- --plan

TEST(CatalogueCommand, PlanOfMp4AllAutoIsTheBuildersFirstExample) {
    const std::string source = NtscSource();
    const std::string outDir = OutputDir("plan-mp4");
    Plan plan = PlanOne({"--output-dir", outDir, source});
    // An empty input means the plan puts no option before the input file.
    EXPECT_EQ(plan.input, "");
    // From the NTSC source: 29.97 fps becomes -r 30, its 128k sound and 44100 Hz pass through, and
    // MP4 uses libmp3lame and libx264.
    EXPECT_EQ(plan.output, " -b:a 128k -b:v 1136k -ar 44100 -r 30 -c:a libmp3lame -c:v libx264" + ThreadsOption() +
                               " -pix_fmt yuv420p -sn");
    // The name is the source's stem, _new and a three-digit number, in the given folder with the
    // row's extension.
    EXPECT_EQ(plan.file, outDir + Stem(source) + "_new001.mp4");
}

TEST(CatalogueCommand, PlanOf3gpAt25FpsIsTheBuildersSecondExample) {
    Plan plan = PlanOne({"--format", "0", "--output-dir", OutputDir("plan-3gp"), PalSource()});
    EXPECT_EQ(plan.input, "");
    // 3GP sets the picture to 176x144 with mono 8000 Hz sound. 12.2k is the highest of its audio
    // bit rates and 15 the highest of its frame rates, taken here for the 25 fps source.
    EXPECT_EQ(plan.output,
              " -b:a 12.2k -b:v 122k -aspect 176:144 -ac 1 -ar 8000 -r 15 -c:a aac -astrict experimental -c:v h263"
              " -vf \"scale=176:144\" -sn");
    EXPECT_EQ(fs::path(plan.file).extension(), ".3gp");
}

TEST(CatalogueCommand, PlanOfMp3IsTheBuildersThirdExample) {
    Plan plan =
        PlanOne({"--format", "MP3 - MPEG Layer-3 Audio", "--output-dir", OutputDir("plan-mp3"), Audio48kSource()});
    // For an audio format -vn stands on both sides: before the input and again among the output
    // options. 192k and 48000 Hz come straight from the source.
    EXPECT_EQ(plan.input, " -vn");
    EXPECT_EQ(plan.output, " -b:a 192k -vn -ar 48000 -c:a libmp3lame -sn");
    EXPECT_EQ(fs::path(plan.file).extension(), ".mp3");
}

TEST(CatalogueCommand, PlanCarriesEveryPanelSettingAsThePanelStoresIt) {
    // AVI, XviD at 640x360 cut from 640x480 (a band of 60 lines off the top and
    // the bottom), turned 90 degrees and mirrored, mono MP3 sound. Names typed in
    // any letter case.
    Plan plan = PlanOne({"--format", "1", "--video-encoder", "xvid", "--size", "640x360", "--size-mode", "cut",
                         "--audio-encoder", "mp3", "--channels", "Mono", "--rotate", "90", "--flip", "vertical",
                         "--output-dir", OutputDir("plan-settings"), NtscSource()});
    // Cutting 640x480 to 640x360 loses 120 lines, 60 off each end, hence crop's y of 60. The
    // 90-degree turn gives aspect 360:640, and 1.5707963267949 is that turn in radians, π/2.
    EXPECT_EQ(plan.output,
              " -b:a 128k -b:v 1195k -aspect 360:640 -ac 1 -ar 44100 -r 30 -c:a libmp3lame -c:v libxvid"
              " -vf \"crop=640:360:0:60,scale=640:640,hflip,rotate=1.5707963267949\" -sn");

    // Chosen values are passed as chosen, without the automatic caps.
    Plan chosen = PlanOne({"--format", "3", "--video-bitrate", "800", "--frame-rate", "12", "--aspect", "16:9",
                           "--audio-bitrate", "96", "--sample-rate", "22050", "--channels", "stereo", "--audio-encoder",
                           "AC3", "--output-dir", OutputDir("plan-chosen"), PalSource()});
    // Every chosen number appears as given, 96k, 800k, 22050 and 12 among them, while the video
    // encoder stays libx264 with its thread option.
    EXPECT_EQ(chosen.output, " -b:a 96k -b:v 800k -aspect 16:9 -ac 2 -ar 22050 -r 12 -c:a ac3 -c:v libx264" +
                                 ThreadsOption() + " -pix_fmt yuv420p -sn");
}

TEST(CatalogueCommand, PlanPlacesTheWatermarkOnTheSourcePictureAndCleansUp) {
    const std::string logo = WhiteLogo();
    // Right - Bottom of 640x480, the 20x10 image scaled by 2, margins 5 and 7.
    Plan plan = PlanOne({"--watermark", logo, "--watermark-position", "8", "--watermark-margin", "5,7",
                         "--watermark-scale", "2", "--output-dir", OutputDir("plan-watermark"), NtscSource()});
    // Right - Bottom puts the scaled 40x20 image at x = 640 - 40 - 5 = 595 and y = 480 - 20 - 7 =
    // 453.
    const std::string overlay = "[watermark] overlay=595:453 [out]\"";
    EXPECT_NE(plan.output.find(overlay), std::string::npos) << plan.output;
    const std::string key = "movie=filename=";
    // The prepared image's path sits between "movie=filename=" and ":format_name=" in the filter
    // graph.
    const size_t movie = plan.output.find(key);
    ASSERT_NE(movie, std::string::npos) << plan.output;
    const size_t end = plan.output.find(":format_name=", movie);
    ASSERT_NE(end, std::string::npos) << plan.output;
    // The graph escapes ':' only; a plain folder name comes through unchanged.
    const std::string prepared = plan.output.substr(movie + key.size(), end - movie - key.size());
    // Each run prepares in a folder of its own inside Tmp/ and removes it.
    const fs::path folder = fs::path(prepared).parent_path();
    EXPECT_EQ(folder.parent_path(), fs::path(AppTmpDir())) << prepared;
    EXPECT_EQ(folder.filename().string().rfind("convert-", 0), 0u) << prepared;
    // The folder's path is known only from the plan text; it must be gone once the tool has
    // exited.
    EXPECT_FALSE(fs::exists(folder)) << "a plan leaves no prepared image behind";
}

TEST(CatalogueCommand, PlanNamesFilesAsAQueueWould) {
    const std::string source = PalSource();
    const std::string outDir = OutputDir("plan-names");
    // A file that already holds _new001 makes both planned names move on.
    std::ofstream(outDir + Stem(source) + "_new001.mp4") << "taken";
    ToolResult result = RunConvert({"--plan", "--output-dir", outDir, source, source});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<Plan> plans = Plans(result);
    ASSERT_EQ(plans.size(), 2u);
    // The second plan skips the first's name although --plan wrote nothing, so one run does not
    // hand out a name twice.
    EXPECT_EQ(plans[0].file, outDir + Stem(source) + "_new002.mp4");
    EXPECT_EQ(plans[1].file, outDir + Stem(source) + "_new003.mp4");
}

TEST(CatalogueCommand, SettingsTakeEitherFormTheLastCountsAndAfterDoubleDashAllAreFiles) {
    // A source whose name starts like an option, in a folder of its own.
    const fs::path folder = fs::path(TempDir()) / "dash-source";
    fs::create_directories(folder);
    fs::copy_file(PalSource(), folder / "-dash.mkv", fs::copy_options::overwrite_existing);
    const std::string outDir = OutputDir("plan-forms");
    // --format=1 comes before --format 3, and the later one wins, so the output is MKV. -- makes
    // -dash.mkv a file, and running in its folder keeps the name relative.
    ToolResult result = RunConvert(
        {"--plan", "--format=1", "--output-dir=" + outDir, "--format", "3", "--", "-dash.mkv"}, folder.string());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<Plan> plans = Plans(result);
    ASSERT_EQ(plans.size(), 1u) << result.out;
    // The output folder arrived in the --output-dir=DIR form and still holds the planned file.
    EXPECT_EQ(plans[0].file, outDir + "-dash_new001.mkv");
}

TEST(CatalogueCommand, FileNamesAreBytesNotNecessarilyUtf8) {
    // "café" in Latin-1: not UTF-8, and still the name of the file.
    const std::string latin1 = (fs::path(TempDir()) / "caf\xe9.mkv").string();
    fs::copy_file(PalSource(), latin1, fs::copy_options::overwrite_existing);
    ToolResult result = RunConvert({"--inspect", latin1});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The first line of --inspect is the outcome; 1 is what the NTSC video reports in the inspect
    // test below.
    EXPECT_EQ(Lines(result.out).at(0), "outcome: 1") << result.out;
}

TEST(CatalogueCommand, VersionIsPrintedAndNothingElseHappens) {
    const std::string here = OutputDir("version");
    // The source shows that --version ignores files. The run's folder is the current folder, and
    // nothing may appear in it.
    ToolResult result = RunConvert({"--version", PalSource()}, here);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Exactly one line: the tool's name and a three-part version number.
    EXPECT_TRUE(std::regex_match(result.out, std::regex("orbisk-convert [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << result.out;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(fs::is_empty(here));
}

TEST(CatalogueCommand, PlanDefaultsToTheCurrentFolder) {
    const std::string here = OutputDir("plan-cwd");
    ToolResult result = RunConvert({"--plan", PalSource()}, here);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<Plan> plans = Plans(result);
    ASSERT_EQ(plans.size(), 1u);
    // The parent is compared with the canonical form of the run folder, with links and dots
    // resolved.
    EXPECT_EQ(fs::path(plans[0].file).parent_path(), fs::canonical(here));
}

struct ClipCase {
    const char* name;
    std::vector<std::string> args;
    const char* input;   // the whole input option text
    const char* output;  // a part of the output option text
};

void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }

class PlanClips : public ::testing::TestWithParam<ClipCase> {};

TEST_P(PlanClips, SeekOnTheSideTheClipAsks) {
    const ClipCase& c = GetParam();
    std::vector<std::string> args = c.args;
    args.push_back("--output-dir");
    args.push_back(OutputDir(std::string("clip-") + c.name));
    // LongSource is 70 s at 5 fps with key frames every 10 s, as the key frame test below checks.
    args.push_back(LongSource());
    Plan plan = PlanOne(args);
    EXPECT_EQ(plan.input, c.input);
    EXPECT_NE(plan.output.find(c.output), std::string::npos) << plan.output;
    // On the output side there is at most one -ss among the output options; find equals rfind also
    // when there is none. On the input side there is none there, so the clip is not sought twice.
    if (std::string(c.input).empty()) {
        EXPECT_EQ(plan.output.find("-ss"), plan.output.rfind("-ss")) << "one seek only";
    } else {
        EXPECT_EQ(plan.output.find("-ss"), std::string::npos) << plan.output;
    }
}

// BetweenFrames starts at 30.2, the frame after 30.1, and lasts 10.2, ending on 40.4, the frame
// after 40.3. AutoCut runs 70 - 5 - 10 = 55 s. AutoCutAfterClip starts at max(10, 15) = 15; its
// tail would end at 70 - 60 = 10, before the start, so the clip's end 20 stays and 20 - 15 = 5.
const ClipCase kClipCases[] = {
    // Within the first minute the clip is cut exactly on the output side.
    {"Early", {"--clip", "2.2,4.4"}, "", " -ss 2.2 -t 2.2 -ar "},
    // Past the first minute the input seeks to the marked frame itself, near
    // the key frame at 60 s or far from it; the output keeps the clip's length.
    {"NearKeyFrame", {"--clip", "61,65"}, " -ss 61", " -t 4 -ar "},
    {"FarFromKeyFrame", {"--clip", "64,66.4"}, " -ss 64", " -t 2.4 -ar "},
    // A time between frames takes the frame at or after it (5 fps: 0.2 s apart).
    {"BetweenFrames", {"--clip", "30.1,40.3"}, "", " -ss 30.2 -t 10.2 -ar "},
    // Auto Cut on the whole source: head 5 s, tail 10 s of 70 s.
    {"AutoCut", {"--cut-head", "5", "--cut-tail", "10"}, "", " -ss 5 -t 55 -ar "},
    // Auto Cut after a clip: the head moves the start, a tail leaving too little keeps the end.
    {"AutoCutAfterClip", {"--clip", "10,20", "--cut-head", "15", "--cut-tail", "60"}, "", " -ss 15 -t 5 -ar "},
};

INSTANTIATE_TEST_SUITE_P(CatalogueCommand, PlanClips, ::testing::ValuesIn(kClipCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CatalogueCommand, LongSourceHasItsKeyFramesWhereTheClipCasesExpectThem) {
    // The clip cases above rely on key frames every 10 s and none in between.
    std::vector<FrameEntry> frames = ProbeVideoFrames(LongSource());
    // 350 frames at 5 fps make the 70 s source.
    ASSERT_EQ(frames.size(), 350u);
    for (const FrameEntry& frame : frames) {
        // time / 10 lies within 1e-6 of a whole number only on multiples of 10 s: 60.0 gives 6,
        // while 60.2 gives 6.02.
        const bool atTen = std::fabs(frame.time / 10 - std::round(frame.time / 10)) < 1e-6;
        EXPECT_EQ(frame.key, atTen) << frame.time;
    }
}

// ---------------------------------------------------------------- --inspect

TEST(CatalogueCommand, InspectReportsEachOutcomeAndTheFactsOfAVideo) {
    const std::string video = NtscSource();
    const std::string mp3 = ToneMp3();
    // A single red frame, a still image rather than a video.
    const std::string png = MakeMedia("cli-still.png", "-f lavfi -i color=red:size=32x32 -frames:v 1");
    const std::string noise = TempDir() + "/noise.bin";
    {
        // Seed 7 makes the 4096 bytes the same on each run; the cast keeps the low 8 bits of each
        // 32-bit draw.
        std::mt19937 random(7);
        std::ofstream file(noise, std::ios::binary);
        for (int i = 0; i < 4096; ++i) file.put(static_cast<char>(random()));
    }

    ToolResult result = RunConvert({"--inspect", video, mp3, png, noise});
    EXPECT_EQ(result.exitCode, 1) << "files that cannot be converted are skipped";
    std::vector<std::string> lines = Lines(result.out);
    // 15 lines: the video's outcome, its ten facts and its DurationFrom line, then one outcome
    // line for each other file, in the order given.
    ASSERT_EQ(lines.size(), 15u) << result.out;
    EXPECT_EQ(lines[0], "outcome: 1");
    EXPECT_EQ(lines[11], "DurationFrom: container");
    EXPECT_EQ(lines[12], "outcome: 2");
    EXPECT_EQ(lines[13], "outcome: 0");
    EXPECT_EQ(lines[14], "outcome: -1");
    for (const std::string& skipped : {mp3, png, noise})
        EXPECT_NE(result.err.find(skipped), std::string::npos) << result.err;

    std::map<std::string, std::string> facts;
    const char* const names[] = {"SourceFormat", "Duration",        "SrcWidth",        "SrcHeight",
                                 "SrcFrameRate", "SrcVideoBitRate", "SrcAudioBitRate", "SrcSampleRate",
                                 "SrcChannels",  "SrcDynamicRange"};
    // The ten facts follow the outcome line in exactly this order, so each line's prefix is
    // checked before its value is read.
    for (int i = 0; i < 10; ++i) {
        const std::string prefix = std::string(names[i]) + ": ";
        ASSERT_EQ(lines[1 + i].rfind(prefix, 0), 0u) << lines[1 + i];
        facts[names[i]] = lines[1 + i].substr(prefix.size());
    }
    ProbeResult probe = Probe(video);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(facts["SourceFormat"], "") << "a detected format is not forced";
    // Duration is printed in microseconds: ffprobe's seconds times 1e6, rounded.
    EXPECT_EQ(std::stoll(facts["Duration"]), std::llround(std::stod(probe.Get("format.duration")) * 1e6));
    EXPECT_EQ(facts["SrcWidth"], "640");
    EXPECT_EQ(facts["SrcHeight"], "480");
    // 29.97 is the ratio 30000/1001, so the rate is compared as a number to nine decimals rather
    // than as text.
    EXPECT_NEAR(std::stod(facts["SrcFrameRate"]), 30000.0 / 1001, 1e-9);
    EXPECT_EQ(facts["SrcAudioBitRate"], "128000");
    EXPECT_EQ(facts["SrcSampleRate"], "44100");
    EXPECT_EQ(facts["SrcChannels"], "2");
    EXPECT_EQ(facts["SrcDynamicRange"], "SDR");
}

TEST(CatalogueCommand, InspectOfAVideoWithoutSoundReportsNoAudio) {
    ToolResult result = RunConvert({"--inspect", LongSource()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // -1 stands for each missing audio value, and the three lines follow one another.
    EXPECT_NE(result.out.find("SrcAudioBitRate: -1\nSrcSampleRate: -1\nSrcChannels: -1\n"), std::string::npos)
        << result.out;
}

// Raw MPEG video streams state no duration: FFmpeg gives none (MPEG-2) or an
// estimate from the "variable rate" marker's 104,857,200 bit/s (MPEG-1, a few ms).
struct RawStreamCase {
    const char* name;
    const char* file;
    const char* make;  // ffmpeg arguments
    double seconds;    // frames over their rate
    // One frame's length, the tolerance for the duration: 0.04 s at 25 fps.
    double frameSeconds;
    const char* method;  // what --inspect says after "DurationFrom: "
};

void PrintTo(const RawStreamCase& c, std::ostream* os) { *os << c.name; }

// 72 and 90 frames are 3 s at 23.976 and 29.97 fps, rounded up to whole frames: 72 × 1001 / 24000
// = 3.003 s.
const RawStreamCase kRawStreams[] = {
    {"Mpeg1BitRateEstimate", "cli-raw-25fps.m1v",
     "-f lavfi -i testsrc=size=96x64:rate=25:duration=3 -c:v mpeg1video -q:v 4", 3.0, 0.04, "last time stamp"},
    // Reordered pictures: the last packet read is not the last shown.
    {"Mpeg2NoDurationWithBFrames", "cli-raw-ntsc-film.m2v",
     "-f lavfi -i testsrc=size=96x64:rate=24000/1001:duration=3 -c:v mpeg2video -bf 2 -q:v 4", 72 * 1001 / 24000.0,
     1001 / 24000.0, "last time stamp"},
    // Packets without any stamp: the pictures are counted at the stated rate.
    {"H264NoStamps", "cli-raw-ntsc.h264",
     "-f lavfi -i testsrc=size=96x64:rate=30000/1001:duration=3 -c:v libx264 -bf 0", 90 * 1001 / 30000.0,
     1001 / 30000.0, "frames counted"},
};

// Turns each "Key: value" line of --inspect into a map entry. Lines without ": " are ignored, and
// a key seen twice keeps its last value.
std::map<std::string, std::string> InspectedFacts(const std::string& file) {
    ToolResult result = RunConvert({"--inspect", file});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::map<std::string, std::string> facts;
    for (const std::string& line : Lines(result.out)) {
        const size_t colon = line.find(": ");
        if (colon != std::string::npos) facts[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return facts;
}

class RawStreams : public ::testing::TestWithParam<RawStreamCase> {};

TEST_P(RawStreams, DurationIsReadFromTheStreamAndInspectSaysSo) {
    const RawStreamCase& c = GetParam();
    const std::string file = MakeMedia(c.file, c.make);
    std::map<std::string, std::string> facts = InspectedFacts(file);
    ASSERT_FALSE(facts["Duration"].empty());
    // Duration is in microseconds, and the reading may be off by up to one frame.
    EXPECT_NEAR(std::stoll(facts["Duration"]) / 1e6, c.seconds, c.frameSeconds) << facts["Duration"];
    EXPECT_EQ(facts["DurationFrom"], c.method);
    // The marker is no bit rate; the stream's own is its bytes over its duration.
    const double bitRate = fs::file_size(file) * 8 / c.seconds;
    EXPECT_NEAR(std::stod(facts["SrcVideoBitRate"]), bitRate, bitRate * 0.05);
}

INSTANTIATE_TEST_SUITE_P(CatalogueCommand, RawStreams, ::testing::ValuesIn(kRawStreams),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CatalogueCommand, AutoCutOfARawStreamCutsFromItsRealEnd) {
    // The MPEG-1 case is 3 s long, so cutting a 1 s tail leaves -t 2.
    const RawStreamCase& c = kRawStreams[0];
    Plan plan = PlanOne({"--cut-tail", "1", "--output-dir", OutputDir("raw-cut"), MakeMedia(c.file, c.make)});
    EXPECT_NE(plan.output.find(" -t 2 "), std::string::npos) << plan.output;
}

TEST(CatalogueCommand, SkippedFilesDoNotStopTheOthers) {
    const std::string outDir = OutputDir("plan-skip");
    // The missing file comes first, so the planned source follows a failure.
    ToolResult result = RunConvert({"--plan", "--output-dir", outDir, "/nonexistent/a.avi", PalSource()});
    // Exit 1, as with --inspect, when a file was skipped but the others went on.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(Plans(result).size(), 1u);
    EXPECT_NE(result.err.find("/nonexistent/a.avi: cannot be opened"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace orbisk::test

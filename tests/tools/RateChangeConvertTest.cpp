// A lower output rate (the 3GP row's 15 fps and below) keeps as many pictures
// as the ffmpeg tool keeps for the same option texts, to the last one: the
// pictures repeated or dropped at the end of the stream decide its length.
// Each source's --plan is run through --raw and through the tool, and ffprobe
// counts the pictures of both outputs.
#include <gtest/gtest.h>

#include <filesystem>

#include "tools/ToolRunner.h"

namespace fs = std::filesystem;

namespace orbisk::test {
namespace {

struct RateCase {
    const char* name;
    const char* file;
    const char* make;  // ffmpeg arguments
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

const RateCase kRateCases[] = {
    // 25 fps to 15: two pictures of every five dropped, sound longer than the film.
    {"Pal", "rate-pal.mp4",
     "-f lavfi -i testsrc=size=96x64:rate=25:duration=2.27 -f lavfi -i sine=sample_rate=44100:duration=2.4 "
     "-c:v mpeg4 -q:v 5 -c:a aac"},
    // 12.5 fps to the row's 12: the rates do not divide, pictures carry only a decoding time.
    {"AviHalfPal", "rate-12.5.avi",
     "-f lavfi -i testsrc=size=96x64:rate=12.5:duration=2.27 -f lavfi -i sine=sample_rate=22050:duration=2.3 "
     "-c:v msmpeg4 -c:a mp3"},
    // Film rate in AVI with AC-3 sound, as camera and DVD rips come: 23.976 to
    // 15 fps, the rates share no step and the sound outlasts the last picture.
    {"AviFilmWithAc3", "rate-film.avi",
     "-f lavfi -i testsrc=size=96x64:rate=24000/1001:duration=2.27 -f lavfi -i sine=sample_rate=48000:duration=2.3 "
     "-c:v mpeg4 -c:a ac3"},
    // NTSC with reordered pictures in a raw stream (no duration, no presentation stamps).
    {"RawNtscWithBFrames", "rate-ntsc.m2v",
     "-f lavfi -i testsrc=size=96x64:rate=30000/1001:duration=2.27 -c:v mpeg2video -bf 2"},
    // Interlaced pictures, top field first: the output declares the field order the tool declares.
    {"InterlacedPal", "rate-interlaced.mpg",
     "-f lavfi -i testsrc=size=96x64:rate=25:duration=2 -c:v mpeg2video -flags +ildct+ilme -top 1"},
    // Pictures thin out towards the end: the last ones are repeated to fill 15 fps.
    {"ThinningEnd", "rate-thinning.mkv",
     "-f lavfi -i testsrc=size=96x64:rate=30:duration=2.4,select='lt(n\\,40)+not(mod(n\\,6))' "
     "-f lavfi -i sine=sample_rate=8000:duration=2.4 -c:v mpeg4 -c:a mp3 -fps_mode vfr"},
};

struct VideoCount {
    int frames = -1;
    std::string duration;
    std::string fieldOrder;  // as the container declares it
};

VideoCount CountVideo(const std::string& file) {
    VideoCount count;
    std::string out;
    RunCommand(
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames,duration,field_order "
        "-of default=noprint_wrappers=1 " +
            ShellQuote(file),
        &out);
    for (const std::string& line : Lines(out)) {
        if (line.rfind("nb_read_frames=", 0) == 0) count.frames = std::stoi(line.substr(15));
        if (line.rfind("duration=", 0) == 0) count.duration = line.substr(9);
        if (line.rfind("field_order=", 0) == 0) count.fieldOrder = line.substr(12);
    }
    return count;
}

class RateChange : public ::testing::TestWithParam<RateCase> {};

TEST_P(RateChange, ThreeGpKeepsThePicturesAndFieldOrderTheToolKeeps) {
    const RateCase& c = GetParam();
    const std::string source = MakeMedia(c.file, c.make);
    const std::string dir = TempDir() + "/rate-" + c.name + "/";
    fs::create_directories(dir);

    const ToolResult plan = RunConvert({"--plan", "--format", "0", "--output-dir", dir, source});
    ASSERT_EQ(plan.exitCode, 0) << plan.err;
    const std::vector<std::string> lines = Lines(plan.out);
    ASSERT_EQ(lines.size(), 3u) << plan.out;
    const std::string input = lines[0].substr(6), output = lines[1].substr(7);
    ASSERT_NE(output.find(" -r "), std::string::npos) << "the row sets a rate: " << output;

    const std::string ours = dir + "ours.3gp", tool = dir + "tool.3gp";
    const ToolResult run = RunConvert({"--raw", "-q", source, input, ours, output});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The option texts are in the tool's syntax, so the shell splits them as the tool's users would.
    ASSERT_EQ(RunCommand("ffmpeg -v error -nostdin -y" + input + " -i " + ShellQuote(source) + output + " " +
                         ShellQuote(tool)),
              0);

    const VideoCount mine = CountVideo(ours), theirs = CountVideo(tool);
    ASSERT_GT(theirs.frames, 0);
    EXPECT_EQ(mine.frames, theirs.frames) << output;
    EXPECT_EQ(mine.duration, theirs.duration);
    EXPECT_EQ(mine.fieldOrder, theirs.fieldOrder);
}

INSTANTIATE_TEST_SUITE_P(RateChangeConvert, RateChange, ::testing::ValuesIn(kRateCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbisk::test

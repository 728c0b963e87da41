// Every path the user hands over is a file: a relative name that reads like a
// URL ("tee:", "pipe:", "file:") must neither write elsewhere nor reach
// standard output, a source so named is read from the file, and outputs the engine cannot create safely (picture
// sequences, muxers that open their own files) are refused before anything is
// written. Run through orbisk-convert --raw in a work folder of its own, so
// the names stay relative.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "tools/ToolRunner.h"

namespace orbisk::test {
namespace {

namespace fs = std::filesystem;

const std::string kOptions =
    " -b:a 64k -b:v 200k -ar 44100 -r 25 -c:a libmp3lame -c:v libx264 -threads 2 "
    "-pix_fmt yuv420p -sn";

std::string Source() {
    return MakeMedia("paths-source.mkv",
                     "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                     "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 "
                     "-c:v mpeg4 -c:a pcm_s16le -shortest");
}

// A fresh work folder for one case.
fs::path WorkDir(const std::string& name) { return FreshTempFolder("work-" + name); }

// Every entry under dir, relative to it.
std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) names.insert(fs::relative(entry.path(), dir));
    return names;
}

TEST(RawPaths, OutputFoldersThatReadLikeUrlsAreFolders) {
    const struct {
        const char* name;
        const char* folder;
    } cases[] = {
        {"Tee", "tee:x|"},   // would write x and out.mp4 beside it
        {"File", "file:x"},  // would write over x/out.mp4
        {"Pipe", "pipe:1"},  // would write to standard output
        {"Unknown", "co:lon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = WorkDir(std::string("out-") + c.name);
        fs::create_directories(dir / c.folder);
        fs::create_directories(dir / "x");
        std::ofstream(dir / "x" / "out.mp4") << "keep me";
        const std::string output = std::string(c.folder) + "/out.mp4";

        ToolResult run = RunConvert({"--raw", Source(), "", output, kOptions}, dir.string());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_TRUE(run.out.empty()) << "written to standard output";
        EXPECT_EQ(ReadWholeFile(dir / "x" / "out.mp4"), "keep me");
        EXPECT_EQ(Listing(dir), (std::set<std::string>{c.folder, output, "x", "x/out.mp4"}));
        ProbeResult probe = Probe((dir / output).string());
        EXPECT_EQ(probe.Stream("video", "codec_name"), "h264");
    }
}

// The exclusive creation holds for the name as written: a file behind the
// URL reading of the name is never truncated.
TEST(RawPaths, AnExistingFileBehindAUrlReadingIsNotWrittenOver) {
    const fs::path dir = WorkDir("existing");
    fs::create_directories(dir / "file:x");
    std::ofstream(dir / "file:x" / "out.mp4") << "mine";
    ToolResult run = RunConvert({"--raw", Source(), "", "file:x/out.mp4", kOptions}, dir.string());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("already exists"), std::string::npos) << run.err;
    EXPECT_EQ(ReadWholeFile(dir / "file:x" / "out.mp4"), "mine");
}

TEST(RawPaths, AWatermarkSourceInsideTheGraphIsAFile) {
    const fs::path dir = WorkDir("movie");
    fs::copy_file(MakeMedia("paths-logo.png", "-f lavfi -i color=white:size=16x16 -frames:v 1"), dir / "co:lon.png");
    const std::string graph = "movie=co\\\\:lon.png [wm]; [in] [wm] overlay=8:8 [out]";
    ToolResult run =
        RunConvert({"--raw", Source(), "", "marked.mp4", kOptions + " -vf \"" + graph + "\""}, dir.string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Probe((dir / "marked.mp4").string()).Stream("video", "codec_name"), "h264");
    // A graph whose picture source names a URL protocol is refused before anything is written.
    const std::string piped = "movie=pipe\\\\:0 [wm]; [in] [wm] overlay=8:8 [out]";
    run = RunConvert({"--raw", Source(), "", "piped.mp4", kOptions + " -vf \"" + piped + "\""}, dir.string());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_FALSE(fs::exists(dir / "piped.mp4"));
}

// A source whose relative name reads like a URL ("co:" is no protocol, "pipe:0"
// would read standard input) is a file: the catalogue mode probes it with the
// preview's decoder and converts it, and --raw converts it.
TEST(RawPaths, SourcesThatReadLikeUrlsAreFiles) {
    const struct {
        const char* name;
        const char* source;
    } cases[] = {{"Colon", "co:lon.mkv"}, {"Pipe", "pipe:0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = WorkDir(std::string("source-") + c.name);
        fs::copy_file(Source(), dir / c.source);
        const fs::path out = dir / "out";
        fs::create_directories(out);
        ToolResult run = RunConvert({"-q", "--format", "5", "--output-dir", out.string(), c.source}, dir.string());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::set<std::string> written = Listing(out);
        ASSERT_EQ(written.size(), 1u) << run.err;
        EXPECT_EQ(Probe((out / *written.begin()).string()).Stream("video", "width"), "160");

        run = RunConvert({"--raw", c.source, "", "raw.mp4", kOptions}, dir.string());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Probe((dir / "raw.mp4").string()).Stream("video", "codec_name"), "h264");
    }
}

TEST(RawPaths, PictureSequencesAndSelfWritingMuxersAreRefused) {
    const struct {
        const char* name;
        const char* output;
        const char* options;
    } cases[] = {
        {"Pattern", "img%d.png", " -c:v png -an"},    {"ForcedImage2", "pic.png", " -f image2 -c:v png -an"},
        {"SingleJpeg", "pic.jpg", " -c:v mjpeg -an"}, {"Segments", "seg%d.ts", " -f segment -an"},
        {"Tee", "a.mkv|b.mkv", " -f tee -an"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = WorkDir(std::string("seq-") + c.name);
        std::ofstream(dir / "img1.png") << "keep me";
        ToolResult run = RunConvert({"--raw", Source(), "", c.output, c.options}, dir.string());
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("cannot be written"), std::string::npos) << run.err;
        EXPECT_EQ(Listing(dir), std::set<std::string>{"img1.png"});
        EXPECT_EQ(ReadWholeFile(dir / "img1.png"), "keep me");
    }
}

}  // namespace
}  // namespace orbisk::test

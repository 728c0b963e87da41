// The names orbisk-convert writes under: a source name as long as a folder
// holds still converts, a "file:" name is the file of that name from the first
// write to the last re-read, and what an ended run left half-written goes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "engine/api/PartialFile.h"
#include "tools/ToolRunner.h"

namespace orbisk::test {
namespace {

namespace fs = std::filesystem;

std::string Source() {
    return MakeMedia("names-source.mkv",
                     "-f lavfi -i testsrc=size=96x64:rate=10:duration=1 "
                     "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 "
                     "-c:v mpeg4 -c:a pcm_s16le -shortest");
}

fs::path WorkDir(const std::string& name) { return FreshTempFolder("names-" + name); }

std::set<std::string> Entries(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// 83 Chinese characters: a 249-byte name, 253 bytes with ".mkv". With
// "_new001.mp4" it would not fit a folder entry.
TEST(OutputNames, ALongChineseSourceNameConvertsUnderAShortenedName) {
    const fs::path dir = WorkDir("long");
    std::string stem;
    for (int i = 0; i < 83; ++i) stem += "\xe4\xb8\xad";
    const fs::path source = dir / (stem + ".mkv");
    fs::copy_file(Source(), source);
    const fs::path out = dir / "out";
    fs::create_directories(out);

    ToolResult run = RunConvert({"-q", "--output-dir", out.string(), source.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::set<std::string> written = Entries(out);
    ASSERT_EQ(written.size(), 1u);
    const std::string name = *written.begin();
    EXPECT_LE(name.size(), kMaxFileNameBytes);
    // Whole characters of the source's name, then the number and extension.
    EXPECT_EQ(name.substr(name.size() - 11), "_new001.mp4");
    EXPECT_EQ(stem.rfind(name.substr(0, name.size() - 11), 0), 0u);
    EXPECT_EQ((name.size() - 11) % 3, 0u);
    EXPECT_TRUE(Probe((out / name).string()).ok);
}

TEST(OutputNames, AFileColonOutputWithFaststartIsReadBackFromItself) {
    const fs::path dir = WorkDir("colon");
    { std::ofstream(dir / "v.mp4") << "unrelated"; }
    ToolResult run = RunConvert(
        {"--raw", "-q", Source(), "", "file:v.mp4", " -c:v libx264 -preset ultrafast -c:a aac -movflags +faststart"},
        dir.string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Entries(dir), (std::set<std::string>{"file:v.mp4", "v.mp4"}));
    EXPECT_EQ(ReadWholeFile(dir / "v.mp4"), "unrelated");
    const ProbeResult probe = Probe((dir / "file:v.mp4").string());
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.StreamCount("video"), 1);
    EXPECT_EQ(probe.StreamCount("audio"), 1);
    std::string errors;
    RunCommand("ffmpeg -v error -nostdin -i " + ShellQuote((dir / "file:v.mp4").string()) + " -f null - 2>&1", &errors);
    EXPECT_EQ(errors, "");
}

TEST(OutputNames, ARunRemovesWhatAnEndedRunLeftHalfWritten) {
    // A run killed outright leaves its partial file, locked by nobody now. It
    // goes before names are planned, so its name is the one taken again.
    const std::string stem = fs::path(Source()).stem().string();
    const struct {
        const char* name;
        bool raw;
    } cases[] = {{"raw", true}, {"catalogue", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = WorkDir(std::string("stale-") + c.name);
        const std::string first = (dir / (stem + "_new001.mp4")).string();
        { std::ofstream(PartialFileName(first)) << "half"; }
        ToolResult run = c.raw ? RunConvert({"--raw", "-q", Source(), "", first, " -c:v mpeg4 -c:a aac"})
                               : RunConvert({"-q", "--output-dir", dir.string(), Source()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Entries(dir), std::set<std::string>{stem + "_new001.mp4"});
        EXPECT_TRUE(Probe(first).ok);
    }
}

}  // namespace
}  // namespace orbisk::test

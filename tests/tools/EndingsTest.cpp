// However a run of orbisk-convert ends (Ctrl-C, SIGTERM, a closed terminal, a
// reader that went away, a read that blocks), it ends promptly with the
// signal's status, leaves no output under a final name and no scratch folder;
// and runs at the same time never remove each other's scratch files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "engine/api/PartialFile.h"
#include "tools/ToolFixtures.h"
#include "tools/ToolRunner.h"

namespace fs = std::filesystem;

namespace orbisk::test {
namespace {

// 20 seconds of a picture large enough that converting it takes a while.
std::string SlowSource() {
    return MakeMedia("cli-slow-640x360.mkv",
                     "-f lavfi -i testsrc=size=640x360:rate=25:duration=20 "
                     "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=20 "
                     "-c:v mpeg4 -q:v 5 -c:a aac -shortest");
}

std::string FreshFolder(const std::string& name) { return FreshTempFolder("endings-" + name) + "/"; }

struct SignalCase {
    const char* signal;  // as kill names it
    int status;
    const char* said;  // what the last line says
};

TEST(Endings, EverySignalEndsTheRunWithItsStatusAndLeavesNothingBehind) {
    const std::string source = SlowSource();
    for (const SignalCase& c :
         {SignalCase{"INT", 130, "interrupted"}, SignalCase{"TERM", 143, "interrupted: asked to end"},
          SignalCase{"HUP", 129, "interrupted: the terminal was closed"},
          SignalCase{"PIPE", 141, "interrupted: the output was closed"}}) {
        const std::string outDir = FreshFolder(std::string("signal-") + c.signal);
        const std::string first = outDir + fs::path(source).stem().string() + "_new001.mp4";
        const ToolResult run =
            RunInterrupted({"--format", "5", "--watermark", WhiteLogo(), "--output-dir", outDir, source, source},
                           "[ -e " + ShellQuote(PartialFileName(first)) + " ]", 1, c.signal);
        EXPECT_EQ(run.exitCode, c.status) << c.signal << "\n" << run.err;
        EXPECT_NE(run.err.find(std::string("orbisk-convert: ") + c.said), std::string::npos) << c.signal << run.err;
        EXPECT_TRUE(fs::is_empty(outDir)) << c.signal << ": the partial output is removed, the second never starts";
        EXPECT_EQ(ScratchFoldersOf(run.pid), std::vector<std::string>{}) << c.signal;
    }
}

TEST(Endings, AClosedStandardErrorStopsTheRunWithStatus141) {
    const std::string outDir = FreshFolder("closed-stderr");
    const std::string tone = MakeMedia("cli-short.mkv",
                                       "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                                       "-f lavfi -i sine=sample_rate=44100:duration=1 -c:v mpeg4 -c:a aac -shortest");
    // Standard error's reader is gone before the first task ends: its line
    // cannot be written, and the tasks after it must not run unseen.
    std::string command = ShellQuote(ConvertTool()) + " --format 5 --output-dir " + ShellQuote(outDir);
    for (int i = 0; i < 4; ++i) command += " " + ShellQuote(tone);
    std::string printed;
    RunCommand("bash -c " + ShellQuote(command + " </dev/null 2>&1 | true; echo ${PIPESTATUS[0]}") + "", &printed);
    EXPECT_EQ(printed, "141\n");
    int complete = 0;
    for (const auto& entry : fs::directory_iterator(outDir)) {
        ++complete;
        const ProbeResult probe = Probe(entry.path().string());
        EXPECT_TRUE(probe.ok && probe.StreamCount("video") == 1 && probe.StreamCount("audio") == 1)
            << entry.path() << " is whole";
    }
    EXPECT_LT(complete, 4) << "the run stopped after the line that could not be written";
}

// A FIFO nobody writes: opening or reading it blocks.
std::string SilentFifo(const std::string& name) {
    const std::string path = FreshFolder("fifo-" + name) + name;
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    return path;
}

TEST(Endings, TheFirstSignalEndsARunBlockedOnAFifoPromptly) {
    struct FifoCase {
        const char* what;
        std::vector<std::string> args;
    };
    const std::string plain =
        MakeMedia("cli-fifo-plain.mkv", "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -c:v mpeg4");
    const std::string outDir = FreshFolder("fifo-out");
    for (const FifoCase& c : {FifoCase{"source", {"--output-dir", outDir, SilentFifo("source.mkv")}},
                              FifoCase{"inspected source", {"--inspect", SilentFifo("inspected.mkv")}}}) {
        const auto start = std::chrono::steady_clock::now();
        // Given a moment to reach the blocking read first.
        const ToolResult run = RunInterrupted(c.args, "sleep 0.5; true", 1, "TERM");
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(run.exitCode, 143) << c.what << "\n" << run.err;
        EXPECT_LT(took, std::chrono::seconds(5)) << c.what << ": one signal was enough";
        EXPECT_EQ(ScratchFoldersOf(run.pid), std::vector<std::string>{}) << c.what;
    }
    // A watermark is read as a file: a FIFO is refused at once, never waited for.
    const auto start = std::chrono::steady_clock::now();
    const ToolResult run = RunConvert({"--output-dir", outDir, "--watermark", SilentFifo("logo.png"), plain});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find("cannot be read as an image"), std::string::npos) << run.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(fs::is_empty(outDir));
}

TEST(Endings, ARunLeavesAnotherLiveRunsScratchFolderAloneAndReclaimsADeadOnes) {
    const std::string outDir = FreshFolder("two-runs");
    const std::string source = SlowSource();
    const std::string first = outDir + fs::path(source).stem().string() + "_new001.mp4";
    // A run killed outright left its folder (with a prepared picture) behind.
    const std::string dead = AppTmpDir() + "/convert-999999-Xy12Zq";
    fs::create_directories(dead);
    std::ofstream(dead + "/1.png") << "left";

    // A long run holds its folder while a short one starts and ends.
    std::string printed;
    RunCommand(ShellQuote(ConvertTool()) + " --format 5 --watermark " + ShellQuote(WhiteLogo()) + " --output-dir " +
                   ShellQuote(outDir) + " " + ShellQuote(source) + " </dev/null >/dev/null 2>&1 & echo $!",
               &printed);
    const int longRun = std::stoi(printed);
    RunCommand("for i in $(seq 1200); do [ -e " + ShellQuote(PartialFileName(first)) + " ] && break; sleep 0.05; done");
    // Held still, so it is surely alive (and holding its folder) meanwhile.
    kill(longRun, SIGSTOP);
    ASSERT_EQ(ScratchFoldersOf(longRun).size(), 1u);
    const std::string held = ScratchFoldersOf(longRun)[0];
    ASSERT_TRUE(fs::exists(held + "/1.png"));

    const ToolResult shortRun = RunConvert({"--plan", "--watermark", WhiteLogo(), "--output-dir", outDir, source});
    EXPECT_EQ(shortRun.exitCode, 0) << shortRun.err;
    EXPECT_TRUE(fs::exists(held + "/1.png")) << "the live run's prepared picture stays";
    EXPECT_FALSE(fs::exists(dead)) << "the dead run's folder is reclaimed";

    kill(longRun, SIGKILL);
    RunCommand("while kill -0 " + std::to_string(longRun) + " 2>/dev/null; do sleep 0.05; done");
    // Other tests' runs share this Tmp/ and may already have reclaimed it;
    // either way no folder of a dead run may outlive the next run.
    EXPECT_EQ(RunConvert({"--plan", "--output-dir", outDir, source}).exitCode, 0);
    EXPECT_FALSE(fs::exists(held)) << "the next run reclaims what SIGKILL left";
    fs::remove_all(outDir);
}

}  // namespace
}  // namespace orbisk::test

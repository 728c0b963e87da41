// orbisk-convert --raw as a user runs it: the built tool from the program
// folder, with the engine loaded from its LibAV folder; ffprobe judges the output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/api/PartialFile.h"
#include "tools/ToolRunner.h"

namespace orbisk::test {
namespace {

namespace fs = std::filesystem;

// The program's MP4 text for all-Auto settings, with fewer threads.
const std::string kMp4Options =
    " -b:a 128k -b:v 300k -ar 44100 -r 25 -c:a libmp3lame -c:v libx264 -threads 2 -pix_fmt yuv420p -sn";

std::string Source() {
    return MakeMedia("raw-source.mkv",
                     "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                     "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 "
                     "-c:v mpeg4 -c:a pcm_s16le -shortest");
}

std::string Fresh(const std::string& name) {
    fs::path path = fs::path(TempDir()) / name;
    fs::remove(path);
    return path.string();
}

TEST(RawCommand, UsageErrorsExitWith2) {
    const std::vector<std::string> cases[] = {{"--raw"},
                                              {"--raw", "in.mp4", "", "out.mp4"},
                                              {"--raw", "a", "b", "c", "d", "e"},
                                              // -q belongs before INPUT: from INPUT on every word is one of the four.
                                              {"--raw", "a", "b", "c", "d", "-q"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.size());
        ToolResult run = RunConvert(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("Usage"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    // --raw leads and takes no settings.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } misplaced[] = {
        {{"--format", "3", "--raw", "a", "b", "c", "d"}, "--raw comes first"},
        {{"--raw", "--format", "3", "a", "b", "c", "d"}, "--raw takes no settings"},
        {{"--raw", "--plan", "a", "b", "c", "d"}, "--raw takes no settings"},
    };
    for (const auto& c : misplaced) {
        SCOPED_TRACE(c.message);
        ToolResult run = RunConvert(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.err.rfind(std::string("orbisk-convert: ") + c.message, 0), 0u) << run.err;
    }
    ToolResult help = RunConvert({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--raw [-q] INPUT"), std::string::npos);
}

TEST(RawCommand, ConvertsWithTheProgramsOptionTexts) {
    std::string output = Fresh("raw-ok.mp4");
    // Option texts that start with "-" are words of --raw, not options of the tool.
    ToolResult run = RunConvert({"--raw", Source(), "-ss 0.2", output, kMp4Options.substr(1)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "") << "not a terminal: no progress line";

    ProbeResult probe = Probe(output);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.Stream("video", "codec_name"), "h264");
    EXPECT_EQ(probe.Stream("audio", "codec_name"), "mp3");
    EXPECT_EQ(probe.Stream("audio", "sample_rate"), "44100");
    EXPECT_NEAR(std::stod(probe.Get("format.duration")), 0.8, 0.15);
}

TEST(RawCommand, OnATerminalTheProgressLineFollowsTheRunUnlessQuiet) {
    std::string output = Fresh("raw-terminal.mp4");
    ToolResult shown = RunOnTerminal({"--raw", Source(), "", output, kMp4Options});
    ASSERT_EQ(shown.exitCode, 0) << shown.out;
    // The line is rewritten in place; its last state has the final figures
    // and stays on the screen.
    auto lastLine = shown.out.rfind('\r', shown.out.size() - 3);
    ASSERT_NE(lastLine, std::string::npos) << shown.out;
    EXPECT_GE(std::stoi(shown.out.substr(lastLine + 1)), 95) << shown.out;
    EXPECT_NE(shown.out.find("/ 00:00:01.000", lastLine), std::string::npos) << shown.out;
    EXPECT_EQ(shown.out.substr(shown.out.size() - 2), "\r\n") << "the last line is ended";

    output = Fresh("raw-terminal-quiet.mp4");
    ToolResult quiet = RunOnTerminal({"--raw", "-q", Source(), "", output, kMp4Options});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.out;
    EXPECT_EQ(quiet.out, "");
    EXPECT_TRUE(Probe(output).ok);
}

TEST(RawCommand, FailuresExitWith1AndLeaveNoFile) {
    struct Case {
        const char* what;
        std::string input;
        std::string inputOptions;
        std::string outputOptions;
        std::string outputName;
    };
    const std::string missingFolder = TempDir() + "/no-such-folder/out.mp4";
    const Case cases[] = {
        {"missing source", TempDir() + "/missing.mp4", "", kMp4Options, "fail-missing.mp4"},
        {"unknown encoder", Source(), "", " -c:v no_such_encoder", "fail-encoder.mp4"},
        {"source is no media", ConvertTool(), "", kMp4Options, "fail-nomedia.mp4"},
        {"output folder missing", Source(), "", kMp4Options, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output = c.outputName.empty() ? missingFolder : Fresh(c.outputName);
        ToolResult run = RunConvert({"--raw", c.input, c.inputOptions, output, c.outputOptions});
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_NE(run.err.find("orbisk-convert: "), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(output));
    }
}

TEST(RawCommand, NeverWritesOverAnExistingFile) {
    std::string output = Fresh("raw-existing.mp4");
    std::ofstream(output) << "keep me";
    ToolResult run = RunConvert({"--raw", Source(), "", output, kMp4Options});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    std::ifstream in(output);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "keep me");
}

TEST(RawCommand, InterruptStopsTheTaskRemovesTheOutputAndExits130) {
    std::string source =
        MakeMedia("raw-long.mkv", "-f lavfi -i testsrc=size=640x360:rate=25:duration=20 -c:v mpeg4 -q:v 5");
    std::string output = Fresh("raw-interrupted.mp4");
    // The interrupt is sent once the output's partial file exists, so the task
    // is running: a fixed delay could hit a loaded machine before it starts.
    ToolResult run = RunInterrupted({"--raw", source, "", output, " -c:v libx264 -preset slow -threads 1"},
                                    "[ -e " + ShellQuote(PartialFileName(output)) + " ]");
    EXPECT_EQ(run.exitCode, 130) << run.err;
    EXPECT_NE(run.err.find("orbisk-convert: interrupted"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(output));
    EXPECT_FALSE(fs::exists(PartialFileName(output)));
}

TEST(RawCommand, WithoutLibAvBesideItTheLoadErrorIsTold) {
    // A copy of the tool in a folder with no LibAV looks where an installed
    // tool has its engine, lib/orbisk/LibAV beside its folder (not there
    // either), and nowhere else (such as the build folder it was linked in).
    fs::path folder = fs::path(TempDir()) / "lonely";
    fs::create_directories(folder);
    fs::path tool = folder / "orbisk-convert";
    fs::copy_file(ConvertTool(), tool, fs::copy_options::overwrite_existing);
    std::string output = Fresh("raw-nolib.mp4");
    ToolResult run = RunTool(tool.string(), {"--raw", Source(), "", output, ""});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Load library " + (fs::path(TempDir()) / "lib/orbisk/LibAV/liborbisk-engine.so").string() +
                           " error(#"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(output));

    // The version needs no engine.
    ToolResult version = RunTool(tool.string(), {"--version"});
    EXPECT_EQ(version.exitCode, 0) << version.err;
    EXPECT_EQ(version.out.rfind("orbisk-convert ", 0), 0u) << version.out;
}

}  // namespace
}  // namespace orbisk::test

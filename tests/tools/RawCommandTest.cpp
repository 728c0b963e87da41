// orbisk-convert --raw as a user runs it: the built tool from the program
// folder, with the engine loaded from its LibAV folder; ffprobe judges the output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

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
    const std::vector<std::string> cases[] = {
        {"--raw"}, {"--raw", "in.mp4", "", "out.mp4"}, {"--raw", "a", "b", "c", "d", "e"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.size());
        ToolResult run = RunConvert(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.err.find("Usage"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    ToolResult help = RunConvert({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--raw INPUT"), std::string::npos);
}

TEST(RawCommand, ConvertsWithTheProgramsOptionTexts) {
    std::string output = Fresh("raw-ok.mp4");
    ToolResult run = RunConvert({"--raw", Source(), "", output, kMp4Options});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The progress line is rewritten in place; its last state has the final figures.
    auto lastLine = run.err.rfind('\r');
    ASSERT_NE(lastLine, std::string::npos) << run.err;
    EXPECT_GE(std::stoi(run.err.substr(lastLine + 1)), 95) << run.err;
    EXPECT_NE(run.err.find("/ 00:00:01.000", lastLine), std::string::npos) << run.err;

    ProbeResult probe = Probe(output);
    ASSERT_TRUE(probe.ok);
    EXPECT_EQ(probe.Stream("video", "codec_name"), "h264");
    EXPECT_EQ(probe.Stream("audio", "codec_name"), "mp3");
    EXPECT_EQ(probe.Stream("audio", "sample_rate"), "44100");
    EXPECT_NEAR(std::stod(probe.Get("format.duration")), 1.0, 0.15);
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

TEST(RawCommand, InterruptStopsTheTaskAndRemovesTheOutput) {
    std::string source = MakeMedia("raw-long.mkv",
                                   "-f lavfi -i testsrc=size=640x360:rate=25:duration=20 -c:v mpeg4 -q:v 5");
    std::string output = Fresh("raw-interrupted.mp4");
    std::string progress = Fresh("raw-interrupted.err");
    // The interrupt is sent once the first progress line shows the task running:
    // a fixed delay could hit a loaded machine before the tool catches signals.
    std::string command = ShellQuote(ConvertTool()) + " --raw " + ShellQuote(source) + " '' " + ShellQuote(output) +
                          " ' -c:v libx264 -preset slow -threads 1' 2>" + ShellQuote(progress) +
                          " </dev/null & pid=$!; "
                          "for i in $(seq 600); do grep -q % " + ShellQuote(progress) +
                          " && break; sleep 0.1; done; kill -INT $pid; wait $pid; echo $?";
    std::string status;
    RunCommand(command, &status);
    EXPECT_EQ(status, "1\n");
    EXPECT_FALSE(fs::exists(output));
}

TEST(RawCommand, WithoutLibAvBesideItTheLoadErrorIsTold) {
    // A copy of the tool in a folder with no LibAV: it must not find the engine
    // anywhere else (such as the build folder it was linked in).
    fs::path folder = fs::path(TempDir()) / "lonely";
    fs::create_directories(folder);
    fs::path tool = folder / "orbisk-convert";
    fs::copy_file(ConvertTool(), tool, fs::copy_options::overwrite_existing);
    std::string output = Fresh("raw-nolib.mp4");
    ToolResult run = RunTool(tool.string(), {"--raw", Source(), "", output, ""});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Load library " + (folder / "LibAV/liborbisk-engine.so").string() + " error(#"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(output));
}

}  // namespace
}  // namespace orbisk::test

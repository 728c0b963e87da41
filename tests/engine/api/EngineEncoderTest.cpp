// EngineEncoder as the program uses it: nothing works before the engine is
// loaded, a folder without the engine gives the loader's text, and once loaded
// from the program folder's LibAV every operation reaches a real encoder.
// One test, in that order, because loading is once per process.
#include "engine/api/EngineEncoder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/EncoderEventPump.h"
#include "support/MediaFixtures.h"

namespace orbisk {
namespace {

namespace fs = std::filesystem;

TEST(EngineEncoder, LoadsTheEngineFromLibAvAndForwardsToIt) {
    EngineEncoder encoder;
    test::EncoderEventPump pump;
    pump.Attach(encoder);  // before loading: handed on when the encoder is made

    // Not loaded yet.
    EXPECT_FALSE(encoder.LibrariesLoaded());
    EXPECT_EQ(encoder.AddTask("a.mp4", {"a.mp4", ""}), -1);
    EXPECT_EQ(encoder.LastError(), "FFmpeg libraries not loaded.");
    encoder.ClearTasks();
    EXPECT_EQ(encoder.SetOutput(0, "b.mp4", {"b.mp4", ""}), -1);
    EXPECT_EQ(encoder.LastError(), "FFmpeg libraries not loaded.");
    EXPECT_EQ(encoder.Decoder(), nullptr);
    EXPECT_EQ(encoder.Capabilities(), nullptr);
    EXPECT_EQ(encoder.TaskCount(), 0);
    EXPECT_FALSE(encoder.Working());

    // A folder without the engine.
    std::string empty = test::TempDir() + "/no-engine";
    fs::create_directories(empty);
    EXPECT_FALSE(encoder.LoadLibraries(empty));
    std::string error = encoder.LastError();
    EXPECT_EQ(error.rfind("Load library " + empty + "/liborbisk-engine.so error(#", 0), 0u) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(encoder.LibrariesLoaded());

    // The program folder's LibAV.
    ASSERT_TRUE(encoder.LoadLibraries(std::string(ORBISK_APP_DIR) + "/LibAV")) << encoder.LastError();
    EXPECT_TRUE(encoder.LibrariesLoaded());
    EXPECT_NE(encoder.Capabilities(), nullptr);
    EXPECT_NE(encoder.Version().find("libavcodec"), std::string::npos) << encoder.Version();
    IDecoder* decoder = encoder.Decoder();
    ASSERT_NE(decoder, nullptr);
    EXPECT_EQ(encoder.Decoder(), decoder);  // the component keeps its one decoder
    EngineEncoder other;
    EXPECT_TRUE(other.LibrariesLoaded());  // loaded once for the process
    EXPECT_NE(other.Decoder(), decoder);

    std::string source =
        test::MakeMedia("ffencoder-source.mp4", "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -c:v mpeg4");
    ASSERT_EQ(encoder.AddTask(source, {source, ""}), 0) << encoder.LastError();
    EXPECT_EQ(encoder.AddTask(test::TempDir() + "/missing.mp4", {"", ""}), -1);
    EXPECT_NE(encoder.LastError(), "FFmpeg libraries not loaded.");
    std::string output = test::TempDir() + "/ffencoder-out.avi";
    ASSERT_EQ(encoder.SetOutput(0, output, {output, " -c:v mpeg4 -b:v 200k -an"}), 0) << encoder.LastError();
    EXPECT_EQ(encoder.SetOutput(4, output, {output, ""}), -1);
    EXPECT_EQ(encoder.LastError(), "The task #4 had been released.");

    ASSERT_TRUE(encoder.StartTask(1));
    EXPECT_TRUE(encoder.Working());
    EXPECT_FALSE(encoder.AddTask(source, {source, ""}) >= 0);
    EXPECT_EQ(encoder.LastError(), "Cannot AddTask while working.");
    ASSERT_TRUE(pump.PumpUntilFinished(std::chrono::seconds(60)));
    EXPECT_EQ(pump.TerminateLines(), (std::vector<std::string>{"T0 completed", "T-1"}));
    EXPECT_TRUE(encoder.ClearTasks());
    EXPECT_EQ(encoder.LastError(), "");
    EXPECT_EQ(test::Probe(output).Stream("video", "codec_name"), "mpeg4");
}

}  // namespace
}  // namespace orbisk

// The facts a task stores come from the streams the conversion takes, also
// where a source's first video stream is cover art and its first audio stream
// not the one with most channels: what --inspect prints, the size rules and
// the watermark's place all describe the film that is converted.
#include <gtest/gtest.h>

#include <filesystem>

#include "tools/ToolFixtures.h"
#include "tools/ToolRunner.h"

namespace fs = std::filesystem;

namespace orbisk::test {
namespace {

// "Key: value" of --inspect's output, "" when the key is missing.
std::string Fact(const std::string& out, const std::string& key) {
    for (const std::string& line : Lines(out))
        if (line.rfind(key + ": ", 0) == 0) return line.substr(key.size() + 2);
    return {};
}

TEST(SourceChoiceConvert, StoredFactsAndConvertedStreamsAgree) {
    const std::string source = FirstStreamsMislead("mp4");
    const ToolResult facts = RunConvert({"--inspect", source});
    ASSERT_EQ(facts.exitCode, 0) << facts.err;
    EXPECT_EQ(Fact(facts.out, "SrcWidth"), "160") << facts.out;
    EXPECT_EQ(Fact(facts.out, "SrcHeight"), "120") << facts.out;
    EXPECT_EQ(Fact(facts.out, "SrcChannels"), "2") << facts.out;
    EXPECT_EQ(Fact(facts.out, "SrcSampleRate"), "44100") << facts.out;

    // Fit into 320x240 (the film's own shape: no bars) with a watermark in the
    // bottom right corner. Facts of the 64x64 cover would have framed a square
    // and placed the watermark inside it.
    const std::string outDir = TempDir() + "/source-choice/";
    fs::create_directories(outDir);
    const ToolResult run =
        RunConvert({"-q", "--format", "5", "--output-dir", outDir, "--size", "320x240", "--size-mode", "fit",
                    "--watermark", WhiteLogo(), "--watermark-position", "8", source});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string output = outDir + fs::path(source).stem().string() + "_new001.mp4";
    const ProbeResult probe = Probe(output);
    ASSERT_TRUE(probe.ok) << output;
    ASSERT_EQ(probe.StreamCount("video"), 1);
    ASSERT_EQ(probe.StreamCount("audio"), 1);
    EXPECT_EQ(probe.Stream("video", "width"), "320");
    EXPECT_EQ(probe.Stream("video", "height"), "240");
    EXPECT_EQ(probe.Stream("audio", "channels"), Fact(facts.out, "SrcChannels"));
    EXPECT_EQ(probe.Stream("audio", "sample_rate"), Fact(facts.out, "SrcSampleRate"));

    const RgbPicture picture = FirstPicture(output);
    ASSERT_EQ(picture.width, 320);
    EXPECT_EQ(picture.ColourAt(10, 120), "0,0,255");   // no bar at the left
    EXPECT_EQ(picture.ColourAt(310, 120), "0,0,255");  // nor at the right
    EXPECT_EQ(picture.ColourAt(312, 234), "255,255,255");
    EXPECT_EQ(picture.ColourAt(160, 120), "0,0,255");
}

}  // namespace
}  // namespace orbisk::test

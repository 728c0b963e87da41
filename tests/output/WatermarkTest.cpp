#include "output/Watermark.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "engine/api/ToneMapping.h"

#include "output/OptionWords.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>

#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "output/FilterChain.h"
#include "output/OptionEscaping.h"
#include "support/MediaFixtures.h"

namespace orbisk {
namespace {

namespace fs = std::filesystem;

TEST(WatermarkPosition, NineAnchorsWithMargins) {
    // 100x40 image at scale 0.5 is 50x20 on a 640x480 frame, margins 10 and 6.
    const WatermarkPoint expected[9] = {
        {10, 6}, {10, 230}, {10, 454}, {295, 6}, {295, 230}, {295, 454}, {580, 6}, {580, 230}, {580, 454},
    };
    for (int position = 0; position < 9; ++position) {
        WatermarkLayout layout{true, 100, 40, 0.5, 640, 480, WatermarkPlaceFromIndex(position), 10, 6};
        EXPECT_EQ(WatermarkPosition(layout), expected[position]) << position;
    }
}

TEST(WatermarkPosition, NothingUnlessShown) {
    WatermarkLayout layout{false, 100, 40, 1, 640, 480, WatermarkPlace::RightBottom, 10, 10};
    EXPECT_EQ(WatermarkPosition(layout), (WatermarkPoint{0, 0}));
}

TEST(WatermarkPosition, ScaledSizeRoundsHalvesToEven) {
    // 5 * 0.5 = 2.5 -> 2 and 7 * 0.5 = 3.5 -> 4, seen at the right/bottom edge.
    WatermarkLayout layout{true, 5, 7, 0.5, 100, 100, WatermarkPlace::RightBottom, 0, 0};
    EXPECT_EQ(WatermarkPosition(layout), (WatermarkPoint{98, 96}));
    // Centring truncates toward zero, also when the image is larger than the frame.
    layout = {true, 101, 101, 1, 100, 100, WatermarkPlace::CenterCenter, 0, 0};
    EXPECT_EQ(WatermarkPosition(layout), (WatermarkPoint{0, 0}));
    layout = {true, 103, 103, 1, 100, 100, WatermarkPlace::CenterCenter, 0, 0};
    EXPECT_EQ(WatermarkPosition(layout), (WatermarkPoint{-1, -1}));
    layout = {true, 150, 150, 1, 100, 100, WatermarkPlace::RightBottom, 5, 5};
    EXPECT_EQ(WatermarkPosition(layout), (WatermarkPoint{-55, -55}));
}

class PreparedWatermark : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::path(test::TempDir()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(root / "Tmp");
        tmp = (root / "Tmp").string() + "/";
        image = (root / "logo.png").string();
        QImage logo(40, 20, QImage::Format_RGB32);
        logo.fill(QColor(255, 0, 0));
        ASSERT_TRUE(logo.save(QString::fromStdString(image)));
    }
    fs::path root;
    std::string tmp;
    std::string image;
};

TEST_F(PreparedWatermark, WritesTheScaledImageUnderTheSmallestFreeNumber) {
    std::string first = PrepareWatermark(image, 0.5, tmp);
    EXPECT_EQ(first, tmp + "1.png");
    QImage written(QString::fromStdString(first));
    EXPECT_EQ(written.width(), 20);
    EXPECT_EQ(written.height(), 10);
    EXPECT_EQ(PrepareWatermark(image, 2.5, tmp), tmp + "2.png");
    EXPECT_EQ(QImage(QString::fromStdString(tmp + "2.png")).size(), QSize(100, 50));
    fs::remove(tmp + "1.png");
    EXPECT_EQ(PrepareWatermark(image, 1, tmp), tmp + "1.png");
    EXPECT_EQ(PrepareWatermark(image, 1, tmp), tmp + "3.png");
}

// The program and orbisk-convert share the Tmp folder and may prepare
// watermarks at the same moment: each must get a file of its own.
TEST_F(PreparedWatermark, PreparingAtOnceNeverSharesANumber) {
    constexpr int kThreads = 8;
    constexpr int kEach = 6;
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Scales differ by thread, so a file written over by another thread shows.
            for (int i = 0; i < kEach; ++i) made[t].push_back(PrepareWatermark(image, 1 + t, tmp));
        });
    for (std::thread& thread : threads) thread.join();

    std::set<std::string> distinct;
    for (int t = 0; t < kThreads; ++t)
        for (const std::string& path : made[t]) {
            ASSERT_FALSE(path.empty());
            distinct.insert(path);
            EXPECT_EQ(QImage(QString::fromStdString(path)).size(), QSize(40 * (1 + t), 20 * (1 + t))) << path;
        }
    EXPECT_EQ(distinct.size(), size_t{kThreads * kEach});
}

TEST_F(PreparedWatermark, FailsWithoutImageOrFolderAndSaysWhy) {
    const std::string fifo = (root / "logo-fifo.png").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct FailureCase {
        std::string file;
        double scale;
        std::string tmpDir;
        std::string why;
    };
    const std::string noTmp = (root / "NoTmp").string() + "/";
    for (const FailureCase& c :
         {FailureCase{(root / "missing.png").string(), 1, tmp, "it cannot be read as a picture."},
          FailureCase{"", 1, tmp, "it cannot be read as a picture."},
          // Never waited for: nothing may ever write into it.
          FailureCase{fifo, 1, tmp, "it cannot be read as a picture."},
          FailureCase{image, 0.01, tmp, "at this scale it has no size left."},
          FailureCase{image, 1, "", "there is no scratch folder to prepare it in."},
          FailureCase{image, 1, noTmp, "cannot write " + noTmp + "1.png: No such file or directory"}}) {
        std::string error;
        EXPECT_EQ(PrepareWatermark(c.file, c.scale, c.tmpDir, &error), "") << c.why;
        EXPECT_EQ(error, "The watermark " + c.file + " cannot be prepared: " + c.why);
    }
    EXPECT_TRUE(fs::is_empty(tmp));
}

// Names are bytes: an image and a scratch folder whose names are not UTF-8
// are read and written all the same.
TEST_F(PreparedWatermark, NamesThatAreNotUtf8) {
    const std::string logo = (root / "logo-caf\xe9.png").string();
    fs::copy_file(image, logo);
    const std::string otherTmp = (root / "Tmp-\xff\x80").string() + "/";
    fs::create_directories(otherTmp);
    EXPECT_EQ(ReadImageFile(logo).size(), QSize(40, 20));
    EXPECT_EQ(PrepareWatermark(logo, 0.5, otherTmp), otherTmp + "1.png");
    EXPECT_EQ(ReadImageFile(otherTmp + "1.png").size(), QSize(20, 10));
    EXPECT_EQ(PrepareWatermark(logo, 1, otherTmp), otherTmp + "2.png");
    EXPECT_TRUE(ReadImageFile((root / "missing-\xe9.png").string()).isNull());
}

TEST_F(PreparedWatermark, AddWatermarkKeepsTheChainOnFailureAndSaysWhy) {
    std::string error;
    EXPECT_EQ(AddWatermark("scale=320:240", (root / "missing.png").string(), 1, 20, 20, tmp, {}, &error),
              "scale=320:240");
    EXPECT_NE(error.find("cannot be prepared"), std::string::npos) << error;
    error.clear();
    EXPECT_EQ(AddWatermark("", image, 1, 20, 20, (root / "NoTmp").string(), {}, &error), "");
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

TEST_F(PreparedWatermark, OverlayComesFirstAndClosesWithOut) {
    std::string withChain = AddWatermark("scale=320:240", image, 1, 20, 20, tmp);
    EXPECT_EQ(withChain.rfind("movie=filename=" + tmp + "1.png:format_name=png_pipe [watermark]; ", 0), 0u)
        << withChain;
    EXPECT_TRUE(withChain.ends_with("; [in] [watermark] overlay=20:20, scale=320:240 [out]")) << withChain;
    std::string alone = AddWatermark("", image, 1, -5, 7, tmp);
    EXPECT_TRUE(alone.ends_with("; [in] [watermark] overlay=-5:7 [out]")) << alone;
    EXPECT_NE(alone.find(tmp + "2.png"), std::string::npos);
}

TEST_F(PreparedWatermark, AShapedSourceIsShapedBeforeTheOverlay) {
    std::string graph = AddWatermark("scale=320:240", image, 1, 20, 20, tmp, "scale=640:360,setsar=1");
    EXPECT_TRUE(
        graph.ends_with("[watermark]; [in] scale=640:360,setsar=1 [picture]; [picture] [watermark] "
                        "overlay=20:20, scale=320:240 [out]"))
        << graph;
    EXPECT_EQ(AddWatermark("crop=2:2", (root / "missing.png").string(), 1, 0, 0, tmp, "scale=640:360,setsar=1"),
              "scale=640:360,setsar=1,crop=2:2");
}

TEST_F(PreparedWatermark, BuildFilterChainPreparesEachTimeAndOverlaysFirst) {
    FilterChainInput input;
    input.Size = "320x240";
    input.SrcSize.Width = 640;
    input.SrcSize.Height = 480;
    input.Rotate = "0";
    input.Ext = ".mp4";
    input.Watermark.Active = true;
    input.Watermark.File = image;
    input.Watermark.Scale = 1;
    input.Watermark.X = 20;
    input.Watermark.Y = 20;
    input.TmpDir = tmp;
    EXPECT_TRUE(
        BuildFilterChain(input).ends_with("1.png:format_name=png_pipe [watermark]; [in] [watermark] "
                                          "overlay=20:20, scale=320:240 [out]"));
    EXPECT_NE(BuildFilterChain(input).find("2.png"), std::string::npos);
    input.Watermark.File = (root / "gone.png").string();
    EXPECT_EQ(BuildFilterChain(input), "scale=320:240");
}

// The graph really opens the prepared file from a folder whose name holds
// every character that means something to the graph, the filter options or
// the option-text splitter. A red 8x8 square is laid at (16, 8) on black
// 64x48, mirrored, and read back as RGB pixels.
class WatermarkGraphInFfmpeg : public ::testing::Test {
protected:
    void SetUp() override {
        fs::path dir = fs::path(test::TempDir()) / "Pro gram 'q' \"dq\" a,b;c [x] =k: %d \\back\\\"slash\\ ";
        fs::create_directories(dir / "Tmp");
        tmp = (dir / "Tmp").string() + "/";
        source = (dir / "src.png").string();
        QImage square(8, 8, QImage::Format_RGB32);
        square.fill(QColor(255, 0, 0));
        ASSERT_TRUE(square.save(QString::fromStdString(source)));
    }

    // The graph as the engine receives it: taken from the -vf value of an
    // option text after splitting it by the C run-time rules.
    static std::string GraphAfterSplit(const std::string& graph) {
        std::string options = " -b:a 128k -vf " + QuoteOptionValue(graph) + " -sn";
        return test::OptionValue(options, "-vf");
    }

    static int RunFfmpeg(const std::string& graph, std::string* rgb,
                         const std::string& input = "color=black:s=64x48:d=0.2") {
        std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i " + test::ShellQuote(input) +
                              " -vf " + test::ShellQuote(graph) +
                              " -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null";
        return test::RunCommand(command, rgb);
    }

    std::string tmp;
    std::string source;
};

TEST_F(WatermarkGraphInFfmpeg, OpensExactlyThePreparedFile) {
    std::string graph = AddWatermark("hflip", source, 1, 16, 8, tmp);
    ASSERT_NE(graph, "hflip") << "watermark not prepared";
    std::string received = GraphAfterSplit(graph);
    ASSERT_EQ(received, graph);

    std::string rgb;
    ASSERT_EQ(RunFfmpeg(received, &rgb), 0) << received;
    ASSERT_EQ(rgb.size(), 64u * 48u * 3u);
    auto red = [&](int x, int y) { return static_cast<unsigned char>(rgb[(static_cast<size_t>(y) * 64 + x) * 3]); };
    // Mirrored: the square now covers x 40..47, y 8..15.
    EXPECT_GT(red(40, 8), 200);
    EXPECT_GT(red(47, 15), 200);
    EXPECT_LT(red(39, 8), 50);
    EXPECT_LT(red(16, 8), 50);
    EXPECT_LT(red(40, 16), 50);
}

TEST_F(WatermarkGraphInFfmpeg, FailsForAMissingFile) {
    std::string prepared = PrepareWatermark(source, 1, tmp);
    ASSERT_FALSE(prepared.empty());
    std::string graph = WatermarkGraph("", prepared, 0, 0);
    std::string rgb;
    EXPECT_EQ(RunFfmpeg(GraphAfterSplit(graph), &rgb), 0);
    fs::remove(prepared);
    EXPECT_NE(RunFfmpeg(GraphAfterSplit(graph), &rgb), 0);
}

// On an HDR source the image is laid on the tone-mapped picture: its red
// stays the red of the file, where mapping it with the picture would read
// its 8 bits as a PQ signal and dull it.
TEST_F(WatermarkGraphInFfmpeg, LaidOnTheToneMappedPicture) {
    // A lavfi input loses its colour tags on the way into the graph, so the
    // graph tags the grey as a PQ picture itself, ahead of the mapping.
    const std::string hdrGrey = "color=gray:s=64x48:d=0.2,format=yuv420p10le";
    const std::string tagPq = "setparams=color_trc=smpte2084:color_primaries=bt2020:colorspace=bt2020nc:range=tv,";
    std::string graph = AddWatermark("", source, 1, 16, 8, tmp, tagPq + kToneMapFilter);
    ASSERT_NE(graph.find("movie="), std::string::npos) << "watermark not prepared";
    std::string rgb;
    ASSERT_EQ(RunFfmpeg(GraphAfterSplit(graph), &rgb, hdrGrey), 0) << graph;
    ASSERT_EQ(rgb.size(), 64u * 48u * 3u);
    auto at = [&](int x, int y, int c) {
        return static_cast<unsigned char>(rgb[(static_cast<size_t>(y) * 64 + x) * 3 + c]);
    };
    EXPECT_GT(at(20, 12, 0), 230);
    EXPECT_LT(at(20, 12, 1), 30);
    EXPECT_LT(at(20, 12, 2), 30);
    // The grey around it went through the mapping: a grey, not the red.
    EXPECT_LT(std::abs(at(2, 2, 0) - at(2, 2, 1)), 10);
}

}  // namespace
}  // namespace orbisk

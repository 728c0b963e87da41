// The preview in the output look, as the main window shows it: judged by the
// pixels of the picture in ImagePrev and the size in LabelVideoSize.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>
#include <cstring>

#include "output/FormatCatalogue.h"
#include "output/widgets/ButtonEdit.h"
#include "output/widgets/SettingsPanel.h"
#include "preview/widgets/ImageView.h"
#include "preview/widgets/PreviewPane.h"
#include "preview/widgets/SourcePreview.h"
#include "support/PixelCheck.h"
#include "support/WindowFixture.h"

namespace orbisk::test {
namespace {

// Lossless, so the colours survive: 1280x720 green with a red band on the
// left and a blue one on the right; 640x480 green with its top-left quarter red.
QString WideSource() {
    return QString::fromStdString(MakeMedia(
        "look-wide.mkv",
        "-f lavfi -i color=c=0x00ff00:size=1280x720:rate=5:duration=1 -vf "
        "drawbox=x=0:y=0:w=150:h=720:color=0xff0000:t=fill,drawbox=x=1130:y=0:w=150:h=720:color=0x0000ff:t=fill "
        "-c:v ffv1 -pix_fmt yuv444p"));
}
QString MarkedSource() {
    return QString::fromStdString(
        MakeMedia("look-marked.mkv",
                  "-f lavfi -i color=c=0x00ff00:size=640x480:rate=5:duration=1 -vf "
                  "drawbox=x=0:y=0:w=320:h=240:color=0xff0000:t=fill -c:v ffv1 -pix_fmt yuv444p"));
}

// Stored 480x360, played 640x360 (sample aspect 4:3): green with a red band
// 120 stored pixels wide on the left, 160 as it plays.
QString AnamorphicSource() {
    return QString::fromStdString(MakeMedia("look-anamorphic.mkv",
                                            "-f lavfi -i color=c=0x00ff00:size=480x360:rate=5:duration=1 -vf "
                                            "drawbox=x=0:y=0:w=120:h=360:color=0xff0000:t=fill,setsar=4/3 -c:v ffv1 "
                                            "-pix_fmt yuv444p"));
}

const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kBlack(0, 0, 0);

// A 16:9 frame in the 436x245 picture area: as high as the area, its width in proportion.
const QSize kShown16By9(435, 245);

// Lossless media, but a trip through YUV.
::testing::AssertionResult Near(const QImage& image, int x, int y, const QColor& expected) {
    return ColourNear(image, x, y, expected, 30);
}

class OutputLookWindow : public WindowTest {
protected:
    void SetUp() override { OpenWindow(); }

    void Open(const QString& file) { ASSERT_NO_FATAL_FAILURE(OpenVideo(file)); }
    SettingsPanel& Panel() const { return *window->Settings(); }
    const QImage& Picture() const { return Find<ImageView>("ImagePrev")->Picture(); }
    QString SizeText() const { return Find<QLabel>("LabelVideoSize")->text(); }

    void Format(const char* key) {
        for (int row = 0; row < kFormatCount; ++row)
            if (GetFormatInfo(row, kFormatKey) == key) Find<QComboBox>("ComboBoxFormat")->setCurrentIndex(row);
    }
    void FrameSize(const QString& size) {
        const int index = Find<QComboBox>("ComboBoxFrameSize")->findText(size);
        ASSERT_GT(index, 0) << size.toStdString();
        Find<QComboBox>("ComboBoxFrameSize")->setCurrentIndex(index);
    }
    void Rule(int index) { Find<QRadioButton>(("RadioGroupSize" + std::to_string(index)).c_str())->click(); }
};

TEST_F(OutputLookWindow, CutFitAndStretchAFrameOfAnotherShape) {
    Open(WideSource());
    EXPECT_EQ(SizeText(), "1280x720") << "plain MP4 with Auto keeps the source size";

    FrameSize("320x240");
    Rule(1);  // Cut: resampled to 427x240, the sides cut off with the bands on them
    ASSERT_EQ(Picture().size(), QSize(320, 240));
    EXPECT_EQ(SizeText(), "320x240");
    for (int x : {1, 160, 318}) EXPECT_TRUE(Near(Picture(), x, 120, kGreen)) << "Cut";

    Rule(2);  // Fit: 320x180 between black bars
    ASSERT_EQ(Picture().size(), QSize(320, 240));
    EXPECT_TRUE(Near(Picture(), 160, 10, kBlack));
    EXPECT_TRUE(Near(Picture(), 160, 229, kBlack));
    EXPECT_TRUE(Near(Picture(), 5, 120, kRed));
    EXPECT_TRUE(Near(Picture(), 314, 120, kBlue));

    Rule(0);  // Stretch
    EXPECT_TRUE(Near(Picture(), 5, 10, kRed));
    EXPECT_TRUE(Near(Picture(), 160, 10, kGreen));
}

TEST_F(OutputLookWindow, TurnedQuarterClockwiseWithWidthAndHeightSwapped) {
    Open(MarkedSource());
    FrameSize("320x240");
    Find<QComboBox>("ComboBoxRotate")->setCurrentText("90");
    ASSERT_EQ(Picture().size(), QSize(240, 320));
    EXPECT_EQ(SizeText(), "240x320");
    EXPECT_TRUE(Near(Picture(), 200, 40, kRed)) << "the top-left quarter turns to the top right";
    EXPECT_TRUE(Near(Picture(), 40, 40, kGreen));
}

TEST_F(OutputLookWindow, AutoSizesOfTheDeviceFormats) {
    Open(MarkedSource());
    Format("3gp");
    EXPECT_EQ(SizeText(), "176x144");
    EXPECT_EQ(Picture().size(), QSize(176, 144));
    Format("ipod-h.264");
    EXPECT_EQ(SizeText(), "320x240");
    Format("mp4");
    EXPECT_EQ(SizeText(), "640x480");
}

TEST_F(OutputLookWindow, AnamorphicSourceShowsAsItPlays) {
    Open(AnamorphicSource());
    EXPECT_EQ(SizeText(), "640x360") << "Auto keeps the size the source plays at";
    // The look keeps the frame: it is shown as the view fits it, in the shape it
    // plays at, its band a quarter of the width (160 of 640: 109 of 435).
    ASSERT_EQ(Picture().size(), kShown16By9);
    EXPECT_TRUE(Near(Picture(), 102, 122, kRed));
    EXPECT_TRUE(Near(Picture(), 116, 122, kGreen));

    Find<QAction>("PM_SourceVideo")->trigger();
    EXPECT_EQ(SizeText(), "640x360") << "the source as it plays, not as stored";
    EXPECT_EQ(Picture().size(), kShown16By9);
    EXPECT_TRUE(Near(Picture(), 102, 122, kRed));
    EXPECT_TRUE(Near(Picture(), 116, 122, kGreen));
    Find<QAction>("PM_OutputVideo")->trigger();

    FrameSize("320x240");
    Rule(2);  // Fit: the 16:9 picture between bars above and below
    ASSERT_EQ(Picture().size(), QSize(320, 240));
    EXPECT_TRUE(Near(Picture(), 160, 10, kBlack));
    EXPECT_TRUE(Near(Picture(), 160, 229, kBlack));
    EXPECT_TRUE(Near(Picture(), 70, 120, kRed));
    EXPECT_TRUE(Near(Picture(), 90, 120, kGreen));
}

TEST_F(OutputLookWindow, ShowsOnlyTheTasksOwnWatermark) {
    const QString png = QString::fromStdString(TempDir()) + "/look-mark.png";
    QImage mark(40, 40, QImage::Format_RGB32);
    mark.fill(Qt::blue);
    ASSERT_TRUE(mark.save(png));

    // Both sources are red in their top-left corner.
    Open(MarkedSource());
    Open(WideSource());
    List().setCurrentItem(&Row(0));
    Find<QCheckBox>("CheckBoxWatermark")->click();
    Find<QComboBox>("ComboBoxPostion")->setCurrentIndex(0);
    dialogAnswers.push_back({png});
    window->ChooseWatermarkFile();
    ASSERT_EQ(Find<ButtonEdit>("EditPathWatermark")->text(), png);
    // Top left: the mark covers the corner.
    EXPECT_TRUE(Near(Picture(), 10, 10, kBlue)) << "the first task's own image";

    List().setCurrentItem(&Row(1));
    Find<QCheckBox>("CheckBoxWatermark")->click();
    Find<QComboBox>("ComboBoxPostion")->setCurrentIndex(0);
    ASSERT_TRUE(Find<QCheckBox>("CheckBoxWatermark")->isChecked());
    EXPECT_TRUE(Find<ButtonEdit>("EditPathWatermark")->text().isEmpty());
    EXPECT_TRUE(Near(Picture(), 10, 10, kRed)) << "no image chosen for this task: none shown";

    List().setCurrentItem(&Row(0));
    EXPECT_TRUE(Near(Picture(), 10, 10, kBlue)) << "the first task's image again";
}

TEST_F(OutputLookWindow, SourceModeShowsTheFrameAsDecoded) {
    Open(WideSource());
    FrameSize("320x240");
    QPushButton& button = *Find<QPushButton>("BtnPreview");
    EXPECT_EQ(button.text(), "Preview - Output Video");

    Find<QAction>("PM_SourceVideo")->trigger();
    EXPECT_EQ(button.text(), "Preview - Source Video");
    EXPECT_EQ(window->Preview()->Mode(), PreviewMode::SourceFrame);
    EXPECT_EQ(Picture().size(), kShown16By9) << "the frame at the size the view shows it";
    EXPECT_EQ(SizeText(), "1280x720");
    Rule(1);
    EXPECT_EQ(Picture().size(), kShown16By9) << "settings do not change the source view";
    EXPECT_EQ(SizeText(), "1280x720");

    Find<QAction>("PM_SourceVideo")->trigger();  // the mode on show: nothing changes
    EXPECT_EQ(button.text(), "Preview - Source Video");
    Find<QAction>("PM_OutputVideo")->trigger();
    EXPECT_EQ(button.text(), "Preview - Output Video");
    EXPECT_EQ(SizeText(), "320x240");
}

// The frame the view shows at a size other than its own is the tool's decoding
// of it shrunk to that size: colour bars (flat colours side by side, so a wrong
// matrix, swapped channels, a shifted row or column or a picture cut or
// squeezed all show), in the source's view and in an output look that keeps the
// frame; an output look that changes it still gets the frame whole.
TEST_F(OutputLookWindow, FrameShownAtTheViewsSizeIsTheToolsDecodingShrunk) {
    const std::string bars = MakeMedia("look-bars.mkv",
                                       "-f lavfi -i smptehdbars=size=1280x720:rate=5:duration=1 -c:v ffv1 -pix_fmt "
                                       "yuv420p");
    Open(QString::fromStdString(bars));
    const struct {
        const char* mode;
        const char* action;
    } modes[] = {{"output look, Auto", "PM_OutputVideo"}, {"source", "PM_SourceVideo"}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.mode);
        Find<QAction>(mode.action)->trigger();
        EXPECT_FALSE(window->Preview()->FrameIsWhole()) << "copied at the size shown, not made whole first";
        EXPECT_EQ(SizeText(), "1280x720");
        const QImage shown = Picture().convertToFormat(QImage::Format_RGB888);
        ASSERT_EQ(shown.size(), kShown16By9);
        std::string data;
        ASSERT_EQ(RunCommand("ffmpeg -nostdin -v error -i " + ShellQuote(bars) +
                                 " -vf scale=435:245:flags=area -frames:v 1 -f rawvideo -pix_fmt rgb24 -",
                             &data),
                  0);
        RgbPicture tool;
        tool.width = 435;
        tool.height = 245;
        tool.pixels.assign(data.begin(), data.end());
        ASSERT_EQ(tool.pixels.size(), 435u * 245u * 3u);
        RgbPicture ours = tool;
        for (int y = 0; y < shown.height(); ++y)
            std::memcpy(ours.pixels.data() + static_cast<size_t>(y) * 435 * 3, shown.constScanLine(y), 435 * 3);
        // The scalers round and spread the edges between bars a little differently.
        for (double channel : MeanAbsoluteDifference(ours, tool)) EXPECT_LT(channel, 3.0);
        int far = 0;
        for (size_t i = 0; i < ours.pixels.size(); ++i) far += std::abs(ours.pixels[i] - tool.pixels[i]) > 24;
        EXPECT_LT(far, static_cast<int>(ours.pixels.size() / 100)) << "channel values far from the tool's";
    }

    Find<QAction>("PM_OutputVideo")->trigger();
    FrameSize("320x240");  // the look changes the frame: it needs it whole
    EXPECT_TRUE(window->Preview()->FrameIsWhole());
    EXPECT_EQ(window->Preview()->FrameBitmap().size(), QSize(1280, 720));
    EXPECT_EQ(Picture().size(), QSize(320, 240));
}

}  // namespace
}  // namespace orbisk::test

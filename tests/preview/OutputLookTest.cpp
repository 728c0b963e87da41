/*
 * Checks the output look in two halves: ComputeOutputGeometry turns a settings panel into a target
 * size, turn, flip, size rule and watermark place, and DrawOutputLook renders a frame with that
 * geometry. The drawing is judged by colour samples on frames made of flat colour blocks. The
 * expected order puts the watermark on the source picture before the flip and the resize, so a
 * flip carries the mark with it. OutputLookKeepsFrame is checked against DrawOutputLook case by
 * case, so the quick answer and the real drawing must agree.
 */
#include "preview/OutputLook.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>

#include "support/PixelCheck.h"

namespace orbisk {
namespace {

// Pure primaries differ from each other and from black by 255 in at least one channel, so a sample
// can't pass as the wrong colour.
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlue(0, 0, 255);

// Bilinear sampling keeps flat areas exact; only the edges between areas blend.
::testing::AssertionResult Near(const QImage& image, int x, int y, const QColor& expected) {
    // 12 is the closeness allowed per sample; the tests sample away from the blended edges between
    // blocks.
    return test::ColourNear(image, x, y, expected, 12);
}

// 1280x720: a red band on the left, a blue band on the right, green between.
QImage WideFrame() {
    // No alpha channel, and SameSizeDrawsThePictureUnchanged converts the look back to this format
    // to compare it with the source.
    QImage frame(1280, 720, QImage::Format_RGB888);
    frame.fill(kGreen);
    QPainter painter(&frame);
    // The 150-column bands set the cases apart: a quarter scale (Fit, Stretch) leaves them 37.5
    // columns wide, while a third scale (Cut) leaves 50, fewer than the 53 cut from each side.
    painter.fillRect(0, 0, 150, 720, kRed);
    painter.fillRect(1130, 0, 150, 720, kBlue);
    return frame;
}

// 640x480: the top-left quarter red, the rest green.
QImage MarkedFrame() {
    QImage frame(640, 480, QImage::Format_RGB888);
    frame.fill(kGreen);
    // The temporary painter ends painting when it is destroyed at the end of this statement,
    // before the frame is returned.
    QPainter(&frame).fillRect(0, 0, 320, 240, kRed);
    return frame;
}

// Sets only what geometry reads. An empty size means index 0 (Auto); every chosen size shares
// index 3 and differs only in its text.
OutputLookPanel Panel(const std::string& ext, const std::string& key, const std::string& size, int mode,
                      int sourceWidth, int sourceHeight) {
    OutputLookPanel panel;
    panel.Ext = ext;
    panel.Key = key;
    panel.FrameSizeIndex = size.empty() ? 0 : 3;
    panel.FrameSizeText = size.empty() ? "Auto" : size;
    panel.RotateText = "0";
    // Indexes follow the radio group: 0 Stretch, 1 Cut, 2 Fit, as the later tests expect.
    panel.SizeMode = SizeRuleFromIndex(mode);
    // The source size sits on the watermark settings; Auto sizes and the watermark place are
    // worked out from it.
    panel.Watermark.FrameWidth = sourceWidth;
    panel.Watermark.FrameHeight = sourceHeight;
    return panel;
}

TEST(OutputGeometry, TargetSizeByFormatAndSizeList) {
    struct Case {
        const char* name;
        OutputLookPanel panel;
        int w, h;
    } cases[] = {
        {"3gp auto", Panel("3gp", "3gp", "", 0, 1280, 720), 176, 144},
        {"3gp chosen", Panel("3gp", "3gp", "352x288", 0, 1280, 720), 352, 288},
        {"ipod auto", Panel("mp4", "ipod-h.264", "", 0, 1280, 720), 320, 240},
        {"psp auto", Panel("mp4", "psp-mpeg4", "", 0, 1280, 720), 320, 240},
        {"mp4 auto keeps the source", Panel("mp4", "mp4", "", 0, 1280, 720), 1280, 720},
        {"mp4 chosen", Panel("mp4", "mp4", "320x240", 1, 1280, 720), 320, 240},
        {"avi auto", Panel("avi", "avi", "", 0, 640, 480), 640, 480},
        {"avi chosen", Panel("avi", "avi", "320x240", 0, 640, 480), 320, 240},
    };
    // Device formats (3gp, ipod, psp) have a fixed Auto size whatever the source, plain mp4 and
    // avi keep the source size, and a chosen size overrides both under any size rule.
    for (const Case& c : cases) {
        const OutputGeometry geometry = ComputeOutputGeometry(c.panel);
        EXPECT_EQ(geometry.Width, c.w) << c.name;
        EXPECT_EQ(geometry.Height, c.h) << c.name;
    }

    OutputLookPanel hidden = Panel("avi", "avi", "320x240", 0, 640, 480);
    hidden.FrameSizeVisible = false;
    EXPECT_EQ(ComputeOutputGeometry(hidden).Width, 640) << "a hidden size list counts as Auto";
}

TEST(OutputGeometry, TurnFlipAndRuleWithTheirFallbacks) {
    OutputLookPanel panel = Panel("mp4", "mp4", "320x240", 2, 640, 480);
    panel.RotateText = "90";
    panel.Flip = FlipMode::Mirror;
    // Aggregate order used by every literal here: width, height, turn in degrees, flip, size rule,
    // watermark x, watermark y. The swap applies to the chosen 320x240, not to the 640x480 source.
    EXPECT_EQ(ComputeOutputGeometry(panel), (OutputGeometry{240, 320, 90, FlipMode::Mirror, SizeRule::Fit, 0, 0}))
        << "sideways swaps W and H";

    panel.RotateEnabled = false;
    panel.Flip = FlipModeFromIndex(7);
    panel.SizeMode = SizeRuleFromIndex(-1);
    EXPECT_EQ(ComputeOutputGeometry(panel), (OutputGeometry{320, 240, 0, FlipMode::None, SizeRule::Stretch, 0, 0}))
        << "a disabled turn is none; list indexes outside the lists count as their first item";
}

TEST(OutputGeometry, WatermarkPlaceOnTheSourcePicture) {
    OutputLookPanel panel = Panel("mp4", "mp4", "", 0, 640, 480);
    panel.Watermark = {true, 100, 40, 0.5, 640, 480, WatermarkPlace::RightBottom, 10, 6};
    const OutputGeometry geometry = ComputeOutputGeometry(panel);
    // The 100x40 mark at scale 0.5 is 50x20, set 10 in from the right and 6 up from the bottom of
    // the 640x480 picture: x = 580, y = 454.
    EXPECT_EQ(geometry.WatermarkX, 640 - 50 - 10);
    EXPECT_EQ(geometry.WatermarkY, 480 - 20 - 6);
}

TEST(DrawOutputLook, CutFillsTheFrameAndCutsTheSides) {
    // 1280x720 into 320x240: resampled to 427x240, 53 columns cut off each side,
    // which takes the red and blue bands away with them.
    const QImage look = DrawOutputLook(WideFrame(), false, 1, {320, 240, 0, FlipMode::None, SizeRule::Cut, 0, 0}, {});
    ASSERT_EQ(look.size(), QSize(320, 240));
    // Columns 1 and 318 are the first and last full columns after the cut, where any leftover band
    // would show.
    for (int x : {1, 160, 318})
        for (int y : {0, 120, 239}) EXPECT_TRUE(Near(look, x, y, kGreen));
}

TEST(DrawOutputLook, FitLetterboxesOnBlack) {
    // Resampled to 320x180, centred: 30 black rows above and below.
    const QImage look = DrawOutputLook(WideFrame(), false, 1, {320, 240, 0, FlipMode::None, SizeRule::Fit, 0, 0}, {});
    ASSERT_EQ(look.size(), QSize(320, 240));
    // The 180-row picture fills rows 30..209, so rows 29 and 210 are the bar rows next to it; the
    // green samples at 31 and 208 stay one row inside, clear of the blend.
    for (int y : {0, 29, 210, 239}) EXPECT_TRUE(Near(look, 160, y, Qt::black)) << y;
    EXPECT_TRUE(Near(look, 160, 31, kGreen));
    EXPECT_TRUE(Near(look, 160, 208, kGreen));
    // The bands shrink to 37.5 columns: x = 5 is inside the red one, and x = 314 is inside the
    // blue one, which starts at 1130/4 = 282.5.
    EXPECT_TRUE(Near(look, 5, 120, kRed));
    EXPECT_TRUE(Near(look, 314, 120, kBlue));
}

TEST(DrawOutputLook, StretchKeepsEverythingWithoutBars) {
    const QImage look =
        DrawOutputLook(WideFrame(), false, 1, {320, 240, 0, FlipMode::None, SizeRule::Stretch, 0, 0}, {});
    ASSERT_EQ(look.size(), QSize(320, 240));
    // Stretch scales each axis on its own (1/4 across, 1/3 down), so the bands reach the top and
    // bottom rows and no bars appear.
    EXPECT_TRUE(Near(look, 5, 0, kRed));
    EXPECT_TRUE(Near(look, 314, 239, kBlue));
    EXPECT_TRUE(Near(look, 160, 0, kGreen));
}

TEST(DrawOutputLook, QuarterTurnClockwiseThenAnyRuleGivesTheSwappedSize) {
    // 640x480 turned 90 degrees is 480x640; rx = ry = 2 into 240x320.
    for (int mode : {0, 1, 2}) {
        const QImage look =
            DrawOutputLook(MarkedFrame(), false, 1, {240, 320, 90, FlipMode::None, SizeRuleFromIndex(mode), 0, 0}, {});
        // The turned frame already has the target's shape, so Cut, Fit and Stretch give the same
        // picture.
        ASSERT_EQ(look.size(), QSize(240, 320)) << mode;
        EXPECT_TRUE(Near(look, 200, 40, kRed)) << "the top-left quarter turns to the top right, mode " << mode;
        EXPECT_TRUE(Near(look, 40, 40, kGreen)) << mode;
        EXPECT_TRUE(Near(look, 200, 280, kGreen)) << mode;
    }
    const QImage left =
        DrawOutputLook(MarkedFrame(), false, 1, {240, 320, 270, FlipMode::None, SizeRule::Stretch, 0, 0}, {});
    EXPECT_TRUE(Near(left, 40, 280, kRed)) << "270 turns counter-clockwise: the top left goes to the bottom left";
}

TEST(DrawOutputLook, FlipsMirrorOrTurnUpsideDown) {
    const QImage mirrored =
        DrawOutputLook(MarkedFrame(), false, 1, {640, 480, 0, FlipMode::Mirror, SizeRule::Stretch, 0, 0}, {});
    EXPECT_TRUE(Near(mirrored, 600, 40, kRed));
    EXPECT_TRUE(Near(mirrored, 40, 40, kGreen));
    const QImage upsideDown =
        DrawOutputLook(MarkedFrame(), false, 1, {640, 480, 0, FlipMode::UpsideDown, SizeRule::Stretch, 0, 0}, {});
    // UpsideDown is a vertical flip, not a half turn: the red quarter stays on the left, where a
    // half turn would put it at the bottom right.
    EXPECT_TRUE(Near(upsideDown, 40, 440, kRed));
    EXPECT_TRUE(Near(upsideDown, 40, 40, kGreen));
}

TEST(DrawOutputLook, WatermarkGoesOnTheSourcePictureBeforeTheOtherSteps) {
    QImage source(640, 480, QImage::Format_RGB888);
    source.fill(kGreen);
    QImage mark(100, 40, QImage::Format_ARGB32);
    mark.fill(kBlue);
    // Scale 0.5 makes it 50x20 at (10, 6); stretched by half it is 25x10 at (5, 3).
    const QImage look =
        DrawOutputLook(source, true, 0.5, {320, 240, 0, FlipMode::None, SizeRule::Stretch, 10, 6}, mark);
    // The scaled mark covers x 5..29 and y 3..12: (17, 8) is inside it, (40, 8) is to its right
    // and (17, 20) is below it.
    EXPECT_TRUE(Near(look, 17, 8, kBlue));
    EXPECT_TRUE(Near(look, 40, 8, kGreen));
    EXPECT_TRUE(Near(look, 17, 20, kGreen));

    const QImage mirrored =
        DrawOutputLook(source, true, 0.5, {320, 240, 0, FlipMode::Mirror, SizeRule::Stretch, 10, 6}, mark);
    EXPECT_TRUE(Near(mirrored, 319 - 17, 8, kBlue)) << "the flip carries the watermark with the picture";

    const QImage off =
        DrawOutputLook(source, false, 0.5, {320, 240, 0, FlipMode::None, SizeRule::Stretch, 10, 6}, mark);
    EXPECT_TRUE(Near(off, 17, 8, kGreen)) << "no watermark while it is off";
}

TEST(DrawOutputLook, SameSizeDrawsThePictureUnchanged) {
    const QImage source = MarkedFrame();
    const QImage look = DrawOutputLook(source, false, 1, {640, 480, 0, FlipMode::None, SizeRule::Cut, 0, 0}, {});
    // Converting first means only the pixels must match, whatever format the look comes back in.
    EXPECT_EQ(look.convertToFormat(QImage::Format_RGB888), source);
}

TEST(DrawOutputLook, UnreadableSizeKeepsThePictureSize) {
    // A 0x0 target is unreadable and falls back to the picture's own size instead of giving an
    // empty image.
    const QImage look = DrawOutputLook(MarkedFrame(), false, 1, {0, 0, 0, FlipMode::None, SizeRule::Fit, 0, 0}, {});
    EXPECT_EQ(look.size(), QSize(640, 480));
    // A null source gives a null look even with a valid target.
    EXPECT_TRUE(
        DrawOutputLook(QImage(), false, 1, {320, 240, 0, FlipMode::None, SizeRule::Stretch, 0, 0}, {}).isNull());
}

// The preview copies a frame only at the size it is shown at when the look keeps
// it: the answer must be what drawing the look does, case by case (a frame
// with its top-left quarter red, so any flip or turn moves pixels).
TEST(OutputLookKeepsFrame, AgreesWithWhatTheLookDraws) {
    // Each case draws this one frame, so a look that keeps it must come back equal to it.
    const QImage frame = MarkedFrame().convertToFormat(QImage::Format_RGB32);
    QImage mark(100, 40, QImage::Format_ARGB32);
    mark.fill(kBlue);
    const struct {
        const char* name;
        OutputGeometry geometry;
        bool on;
        double scale;
        QImage watermark;
        bool keeps;
    } cases[] = {
        {"its own size", {640, 480, 0, FlipMode::None, SizeRule::Cut, 0, 0}, false, 1, {}, true},
        {"unreadable size", {0, 0, 0, FlipMode::None, SizeRule::Fit, 0, 0}, false, 1, {}, true},
        {"another size", {320, 240, 0, FlipMode::None, SizeRule::Stretch, 0, 0}, false, 1, {}, false},
        {"same area, other shape", {480, 640, 0, FlipMode::None, SizeRule::Fit, 0, 0}, false, 1, {}, false},
        {"mirrored", {640, 480, 0, FlipMode::Mirror, SizeRule::Stretch, 0, 0}, false, 1, {}, false},
        {"upside down", {640, 480, 0, FlipMode::UpsideDown, SizeRule::Stretch, 0, 0}, false, 1, {}, false},
        {"quarter turn", {480, 640, 90, FlipMode::None, SizeRule::Stretch, 0, 0}, false, 1, {}, false},
        {"half turn", {640, 480, 180, FlipMode::None, SizeRule::Stretch, 0, 0}, false, 1, {}, false},
        {"whole turn", {640, 480, 360, FlipMode::None, SizeRule::Stretch, 0, 0}, false, 1, {}, true},
        {"watermark drawn", {640, 480, 0, FlipMode::None, SizeRule::Stretch, 10, 6}, true, 0.5, mark, false},
        {"watermark on, no picture", {640, 480, 0, FlipMode::None, SizeRule::Stretch, 10, 6}, true, 0.5, {}, true},
        {"watermark off", {640, 480, 0, FlipMode::None, SizeRule::Stretch, 10, 6}, false, 0.5, mark, true},
        {"watermark scaled to nothing",
         {640, 480, 0, FlipMode::None, SizeRule::Stretch, 10, 6},
         true,
         0.001,
         mark,
         true},
    };
    // In these cases only a target of the frame's own size or of 0x0, with no flip, no turn or a
    // whole 360 turn, and no mark actually drawn keeps the frame. A same-area 480x640 target still
    // changes it. At scale 0.001 the 100x40 mark is 0.1x0.04 pixels, so nothing is drawn.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The prediction and the real drawing are held to the same expected value, so neither can
        // drift from the other.
        EXPECT_EQ(OutputLookKeepsFrame(frame.size(), c.on, c.scale, c.geometry, c.watermark), c.keeps);
        const QImage drawn = DrawOutputLook(frame, c.on, c.scale, c.geometry, c.watermark);
        EXPECT_EQ(drawn == frame, c.keeps) << "what the look draws";
    }
}

}  // namespace
}  // namespace orbisk

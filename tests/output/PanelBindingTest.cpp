// Storing the settings panel and the preview's clip into a task: what each
// field takes, and the cases where the panel's value is not stored as shown.
#include "output/PanelBinding.h"

#include <gtest/gtest.h>

#include "source/SourceProbe.h"

namespace orbisk {
namespace {

// The panel's fields carry values that are easy to tell apart, and each one is checked back in
// StoresEveryFieldOfAValidTask.
PanelValues SomePanel() {
    PanelValues panel;
    panel.OutputFolder = "/home/u/Videos";
    panel.FormatIndex = 1;
    // Each list field is the selected item's index followed by its shown text; the text is what
    // gets stored.
    panel.VideoEncoder = {3, "XviD"};
    panel.FrameSize = {4, "320x240"};
    // An "Auto" item is stored as an empty text, not as the word.
    panel.VideoBitRate = {0, "Auto"};
    panel.AudioBitRate = {6, "128"};
    panel.SizeMode = SizeRule::Fit;
    panel.Channels = ChannelMode::Mono;
    panel.Rotate = "90";
    panel.Flip = FlipMode::UpsideDown;
    panel.Watermark.Active = true;
    panel.Watermark.File = "/m.png";
    panel.Watermark.Position = WatermarkPlace::RightBottom;
    panel.Watermark.MarginX = 10;
    panel.Watermark.MarginY = 20;
    // Scale 2 turns the 30x10 image into 60x20 when the watermark's place is worked out.
    panel.Watermark.Scale = 2;
    panel.WatermarkImageWidth = 30;
    panel.WatermarkImageHeight = 10;
    return panel;
}

PreviewValues SomePreview() {
    PreviewValues preview;
    preview.Slider.Max = 250;
    preview.Slider.Pos = 25;
    preview.Slider.SelStart = 10;
    preview.Slider.SelEnd = 200;
    preview.PreviewPosition = 1000000;
    preview.ClipFrom = 400000;
    preview.ClipSeekFrom = 0;
    preview.ClipTo = 8000000;
    // A negative first-frame time means the first frame comes 40000 before zero.
    preview.FirstFrameTime = -40000;
    preview.CutEnabled = true;
    preview.CutChecked = true;
    preview.FrameWidth = 640;
    preview.FrameHeight = 360;
    return preview;
}

TEST(PanelBinding, StoresEveryFieldOfAValidTask) {
    TaskSettings record = NewTaskSettings("/v/a.avi");
    StorePanelIntoTask(SomePanel(), SomePreview(), record);
    EXPECT_TRUE(record.Stored);
    // A slash is added to the folder.
    EXPECT_EQ(record.OutputDir, "/home/u/Videos/");
    EXPECT_EQ(record.FormatIndex, 1);
    EXPECT_EQ(record.VideoEncoder, "XviD");
    EXPECT_EQ(record.FrameSize, "320x240");
    EXPECT_EQ(record.VideoBitRate, "");  // Auto
    EXPECT_EQ(record.AudioBitRate, "128");
    EXPECT_EQ(record.SizeMode, SizeRule::Fit);
    EXPECT_EQ(record.Channels, ChannelMode::Mono);
    EXPECT_EQ(record.Rotate, "90");
    EXPECT_EQ(record.Flip, FlipMode::UpsideDown);
    EXPECT_EQ(record.Slider.Max, 250);
    EXPECT_EQ(record.Slider.Pos, 25);
    EXPECT_EQ(record.Slider.SelStart, 10);
    EXPECT_EQ(record.Slider.SelEnd, 200);
    EXPECT_EQ(record.PreviewPos, 1000000);
    EXPECT_EQ(record.ClipStart, 400000);
    EXPECT_EQ(record.ClipSeekStart, 0);
    EXPECT_EQ(record.ClipEnd, 8000000);
    // Worked: ClipStart minus FirstFrameTime, 400000 - (-40000) = 440000.
    EXPECT_EQ(record.ClipStartAdjusted, 440000);  // a first frame before the start shifts it
    EXPECT_TRUE(record.Watermark.Active);
    EXPECT_EQ(record.Watermark.File, "/m.png");
    // Right - Bottom on 640 x 360 with a 60 x 20 picture and margins 10, 20.
    EXPECT_EQ(record.Watermark.X, 640 - 60 - 10);
    EXPECT_EQ(record.Watermark.Y, 360 - 20 - 20);
    EXPECT_DOUBLE_EQ(record.Watermark.Scale, 2);
}

TEST(PanelBinding, LeavesATaskThatIsNotValidAlone) {
    TaskSettings record = NewTaskSettings("/v/a.mp3");
    // An invalid task is skipped whole: Stored stays false and every field keeps its value from
    // NewTaskSettings.
    record.Valid = false;
    StorePanelIntoTask(SomePanel(), SomePreview(), record);
    EXPECT_FALSE(record.Stored);
    EXPECT_EQ(record.OutputDir, "");
    EXPECT_EQ(record.FormatIndex, 0);
}

TEST(PanelBinding, HiddenRotationDisabledWatermarkAndEmptyFolder) {
    PanelValues panel = SomePanel();
    panel.OutputFolder = "";
    panel.RotateVisible = false;
    panel.WatermarkEnabled = false;
    PreviewValues preview = SomePreview();
    // With the first frame's time unknown there is no shift, so ClipStartAdjusted equals
    // ClipStart.
    preview.FirstFrameTime = kUnknownFirstFrame;
    TaskSettings record = NewTaskSettings("/v/a.avi");
    StorePanelIntoTask(panel, preview, record);
    EXPECT_EQ(record.OutputDir, "");  // not a lone slash
    // A hidden rotation stores "0" in place of the panel's "90".
    EXPECT_EQ(record.Rotate, "0");
    EXPECT_FALSE(record.Watermark.Active);
    // A disabled watermark is stored as inactive at 0, 0 even though the panel's watermark says
    // Active.
    EXPECT_EQ(record.Watermark.X, 0);
    EXPECT_EQ(record.Watermark.Y, 0);
    EXPECT_EQ(record.ClipStartAdjusted, 400000);

    // A folder that already ends in a slash does not get a second one.
    EXPECT_EQ(TaskOutputDir("/out/"), "/out/");
}

TEST(PanelBinding, StoredTextsSelectTheirItemOrTheFallback) {
    const std::vector<std::string> items{"Auto", "128", "160"};
    // The index of the item equal to the text is returned; otherwise the given fallback is
    // returned, which is also the case for "12.2" and for an empty text.
    EXPECT_EQ(MatchingItem(items, "160", 0), 2);
    EXPECT_EQ(MatchingItem(items, "12.2", 0), 0);
    EXPECT_EQ(MatchingItem(items, "12.2", -1), -1);
    EXPECT_EQ(MatchingItem(items, "", 0), 0);
}

TEST(PanelBinding, MarginsFollowTheWatermarksColumnAndRow) {
    // Places run column by column: 0-2 left, 3-5 centre, 6-8 right, each going top, centre,
    // bottom. An X margin applies outside the centre column and a Y margin outside the centre row.
    const bool xApplies[9] = {true, true, true, false, false, false, true, true, true};
    const bool yApplies[9] = {true, false, true, true, false, true, true, false, true};
    for (int position = 0; position < 9; ++position) {
        EXPECT_EQ(MarginXApplies(WatermarkPlaceFromIndex(position)), xApplies[position]) << position;
        EXPECT_EQ(MarginYApplies(WatermarkPlaceFromIndex(position)), yApplies[position]) << position;
    }
}

}  // namespace
}  // namespace orbisk

/*
 * Copies the settings panel and the preview's state into a task record, and gives the window the
 * small rules it needs to show a stored task again. StorePanelIntoTask turns each list choice into
 * text, computes the watermark's pixel position from the layout that WatermarkLayoutOf shares with
 * the output look, and lets each generated table row write its own value last. The margin helpers
 * read a watermark position's list index as column times three plus row.
 */
#include "output/PanelBinding.h"

#include "output/Watermark.h"
#include "source/ClipResolution.h"

namespace orbisk {

namespace {

// Item 0 is "Auto", which a task keeps as an empty text.
std::string ChoiceText(const ListChoice& choice) { return choice.Index > 0 ? choice.Text : std::string(); }

}  // namespace

std::string TaskOutputDir(const std::string& folderText) {
    // Empty stays empty rather than becoming "/"; "out" becomes "out/" and "out/" is kept as it
    // is.
    if (folderText.empty() || folderText.back() == '/') return folderText;
    return folderText + '/';
}

WatermarkLayout WatermarkLayoutOf(const PanelValues& panel, int frameWidth, int frameHeight) {
    WatermarkLayout layout = MakeWatermarkLayout(panel.Watermark, panel.WatermarkImageWidth, panel.WatermarkImageHeight,
                                                 frameWidth, frameHeight);
    // The layout counts as shown only while the watermark controls are visible, enabled and the
    // box is ticked.
    layout.Shown = panel.WatermarkVisible && panel.WatermarkEnabled && panel.Watermark.Active;
    return layout;
}

void StorePanelIntoTask(const PanelValues& panel, const PreviewValues& preview, TaskSettings& record) {
    // A record that is not Valid is left untouched, its Stored flag included.
    if (!record.Valid) return;
    record.Stored = true;

    record.Slider = preview.Slider;
    record.PreviewPos = preview.PreviewPosition;

    record.OutputDir = TaskOutputDir(panel.OutputFolder);
    record.FormatIndex = panel.FormatIndex;
    record.VideoEncoder = ChoiceText(panel.VideoEncoder);
    record.FrameSize = ChoiceText(panel.FrameSize);
    record.VideoBitRate = ChoiceText(panel.VideoBitRate);
    record.FrameRate = ChoiceText(panel.FrameRate);
    record.AspectRatio = ChoiceText(panel.AspectRatio);
    record.AudioEncoder = ChoiceText(panel.AudioEncoder);
    record.AudioBitRate = ChoiceText(panel.AudioBitRate);
    record.SampleRate = ChoiceText(panel.SampleRate);
    record.SizeMode = panel.SizeMode;
    record.Channels = panel.Channels;

    record.CutEnabled = preview.CutEnabled;
    record.CutChecked = preview.CutChecked;
    record.ClipStart = preview.ClipFrom;
    record.ClipSeekStart = preview.ClipSeekFrom;
    record.ClipEnd = preview.ClipTo;
    // The preview's first frame time may still be kUnknownFirstFrame here; AdjustedClipStart
    // receives it as it is.
    record.ClipStartAdjusted = AdjustedClipStart(preview.ClipFrom, preview.FirstFrameTime);

    // While the rotation control is hidden (audio-only formats), the task stores "0" instead of
    // the control's text.
    record.Rotate = panel.RotateVisible ? panel.Rotate : std::string("0");
    record.Flip = panel.Flip;

    record.Watermark = panel.Watermark;
    record.Watermark.Active = panel.WatermarkEnabled && panel.Watermark.Active;

    // The position is computed for the frame size the preview decoded, so it follows that frame
    // and not the output size.
    const WatermarkPoint point = WatermarkPosition(WatermarkLayoutOf(panel, preview.FrameWidth, preview.FrameHeight));
    record.Watermark.X = point.X;
    record.Watermark.Y = point.Y;

    // A hidden video setting converts as its default, as the rotation does.
    for (const GeneratedValue& generated : panel.Generated) {
        const SettingRow& row = *generated.Row;
        // Only video rows fall back to their default when hidden; other rows always write the
        // control's value.
        const bool useDefault = row.VideoOnly && !generated.Visible;
        row.Write(record, useDefault ? PanelDefault(row) : generated.Value);
    }
}

int MatchingItem(const std::vector<std::string>& items, const std::string& text, int fallback) {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == text) return static_cast<int>(i);
    return fallback;
}

// Index / 3 is the column (0 Left, 1 Center, 2 Right), so X is used everywhere but the Center
// column; 4 Center-Center uses neither margin.
bool MarginXApplies(WatermarkPlace place) { return ListIndex(place) / 3 != 1; }

// Index % 3 is the row (0 Top, 1 Center, 2 Bottom); 7 Right-Center uses X only.
bool MarginYApplies(WatermarkPlace place) { return ListIndex(place) % 3 != 1; }

}  // namespace orbisk

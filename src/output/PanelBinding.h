// What storing the settings panel into a task writes, and how a task's stored
// texts select list items again, as plain values: the window copies its
// controls into these records and back, and holds no rule of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/SettingsTable.h"
#include "output/Watermark.h"
#include "tasks/TaskSettings.h"

namespace orbisk {

// A drop-down list's selection: its item index and the selected item's text.
struct ListChoice {
    int Index = 0;
    std::string Text;
};

// A control the panel made from a table row, as its row's Write takes it.
struct GeneratedValue {
    const SettingRow* Row = nullptr;
    std::string Value;
    bool Visible = true;  // hidden with the video settings of an audio-only format
};

// The settings panel as the store reads it.
struct PanelValues {
    std::string OutputFolder;  // the text of the folder box as typed
    int FormatIndex = 0;
    ListChoice VideoEncoder, FrameSize, VideoBitRate, FrameRate, AspectRatio;
    ListChoice AudioEncoder, AudioBitRate, SampleRate;
    SizeRule SizeMode = SizeRule::Stretch;
    ChannelMode Channels = ChannelMode::Auto;
    std::string Rotate;
    bool RotateVisible = true;  // hidden with the video settings of an audio-only format
    FlipMode Flip = FlipMode::None;
    bool WatermarkVisible = true;
    bool WatermarkEnabled = true;
    WatermarkSettings Watermark;  // Active: the box is ticked; X and Y unused
    int WatermarkImageWidth = 0;  // the image the panel holds; 0 x 0 when none
    int WatermarkImageHeight = 0;
    std::vector<GeneratedValue> Generated;  // the generated controls, in the table's order
};

// The preview's state of the shown task as the store reads it.
struct PreviewValues {
    SliderState Slider;
    int64_t PreviewPosition = 0;
    int64_t ClipFrom = 0;
    int64_t ClipSeekFrom = 0;
    int64_t ClipTo = 0;
    int64_t FirstFrameTime = 0;  // kUnknownFirstFrame before the first frame
    bool CutEnabled = false;
    bool CutChecked = false;
    int FrameWidth = 0;  // the frame the preview decoded, for the watermark's place
    int FrameHeight = 0;
};

// The store, apart from the facts read from the open source: nothing for a
// record that is not Valid; otherwise Stored and every panel and clip field.
void StorePanelIntoTask(const PanelValues& panel, const PreviewValues& preview, TaskSettings& record);

// The output folder as a task keeps it: a '/' appended unless empty or there.
std::string TaskOutputDir(const std::string& folderText);

// The index of the item whose text is `text`, else `fallback`.
int MatchingItem(const std::vector<std::string>& items, const std::string& text, int fallback);

// Where the panel places its watermark image on a source frame of the given
// size: the store and the output look share it.
WatermarkLayout WatermarkLayoutOf(const PanelValues& panel, int frameWidth, int frameHeight);

// Which watermark margins a position uses: X for the Left and Right columns,
// Y for the Top and Bottom rows.
bool MarginXApplies(WatermarkPlace place);
bool MarginYApplies(WatermarkPlace place);

}  // namespace orbisk

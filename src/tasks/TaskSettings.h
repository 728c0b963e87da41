// The per-task record: the source, facts read from it, its clip, and every
// output setting chosen for the task. A plain value: copies are independent.
#pragma once

#include <cstdint>
#include <string>

namespace orbisk {

// How the source's brightness is coded: an HDR source (PQ or HLG transfer) is
// tone-mapped on its way to an 8-bit output.
enum class DynamicRange : int32_t { Sdr = 0, HdrPq = 1, HdrHlg = 2 };

// "SDR", "HDR PQ", "HDR HLG".
inline const char* DynamicRangeName(DynamicRange range) {
    switch (range) {
        case DynamicRange::HdrPq: return "HDR PQ";
        case DynamicRange::HdrHlg: return "HDR HLG";
        default: return "SDR";
    }
}

// How the picture meets a frame size of other proportions; the values are the
// items of the panel's "Size Mode" group, in order, as tasks store them.
enum class SizeRule : int32_t { Stretch = 0, Cut = 1, Fit = 2 };

// The Flip list's items in order: its "vertical" item mirrors left and right,
// its "Horizontal" item turns the picture upside down.
enum class FlipMode : int32_t { None = 0, Mirror = 1, UpsideDown = 2 };

// The watermark's nine places, in the order of the Position list: column
// (Left, Center, Right) * 3 + row (Top, Center, Bottom).
enum class WatermarkPlace : int32_t {
    LeftTop = 0,
    LeftCenter,
    LeftBottom,
    CenterTop,
    CenterCenter,
    CenterBottom,
    RightTop,
    RightCenter,
    RightBottom
};

// The Channels list: Auto, then the channel count it names.
enum class ChannelMode : int32_t { Auto = 0, Mono = 1, Stereo = 2 };

// A list index as its enum and back: the one conversion between the panel's
// (and a stored task's) item numbers and the record. An index outside the
// list gives the first item.
template <typename Enum>
constexpr Enum FromListIndex(int index, Enum last) {
    return index >= 0 && index <= static_cast<int>(last) ? static_cast<Enum>(index) : Enum{};
}
template <typename Enum>
constexpr int ListIndex(Enum value) {
    return static_cast<int>(value);
}
inline SizeRule SizeRuleFromIndex(int index) { return FromListIndex(index, SizeRule::Fit); }
inline FlipMode FlipModeFromIndex(int index) { return FromListIndex(index, FlipMode::UpsideDown); }
inline WatermarkPlace WatermarkPlaceFromIndex(int index) { return FromListIndex(index, WatermarkPlace::RightBottom); }
inline ChannelMode ChannelModeFromIndex(int index) { return FromListIndex(index, ChannelMode::Stereo); }

// The channel count Mono and Stereo ask for; 0 for Auto.
inline int ChannelCount(ChannelMode mode) { return static_cast<int>(mode); }

// The watermark as the panel sets it, carried as one value from the panel's
// values through the record to the filter graph, so a new watermark setting is
// added here and nowhere on the way.
struct WatermarkSettings {
    bool Active = false;  // the box is ticked (and, in a record, enabled)
    std::string File;
    WatermarkPlace Position = WatermarkPlace::LeftTop;
    int32_t MarginX = 0;
    int32_t MarginY = 0;
    double Scale = 1;
    // Left and top edge on the source picture, worked out when the panel is
    // stored; 0 with the watermark off.
    int32_t X = 0;
    int32_t Y = 0;
};

// Where the preview's slider stood for a task, so showing its row again puts
// the slider back as it was left.
struct SliderState {
    int32_t Max = 0;
    int32_t Pos = 0;
    int32_t SelStart = 0;
    int32_t SelEnd = 0;
};

// The size a source's picture plays at (square pixels), and the stored size
// when its pixels are not square (0 x 0 otherwise).
struct SourceGeometry {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t PixelWidth = 0;
    int32_t PixelHeight = 0;
};

struct TaskSettings {
    bool Valid = false;   // can be worked on; false once the source proved unusable
    bool Stored = false;  // the panel has been stored into it at least once

    std::string SourceFile;  // full path, UTF-8

    // The preview for this source: its slider, and the frame on show.
    SliderState Slider;
    int64_t PreviewPos = 0;  // microseconds

    // Facts read from the source when it was last shown.
    std::string SourceFormat;  // forced input format; empty: detected
    int64_t Duration = 0;      // microseconds; -1 when the file does not tell
    SourceGeometry SrcSize;
    double SrcFrameRate = 0;
    int32_t SrcVideoBitRate = 0;
    int32_t SrcAudioBitRate = 0;  // -1 without audio
    int32_t SrcSampleRate = 0;    // -1 without audio
    int32_t SrcChannels = 0;      // -1 without audio
    DynamicRange SrcDynamicRange = DynamicRange::Sdr;
    // FFmpeg's names of the source's colour primaries and matrix; "" when untagged.
    std::string SrcColorPrimaries;
    std::string SrcColorMatrix;

    // Output settings. An empty text means "Auto".
    std::string OutputDir;  // ends in '/' unless empty
    int32_t FormatIndex = 0;
    std::string VideoEncoder;
    std::string FrameSize;  // "WxH"
    SizeRule SizeMode = SizeRule::Stretch;
    std::string VideoBitRate;
    std::string FrameRate;
    std::string AspectRatio;
    std::string AudioEncoder;
    std::string AudioBitRate;
    std::string SampleRate;
    ChannelMode Channels = ChannelMode::Auto;

    // Clip, meaningful only while CutEnabled and CutChecked.
    bool CutEnabled = false;
    bool CutChecked = false;
    int64_t ClipStart = 0;
    int64_t ClipSeekStart = 0;  // key frame at or before ClipStart
    int64_t ClipEnd = 0;
    int64_t ClipStartAdjusted = 0;  // ClipStart less a negative first frame time

    std::string Rotate;  // "0", "90", "180", "270"
    FlipMode Flip = FlipMode::None;

    WatermarkSettings Watermark;
};

// A new row's record: usable until probed otherwise, never stored yet.
inline TaskSettings NewTaskSettings(const std::string& sourceFile) {
    TaskSettings record;
    record.Valid = true;
    record.Stored = false;
    record.SourceFile = sourceFile;
    return record;
}

}  // namespace orbisk

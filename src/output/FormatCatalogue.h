// The fixed catalogue of output formats and, per format, the choices the
// settings panel offers. Pure data and pure functions, so that the panel, the
// option builder and the command-line tools all read the same rules.
#pragma once

#include <string>
#include <vector>

namespace orbisk {

inline constexpr int kFormatCount = 19;
inline constexpr int kDefaultFormatRow = 5;  // "MP4 - MPEG-4 Video", selected at start-up

enum FormatColumn { kFormatExt = 0, kFormatKey = 1, kFormatDescription = 2 };

// Catalogue cell: column 0 extension (no dot), 1 key, 2 description.
// Empty outside rows 0..18 or columns 0..2.
std::string GetFormatInfo(int index, int column);

// The key "audio" marks the formats that write no video.
bool IsAudioOnly(const std::string& key);

// Rotation is refused for 3GP and for the MP4 device variants (whose key is
// not plain "mp4"): those players expect the picture as the device shows it.
bool RotationAllowed(const std::string& ext, const std::string& key);

// Lists filled once, the same for every format (values after "Auto").
std::vector<std::string> VideoBitRateValues();
std::vector<std::string> SampleRateValues();
std::vector<std::string> ChannelValues();
std::vector<std::string> AspectRatioValues();

// Lists that depend on the format, chosen by extension (no dot) and key; the
// first matching rule wins. Values after "Auto".
std::vector<std::string> VideoEncoderValues(const std::string& ext, const std::string& key);
std::vector<std::string> AudioEncoderValues(const std::string& ext, const std::string& key);
std::vector<std::string> FrameRateValues(const std::string& ext, const std::string& key);
std::vector<std::string> FrameSizeValues(const std::string& ext, const std::string& key);
// The largest value of FrameRateValues: where Auto stops.
int LargestFrameRate(const std::string& ext, const std::string& key);
// The rows made for a player (iPhone, iPod Touch, PSP), which play no faster
// than the rates they offer.
bool IsDeviceRow(const std::string& key);
std::vector<std::string> AudioBitRateValues(const std::string& ext, const std::string& key);

// One list of the panel: "Auto" first, then the values; Selected indexes Items.
struct SettingList {
    std::vector<std::string> Items;
    int Selected = 0;

    const std::string& SelectedText() const { return Items[static_cast<size_t>(Selected)]; }
};

// "Auto" + values, selecting the item whose text equals previousText, else item 0.
SettingList MakeSettingList(const std::vector<std::string>& values, const std::string& previousText,
                            const std::string& autoText = "Auto");

// The texts selected in the five format-dependent lists before a format change.
struct SettingTexts {
    std::string VideoEncoder;
    std::string AudioEncoder;
    std::string FrameRate;
    std::string FrameSize;
    std::string AudioBitRate;
};

struct SettingLists {
    SettingList VideoEncoder;
    SettingList AudioEncoder;
    SettingList FrameRate;
    SettingList FrameSize;
    SettingList AudioBitRate;
};

// Refills the five format-dependent lists for a format, keeping each previous
// choice that the new list still offers.
SettingLists FillSettingLists(const std::string& ext, const std::string& key, const SettingTexts& previous,
                              const std::string& autoText = "Auto");

}  // namespace orbisk

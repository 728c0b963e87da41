/*
 * Holds the fixed table of output formats and, from a format's extension and key, the value lists
 * the settings panel offers. Each list function walks its rules top to bottom and returns the
 * first match, so the order of the checks decides which MP4 row gets which encoders.
 * MakeSettingList puts the auto text ahead of the values and reselects a previous choice.
 * FillSettingLists does this for the five format-dependent lists after a format change.
 */
#include "output/FormatCatalogue.h"

#include <algorithm>
#include <array>

namespace orbisk {
namespace {

// One catalogue row; the pointers refer to string literals, so the table can be constexpr.
struct FormatRow {
    const char* ext;
    const char* key;
    const char* description;
};

// Row order is the panel's index order: FormatIndex and kDefaultFormatRow (5, the plain MP4 row)
// index straight into it. Seven rows share ext "mp4" and five share key "audio", so neither column
// alone identifies a row.
constexpr std::array<FormatRow, kFormatCount> kFormats{{
    {"3gp", "3gp", "3GP - 3GP Video"},
    {"avi", "avi", "AVI - AVI Movie"},
    {"flv", "flv", "FLV - Flash Video"},
    {"mkv", "mkv", "MKV - MKV Video"},
    {"mov", "mov", "MOV - QuickTime"},
    {"mp4", "mp4", "MP4 - MPEG-4 Video"},
    {"mp4", "iphone-h.264", "MP4 - iPhone H.264 Video"},
    {"mp4", "iphone-mpeg4", "MP4 - iPhone MPEG-4 Video"},
    {"mp4", "ipod-h.264", "MP4 - iPod Touch H.264 Video"},
    {"mp4", "ipod-mpeg4", "MP4 - iPod Touch MPEG-4 Video"},
    {"mp4", "psp-h.264", "MP4 - PSP H.264 Video"},
    {"mp4", "psp-mpeg4", "MP4 - PSP MPEG-4 Video"},
    {"mpg", "mpg", "MPG - MPEG Movie"},
    {"wmv", "wmv", "WMV - Windows Media Video"},
    {"aac", "audio", "AAC - Advanced Audio Coding"},
    {"ac3", "audio", "AC3 - Dolby Digital AC-3"},
    {"mp3", "audio", "MP3 - MPEG Layer-3 Audio"},
    {"wav", "audio", "WAV - Waveform Audio"},
    {"wma", "audio", "WMA - Windows Media Audio"},
}};

// Substring test used to sort the MP4 device keys by the "h.264" or "mpeg4" in them.
bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

std::string GetFormatInfo(int index, int column) {
    // Out-of-range rows and columns give an empty text rather than failing.
    if (index < 0 || index >= kFormatCount) return {};
    const FormatRow& row = kFormats[static_cast<size_t>(index)];
    switch (column) {
        case kFormatExt: return row.ext;
        case kFormatKey: return row.key;
        case kFormatDescription: return row.description;
        default: return {};
    }
}

bool IsAudioOnly(const std::string& key) { return key == "audio"; }

// Same test as AutoFrameSize: the rows that get a fixed automatic frame size are the ones that
// refuse rotation.
bool RotationAllowed(const std::string& ext, const std::string& key) {
    if (ext == "3gp") return false;
    if (ext == "mp4" && key != "mp4") return false;
    return true;
}

std::vector<std::string> VideoBitRateValues() {
    std::vector<std::string> values;
    // Runs from 200 to 3000 in steps of 100, giving 29 values.
    for (int rate = 200; rate <= 3000; rate += 100) values.push_back(std::to_string(rate));
    return values;
}

std::vector<std::string> SampleRateValues() { return {"8000", "11025", "22050", "44100"}; }

std::vector<std::string> ChannelValues() { return {"Mono", "Stereo"}; }

std::vector<std::string> AspectRatioValues() { return {"4:3", "16:9"}; }

std::vector<std::string> VideoEncoderValues(const std::string& ext, const std::string& key) {
    if (ext == "3gp") return {"H.263", "H.264", "MPEG4", "XviD"};
    // Device keys are matched before plain "mp4", so "iphone-h.264" offers only H.264 and
    // "ipod-mpeg4" only MPEG4 and XviD.
    if (ext == "mp4" && Contains(key, "h.264")) return {"H.264"};
    if (ext == "mp4" && Contains(key, "mpeg4")) return {"MPEG4", "XviD"};
    if (ext == "mp4") return {"H.264", "MPEG4", "XviD"};
    if (ext == "flv") return {"H.264", "Sorenson H.263"};
    if (ext == "mkv") return {"H.264", "XviD"};
    if (ext == "wmv") return {"Windows Media Video 7", "Windows Media Video 8"};
    if (ext == "mpg") return {"MPEG-1 video", "MPEG-2 video"};
    // Other video formats (avi, mov) get the general list; audio-only formats get none, leaving
    // only the auto item.
    if (!IsAudioOnly(key)) return {"H.264", "MPEG4", "XviD"};
    return {};
}

std::vector<std::string> AudioEncoderValues(const std::string& ext, const std::string& key) {
    if (ext == "3gp") return {"AAC"};
    if (ext == "avi") return {"AC3", "MP3"};
    // mkv is not named and so falls to the general list below.
    if (ext == "flv" || ext == "mov" || ext == "mp4") return {"AAC", "MP3"};
    if (ext == "mpg") return {"AC3"};
    if (ext == "wmv") return {"Windows Media Audio 1", "Windows Media Audio 2"};
    if (!IsAudioOnly(key)) return {"AAC", "AC3", "MP3"};
    return {};  // audio-only: the format fixes the encoder
}

std::vector<std::string> FrameRateValues(const std::string& ext, const std::string& /*key*/) {
    if (ext == "3gp") return {"2", "3", "5", "10", "12", "15"};
    return {"10", "12", "15", "20", "25", "30"};
}

int LargestFrameRate(const std::string& ext, const std::string& key) {
    int largest = 0;
    // std::stoi reads only the fixed texts above, so 3GP gives 15 and every other format 30.
    for (const std::string& value : FrameRateValues(ext, key)) largest = std::max(largest, std::stoi(value));
    return largest;
}

bool IsDeviceRow(const std::string& key) {
    // rfind from position 0 is a prefix test: "psp-mpeg4" matches, but a key that merely contains
    // "psp" does not.
    return key.rfind("iphone", 0) == 0 || key.rfind("ipod", 0) == 0 || key.rfind("psp", 0) == 0;
}

// Chosen by key alone; plain "mp4" and every key not named here get the general list.
std::vector<std::string> FrameSizeValues(const std::string& /*ext*/, const std::string& key) {
    if (key == "3gp") return {"128x96", "176x144", "352x288"};
    if (key == "psp-h.264") return {"320x240", "480x272", "720x480"};
    if (key == "psp-mpeg4") return {"320x240", "368x208", "480x272"};
    if (key == "ipod-h.264") return {"320x240", "480x480", "640x480", "960x640", "1136x640"};
    if (key == "ipod-mpeg4") return {"320x240", "480x480", "640x480"};
    if (key == "iphone-h.264") return {"320x240", "480x320", "640x480", "720x480", "960x640", "1136x640"};
    if (key == "iphone-mpeg4") return {"320x240", "480x320", "640x480"};
    return {"176x144", "192x168", "240x180", "320x240", "352x288", "480x272",
            "640x360", "720x480", "720x576", "800x600", "1024x768"};
}

std::vector<std::string> AudioBitRateValues(const std::string& ext, const std::string& key) {
    if (ext == "wav") return {};  // plain PCM: its bit rate follows from rate and channels
    // Matched by key, so only the 3GP row gets these fractional rates, kept as decimal texts.
    if (key == "3gp") return {"4.75", "5.15", "5.9", "6.7", "7.4", "7.95", "10.2", "12.2"};
    return {"16", "32", "48", "64", "96", "128", "160", "192", "320"};
}

SettingList MakeSettingList(const std::vector<std::string>& values, const std::string& previousText,
                            const std::string& autoText) {
    SettingList list;
    list.Items.reserve(values.size() + 1);
    // The auto text is always item 0, so a selection of 0 means automatic.
    list.Items.push_back(autoText);
    list.Items.insert(list.Items.end(), values.begin(), values.end());
    for (size_t i = 0; i < list.Items.size(); ++i) {
        // The first equal item wins; a previous text the new list lacks leaves Selected at 0.
        // Example: "25" after switching to 3GP, whose rates stop at 15, falls back to the auto
        // item.
        if (list.Items[i] == previousText) {
            list.Selected = static_cast<int>(i);
            break;
        }
    }
    return list;
}

SettingLists FillSettingLists(const std::string& ext, const std::string& key, const SettingTexts& previous,
                              const std::string& autoText) {
    SettingLists lists;
    // Each list is rebuilt on its own, so one lost choice resets only that list.
    lists.VideoEncoder = MakeSettingList(VideoEncoderValues(ext, key), previous.VideoEncoder, autoText);
    lists.AudioEncoder = MakeSettingList(AudioEncoderValues(ext, key), previous.AudioEncoder, autoText);
    lists.FrameRate = MakeSettingList(FrameRateValues(ext, key), previous.FrameRate, autoText);
    lists.FrameSize = MakeSettingList(FrameSizeValues(ext, key), previous.FrameSize, autoText);
    lists.AudioBitRate = MakeSettingList(AudioBitRateValues(ext, key), previous.AudioBitRate, autoText);
    return lists;
}

}  // namespace orbisk

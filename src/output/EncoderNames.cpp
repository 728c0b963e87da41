/*
 * Turns the codec names shown to the user, or else the output file's extension, into encoder names
 * for the option text, and gives each video encoder a fixed factor. Video names are matched
 * case-sensitively. Audio names are matched after ASCII lower-casing. A name found in neither
 * table is passed through as the encoder name itself.
 */
#include "output/EncoderNames.h"

#include <array>
#include <utility>

namespace orbisk {
namespace {

using NamePair = std::pair<const char*, const char*>;

// Display names are compared exactly, with letter case counting.
constexpr std::array<NamePair, 9> kVideoNames{{
    {"H.263", "h263"},
    {"H.264", "libx264"},
    {"XviD", "libxvid"},
    {"MPEG4", "mpeg4"},
    {"Sorenson H.263", "flv"},
    {"Windows Media Video 7", "wmv1"},
    {"Windows Media Video 8", "wmv2"},
    {"MPEG-1 video", "mpeg1video"},
    {"MPEG-2 video", "mpeg2video"},
}};

// Keyed by the lower-cased display name.
constexpr std::array<NamePair, 3> kAudioNames{{
    {"mp3", "libmp3lame"},
    {"windows media audio 1", "wmav1"},
    {"windows media audio 2", "wmav2"},
}};

std::string AsciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

// A non-empty display name always decides for video, and the extension is used only when the name
// is empty. Any unlisted extension gives libxvid, and .mp4 gives mpeg4 only when key contains
// "mpeg4".
std::string VideoCodecFor(const std::string& displayName, const std::string& ext, const std::string& key) {
    if (!displayName.empty()) {
        for (const NamePair& pair : kVideoNames)
            if (displayName == pair.first) return pair.second;
        return displayName;
    }
    if (ext == ".3gp") return "h263";
    if (ext == ".avi") return "libxvid";
    if (ext == ".flv" || ext == ".mkv" || ext == ".mov") return "libx264";
    if (ext == ".mp4") return key.find("mpeg4") != std::string::npos ? "mpeg4" : "libx264";
    if (ext == ".mpg") return "mpeg1video";
    if (ext == ".wmv") return "wmv2";
    return "libxvid";
}

std::string AudioCodecFor(const std::string& displayName, const std::string& ext) {
    // These extensions override the display name, which is checked only afterwards; ".mp3" with
    // any name chosen still gives libmp3lame.
    if (ext == ".aac") return "aac";
    if (ext == ".ac3") return "ac3";
    if (ext == ".mp3") return "libmp3lame";
    if (ext == ".wav" || ext == ".wma") return "wmav2";  // WMA 2 inside the WAV file, not PCM
    if (!displayName.empty()) {
        std::string lower = AsciiLower(displayName);
        for (const NamePair& pair : kAudioNames)
            if (lower == pair.first) return pair.second;
        // An unknown name comes back lower-cased, so "AAC" gives "aac".
        return lower;
    }
    if (ext == ".3gp") return "aac";
    if (ext == ".mpg") return "ac3";
    if (ext == ".wmv") return "wmav2";
    return "libmp3lame";
}

int CodecFactor(const std::string& videoCodec) {
    if (videoCodec == "libx264") return 6490;
    if (videoCodec == "libxvid") return 4626;
    if (videoCodec == "mpeg4") return 3594;
    if (videoCodec == "flv") return 2920;
    if (videoCodec == "wmv1" || videoCodec == "wmv2" || videoCodec == "mpeg1video" || videoCodec == "mpeg2video")
        return 4200;
    if (videoCodec == "h263") return 2500;
    // Any encoder not listed above gets 0.
    return 0;
}

}  // namespace orbisk

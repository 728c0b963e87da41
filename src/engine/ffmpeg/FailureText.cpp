#include "engine/ffmpeg/FailureText.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>

namespace orbisk {
namespace {

struct Cause {
    std::initializer_list<const char*> signs;  // any of them, in FFmpeg's text (letter case ignored)
    const char* words;
    const char* also = nullptr;  // a sign that must be there too
};

// First match wins: the more specific causes come first.
const Cause kCauses[] = {
    // FFmpeg's size check, whose code is a bare EINVAL or EBUSY: "Picture size 60000x60000 is invalid".
    {{"picture size "}, "The picture is too large, or its size is invalid", "is invalid"},
    {{"no space left on device", "disk quota exceeded", "file too large"}, "The disk is full"},
    {{"permission denied", "operation not permitted", "read-only file system"},
     "There is no permission to use this file or folder"},
    {{"already exists"}, "The output name is already taken"},
    {{"does not contain any stream"}, "The source has no picture or sound that the format can take"},
    {{"hz is not standard", "sample rate", "samplerate"}, "The format does not accept the sound's sample rate"},
    {{"picture size", "dimensions", "invalid width", "invalid height", "width or height", "failed to configure"},
     "The format does not accept the picture size"},
    {{"bitrate too low", "bitrate too high", "bit rate", "bitrate"}, "The format does not accept the bit rate"},
    {{"channel layout", "channels"}, "The format does not accept the number of sound channels"},
    {{"input/output error"}, "The file could not be read or written to its end"},
    {{"no such file or directory"}, "The file or folder does not exist"},
    {{"invalid data found when processing input"}, "The source is damaged or is not a media file"},
    {{"incorrect codec parameters", "strict"}, "The format does not accept these settings"},
};

// The tool's general guesses, written into texts whatever the cause was: a
// word in them ("width or height") says nothing about this failure.
constexpr const char* kGeneralHints[] = {
    "maybe incorrect parameters such as bit_rate, rate, width or height",
};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The text as matched: lower case, without the general hints.
std::string MatchedPart(const std::string& text) {
    std::string lower = Lower(text);
    for (const char* hint : kGeneralHints) {
        const std::string_view phrase = hint;
        for (size_t at = lower.find(phrase); at != std::string::npos; at = lower.find(phrase, at))
            lower.erase(at, phrase.size());
    }
    return lower;
}

}  // namespace

std::string LeadWithCause(const std::string& text) {
    if (text.empty()) return text;
    const std::string lower = MatchedPart(text);
    for (const Cause& cause : kCauses) {
        if (text.rfind(cause.words, 0) == 0) return text;  // led already
        if (cause.also && lower.find(cause.also) == std::string::npos) continue;
        for (const char* sign : cause.signs)
            if (lower.find(sign) != std::string::npos) return std::string(cause.words) + " (" + text + ")";
    }
    return text;
}

}  // namespace orbisk

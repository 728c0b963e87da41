#include "ConvertSettings.h"

#include <QImage>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>

#include "ConvertHelp.h"
#include "engine/api/EngineTypes.h"
#include "output/FormatCatalogue.h"
#include "output/Watermark.h"

namespace orbisk {

namespace {

const std::vector<std::string> kSizeModes{"stretch", "cut", "fit"};
const std::vector<std::string> kFlips{"none", "vertical", "horizontal"};
const std::vector<std::string> kRotations{"0", "90", "180", "270"};
// Settings that only a format with video has; an audio-only format hides them.
const std::vector<std::string> kVideoOptions{
    "--video-encoder", "--size", "--size-mode", "--video-bitrate", "--frame-rate", "--aspect",
    "--rotate", "--flip", "--watermark", "--watermark-position", "--watermark-margin", "--watermark-scale"};

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool SameText(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

std::optional<int64_t> ParseInteger(const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

std::optional<double> ParseDecimal(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != end || text.empty() || !std::isfinite(value)) return std::nullopt;
    return value;
}

bool SplitPair(const std::string& text, std::string& first, std::string& second) {
    size_t comma = text.find(',');
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) return false;
    first = text.substr(0, comma);
    second = text.substr(comma + 1);
    return true;
}

class Validator {
public:
    explicit Validator(const std::map<std::string, std::string>& raw) : m_raw(raw) {}

    bool Has(const std::string& option) const { return m_raw.count(option) != 0; }
    const std::string& Value(const std::string& option) const { return m_raw.at(option); }
    const std::string& Error() const { return m_error; }

    bool Fail(const std::string& option, const std::string& message) {
        if (m_error.empty()) m_error = option + ": " + message;
        return false;
    }

    // A list of the panel: "Auto" or one of the values, matched without regard to
    // letter case and stored as the list spells it.
    bool PickListText(const std::string& option, const std::vector<std::string>& values,
                      const std::string& formatText, std::string& field) {
        if (!Has(option)) return true;
        const std::string& value = Value(option);
        if (SameText(value, "Auto")) {
            field.clear();
            return true;
        }
        for (const std::string& item : values) {
            if (SameText(value, item)) {
                field = item;
                return true;
            }
        }
        return Fail(option, Quoted(value) + " is not offered for " + formatText +
                                "; allowed: " + ValueList(values, true));
    }

    // A fixed choice by index (size mode, flip, channels).
    bool PickIndex(const std::string& option, const std::vector<std::string>& names, int32_t& field) {
        if (!Has(option)) return true;
        for (size_t i = 0; i < names.size(); ++i) {
            if (SameText(Value(option), names[i])) {
                field = static_cast<int32_t>(i);
                return true;
            }
        }
        std::string allowed;
        for (const std::string& name : names) allowed += (allowed.empty() ? "" : "|") + name;
        return Fail(option, Quoted(Value(option)) + " is not one of " + allowed);
    }

    bool PickRange(const std::string& option, int64_t low, int64_t high, int32_t& field) {
        if (!Has(option)) return true;
        auto value = ParseInteger(Value(option));
        if (!value || *value < low || *value > high)
            return Fail(option, Quoted(Value(option)) + " is not a whole number from " + std::to_string(low) +
                                    " to " + std::to_string(high));
        field = static_cast<int32_t>(*value);
        return true;
    }

private:
    const std::map<std::string, std::string>& m_raw;
    std::string m_error;
};

bool PickFormat(Validator& check, int32_t& formatIndex) {
    if (!check.Has("--format")) return true;
    const std::string& value = check.Value("--format");
    if (auto row = ParseInteger(value); row && *row >= 0 && *row < kFormatCount) {
        formatIndex = static_cast<int32_t>(*row);
        return true;
    }
    for (int row = 0; row < kFormatCount; ++row) {
        if (value == GetFormatInfo(row, kFormatDescription)) {
            formatIndex = row;
            return true;
        }
    }
    std::string allowed;
    for (int row = 0; row < kFormatCount; ++row)
        allowed += "\n  " + std::to_string(row) + "  " + GetFormatInfo(row, kFormatDescription);
    return check.Fail("--format", Quoted(value) + " is neither a row number nor a format description; allowed:" +
                                      allowed);
}

bool PickOutputDir(Validator& check, const std::string& currentDir, std::string& outputDir) {
    outputDir = check.Has("--output-dir") ? check.Value("--output-dir") : currentDir;
    std::error_code ec;
    if (outputDir.empty() || !std::filesystem::is_directory(outputDir, ec))
        return check.Fail("--output-dir", Quoted(outputDir) + " is not an existing folder");
    if (outputDir.back() != '/') outputDir += '/';
    return true;
}

bool PickWatermark(Validator& check, ConvertSettings& s) {
    const bool detailGiven = check.Has("--watermark-position") || check.Has("--watermark-margin") ||
                             check.Has("--watermark-scale");
    if (!check.Has("--watermark")) {
        if (detailGiven) return check.Fail("--watermark", "the watermark position, margin and scale need --watermark FILE");
        return true;
    }
    s.Panel.WatermarkFile = check.Value("--watermark");
    const QImage image = ReadImageFile(s.Panel.WatermarkFile);
    if (image.isNull()) return check.Fail("--watermark", Quoted(s.Panel.WatermarkFile) + " cannot be read as an image");
    s.Panel.WatermarkActive = true;
    s.WatermarkWidth = image.width();
    s.WatermarkHeight = image.height();

    if (!check.PickRange("--watermark-position", 0, 8, s.Panel.WatermarkPos)) return false;
    if (check.Has("--watermark-margin")) {
        std::string x, y;
        auto mx = SplitPair(check.Value("--watermark-margin"), x, y) ? ParseInteger(x) : std::nullopt;
        auto my = mx ? ParseInteger(y) : std::nullopt;
        if (!mx || !my || *mx < 0 || *mx > 1000 || *my < 0 || *my > 1000)
            return check.Fail("--watermark-margin", Quoted(check.Value("--watermark-margin")) +
                                                        " is not X,Y with whole numbers from 0 to 1000");
        s.Panel.MarginX = static_cast<int32_t>(*mx);
        s.Panel.MarginY = static_cast<int32_t>(*my);
    }
    if (check.Has("--watermark-scale")) {
        auto scale = ParseDecimal(check.Value("--watermark-scale"));
        // The panel's spin edit holds one decimal.
        double rounded = scale ? std::round(*scale * 10) / 10 : 0;
        if (!scale || rounded < 0.1 || rounded > 10)
            return check.Fail("--watermark-scale", Quoted(check.Value("--watermark-scale")) +
                                                       " is not a number from 0.1 to 10");
        s.Panel.SizeScale = rounded;
    }
    return true;
}

bool PickClip(Validator& check, ConvertSettings& s) {
    if (!check.Has("--clip")) return true;
    std::string first, second;
    auto from = SplitPair(check.Value("--clip"), first, second) ? ParseDecimal(first) : std::nullopt;
    auto to = from ? ParseDecimal(second) : std::nullopt;
    if (!from || !to || *from < 0 || *to <= *from)
        return check.Fail("--clip", Quoted(check.Value("--clip")) +
                                        " is not START,END in seconds with 0 <= START < END");
    s.ClipGiven = true;
    s.ClipFrom = std::llround(*from * kMicrosPerSecond);
    s.ClipTo = std::llround(*to * kMicrosPerSecond);
    return true;
}

bool Validate(Validator& check, const std::string& currentDir, ConvertSettings& s) {
    if (!PickFormat(check, s.Panel.FormatIndex)) return false;
    const std::string ext = GetFormatInfo(s.Panel.FormatIndex, kFormatExt);
    const std::string key = GetFormatInfo(s.Panel.FormatIndex, kFormatKey);
    const std::string formatText = Quoted(GetFormatInfo(s.Panel.FormatIndex, kFormatDescription));

    if (IsAudioOnly(key)) {
        for (const std::string& option : kVideoOptions) {
            if (check.Has(option))
                return check.Fail(option, formatText + " writes no video, so the video settings do not apply");
        }
    }
    if (!PickOutputDir(check, currentDir, s.Panel.OutputDir)) return false;

    if (!check.PickListText("--video-encoder", VideoEncoderValues(ext, key), formatText, s.Panel.VideoEncoder) ||
        !check.PickListText("--size", FrameSizeValues(ext, key), formatText, s.Panel.FrameSize) ||
        !check.PickIndex("--size-mode", kSizeModes, s.Panel.SizeMode) ||
        !check.PickListText("--video-bitrate", VideoBitRateValues(), formatText, s.Panel.VideoBitRate) ||
        !check.PickListText("--frame-rate", FrameRateValues(ext, key), formatText, s.Panel.FrameRate) ||
        !check.PickListText("--aspect", AspectRatioValues(), formatText, s.Panel.AspectRatio) ||
        !check.PickListText("--audio-encoder", AudioEncoderValues(ext, key), formatText, s.Panel.AudioEncoder) ||
        !check.PickListText("--audio-bitrate", AudioBitRateValues(ext, key), formatText, s.Panel.AudioBitRate) ||
        !check.PickListText("--sample-rate", SampleRateValues(), formatText, s.Panel.SampleRate) ||
        !check.PickIndex("--flip", kFlips, s.Panel.FlipIndex))
        return false;

    if (check.Has("--channels")) {
        std::vector<std::string> names{"auto"};
        for (const std::string& channel : ChannelValues()) names.push_back(Lower(channel));
        if (!check.PickIndex("--channels", names, s.Panel.ChannelIndex)) return false;
    }
    if (check.Has("--rotate")) {
        const bool allowed = RotationAllowed(ext, key);
        const std::vector<std::string> rotations = allowed ? kRotations : std::vector<std::string>{"0"};
        auto it = std::find(rotations.begin(), rotations.end(), check.Value("--rotate"));
        if (it == rotations.end())
            return check.Fail("--rotate", Quoted(check.Value("--rotate")) + " is not offered for " + formatText +
                                              (allowed ? "" : ", which allows no rotation") +
                                              "; allowed: " + ValueList(rotations, false));
        s.Panel.Rotate = *it;
    }
    if (!PickWatermark(check, s) || !PickClip(check, s)) return false;

    if (check.Has("--cut-head") || check.Has("--cut-tail")) {
        s.AutoCutGiven = true;
        if (!check.PickRange("--cut-head", 0, 60, s.CutHead) || !check.PickRange("--cut-tail", 0, 3600, s.CutTail))
            return false;
    }
    return true;
}

}  // namespace

TaskSettings DefaultPanel() {
    TaskSettings panel;
    panel.FormatIndex = 5;
    panel.Rotate = "0";
    panel.SizeScale = 1.0;
    return panel;
}

ConvertParse ParseConvertArguments(const ToolCommandLine& line, const std::string& currentDir) {
    ConvertParse result;
    ConvertRequest& request = result.Request;
    request.Quiet = line.Quiet;
    request.Files = line.Words;

    ConvertSettings& settings = request.Settings;
    Validator check(line.Settings);
    if (line.Mode == ToolMode::Help) {
        // The help shows the lists of the format asked for, so a bad one still matters.
        request.Mode = ConvertMode::Help;
        if (!PickFormat(check, settings.Panel.FormatIndex)) {
            result.Error = check.Error();
            return result;
        }
        result.Ok = true;
        return result;
    }
    request.Mode = line.Mode == ToolMode::Plan      ? ConvertMode::Plan
                   : line.Mode == ToolMode::Inspect ? ConvertMode::Inspect
                                                     : ConvertMode::Convert;
    if (!Validate(check, currentDir, settings)) {
        result.Error = check.Error();
        return result;
    }
    if (request.Files.empty()) {
        result.Error = "no FILE given (see --help)";
        return result;
    }
    result.Ok = true;
    return result;
}

}  // namespace orbisk

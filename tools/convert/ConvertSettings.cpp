/*
 * Turns the option map of a read command line into a ConvertRequest, checking every value against
 * what the panel would offer for the chosen format. Validate picks the format first, because every
 * list depends on it, then refuses video settings for audio-only formats, resolves the output
 * folder, and walks the settings table, handling each given option by its row's kind. Validator
 * keeps only the first failure message, with the option's flag in front, and each step stops at
 * its first failure. Help mode checks nothing but --format.
 */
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
#include "base/NumberText.h"
#include "engine/api/EngineTypes.h"
#include "output/FormatCatalogue.h"
#include "output/SettingsTable.h"
#include "output/Watermark.h"

namespace orbisk {

namespace {

// The chosen format as the lists and the messages need it.
struct FormatChoice {
    std::string Ext;
    std::string Key;
    std::string Text;  // its description, quoted
};

// The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool SameText(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// from_chars takes a leading minus but no plus sign or blanks; the end check refuses trailing text
// such as "12x", and a number too large for int64 comes back as an error, so both give nullopt.
std::optional<int64_t> ParseInteger(const std::string& text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

// The fixed format refuses exponent forms such as "1e3"; the isfinite test drops the infinities
// and NaN that from_chars can still read.
std::optional<double> ParseDecimal(const std::string& text) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != end || text.empty() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Exactly one comma is needed: "3,4" splits, while "3" and "3,4,5" fail. The halves are not
// trimmed, so "3, 4" leaves " 4", which ParseInteger then refuses.
bool SplitPair(const std::string& text, std::string& first, std::string& second) {
    size_t comma = text.find(',');
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) return false;
    first = text.substr(0, comma);
    second = text.substr(comma + 1);
    return true;
}

class Validator {
public:
    // Holds a reference to the map, which must outlive the Validator.
    explicit Validator(const std::map<std::string, std::string>& raw) : m_raw(raw) {}

    bool Has(const std::string& option) const { return m_raw.count(option) != 0; }
    // at() throws for an option that is absent, so every caller must know the option was given;
    // PickWord and PickRange rely on being reached only through a Has check.
    const std::string& Value(const std::string& option) const { return m_raw.at(option); }
    const std::string& Error() const { return m_error; }

    bool Fail(const std::string& option, const std::string& message) {
        // Later failures still return false but keep the first message, which is the one reported.
        if (m_error.empty()) m_error = option + ": " + message;
        return false;
    }

    // A list of the panel: "Auto" or one of the values, matched without regard to
    // letter case and stored as the list spells it.
    bool PickListText(const std::string& option, const std::vector<std::string>& values, const std::string& formatText,
                      std::string& field) {
        // An option not given leaves the field as it was, so the panel default stands; "Auto" in
        // any letter case clears it to "", the record's spelling of Auto.
        if (!Has(option)) return true;
        const std::string& value = Value(option);
        if (SameText(value, "Auto")) {
            field.clear();
            return true;
        }
        for (const std::string& item : values) {
            if (SameText(value, item)) {
                // Stores the list's own spelling, not the typed one, so a value typed in any
                // letter case ends up spelled as the list spells it.
                field = item;
                return true;
            }
        }
        return Fail(option,
                    Quoted(value) + " is not offered for " + formatText + "; allowed: " + ValueList(values, true));
    }

    // One of a setting's words (size mode, flip, channels), as the table spells it.
    bool PickWord(const std::string& option, const std::vector<std::string>& names, std::string& word) {
        for (const std::string& name : names) {
            if (SameText(Value(option), name)) {
                word = name;
                return true;
            }
        }
        std::string allowed;
        // Builds the allowed words as "a|b|c" for the message.
        for (const std::string& name : names) allowed += (allowed.empty() ? "" : "|") + name;
        return Fail(option, Quoted(Value(option)) + " is not one of " + allowed);
    }

    // Both bounds are inclusive; "7.0" and "+7" fail because ParseInteger takes only bare whole
    // numbers.
    bool PickRange(const std::string& option, int64_t low, int64_t high, int32_t& field) {
        auto value = ParseInteger(Value(option));
        if (!value || *value < low || *value > high)
            return Fail(option, Quoted(Value(option)) + " is not a whole number from " + std::to_string(low) + " to " +
                                    std::to_string(high));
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
    // A whole number in range is a row; anything else must equal a description exactly, letter
    // case included. For example, "3" picks row 3, while "-1" and "99" fall through to the
    // description comparison and fail.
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
    return check.Fail("--format",
                      Quoted(value) + " is neither a row number nor a format description; allowed:" + allowed);
}

bool PickOutputDir(Validator& check, const std::string& currentDir, std::string& outputDir) {
    // Without --output-dir the current folder is used. Passing ec keeps is_directory from
    // throwing, and an empty path fails as not a folder.
    outputDir = check.Has("--output-dir") ? check.Value("--output-dir") : currentDir;
    std::error_code ec;
    if (outputDir.empty() || !std::filesystem::is_directory(outputDir, ec))
        return check.Fail("--output-dir", Quoted(outputDir) + " is not an existing folder");
    // A trailing slash is added so that a file name can be appended directly: "out" becomes
    // "out/".
    if (outputDir.back() != '/') outputDir += '/';
    return true;
}

// The image and its size, which places it on each source.
bool PickWatermarkImage(Validator& check, const SettingRow& row, ConvertSettings& s) {
    const std::string flag(row.Flag);
    const std::string& file = check.Value(flag);
    // The image is read here only to check it and learn its size; the width and height are kept to
    // place the watermark on each source later.
    const QImage image = ReadImageFile(file);
    if (image.isNull()) return check.Fail(flag, Quoted(file) + " cannot be read as an image");
    row.Write(s.Panel, file);
    s.WatermarkWidth = image.width();
    s.WatermarkHeight = image.height();
    return true;
}

bool PickClip(Validator& check, ConvertSettings& s) {
    std::string first, second;
    // END is parsed only after START succeeds. "1.5,3" gives START 1.5 and END 3, stored as
    // 1500000 and 3000000 microseconds; START must be at least 0 and END strictly greater.
    auto from = SplitPair(check.Value("--clip"), first, second) ? ParseDecimal(first) : std::nullopt;
    auto to = from ? ParseDecimal(second) : std::nullopt;
    if (!from || !to || *from < 0 || *to <= *from)
        return check.Fail("--clip",
                          Quoted(check.Value("--clip")) + " is not START,END in seconds with 0 <= START < END");
    s.ClipGiven = true;
    s.ClipFrom = std::llround(*from * kMicrosPerSecond);
    s.ClipTo = std::llround(*to * kMicrosPerSecond);
    return true;
}

std::string RangeText(const SettingRow& row) { return GeneralDecimal(row.Low) + " to " + GeneralDecimal(row.High); }

// One given setting, checked as its row says and written where its row says.
bool PickSetting(Validator& check, const SettingRow& row, const FormatChoice& format, ConvertSettings& s) {
    const std::string flag(row.Flag);
    const std::string& value = check.Value(flag);
    switch (row.Kind) {
        case SettingKind::FormatRow:
        // These two are handled by PickFormat and PickOutputDir before the table loop starts.
        case SettingKind::Folder: return true;  // read first: the other settings depend on them
        case SettingKind::ListItem: {
            std::string text;
            // The offered list depends on the format's extension and key, so the same text can
            // pass for one format and fail for another.
            if (!check.PickListText(flag, row.Offered(format.Ext, format.Key), format.Text, text)) return false;
            row.Write(s.Panel, text);
            return true;
        }
        case SettingKind::Word: {
            std::vector<std::string> words(row.Words.begin(), row.Words.end());
            // Rotation is matched exactly, with no letter-case folding and no Auto; for a format
            // that refuses turns only "0" passes.
            if (flag == "--rotate") {
                // The formats that refuse a turn offer only 0, and the words are exact.
                const bool allowed = RotationAllowed(format.Ext, format.Key);
                if (!allowed) words = {"0"};
                auto it = std::find(words.begin(), words.end(), value);
                if (it == words.end())
                    return check.Fail(flag, Quoted(value) + " is not offered for " + format.Text +
                                                (allowed ? "" : ", which allows no rotation") +
                                                "; allowed: " + ValueList(words, false));
                row.Write(s.Panel, *it);
                return true;
            }
            std::string word;
            if (!check.PickWord(flag, words, word)) return false;
            row.Write(s.Panel, word);
            return true;
        }
        case SettingKind::WholeNumber: {
            int32_t number = 0;
            if (!check.PickRange(flag, static_cast<int64_t>(row.Low), static_cast<int64_t>(row.High), number))
                return false;
            // A row without a Write function is an Auto Cut length: --cut-head goes to CutHead,
            // any other such row to CutTail, and either one sets AutoCutGiven.
            if (row.Write) {
                row.Write(s.Panel, std::to_string(number));
            } else {
                s.AutoCutGiven = true;
                (flag == "--cut-head" ? s.CutHead : s.CutTail) = number;
            }
            return true;
        }
        case SettingKind::NumberPair: {
            std::string x, y;
            auto first = SplitPair(value, x, y) ? ParseInteger(x) : std::nullopt;
            auto second = first ? ParseInteger(y) : std::nullopt;
            // Both numbers must lie in the same row range.
            if (!first || !second || *first < row.Low || *first > row.High || *second < row.Low || *second > row.High)
                return check.Fail(flag, Quoted(value) + " is not X,Y with whole numbers from " + RangeText(row));
            row.Write(s.Panel, std::to_string(*first) + "," + std::to_string(*second));
            return true;
        }
        case SettingKind::Decimal: {
            auto number = ParseDecimal(value);
            // As the panel's spin box holds it.
            const double places = std::pow(10.0, row.Decimals);
            // Rounding to the spin box's decimals happens before the range check, and the rounded
            // value is the one written. With one decimal and High 3, "3.04" rounds to 3.0 and
            // passes.
            const double rounded = number ? std::round(*number * places) / places : 0;
            if (!number || rounded < row.Low || rounded > row.High)
                return check.Fail(flag, Quoted(value) + " is not a number from " + RangeText(row));
            row.Write(s.Panel, GeneralDecimal(rounded));
            return true;
        }
        case SettingKind::ImageFile: return PickWatermarkImage(check, row, s);
        case SettingKind::TimeSpan: return PickClip(check, s);
    }
    // Reached only for a kind that the switch does not list.
    return true;
}

bool Validate(Validator& check, const std::string& currentDir, ConvertSettings& s) {
    if (!PickFormat(check, s.Panel.FormatIndex)) return false;
    FormatChoice format;
    format.Ext = GetFormatInfo(s.Panel.FormatIndex, kFormatExt);
    format.Key = GetFormatInfo(s.Panel.FormatIndex, kFormatKey);
    format.Text = Quoted(GetFormatInfo(s.Panel.FormatIndex, kFormatDescription));

    // This check runs before the folder check, so a video option given for an audio-only format is
    // reported even when the folder is also bad.
    if (IsAudioOnly(format.Key)) {
        for (const SettingRow& row : SettingsTable()) {
            if (row.VideoOnly && check.Has(std::string(row.Flag)))
                return check.Fail(std::string(row.Flag),
                                  format.Text + " writes no video, so the video settings do not apply");
        }
    }
    if (!PickOutputDir(check, currentDir, s.Panel.OutputDir)) return false;

    // A position, margin or scale without an image is reported under the image's flag, at the
    // place of the image row in the table.
    const bool watermarkDetail =
        check.Has("--watermark-position") || check.Has("--watermark-margin") || check.Has("--watermark-scale");
    for (const SettingRow& row : SettingsTable()) {
        if (row.Kind == SettingKind::ImageFile && !check.Has(std::string(row.Flag)) && watermarkDetail)
            return check.Fail(std::string(row.Flag), "the watermark position, margin and scale need --watermark FILE");
        // Options are handled in table order, so when several are wrong, the one whose row comes
        // first is reported. A map entry with no row in the table is never read here.
        if (check.Has(std::string(row.Flag)) && !PickSetting(check, row, format, s)) return false;
    }
    return true;
}

}  // namespace

TaskSettings DefaultPanel() { return SettingsDefaults(); }

ConvertParse ParseConvertArguments(const ToolCommandLine& line, const std::string& currentDir) {
    ConvertParse result;
    ConvertRequest& request = result.Request;
    request.Quiet = line.Quiet;
    // The file list and the quiet flag are copied in every mode, help included.
    request.Files = line.Words;

    ConvertSettings& settings = request.Settings;
    Validator check(line.Settings);
    // Help ignores every other setting and needs no FILE, so it succeeds whenever the format is
    // valid.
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
    // Any mode other than Plan or Inspect is taken as Convert.
    request.Mode = line.Mode == ToolMode::Plan      ? ConvertMode::Plan
                   : line.Mode == ToolMode::Inspect ? ConvertMode::Inspect
                                                    : ConvertMode::Convert;
    if (!Validate(check, currentDir, settings)) {
        result.Error = check.Error();
        return result;
    }
    // Tested after Validate, so a bad setting is reported before a missing FILE.
    if (request.Files.empty()) {
        result.Error = "no FILE given (see --help)";
        return result;
    }
    result.Ok = true;
    return result;
}

}  // namespace orbisk

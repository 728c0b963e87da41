/*
 * Holds the one table of settings rows that drives the command-line flags, the panel's generated
 * controls, the defaults of a new record, the help text and the Markdown table. MakeTable builds
 * the rows once, on the first call of SettingsTable, and each row's Write and Read lambdas move a
 * text to and from its TaskSettings field. Word rows turn text into enum values by position in
 * their Words, so the order of Words must follow the enums' list indexes. The lambdas find their
 * own row again through SettingByFlag, which throws when a flag is not in the table.
 */
#include "output/SettingsTable.h"

#include <stdexcept>

#include "base/NumberText.h"
#include "output/FormatCatalogue.h"

namespace orbisk {

namespace {

// The lists that do not depend on the format, in the shape of those that do.
std::vector<std::string> AnyVideoBitRate(const std::string&, const std::string&) { return VideoBitRateValues(); }
std::vector<std::string> AnyAspectRatio(const std::string&, const std::string&) { return AspectRatioValues(); }
std::vector<std::string> AnySampleRate(const std::string&, const std::string&) { return SampleRateValues(); }

// A Word row's word for an enum value, and the value for a word the table spells.
template <typename Enum>
std::string WordOf(std::string_view flag, Enum value) {
    // at() throws std::out_of_range when the enum's list index lies past the row's words; Flip
    // with list index 2 reads back as "horizontal".
    return std::string(SettingByFlag(flag).Words.at(static_cast<size_t>(ListIndex(value))));
}
// The match is exact and case-sensitive; an unknown word gives 0, the row's first word, so a
// misspelt flip value is stored as the first flip mode.
int WordIndex(std::string_view flag, const std::string& word) {
    const std::vector<std::string_view>& words = SettingByFlag(flag).Words;
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] == word) return static_cast<int>(i);
    return 0;
}

int WholeNumber(const std::string& text) { return ParseInteger(text); }

// The order of the rows is the order of the help, the Markdown table, the defaults pass and the
// panel's generated controls.
std::vector<SettingRow> MakeTable() {
    std::vector<SettingRow> rows;
    auto add = [&rows](SettingRow row) { rows.push_back(std::move(row)); };
    using K = SettingKind;

    // The default is a row number; DefaultText looks up that row's description for the help.
    add({.Name = "Format",
         .Flag = "--format",
         .Placeholder = "ROW|DESCRIPTION",
         .Kind = K::FormatRow,
         .Default = "5",
         .Help = "output format by row number or exact description",
         .Write = [](TaskSettings& r, const std::string& v) { r.FormatIndex = WholeNumber(v); },
         .Read = [](const TaskSettings& r) { return std::to_string(r.FormatIndex); }});
    add({.Name = "Output folder",
         .Flag = "--output-dir",
         .Placeholder = "DIR",
         .Kind = K::Folder,
         .Help = "folder for the new files",
         .Write = [](TaskSettings& r, const std::string& v) { r.OutputDir = v; },
         .Read = [](const TaskSettings& r) { return r.OutputDir; }});
    add({.Name = "Video encoder",
         .Flag = "--video-encoder",
         .Placeholder = "NAME",
         .Help = "video encoder",
         .VideoOnly = true,
         .Offered = VideoEncoderValues,
         .Write = [](TaskSettings& r, const std::string& v) { r.VideoEncoder = v; },
         .Read = [](const TaskSettings& r) { return r.VideoEncoder; }});
    add({.Name = "Frame size",
         .Flag = "--size",
         .Placeholder = "WxH",
         .Help = "picture size",
         .VideoOnly = true,
         .Offered = FrameSizeValues,
         .Write = [](TaskSettings& r, const std::string& v) { r.FrameSize = v; },
         .Read = [](const TaskSettings& r) { return r.FrameSize; }});
    // Words stand in SizeRule's list order: stretch 0, cut 1, fit 2.
    add({.Name = "Size mode",
         .Flag = "--size-mode",
         .Kind = K::Word,
         .Words = {"stretch", "cut", "fit"},
         .Default = "stretch",
         .Help = "how the picture meets a frame size of other proportions",
         .VideoOnly = true,
         .Write = [](TaskSettings& r,
                     const std::string& v) { r.SizeMode = SizeRuleFromIndex(WordIndex("--size-mode", v)); },
         .Read = [](const TaskSettings& r) { return WordOf("--size-mode", r.SizeMode); }});
    add({.Name = "Video bit rate",
         .Flag = "--video-bitrate",
         .Placeholder = "KBITS",
         .Help = "video bit rate",
         .VideoOnly = true,
         .Offered = AnyVideoBitRate,
         .Write = [](TaskSettings& r, const std::string& v) { r.VideoBitRate = v; },
         .Read = [](const TaskSettings& r) { return r.VideoBitRate; }});
    add({.Name = "Frame rate",
         .Flag = "--frame-rate",
         .Placeholder = "FPS",
         .Help = "frames per second",
         .VideoOnly = true,
         .Offered = FrameRateValues,
         .Write = [](TaskSettings& r, const std::string& v) { r.FrameRate = v; },
         .Read = [](const TaskSettings& r) { return r.FrameRate; }});
    add({.Name = "Aspect ratio",
         .Flag = "--aspect",
         .Placeholder = "W:H",
         .Help = "picture proportions",
         .VideoOnly = true,
         .Offered = AnyAspectRatio,
         .Write = [](TaskSettings& r, const std::string& v) { r.AspectRatio = v; },
         .Read = [](const TaskSettings& r) { return r.AspectRatio; }});
    add({.Name = "Audio encoder",
         .Flag = "--audio-encoder",
         .Placeholder = "NAME",
         .Help = "audio encoder",
         .Offered = AudioEncoderValues,
         .Write = [](TaskSettings& r, const std::string& v) { r.AudioEncoder = v; },
         .Read = [](const TaskSettings& r) { return r.AudioEncoder; }});
    add({.Name = "Audio bit rate",
         .Flag = "--audio-bitrate",
         .Placeholder = "KBITS",
         .Help = "audio bit rate",
         .Offered = AudioBitRateValues,
         .Write = [](TaskSettings& r, const std::string& v) { r.AudioBitRate = v; },
         .Read = [](const TaskSettings& r) { return r.AudioBitRate; }});
    add({.Name = "Sample rate",
         .Flag = "--sample-rate",
         .Placeholder = "HZ",
         .Help = "audio samples per second",
         .Offered = AnySampleRate,
         .Write = [](TaskSettings& r, const std::string& v) { r.SampleRate = v; },
         .Read = [](const TaskSettings& r) { return r.SampleRate; }});
    // No Default: PanelDefault shows the first word, "auto", while SettingsDefaults leaves the
    // record's own value.
    add({.Name = "Channels",
         .Flag = "--channels",
         .Kind = K::Word,
         .Words = {"auto", "mono", "stereo"},
         .Help = "audio channels",
         .Write = [](TaskSettings& r,
                     const std::string& v) { r.Channels = ChannelModeFromIndex(WordIndex("--channels", v)); },
         .Read = [](const TaskSettings& r) { return WordOf("--channels", r.Channels); }});
    // The rotation is stored as the word itself, not as an enum.
    add({.Name = "Rotate",
         .Flag = "--rotate",
         .Kind = K::Word,
         .Words = {"0", "90", "180", "270"},
         .Default = "0",
         .Help = "clockwise turn in degrees (only 0 for 3GP and the MP4 device formats)",
         .VideoOnly = true,
         .Write = [](TaskSettings& r, const std::string& v) { r.Rotate = v; },
         .Read = [](const TaskSettings& r) { return r.Rotate; }});
    add({.Name = "Flip",
         .Flag = "--flip",
         .Kind = K::Word,
         .Words = {"none", "vertical", "horizontal"},
         .Default = "none",
         .Help = "\"vertical\" mirrors left and right, \"horizontal\" top and bottom, as the window's items do",
         .VideoOnly = true,
         .Write = [](TaskSettings& r, const std::string& v) { r.Flip = FlipModeFromIndex(WordIndex("--flip", v)); },
         .Read = [](const TaskSettings& r) { return WordOf("--flip", r.Flip); }});
    // Writing any text sets Active, so SettingsDefaults, which writes only rows with a Default,
    // never turns the watermark on; Read gives an empty text while it is off.
    add({.Name = "Watermark",
         .Flag = "--watermark",
         .Placeholder = "FILE",
         .Kind = K::ImageFile,
         .Help = "lay the image FILE over the picture",
         .VideoOnly = true,
         .Write =
             [](TaskSettings& r, const std::string& v) {
                 r.Watermark.Active = true;
                 r.Watermark.File = v;
             },
         .Read = [](const TaskSettings& r) { return r.Watermark.Active ? r.Watermark.File : std::string(); }});
    add({.Name = "Watermark position",
         .Flag = "--watermark-position",
         .Kind = K::WholeNumber,
         .Low = 0,
         .High = 8,
         .Default = "0",
         .Help = "0 Left-Top, 1 Left-Center, 2 Left-Bottom, 3 Center-Top, 4 Center-Center, 5 Center-Bottom, "
                 "6 Right-Top, 7 Right-Center, 8 Right-Bottom",
         .VideoOnly = true,
         .Write = [](TaskSettings& r,
                     const std::string& v) { r.Watermark.Position = WatermarkPlaceFromIndex(WholeNumber(v)); },
         .Read = [](const TaskSettings& r) { return std::to_string(ListIndex(r.Watermark.Position)); }});
    // Text before the first comma is X; without a comma Y becomes 0, so "12" gives 12,0 and "5,7"
    // gives 5,7.
    add({.Name = "Watermark margins",
         .Flag = "--watermark-margin",
         .Placeholder = "X,Y",
         .Kind = K::NumberPair,
         .Low = 0,
         .High = 1000,
         .Default = "0,0",
         .Help = "margins in pixels",
         .VideoOnly = true,
         .Write =
             [](TaskSettings& r, const std::string& v) {
                 const size_t comma = v.find(',');
                 r.Watermark.MarginX = WholeNumber(v.substr(0, comma));
                 r.Watermark.MarginY = comma == std::string::npos ? 0 : WholeNumber(v.substr(comma + 1));
             },
         .Read =
             [](const TaskSettings& r) {
                 return std::to_string(r.Watermark.MarginX) + "," + std::to_string(r.Watermark.MarginY);
             }});
    add({.Name = "Watermark scale",
         .Flag = "--watermark-scale",
         .Kind = K::Decimal,
         .Low = 0.1,
         .High = 10,
         .Decimals = 1,
         .Default = "1",
         .Help = "image scale, one decimal",
         .VideoOnly = true,
         .Write = [](TaskSettings& r, const std::string& v) { r.Watermark.Scale = ParseNumber(v); },
         .Read = [](const TaskSettings& r) { return GeneralDecimal(r.Watermark.Scale); }});
    // The three clip rows have no Write or Read, so neither the panel nor SettingsDefaults touches
    // them; they only appear in the help and the Markdown table.
    add({.Name = "Clip",
         .Flag = "--clip",
         .Placeholder = "START,END",
         .Kind = K::TimeSpan,
         .Help = "convert from the frame at START to the frame at END (seconds, decimals allowed)",
         .Panel = PanelControl::None});
    add({.Name = "Auto Cut head",
         .Flag = "--cut-head",
         .Kind = K::WholeNumber,
         .Low = 0,
         .High = 60,
         .Default = "0",
         .Help = "whole seconds cut from the head, as Auto Cut does; applied after --clip",
         .Panel = PanelControl::None});
    add({.Name = "Auto Cut tail",
         .Flag = "--cut-tail",
         .Kind = K::WholeNumber,
         .Low = 0,
         .High = 3600,
         .Default = "0",
         .Help = "whole seconds cut from the end, as Auto Cut does; applied after --clip",
         .Panel = PanelControl::None});
    return rows;
}

// A Markdown table's cell: a bar inside it (even inside backticks) is escaped.
std::string Cell(const std::string& text) {
    std::string cell;
    for (char c : text) cell += c == '|' ? std::string("\\|") : std::string(1, c);
    return cell;
}

std::string Number(double value) { return GeneralDecimal(value); }

// The flag and its value as the help's first column shows them.
std::string Usage(const SettingRow& row) {
    // A row with a placeholder shows it; one without shows its allowed values, as "--size-mode
    // stretch|cut|fit".
    std::string value = row.Placeholder.empty() ? AllowedValuesText(row) : std::string(row.Placeholder);
    return std::string(row.Flag) + " " + value;
}

// The help's explanation: the row's help, the allowed values where the first
// column does not show them, and the default.
std::string Explanation(const SettingRow& row) {
    std::string text(row.Help);
    // The allowed values go into the explanation only when the first column showed the placeholder
    // instead, as for the watermark margins.
    if (!row.Placeholder.empty() && !AllowedValuesText(row).empty()) text += ", " + AllowedValuesText(row);
    if (row.Kind == SettingKind::ListItem) text += ", an item of the format's list";
    // List rows and the image file get no default line.
    if (row.Kind != SettingKind::ListItem && row.Kind != SettingKind::ImageFile)
        text += " (default: " + DefaultText(row) + ")";
    return text;
}

// Words of text laid into lines of at most `width` characters after `indent`
// blanks, the first line's indent being taken by what precedes it.
std::string Wrap(const std::string& text, size_t indent, size_t width, size_t firstColumn) {
    std::string out;
    size_t column = firstColumn;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // A column no further than the indent means the line has no word yet, so its first word is
        // written without a blank, even when longer than width.
        const bool lineStart = column <= indent;
        // With width 80, a 6-letter word at column 75 needs 75 + 1 + 6 = 82 columns, so it starts
        // a new indented line.
        if (!lineStart && column + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!lineStart) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        // Skipping one blank per word keeps runs of blanks: each extra blank makes an empty word,
        // which still adds its separating blank.
        start = end + 1;
    }
    return out;
}

}  // namespace

const std::vector<SettingRow>& SettingsTable() {
    // A function-local static, built once on first use; later calls return the same rows, so
    // pointers into it stay valid.
    static const std::vector<SettingRow> table = MakeTable();
    return table;
}

const SettingRow& SettingByFlag(std::string_view flag) {
    for (const SettingRow& row : SettingsTable())
        if (row.Flag == flag) return row;
    // Reached only for a flag the table does not hold.
    throw std::out_of_range("no setting " + std::string(flag));
}

std::vector<const SettingRow*> GeneratedPanelRows(const std::vector<SettingRow>& table) {
    std::vector<const SettingRow*> rows;
    for (const SettingRow& row : table)
        if (row.Panel == PanelControl::Generated && row.Write && row.Read) rows.push_back(&row);
    return rows;
}

std::string PanelDefault(const SettingRow& row) {
    // A Word row without a Default shows its first word, as "auto" for Channels.
    if (row.Default.empty() && row.Kind == SettingKind::Word && !row.Words.empty()) return std::string(row.Words[0]);
    return std::string(row.Default);
}

bool IsOnOffRow(const SettingRow& row) {
    // Exactly two words, "off" then "on", in that order.
    return row.Kind == SettingKind::Word && row.Words.size() == 2 && row.Words[0] == "off" && row.Words[1] == "on";
}

std::string AllowedValuesText(const SettingRow& row) {
    switch (row.Kind) {
        case SettingKind::Word: {
            std::string words;
            for (std::string_view word : row.Words) words += (words.empty() ? "" : "|") + std::string(word);
            return words;
        }
        case SettingKind::WholeNumber:
        // Numbers come from GeneralDecimal; pairs add " each", as both margins share one range.
        case SettingKind::Decimal: return Number(row.Low) + ".." + Number(row.High);
        case SettingKind::NumberPair: return Number(row.Low) + ".." + Number(row.High) + " each";
        default: return {};
    }
}

std::string DefaultText(const SettingRow& row) {
    switch (row.Kind) {
        case SettingKind::FormatRow: {
            // The default is parsed as a row number and shown with its catalogue description in
            // quotes.
            const int format = ParseInteger(std::string(row.Default));
            return std::string(row.Default) + ", \"" + GetFormatInfo(format, kFormatDescription) + "\"";
        }
        case SettingKind::Folder: return "the current folder";
        case SettingKind::ImageFile: return "none";
        case SettingKind::TimeSpan: return "the whole source";
        // An empty Default means the setting is left to the format or the source, shown as "Auto".
        default: return row.Default.empty() ? "Auto" : std::string(row.Default);
    }
}

TaskSettings SettingsDefaults() {
    TaskSettings record;
    for (const SettingRow& row : SettingsTable())
        if (row.Write && !row.Default.empty()) row.Write(record, std::string(row.Default));
    return record;
}

std::string SettingsHelpText() {
    // The explanation starts at column 30 and lines end by column 80.
    constexpr size_t kIndent = 30;
    constexpr size_t kWidth = 80;
    std::string text;
    for (const SettingRow& row : SettingsTable()) {
        std::string line = "  " + Usage(row);
        // A usage that would reach the explanation's column gets a line of its own, with the
        // explanation below it; "  --watermark-margin X,Y" is 24 characters and shares its line.
        if (line.size() + 1 >= kIndent) {
            text += line + "\n";
            line.clear();
        }
        // Pads the usage to the indent, or, after clear, gives the indent alone for the next line.
        line.resize(kIndent, ' ');
        // firstColumn equals the indent, so Wrap treats the padded start as the beginning of a
        // line.
        text += line + Wrap(Explanation(row), kIndent, kWidth, kIndent) + "\n";
    }
    return text;
}

std::string SettingsReadmeTable() {
    std::string text = "| setting | values | default | what |\n|---|---|---|---|\n";
    for (const SettingRow& row : SettingsTable()) {
        std::string values = AllowedValuesText(row);
        // The kinds without a range get descriptive text in place of the empty allowed values.
        if (row.Kind == SettingKind::ListItem) values = "the window's list items for that format, or Auto";
        if (row.Kind == SettingKind::FormatRow)
            values = "row 0-" + std::to_string(kFormatCount - 1) + " or the exact description";
        if (row.Kind == SettingKind::Folder) values = "an existing folder";
        if (row.Kind == SettingKind::ImageFile) values = "an image file";
        if (row.Kind == SettingKind::TimeSpan) values = "seconds, decimals allowed";
        std::string flag =
            "`" + std::string(row.Flag) + (row.Placeholder.empty() ? "" : " " + std::string(row.Placeholder)) + "`";
        text += "| " + Cell(flag) + " | " + Cell(values) + " | " + Cell(DefaultText(row)) + " | " +
                Cell(std::string(row.Help)) + " |\n";
    }
    return text;
}

}  // namespace orbisk

// Every setting of the panel, declared once: its name, command-line flag,
// allowed values, what not giving it means, the task record's field it fills
// and its help. orbisk-convert reads and explains its settings from this
// table, the panel takes its ranges from it, and README's table of settings is
// printed from it (a test holds README to it).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tasks/TaskSettings.h"

namespace orbisk {

// What a setting's value is on the command line.
enum class SettingKind {
    FormatRow,    // a row number or a format's exact description
    Folder,       // an existing folder
    ListItem,     // an item of the panel's list for the chosen format, or Auto
    Word,         // one of the row's Words, letter case ignored
    WholeNumber,  // Low..High
    Decimal,      // Low..High, rounded to Decimals places as the panel's spin box holds it
    NumberPair,   // X,Y, each a whole number Low..High
    ImageFile,    // a picture that can be read
    TimeSpan,     // START,END in seconds
};

// Which control of the settings panel shows a setting.
enum class PanelControl {
    HandMade,   // the panel builds and binds its own (the watermark, the format's lists, ...)
    Generated,  // the panel makes it from the row (below), so a new setting needs no window code
    None,       // not on the panel (the clip and Auto Cut, which the preview marks)
};

struct SettingRow {
    std::string_view Name{};         // what the panel calls it
    std::string_view Flag{};         // "--size-mode"
    std::string_view Placeholder{};  // the value's name in the help ("WxH"); Word rows list their words
    SettingKind Kind = SettingKind::ListItem;
    // Word: the words in the order of the panel's items, so a word's index is the
    // item's index (and the enum's value).
    std::vector<std::string_view> Words{};
    double Low = 0;  // WholeNumber, Decimal, NumberPair
    double High = 0;
    int Decimals = 0;
    // The value a setting not given has, as Write takes it; "" for Auto (and for
    // the rows whose default depends on the place: DefaultText says it).
    std::string_view Default{};
    std::string_view Help{};
    bool VideoOnly = false;  // only formats with video offer it
    // ListItem: the items (without Auto) the panel offers for a format (ext without dot).
    std::vector<std::string> (*Offered)(const std::string& ext, const std::string& key) = nullptr;
    // The record's field, as a value's text: Write stores a checked value (a list
    // item as the list spells it or "" for Auto, a Word row's word as the table
    // spells it, a number, "X,Y", a folder ending in '/'), Read gives it back.
    // Null for settings that are not the record's (the clip and Auto Cut, which
    // the tool resolves against each source).
    void (*Write)(TaskSettings& record, const std::string& value) = nullptr;
    std::string (*Read)(const TaskSettings& record) = nullptr;
    // Generated: the panel puts a control for the row on the "Edit" page, below
    // the hand-made ones, named ObjectName (language files address it by that
    // name; a label beside it, if any, is "Label" + ObjectName). A Word row with
    // the words off|on becomes a check box captioned Name, another Word row a
    // list of its words, a WholeNumber or Decimal row a spin box over its range.
    // Its value goes into the record through Write and comes back through Read.
    PanelControl Panel = PanelControl::HandMade;
    std::string_view ObjectName{};
};

// The rows in the order of the help.
const std::vector<SettingRow>& SettingsTable();

// The row of a flag ("--size"); throws std::out_of_range for a flag no row has,
// which is a programming error.
const SettingRow& SettingByFlag(std::string_view flag);

// The rows whose panel control is generated from them, in the table's order.
std::vector<const SettingRow*> GeneratedPanelRows(const std::vector<SettingRow>& table);

// The value a row's control shows when the task says nothing else: its Default,
// or a Word row's first word where Default is "" (Auto).
std::string PanelDefault(const SettingRow& row);

// A generated check box's row: a Word row whose words are exactly off|on.
bool IsOnOffRow(const SettingRow& row);

// The allowed values in words: "stretch|cut|fit", "0..8", "0.1..10",
// "0..1000 each"; "" for the rows whose values depend on the format or a file.
std::string AllowedValuesText(const SettingRow& row);

// The default in words: "5, \"MP4 - MPEG-4 Video\"", "the current folder", "Auto".
std::string DefaultText(const SettingRow& row);

// A record holding every setting's default (the format's row, no turn, scale 1, ...).
TaskSettings SettingsDefaults();

// The settings block of orbisk-convert's --help: one entry per row, the flag
// and its value in the first 30 columns, lines of at most 80 characters.
std::string SettingsHelpText();

// README's table of settings, in Markdown, one row per setting.
std::string SettingsReadmeTable();

}  // namespace orbisk

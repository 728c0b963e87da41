/*
 * Checks the settings table against the README, against its own rows and against the help text.
 * Each row ties a command-line flag to Write and Read functions over a TaskSettings record. The
 * tests write one value per flag and read it back, and they check that words map to enum values by
 * their panel index. They also confirm the defaults and require the help to name every flag within
 * 80 columns.
 */
#include "output/SettingsTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "output/FormatCatalogue.h"

namespace orbisk {
namespace {

// README's block between these lines is the table's text, so README cannot
// drift from what orbisk-convert reads.
constexpr const char* kReadmeStart =
    "<!-- settings table: printed by SettingsReadmeTable(), checked by SettingsTableTest -->\n";
constexpr const char* kReadmeEnd = "<!-- end of settings table -->\n";

TEST(SettingsTable, ReadmeShowsTheTablesText) {
    std::ifstream file(ORBISK_README);
    // ORBISK_README names the README to compare, and the test stops here if it cannot be opened.
    ASSERT_TRUE(file) << ORBISK_README;
    std::stringstream buffer;
    buffer << file.rdbuf();
    const std::string readme = buffer.str();
    const size_t start = readme.find(kReadmeStart);
    const size_t end = readme.find(kReadmeEnd);
    ASSERT_NE(start, std::string::npos) << "README lacks the line " << kReadmeStart;
    ASSERT_NE(end, std::string::npos) << "README lacks the line " << kReadmeEnd;
    // The compared text begins just after the start marker's newline and ends right before the end
    // marker, so neither marker is part of it.
    const size_t from = start + std::string(kReadmeStart).size();
    EXPECT_EQ(readme.substr(from, end - from), SettingsReadmeTable())
        << "README's table of settings differs from the table; put this between the marks:\n"
        << SettingsReadmeTable();
}

// Each row's value, written into a record and read back, is the value: the
// flag fills its own field.
TEST(SettingsTable, EveryRecordSettingReadsBackWhatItWrote) {
    const struct {
        const char* flag;
        const char* value;
    } cases[] = {
        {"--format", "13"},
        {"--output-dir", "/videos/out/"},
        {"--video-encoder", "XviD"},
        {"--size", "320x240"},
        {"--size-mode", "fit"},
        {"--video-bitrate", "768"},
        {"--frame-rate", "25"},
        {"--aspect", "16:9"},
        {"--audio-encoder", "AAC"},
        {"--audio-bitrate", "128"},
        {"--sample-rate", "22050"},
        {"--channels", "mono"},
        {"--rotate", "270"},
        {"--flip", "horizontal"},
        {"--watermark", "/pics/logo.png"},
        {"--watermark-position", "7"},
        {"--watermark-margin", "12,34"},
        {"--watermark-scale", "2.5"},
    };
    // Records the flags the cases exercise. Afterwards a row must be covered exactly when it has a
    // Write, so a new writable row fails until it gets a case here.
    std::set<std::string> covered;
    for (const auto& c : cases) {
        const SettingRow& row = SettingByFlag(c.flag);
        ASSERT_TRUE(row.Write && row.Read) << c.flag;
        TaskSettings record;
        row.Write(record, c.value);
        EXPECT_EQ(row.Read(record), c.value) << c.flag;
        // No other row sees a change.
        for (const SettingRow& other : SettingsTable()) {
            if (other.Read && other.Flag != row.Flag) {
                // Every other readable row must read the same as it does on a default record,
                // which shows the write touched only its own field.
                EXPECT_EQ(other.Read(record), other.Read(TaskSettings{})) << c.flag << " changed " << other.Flag;
            }
        }
        covered.insert(c.flag);
    }
    for (const SettingRow& row : SettingsTable())
        EXPECT_EQ(covered.count(std::string(row.Flag)) == 1, row.Write != nullptr) << row.Flag;
}

// A word's place is the panel item's index, which is the enum's value.
TEST(SettingsTable, WordsAreThePanelsItemsInOrder) {
    TaskSettings record;
    // Write takes the word itself, and its place in the row's list becomes the stored enum value:
    // "cut" is item 1 of stretch|cut|fit.
    SettingByFlag("--size-mode").Write(record, "cut");
    SettingByFlag("--flip").Write(record, "vertical");
    SettingByFlag("--channels").Write(record, "stereo");
    // Place 5 is the centre column's bottom row.
    SettingByFlag("--watermark-position").Write(record, "5");
    EXPECT_EQ(record.SizeMode, SizeRule::Cut);
    EXPECT_EQ(record.Flip, FlipMode::Mirror);  // the window's "vertical" item mirrors left and right
    EXPECT_EQ(record.Channels, ChannelMode::Stereo);
    EXPECT_EQ(ChannelCount(record.Channels), 2);
    EXPECT_EQ(record.Watermark.Position, WatermarkPlace::CenterBottom);
    EXPECT_EQ(AllowedValuesText(SettingByFlag("--size-mode")), "stretch|cut|fit");
    EXPECT_EQ(AllowedValuesText(SettingByFlag("--watermark-margin")), "0..1000 each");
    EXPECT_EQ(AllowedValuesText(SettingByFlag("--watermark-scale")), "0.1..10");
    // Indexes outside a list fall back to its first item.
    EXPECT_EQ(FlipModeFromIndex(3), FlipMode::None);
    EXPECT_EQ(WatermarkPlaceFromIndex(-1), WatermarkPlace::LeftTop);
    // 8 is the last of the nine places, so it is still in range and keeps its own value.
    EXPECT_EQ(WatermarkPlaceFromIndex(8), WatermarkPlace::RightBottom);
}

TEST(SettingsTable, DefaultsAreMp4WithoutTurnAtScaleOne) {
    const TaskSettings defaults = SettingsDefaults();
    // Format row 5 of the catalogue is MP4, and DefaultText shows both the row number and the
    // quoted description.
    EXPECT_EQ(defaults.FormatIndex, 5);
    EXPECT_EQ(GetFormatInfo(defaults.FormatIndex, kFormatDescription), "MP4 - MPEG-4 Video");
    EXPECT_EQ(defaults.Rotate, "0");
    EXPECT_DOUBLE_EQ(defaults.Watermark.Scale, 1);
    EXPECT_EQ(defaults.SizeMode, SizeRule::Stretch);
    EXPECT_EQ(defaults.Watermark.Position, WatermarkPlace::LeftTop);
    EXPECT_FALSE(defaults.Watermark.Active);
    EXPECT_EQ(defaults.VideoEncoder, "");  // Auto
    EXPECT_EQ(DefaultText(SettingByFlag("--format")), "5, \"MP4 - MPEG-4 Video\"");
}

// The help names every flag at a line's start, with its values or range, in
// lines a terminal of 80 columns shows whole.
TEST(SettingsTable, HelpNamesEveryFlagWithinEightyColumns) {
    // A leading newline lets a flag on the first help line match the same "\n  flag " search as
    // every other line.
    const std::string help = "\n" + SettingsHelpText();
    std::set<std::string_view> flags;
    for (const SettingRow& row : SettingsTable()) {
        // The second member of insert's result is false for a repeat, so a flag listed twice is
        // caught.
        EXPECT_TRUE(flags.insert(row.Flag).second) << "twice: " << row.Flag;
        EXPECT_NE(help.find("\n  " + std::string(row.Flag) + " "), std::string::npos) << row.Flag;
    }
    // rfind starting at position 0 only matches at the very start, so the help must open with
    // --format.
    EXPECT_EQ(help.rfind("\n  --format ROW|DESCRIPTION", 0), 0u);
    EXPECT_NE(help.find("--size-mode stretch|cut|fit"), std::string::npos);
    EXPECT_NE(help.find("--cut-tail 0..3600"), std::string::npos);
    std::istringstream lines(help);
    // Every help line, the leading empty one included, must fit in 80 columns.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

}  // namespace
}  // namespace orbisk

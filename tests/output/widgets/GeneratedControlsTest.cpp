// A setting whose table row asks for a generated control needs no window code:
// the panel makes the control from the row, stores it into the record through
// the row's Write and loads it back through its Read. The table here is the
// test's own, its rows keeping their values in source facts the store never
// writes, so every value seen in the record came through a row.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <memory>

#include "base/NumberText.h"
#include "output/PanelBinding.h"
#include "output/SettingsTable.h"
#include "output/widgets/SettingsPanel.h"

std::unique_ptr<QCoreApplication> OrbiskMakeTestApplication(int& argc, char** argv) {
    return std::make_unique<QApplication>(argc, argv);
}

namespace orbisk::test {
namespace {

using K = SettingKind;

const std::vector<SettingRow>& TestTable() {
    static const std::vector<SettingRow> table = {
        {.Name = "Strip tags",
         .Flag = "--strip-tags",
         .Kind = K::Word,
         .Words = {"off", "on"},
         .Default = "off",
         .Write = [](TaskSettings& r, const std::string& v) { r.SrcColorPrimaries = v; },
         .Read = [](const TaskSettings& r) { return r.SrcColorPrimaries; },
         .Panel = PanelControl::Generated,
         .ObjectName = "CheckBoxStripTags"},
        {.Name = "Sharpness",
         .Flag = "--sharpness",
         .Kind = K::Word,
         .Words = {"low", "middle", "high"},
         .Default = "middle",
         .VideoOnly = true,
         .Write = [](TaskSettings& r, const std::string& v) { r.SrcColorMatrix = v; },
         .Read = [](const TaskSettings& r) { return r.SrcColorMatrix; },
         .Panel = PanelControl::Generated,
         .ObjectName = "ComboBoxSharpness"},
        {.Name = "Passes",
         .Flag = "--passes",
         .Kind = K::WholeNumber,
         .Low = 1,
         .High = 3,
         .Default = "1",
         .Write = [](TaskSettings& r, const std::string& v) { r.SrcVideoBitRate = ParseInteger(v); },
         .Read = [](const TaskSettings& r) { return std::to_string(r.SrcVideoBitRate); },
         .Panel = PanelControl::Generated,
         .ObjectName = "SpinEditPasses"},
        {.Name = "Gain",
         .Flag = "--gain",
         .Kind = K::Decimal,
         .Low = 0.5,
         .High = 4,
         .Decimals = 1,
         .Default = "1",
         .Write = [](TaskSettings& r, const std::string& v) { r.SrcFrameRate = ParseNumber(v); },
         .Read = [](const TaskSettings& r) { return GeneralDecimal(r.SrcFrameRate); },
         .Panel = PanelControl::Generated,
         .ObjectName = "SpinGain"},
        // Rows that get no generated control: a hand-made one, one off the panel,
        // and a list that follows the format (which generation does not cover).
        {.Name = "Hand made",
         .Flag = "--hand-made",
         .Kind = K::Word,
         .Words = {"off", "on"},
         .Write = [](TaskSettings&, const std::string&) {},
         .Read = [](const TaskSettings&) { return std::string(); },
         .ObjectName = "CheckBoxHandMade"},
        {.Name = "Off panel", .Flag = "--off-panel", .Kind = K::WholeNumber, .Panel = PanelControl::None},
        {.Name = "Per format",
         .Flag = "--per-format",
         .Write = [](TaskSettings&, const std::string&) {},
         .Read = [](const TaskSettings&) { return std::string(); },
         .Panel = PanelControl::Generated,
         .ObjectName = "ComboBoxPerFormat"},
    };
    return table;
}

class GeneratedControls : public ::testing::Test {
protected:
    void SetUp() override { panel.InitFormatLists("Auto"); }

    template <typename T>
    T* Find(const char* name) {
        T* control = panel.findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // What storing the panel into a fresh task writes.
    TaskSettings Stored() {
        TaskSettings record = NewTaskSettings("a.avi");
        StorePanelIntoTask(panel.Values(), PreviewValues{}, record);
        return record;
    }
    void ShowFormat(const QString& description) {
        auto* format = Find<QComboBox>("ComboBoxFormat");
        format->setCurrentIndex(format->findText(description));
        panel.ApplyFormat();
    }

    SettingsPanel panel{nullptr, TestTable()};
};

TEST_F(GeneratedControls, EachGeneratedRowGetsItsControlOnTheEditPageAtItsDefault) {
    auto* check = Find<QCheckBox>("CheckBoxStripTags");
    auto* combo = Find<QComboBox>("ComboBoxSharpness");
    auto* whole = Find<QSpinBox>("SpinEditPasses");
    auto* decimal = Find<QDoubleSpinBox>("SpinGain");
    ASSERT_TRUE(check && combo && whole && decimal);

    QWidget* edit = panel.findChild<QWidget*>("TabSheetEdit");
    for (QWidget* control : std::initializer_list<QWidget*>{check, combo, whole, decimal})
        EXPECT_EQ(control->parentWidget(), edit) << control->objectName().toStdString();
    // Below the hand-made flip and rotation, one under the other.
    EXPECT_GT(check->y(), Find<QComboBox>("ComboBoxRotate")->geometry().bottom());
    EXPECT_GT(combo->y(), check->geometry().bottom());
    EXPECT_GT(decimal->y(), whole->geometry().bottom());

    // Captions a language file can address by name.
    EXPECT_EQ(check->text(), "Strip tags");
    EXPECT_EQ(Find<QLabel>("LabelComboBoxSharpness")->text(), "Sharpness:");
    EXPECT_EQ(Find<QLabel>("LabelSpinEditPasses")->text(), "Passes:");

    EXPECT_FALSE(check->isChecked());
    EXPECT_EQ(combo->currentText(), "middle");
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(whole->value(), 1);
    EXPECT_EQ(whole->maximum(), 3);
    EXPECT_DOUBLE_EQ(decimal->value(), 1.0);
    EXPECT_DOUBLE_EQ(decimal->minimum(), 0.5);
    EXPECT_EQ(decimal->decimals(), 1);

    EXPECT_EQ(panel.findChild<QWidget*>("CheckBoxHandMade"), nullptr);
    EXPECT_EQ(panel.findChild<QWidget*>("ComboBoxPerFormat"), nullptr);
    EXPECT_EQ(panel.Values().Generated.size(), 4u);
}

TEST_F(GeneratedControls, TheStoreWritesThroughTheRowsAndALoadReadsBack) {
    const TaskSettings defaults = Stored();
    EXPECT_EQ(defaults.SrcColorPrimaries, "off");
    EXPECT_EQ(defaults.SrcColorMatrix, "middle");
    EXPECT_EQ(defaults.SrcVideoBitRate, 1);
    EXPECT_DOUBLE_EQ(defaults.SrcFrameRate, 1.0);

    Find<QCheckBox>("CheckBoxStripTags")->setChecked(true);
    Find<QComboBox>("ComboBoxSharpness")->setCurrentIndex(2);
    Find<QSpinBox>("SpinEditPasses")->setValue(3);
    Find<QDoubleSpinBox>("SpinGain")->setValue(2.5);
    const TaskSettings changed = Stored();
    EXPECT_EQ(changed.SrcColorPrimaries, "on");
    EXPECT_EQ(changed.SrcColorMatrix, "high");
    EXPECT_EQ(changed.SrcVideoBitRate, 3);
    EXPECT_DOUBLE_EQ(changed.SrcFrameRate, 2.5);

    // Another task shows its own values, then the changed one's come back whole.
    TaskSettings other = defaults;
    other.SrcColorMatrix = "low";
    panel.LoadTask(other);
    EXPECT_FALSE(Find<QCheckBox>("CheckBoxStripTags")->isChecked());
    EXPECT_EQ(Find<QComboBox>("ComboBoxSharpness")->currentText(), "low");
    panel.LoadTask(changed);
    const TaskSettings again = Stored();
    EXPECT_EQ(again.SrcColorPrimaries, "on");
    EXPECT_EQ(again.SrcColorMatrix, "high");
    EXPECT_EQ(again.SrcVideoBitRate, 3);
    EXPECT_DOUBLE_EQ(again.SrcFrameRate, 2.5);

    // A word the row does not know selects the default; a reset shows the defaults.
    other.SrcColorMatrix = "extreme";
    panel.LoadTask(other);
    EXPECT_EQ(Find<QComboBox>("ComboBoxSharpness")->currentText(), "middle");
    panel.LoadTask(changed);
    panel.ResetPanel();
    EXPECT_EQ(Stored().SrcColorPrimaries, "off");
    EXPECT_EQ(Stored().SrcVideoBitRate, 1);
}

TEST_F(GeneratedControls, AFormatWithoutVideoStoresAVideoSettingAsItsDefault) {
    Find<QCheckBox>("CheckBoxStripTags")->setChecked(true);
    Find<QComboBox>("ComboBoxSharpness")->setCurrentIndex(0);
    ShowFormat("MP3 - MPEG Layer-3 Audio");
    const TaskSettings audio = Stored();
    EXPECT_EQ(audio.SrcColorMatrix, "middle");  // video only: hidden, so its default
    EXPECT_EQ(audio.SrcColorPrimaries, "on");   // not video only: kept
    ShowFormat("AVI - AVI Movie");
    EXPECT_EQ(Stored().SrcColorMatrix, "low");  // the control kept what it showed
}

}  // namespace
}  // namespace orbisk::test

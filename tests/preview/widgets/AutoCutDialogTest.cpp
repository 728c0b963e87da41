/*
 * Drives the Auto Cut dialog as a user would. Each test queues an action on a zero-delay timer and
 * then calls ShowAutoCutDialog; the dialog's modal loop runs the action against the active modal
 * widget, and the test checks the returned choice. The tests cover the dialog's names, size,
 * centring and control limits, that cancelling or closing gives no choice and leaves no child
 * dialog on the owner, and how ApplyAutoCutLanguage reads a .isl file and picks the dialog font.
 */
#include "preview/widgets/AutoCutDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <memory>

#include "support/FindControl.h"
#include "support/MediaFixtures.h"

std::unique_ptr<QCoreApplication> OrbiskMakeTestApplication(int& argc, char** argv) {
    // The build lists the tests by running this program, with no display and
    // without the environment ctest gives it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps argc by reference, so the caller's argc is passed straight through and
    // must outlive the application.
    return std::make_unique<QApplication>(argc, argv);
}

namespace orbisk {
namespace {

using test::Control;

// Acts on the dialog once its modal loop runs, as a user would.
void WhenShown(const std::function<void(AutoCutDialog&)>& act) {
    // A zero timer fires only once an event loop runs, here the dialog's modal loop inside
    // ShowAutoCutDialog, so the dialog exists by then.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<AutoCutDialog*>(QApplication::activeModalWidget());
        // A failed assertion returns only from this lambda, so act never runs on a null dialog.
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

class AutoCutDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed owner geometry gives a known centre to compare the dialog's position against.
        owner.setGeometry(100, 80, 800, 600);
        owner.show();
    }
    // Owner passed to ShowAutoCutDialog; the dialog should be centred on it and gone from its
    // children after use.
    QWidget owner;
};

TEST_F(AutoCutDialogTest, OpensCentredWithItsControlsAtTheirLimits) {
    WhenShown([this](AutoCutDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "FrmAutoCut");
        EXPECT_EQ(dialog.windowTitle(), "Auto Cut");
        EXPECT_TRUE(dialog.isModal());
        EXPECT_EQ(dialog.size(), QSize(324, 152));
        // Up to 2 pixels between the centres allows for rounding when the sizes are halved.
        EXPECT_LE((dialog.geometry().center() - owner.geometry().center()).manhattanLength(), 2) << "centred";
        for (const char* name : {"LabelTop", "LabelSec1", "LabelEnd", "LabelSec2"})
            EXPECT_NE(dialog.findChild<QWidget*>(name), nullptr) << name;
        EXPECT_EQ(Control<QSpinBox>(dialog, "SpinEditHead")->minimum(), 0);
        EXPECT_EQ(Control<QSpinBox>(dialog, "SpinEditHead")->maximum(), 60);
        EXPECT_EQ(Control<QSpinBox>(dialog, "SpinEditHead")->singleStep(), 10);
        EXPECT_EQ(Control<QSpinBox>(dialog, "SpinEditEnd")->maximum(), 3600);
        EXPECT_EQ(Control<QSpinBox>(dialog, "SpinEditEnd")->singleStep(), 10);
        EXPECT_FALSE(Control<QCheckBox>(dialog, "CheckBoxApply")->isChecked());
        // Two steps of 10 from 0 give the Head of 20 checked below.
        Control<QSpinBox>(dialog, "SpinEditHead")->stepUp();
        Control<QSpinBox>(dialog, "SpinEditHead")->stepUp();
        Control<QSpinBox>(dialog, "SpinEditEnd")->setValue(5000);  // typed past the limit: held at 3600
        // Checking this box is what makes AllRows true in the choice.
        Control<QCheckBox>(dialog, "CheckBoxApply")->click();
        Control<QPushButton>(dialog, "BtnOk")->click();
    });
    const std::optional<AutoCutChoice> choice = ShowAutoCutDialog(&owner, "Auto Cut");
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->Head, 20);
    EXPECT_EQ(choice->End, 3600);
    EXPECT_TRUE(choice->AllRows);
}

TEST_F(AutoCutDialogTest, EveryUseStartsAfreshAndCancelChangesNothing) {
    WhenShown([](AutoCutDialog& dialog) {
        Control<QSpinBox>(dialog, "SpinEditHead")->setValue(30);
        Control<QPushButton>(dialog, "BtnCancel")->click();
    });
    EXPECT_FALSE(ShowAutoCutDialog(&owner, "Auto Cut"));

    WhenShown([](AutoCutDialog& dialog) {
        // The 30 set before Cancel is gone: a new dialog starts both spins at 0.
        EXPECT_EQ(Control<QSpinBox>(dialog, "SpinEditHead")->value(), 0);
        EXPECT_EQ(Control<QSpinBox>(dialog, "SpinEditEnd")->value(), 0);
        dialog.reject();  // the title bar's close box
    });
    EXPECT_FALSE(ShowAutoCutDialog(&owner, "Auto Cut"));
    EXPECT_EQ(owner.findChild<AutoCutDialog*>(), nullptr) << "released after use";
}

// The language applied to a new dialog: its section when the file is there,
// and Song 9 pt only for "Chinese" written exactly so.
struct LanguageCase {
    const char* name;
    const char* language;
    bool fileThere;
    const char* labelTop;
    const char* family;
    int points;
};

class AutoCutLanguage : public ::testing::TestWithParam<LanguageCase> {};

// Each case builds its own Languages folder and first removes what earlier cases left there, so
// only this case's file can be read.
TEST_P(AutoCutLanguage, SectionAndFont) {
    const LanguageCase& c = GetParam();
    const QString app = QString::fromStdString(test::TempDir()) + "/AutoCutLanguage/";
    QDir(app).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(app + "Languages"));
    if (c.fileThere) {
        QFile file(app + "Languages/" + c.language + ".isl");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // LabelEnd also appears under [FrmPress], and LabelEnd must keep its built-in text, so
        // only the section named after the dialog's object name, FrmAutoCut, is applied.
        file.write("[FrmAutoCut]\nLabelTop.Caption=Head:\n[FrmPress]\nLabelEnd.Caption=not this window's\n");
    }
    AutoCutDialog dialog;
    ApplyAutoCutLanguage(dialog, app + "Languages/", c.language);
    EXPECT_EQ(Control<QLabel>(dialog, "LabelTop")->text(), c.labelTop);
    EXPECT_EQ(Control<QLabel>(dialog, "LabelEnd")->text(), "Cut from end:");
    // The font changes only when the file exists and the name is exactly "Chinese"; the lowercase
    // and file-less cases keep Tahoma 8.
    EXPECT_EQ(dialog.font().family(), QString::fromUtf8(c.family));
    EXPECT_EQ(dialog.font().pointSize(), c.points);
}

// The last argument names each instance after its case's name field.
INSTANTIATE_TEST_SUITE_P(Languages, AutoCutLanguage,
                         ::testing::Values(LanguageCase{"Chinese", "Chinese", true, "Head:", "宋体", 9},
                                           LanguageCase{"LowerCaseChinese", "chinese", true, "Head:", "Tahoma", 8},
                                           LanguageCase{"Other", "Deutsch", true, "Head:", "Tahoma", 8},
                                           LanguageCase{"ChineseWithoutFile", "Chinese", false,
                                                        "Cut from head:", "Tahoma", 8}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orbisk

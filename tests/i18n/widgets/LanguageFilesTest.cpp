// The shipped language files against the real windows: every line of a window's
// section names one of that window's objects and a property the language code
// sets, every message key is the catalogue's, both languages have the same
// lines, the English file gives the design's own texts, and the Chinese file
// reads back through the program's reader as written.
#include "support/WindowFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTreeWidget>

#include "base/IniFile.h"
#include "convert/widgets/ProgressWindow.h"
#include "i18n/FormSection.h"
#include "i18n/LanguageIndex.h"
#include "i18n/LanguageMessages.h"
#include "i18n/MessageCatalogue.h"
#include "i18n/TextSplitting.h"
#include "i18n/widgets/FormLanguage.h"
#include "i18n/widgets/LanguageMenu.h"
#include "output/widgets/RadioGroup.h"
#include "preview/widgets/AutoCutDialog.h"
#include "support/FindControl.h"

namespace orbisk::test {
namespace {

// The Languages folder under the built program's folder; the path ends in a slash, so IslPath only
// appends the name and ".isl".
QString LanguagesDir() { return QString::fromStdString(BuildAppDir()) + "/Languages/"; }
QString IslPath(const QString& language) { return LanguagesDir() + language + ".isl"; }

// Order matters: it is compared with the index's order, and a language's position serves as its
// menu tag further down.
const QStringList kLanguages = {"English", "Chinese"};

// The keys of a section in file order.
QStringList SectionKeys(const QString& language, const QString& section) {
    QStringList keys;
    // SplitAtFirst returns (after, before), so .second is the key; a line without "=" yields the
    // whole line, trimmed.
    for (const QString& line : IniFile::Load(IslPath(language)).SectionLines(section))
        keys << SplitAtFirst(line, "=").second.trimmed();
    return keys;
}

// The object a section's line names, found as the language code finds it
// (object name without regard to letter case; no component: the window).
QObject* Named(QWidget* form, const QString& component) {
    // An empty component means the window itself, as with ".Caption" or a dotless key.
    if (component.isEmpty()) return form;
    // findChildren searches the whole tree, so actions under menus and pages inside tab widgets
    // are found; with a repeated name, the first in search order wins.
    for (QObject* child : form->findChildren<QObject*>())
        if (child->objectName().compare(component, Qt::CaseInsensitive) == 0) return child;
    return nullptr;
}

// Every text a window shows, one line each, in a stable order.
QStringList ShownTexts(QWidget* form) {
    // Each line carries the object name and the kind of text, so two lists are equal only when
    // every text sits on the same object in the same role.
    QStringList texts{"title=" + form->windowTitle()};
    for (QObject* object : form->findChildren<QObject*>()) {
        const QString name = object->objectName() + ".";
        if (auto* action = qobject_cast<QAction*>(object)) texts << name + "text=" + action->text();
        auto* widget = qobject_cast<QWidget*>(object);
        if (!widget) continue;
        // Only non-empty tooltips are listed, so a widget without one adds no line.
        if (!widget->toolTip().isEmpty()) texts << name + "hint=" + widget->toolTip();
        if (auto* label = qobject_cast<QLabel*>(widget)) texts << name + "text=" + label->text();
        // Check boxes and radio buttons are QAbstractButtons, so their text is caught here too.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts << name + "text=" + button->text();
        if (auto* group = qobject_cast<QGroupBox*>(widget)) texts << name + "title=" + group->title();
        if (auto* tabs = qobject_cast<QTabWidget*>(widget))
            for (int i = 0; i < tabs->count(); ++i) texts << name + "tab=" + tabs->tabText(i);
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i) texts << name + "item=" + combo->itemText(i);
        if (auto* tree = qobject_cast<QTreeWidget*>(widget))
            for (int i = 0; i < tree->columnCount(); ++i) texts << name + "column=" + tree->headerItem()->text(i);
    }
    return texts;
}

// The texts of the objects a section names that do not fit their control in
// its current font, each as "object: text (needs N, has M pixels)". Widths
// only: the text's advance plus what the control itself draws beside it.
QStringList ClippedTexts(QWidget* form, const QStringList& sectionLines) {
    QStringList clipped;
    // A text is clipped when its advance plus extra exceeds room, and an equal width fits.
    // Example: a 92-pixel caption on a 100-pixel push button needs 100 and fits, while a 93-pixel
    // one needs 101 and is listed.
    auto check = [&](const QWidget* control, const QString& text, int extra, int room) {
        const int needs = control->fontMetrics().horizontalAdvance(text) + extra;
        if (needs > room)
            clipped
                << QString("%1: %2 (needs %3, has %4 pixels)").arg(control->objectName(), text).arg(needs).arg(room);
    };
    // Only controls the section names are measured, each in the font it has now.
    for (const FormAssignment& line : ParseFormSection(sectionLines)) {
        auto* widget = qobject_cast<QWidget*>(Named(form, line.Component));
        // Lines for the window itself, or for names with no widget, are passed over.
        if (!widget || widget == form) continue;
        const QStyle* style = widget->style();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            // contentsRect leaves out the label's frame and margins.
            check(label, label->text(), 0, label->contentsRect().width());
        } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
            // The face's frame and a little air on each side.
            check(button, button->text(), 8, button->width());
        } else if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            // The tick box and the spacing before the text both take width from the control.
            check(box, box->text(),
                  style->pixelMetric(QStyle::PM_IndicatorWidth) + style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing),
                  box->width());
        } else if (auto* group = qobject_cast<RadioGroup*>(widget)) {
            // Each radio button in the group is measured against its own width, using the group's
            // style metrics.
            for (QRadioButton* radio : group->findChildren<QRadioButton*>())
                check(radio, radio->text(),
                      style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                          style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing),
                      radio->width());
        } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // Sizing empty contents at the combo's height yields only the width the style adds for
            // frame and arrow; every item, not just the current one, must fit beside it.
            QStyleOptionComboBox option;
            option.initFrom(combo);
            const int arrowAndFrame =
                style->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(0, combo->height()), combo).width();
            for (int i = 0; i < combo->count(); ++i) check(combo, combo->itemText(i), arrowAndFrame, combo->width());
        } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
            // Each header section must hold its caption plus 8 pixels of padding.
            for (int i = 0; i < tree->columnCount(); ++i)
                check(tree->header(), tree->headerItem()->text(i), 8, tree->header()->sectionSize(i));
        }
    }
    return clipped;
}

// The three windows whose sections the files hold, as the program makes them.
class LanguageFilesTest : public WindowTest {
protected:
    void SetUp() override {
        // ShowProgress makes the progress window at the main window's position with empty hooks,
        // so Instance() is not null while a test runs.
        OpenWindow(false);
        ProgressWindow::ShowProgress(window.get(), window->x(), window->y(), ProgressWindow::Hooks{});
        autoCut = std::make_unique<AutoCutDialog>(window.get());
    }
    // The dialog goes first, and the progress window is closed before the base class tears down
    // the main window they were made for; processEvents lets events from the closing run first.
    void TearDown() override {
        autoCut.reset();
        ProgressWindow::CloseProgress();
        QApplication::processEvents();
        WindowTest::TearDown();
    }
    // Their object names are the section names the files use.
    std::vector<QWidget*> Forms() const { return {window.get(), ProgressWindow::Instance(), autoCut.get()}; }

    std::unique_ptr<AutoCutDialog> autoCut;
};

TEST(ShippedLanguages, IndexOffersBothWithTheirFlags) {
    // Entries follow the index's order, which must equal kLanguages.
    const LanguageIndex index = LanguageIndex::Read(LanguagesDir());
    QStringList offered;
    for (const LanguageEntry& entry : index.Entries()) {
        offered << entry.Name;
        QImageReader reader(entry.FlagPath);
        EXPECT_EQ(reader.format(), "bmp") << entry.FlagPath.toStdString();
        const QImage flag = reader.read();
        EXPECT_EQ(flag.size(), QSize(kFlagWidth, kFlagHeight)) << entry.FlagPath.toStdString();
        // Magenta corners are the transparent ones; the rest is the flag itself.
        const QImage shown = LoadLanguageFlag(entry.FlagPath).toImage().convertToFormat(QImage::Format_ARGB32);
        // The top-left corner must be transparent after LoadLanguageFlag, and the centre must be
        // opaque and not white, the colour a missing flag is drawn in.
        EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
        EXPECT_NE(shown.pixel(kFlagWidth / 2, kFlagHeight / 2), qRgb(255, 255, 255)) << "not the blank flag";
        EXPECT_EQ(qAlpha(shown.pixel(kFlagWidth / 2, kFlagHeight / 2)), 255);
    }
    EXPECT_EQ(offered, kLanguages);
}

TEST(ShippedLanguages, MessagesAreTheCataloguesKeysWithTheirPlaceholders) {
    // Both lists are sorted, so the comparison ignores file order but not duplicate or missing
    // keys.
    QStringList expected = MessageCatalogue::Keys();
    expected.sort();
    for (const QString& language : kLanguages) {
        SCOPED_TRACE(language.toStdString());
        QStringList keys = SectionKeys(language, "Messages");
        keys.sort();
        EXPECT_EQ(keys, expected);
        MessageCatalogue catalogue;
        LoadMessages(catalogue, IslPath(language));
        for (const QString& key : MessageCatalogue::Keys()) {
            const QString english = MessageCatalogue::EnglishText(key);
            // "1%" and "2%" must appear as often as in the English text, so no placeholder is lost
            // or doubled.
            for (const char* placeholder : {"1%", "2%"})
                EXPECT_EQ(catalogue.Text(key).count(placeholder), english.count(placeholder))
                    << key.toStdString() << " keeps " << placeholder;
            EXPECT_FALSE(catalogue.Text(key).isEmpty()) << key.toStdString();
        }
    }
}

TEST_F(LanguageFilesTest, BothLanguagesHaveTheSameLinesInEverySection) {
    // Message and window sections alike.
    QStringList sections{"Messages"};
    for (QWidget* form : Forms()) sections << form->objectName();
    for (const QString& section : sections) {
        const QStringList english = SectionKeys("English", section);
        EXPECT_FALSE(english.isEmpty()) << section.toStdString();
        // The Chinese keys must match the English ones line for line, in the same order.
        EXPECT_EQ(SectionKeys("Chinese", section), english) << section.toStdString();
        // A set smaller than the list means a key appears twice.
        EXPECT_EQ(QSet<QString>(english.begin(), english.end()).size(), english.size())
            << section.toStdString() << " names each key once";
    }
}

TEST_F(LanguageFilesTest, EveryLineNamesARealObjectAndAPropertyTheLanguageCodeSets) {
    for (const QString& language : kLanguages) {
        for (QWidget* form : Forms()) {
            const QStringList lines = IniFile::Load(IslPath(language)).SectionLines(form->objectName());
            for (const FormAssignment& line : ParseFormSection(lines)) {
                // Used only to name the failing line.
                const std::string key = (line.Component + "." + line.PropertyName).toStdString();
                SCOPED_TRACE(language.toStdString() + " [" + form->objectName().toStdString() + "] " + key);
                QObject* target = Named(form, line.Component);
                ASSERT_NE(target, nullptr) << "no such object";
                EXPECT_NE(line.Property, FormProperty::Other) << "not a property language files set";
                // The second argument is true for the window itself, the empty component.
                EXPECT_EQ(SetComponentProperty(target, line.Component.isEmpty(), line), PropertyOutcome::Applied);
            }
            // Applying the whole file must count every line of the section, so none is skipped and
            // none stops it.
            EXPECT_EQ(ApplyFormLanguage(form, IslPath(language)), lines.size()) << "every line applies";
        }
    }
}

TEST_F(LanguageFilesTest, EnglishGivesTheDesignedTextsAndPutsThemBackAfterChinese) {
    for (QWidget* form : Forms()) {
        SCOPED_TRACE(form->objectName().toStdString());
        // The texts before any file is applied: the design.
        const QStringList designed = ShownTexts(form);
        ApplyFormLanguage(form, IslPath("English"));
        EXPECT_EQ(ShownTexts(form), designed);
        // Chinese must change something, and English applied afterwards must restore every text,
        // so the English file covers each text the Chinese file changes.
        ApplyFormLanguage(form, IslPath("Chinese"));
        EXPECT_NE(ShownTexts(form), designed);
        ApplyFormLanguage(form, IslPath("English"));
        EXPECT_EQ(ShownTexts(form), designed);
    }
}

TEST_F(LanguageFilesTest, ChineseFileIsUtf8AndReadsBackAsWritten) {
    QFile file(IslPath("Chinese"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The decoder keeps its error state across input, so hasError after the one call tells whether
    // the whole file was valid UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(file.readAll());
    EXPECT_FALSE(utf8.hasError()) << "shipped as UTF-8, not the legacy GBK";
    EXPECT_TRUE(text.contains(QString::fromUtf8("视频")));

    MessageCatalogue catalogue;
    LoadMessages(catalogue, IslPath("Chinese"));
    EXPECT_EQ(catalogue.Text("MS_Ready"), QString::fromUtf8("就绪"));
    EXPECT_EQ(catalogue.Text("MS_Auto"), QString::fromUtf8("自动"));

    // The same file through the program's reader: a column caption, radio items, a menu action and
    // the dialog's check box.
    ApplyFormLanguage(window.get(), IslPath("Chinese"));
    EXPECT_EQ(window->TaskList()->headerItem()->text(0), QString::fromUtf8("视频文件"));
    EXPECT_EQ(Find<RadioGroup>("RadioGroupSize")->Items(),
              (QStringList{QString::fromUtf8("拉伸"), QString::fromUtf8("裁剪"), QString::fromUtf8("适应")}));
    EXPECT_EQ(Find<QAction>("PM_Removeall")->text(), QString::fromUtf8("移除全部任务"));
    ApplyFormLanguage(autoCut.get(), IslPath("Chinese"));
    EXPECT_EQ(Control<QCheckBox>(*autoCut, "CheckBoxApply")->text(), QString::fromUtf8("应用到全部任务"));
}

TEST_F(LanguageFilesTest, EveryTextFitsItsControlInEachLanguagesOwnFonts) {
    namespace fs = std::filesystem;
    // The program reads languages from its own folder, so the shipped files are copied there
    // first.
    for (const fs::directory_entry& file : fs::directory_iterator(LanguagesDir().toStdString()))
        fs::copy_file(file.path(), AppDir() + "/Languages/" + file.path().filename().string(),
                      fs::copy_options::overwrite_existing);
    const QString appPath = QString::fromStdString(AppDir()) + "/";
    window->show();
    // A language's position in kLanguages is passed as its tag.
    for (int tag = 0; tag < kLanguages.size(); ++tag) {
        const QString language = kLanguages[tag];
        SCOPED_TRACE(language.toStdString());
        const QString isl = appPath + "Languages/" + language + ".isl";
        // Each window as the program dresses it in the language: texts and fonts.
        window->ApplyLanguage(language, tag);
        // The progress window takes its language when made, so it is closed and made again with
        // this language's hooks.
        ProgressWindow::CloseProgress();
        ProgressWindow::Hooks hooks;
        hooks.Language = language;
        hooks.LanguageFile = isl;
        ProgressWindow::ShowProgress(window.get(), window->x(), window->y(), hooks);
        AutoCutDialog dialog(window.get());
        ApplyAutoCutLanguage(dialog, appPath + "Languages/", language);
        dialog.show();
        // Lets the shown windows settle their layouts and fonts before widths are measured.
        QApplication::processEvents();

        for (QWidget* form : std::vector<QWidget*>{window.get(), ProgressWindow::Instance(), &dialog}) {
            const QStringList lines = IniFile::Load(isl).SectionLines(form->objectName());
            // Any clipped text fails the test, reported with its needed and available widths.
            EXPECT_EQ(ClippedTexts(form, lines), QStringList()) << form->objectName().toStdString();
        }
    }
}

}  // namespace
}  // namespace orbisk::test

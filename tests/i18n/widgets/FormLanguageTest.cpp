// A window's section applied to real widgets, found by objectName.
#include "i18n/widgets/FormLanguage.h"

#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>
#include <memory>

// Widgets need a QApplication rather than a bare QCoreApplication; the offscreen platform is set
// only when QT_QPA_PLATFORM is unset or empty, so a platform named by the caller still wins.
std::unique_ptr<QCoreApplication> OrbiskMakeTestApplication(int& argc, char** argv) {
    // Listing the tests at build time runs this too, with no display around.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps referring to argc and argv, so both must outlive the returned object.
    return std::make_unique<QApplication>(argc, argv);
}

namespace {

using orbisk::ApplyFormLanguage;
using orbisk::ApplyFormSection;

// A small window with one object of each kind a language file addresses.
struct TestForm {
    // Each control made through make is parented to the form, so the form deletes them and
    // findChildren reaches them; the tab page is parented by addTab and the action by its menu, so
    // both are found as deeper descendants.
    TestForm() {
        form.setObjectName("FrmTest");
        form.setWindowTitle("Design title");
        auto make = [this](auto* widget, const char* name) {
            widget->setObjectName(name);
            widget->setParent(&form);
            return widget;
        };
        label = make(new QLabel("Ready"), "LabelFile");
        button = make(new QPushButton("Add"), "BtnAdd");
        check = make(new QCheckBox("Keep"), "CheckBoxKeep");
        group = make(new QGroupBox("Video"), "GroupBoxVideo");
        edit = make(new QLineEdit("/home"), "EditPath");
        combo = make(new QComboBox, "ComboBoxFlip");
        // Index 2 is selected so the tests can see whether replacing the items keeps the
        // selection.
        combo->addItems({"None", "Vertical", "Horizontal"});
        combo->setCurrentIndex(2);
        tree = make(new QTreeWidget, "ListViewFiles");
        // Five columns give Columns() a fixed count to compare partial and surplus column lines
        // against.
        tree->setHeaderLabels({"Video File", "Output Format", "Total Time", "Clip Time", "Progress"});
        tabs = make(new QTabWidget, "PageControlVideo");
        page = new QWidget;
        page->setObjectName("TabSheetNormal");
        tabs->addTab(page, "Normal");
        // The second tab's page has no object name, so no line can reach it and its text must stay
        // "Edit".
        tabs->addTab(new QWidget, "Edit");
        menu = make(new QMenu, "PopupMenuRemove");
        removeAll = new QAction("Remove All", menu);
        removeAll->setObjectName("PM_Removeall");
        menu->addAction(removeAll);
        // LabelFile's rectangle reaches 110 x 36 (10 + 100, 20 + 16), which the geometry test uses
        // as the smallest room the window may shrink to.
        label->setGeometry(10, 20, 100, 16);
    }
    // Reads each header caption in column order; the count stays at the five set in the
    // constructor, since column lines do not add columns.
    QStringList Columns() const {
        QStringList captions;
        for (int i = 0; i < tree->columnCount(); ++i) captions.append(tree->headerItem()->text(i));
        return captions;
    }
    // Held by value so the form owns the controls; the pointers below are non-owning views into
    // its children.
    QWidget form;
    QLabel* label;
    QPushButton* button;
    QCheckBox* check;
    QGroupBox* group;
    QLineEdit* edit;
    QComboBox* combo;
    QTreeWidget* tree;
    QTabWidget* tabs;
    QWidget* page;
    QMenu* menu;
    QAction* removeAll;
};

TEST(FormLanguage, EachPropertyReachesItsWidget) {
    TestForm t;
    // Sixteen lines, covering captions, hints as tooltips, edit text, an item list, the four
    // geometry parts, Tag, and a dotless key for the window.
    const int applied = ApplyFormSection(&t.form, {
                                                      "LabelFile.Caption=Bereit",
                                                      "BtnAdd.Caption=Hinzufügen",
                                                      "BtnAdd.Hint=Dateien hinzufügen",
                                                      "CheckBoxKeep.Caption=Behalten",
                                                      "GroupBoxVideo.Caption=Bild",
                                                      "TabSheetNormal.Caption=Allgemein",
                                                      "PM_Removeall.Caption=Alle entfernen",
                                                      "PM_Removeall.Hint=Alles",
                                                      "EditPath.Text=/tmp",
                                                      "ComboBoxFlip.Items=Keine||Senkrecht||Waagrecht",
                                                      "LabelFile.Left=30",
                                                      "LabelFile.Top=40",
                                                      "LabelFile.Width=120",
                                                      "LabelFile.Height=18",
                                                      "LabelFile.Tag=1",
                                                      "Caption=Konverter",
                                                  });
    // The return value counts the lines that took effect, here all of them.
    EXPECT_EQ(applied, 16);
    EXPECT_EQ(t.label->text(), "Bereit");
    EXPECT_EQ(t.button->text(), "Hinzufügen");
    EXPECT_EQ(t.button->toolTip(), "Dateien hinzufügen");
    EXPECT_EQ(t.check->text(), "Behalten");
    EXPECT_EQ(t.group->title(), "Bild");
    // A caption for a tab page lands on the tab that holds that page.
    EXPECT_EQ(t.tabs->tabText(0), "Allgemein");
    EXPECT_EQ(t.tabs->tabText(1), "Edit");
    EXPECT_EQ(t.removeAll->text(), "Alle entfernen");
    EXPECT_EQ(t.removeAll->toolTip(), "Alles");
    EXPECT_EQ(t.edit->text(), "/tmp");
    EXPECT_EQ(t.combo->count(), 3);
    EXPECT_EQ(t.combo->itemText(1), "Senkrecht");
    EXPECT_EQ(t.combo->currentIndex(), 2) << "the selected position stays";
    // Left, Top, Width and Height combine into one rectangle, each line replacing only its own
    // part.
    EXPECT_EQ(t.label->geometry(), QRect(30, 40, 120, 18));
    // Tag has no widget setter, so it is read back as a dynamic property named "Tag".
    EXPECT_EQ(t.label->property("Tag").toInt(), 1);
    EXPECT_EQ(t.form.windowTitle(), "Konverter");
}

// Sizes and places from a file anyone can edit: the window stays on its screen
// with room for its controls, a control stays inside its window.
TEST(FormLanguage, SizesAndPlacesStayUsable) {
    // Expected rectangles are computed from this screen's size rather than fixed numbers.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* line;
        QRect form;   // expected geometry of the window
        QRect label;  // and of LabelFile
    };
    // The window starts 400 x 300 at the screen's corner; its controls reach 110 x 36.
    const QRect form(screen.topLeft(), QSize(400, 300));
    // LabelFile's designed place; each case either leaves it there or moves it alone.
    const QRect label(10, 20, 100, 16);
    // Worked limits: a window Width of 0 or -5 rises to 110 and a Height of 0 to 36, the reach of
    // LabelFile; huge sizes shrink to the screen; Left=100000 puts the right edge on the screen's,
    // at screen.width() - 400. For LabelFile, a Width of 0 and a Height of -3 become 1, Width
    // 100000 becomes 390 (400 - 10), Left 100000 becomes 300 (400 - 100), and Top -40 becomes 0.
    const Case cases[] = {
        {".Width=0", QRect(form.topLeft(), QSize(110, 300)), label},
        {".Width=-5", QRect(form.topLeft(), QSize(110, 300)), label},
        {".Height=0", QRect(form.topLeft(), QSize(400, 36)), label},
        {".Width=100000", QRect(form.topLeft(), QSize(screen.width(), 300)), label},
        {".Height=100000", QRect(form.topLeft(), QSize(400, screen.height())), label},
        {".Width=250", QRect(form.topLeft(), QSize(250, 300)), label},
        {".Left=-5000", form, label},
        {".Left=100000", form.translated(screen.width() - 400, 0), label},
        {".Top=100000", form.translated(0, screen.height() - 300), label},
        {".Top=20", form.translated(0, 20), label},
        {"LabelFile.Width=0", form, QRect(10, 20, 1, 16)},
        {"LabelFile.Width=100000", form, QRect(10, 20, 390, 16)},
        {"LabelFile.Height=-3", form, QRect(10, 20, 100, 1)},
        {"LabelFile.Left=100000", form, QRect(300, 20, 100, 16)},
        {"LabelFile.Top=-40", form, QRect(10, 0, 100, 16)},
        {"LabelFile.Left=50", form, QRect(50, 20, 100, 16)},
    };
    // A fresh form per case keeps an earlier case's geometry from leaking into the next.
    for (const Case& c : cases) {
        TestForm t;
        // Every other direct child is then shrunk to 100 x 30, so LabelFile alone decides the
        // window's minimum of 110 x 36.
        t.form.setGeometry(form);
        for (QWidget* control : t.form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!control->isWindow() && control != t.label) control->setGeometry(0, 0, 100, 30);
        // A clamped value still counts as one applied line.
        EXPECT_EQ(ApplyFormSection(&t.form, {c.line}), 1) << c.line;
        EXPECT_EQ(t.form.geometry(), c.form) << c.line;
        EXPECT_EQ(t.label->geometry(), c.label) << c.line;
    }
}

TEST(FormLanguage, NamesMatchWithoutRegardToCaseAndWindowByEmptyComponent) {
    TestForm t;
    // Both the object name and the property name match without regard to case, and ".Caption",
    // with its empty component, addresses the window.
    ApplyFormSection(&t.form, {"labelfile.CAPTION=a", ".Caption=Window"});
    EXPECT_EQ(t.label->text(), "a");
    EXPECT_EQ(t.form.windowTitle(), "Window");
    // A key without "." is a property of the window itself.
    ApplyFormSection(&t.form, {"Caption=No dot", "Hint=Its tip"});
    EXPECT_EQ(t.form.windowTitle(), "No dot");
    EXPECT_EQ(t.form.toolTip(), "Its tip");
}

// A column line relabels columns from the left; it never removes or adds columns.
TEST(FormLanguage, FewerColumnPiecesChangeOnlyTheFirstColumns) {
    TestForm t;
    ApplyFormSection(&t.form, {"ListViewFiles.Columns=Datei||Format"});
    EXPECT_EQ(t.Columns(), QStringList({"Datei", "Format", "Total Time", "Clip Time", "Progress"}));
    ApplyFormSection(&t.form, {"ListViewFiles.Columns=1||2||3||4||5||6||7"});
    EXPECT_EQ(t.Columns(), QStringList({"1", "2", "3", "4", "5"})) << "surplus pieces are ignored";
}

TEST(FormLanguage, ItemListsFollowTheDoubleBarRules) {
    TestForm t;
    // A list too short for the old selection's position leaves nothing selected, so currentIndex
    // is -1.
    ApplyFormSection(&t.form, {"ComboBoxFlip.Items=A||B||"});
    EXPECT_EQ(t.combo->count(), 2) << "a trailing || adds no item";
    EXPECT_EQ(t.combo->currentIndex(), -1) << "the old position is gone from the shorter list";
    // ItemIndex comes after Items, so the index selects within the new three-item list.
    ApplyFormSection(&t.form, {"ComboBoxFlip.Items=||A||B", "ComboBoxFlip.ItemIndex=1"});
    ASSERT_EQ(t.combo->count(), 3);
    EXPECT_EQ(t.combo->itemText(0), "") << "a leading || adds an empty first item";
    EXPECT_EQ(t.combo->currentIndex(), 1);
}

TEST(FormLanguage, BadValueEndsTheSectionSilently) {
    TestForm t;
    // Unknown objects, properties a widget lacks, and unsupported or nested properties are skipped
    // and not counted. The object lookup comes first, so "Missing.Width=wide" is skipped despite
    // its bad value. An unreadable value for a real object and property stops the section, so no
    // later line applies.
    const int applied = ApplyFormSection(&t.form, {
                                                      "LabelFile.Caption=first",
                                                      "Missing.Width=wide",         // no such object: skipped
                                                      "LabelFile.ItemIndex=x",      // a label has no items: skipped
                                                      "LabelFile.Visible=False",    // not a supported property
                                                      "LabelFile.Font.Name=Arial",  // nested: not reachable
                                                      "BtnAdd.Width=wide",          // bad value: the end
                                                      "BtnAdd.Caption=never",
                                                  });
    // Only the first line counted.
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(t.label->text(), "first");
    EXPECT_EQ(t.button->text(), "Add");
}

TEST(FormLanguage, FileSectionNamedAfterTheWindowIsAppliedGbkToo) {
    // A temporary language file with CRLF line ends and two sections.
    const QString path = QString::fromStdString(orbisk::test::TempDir()) + "/Chinese.isl";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // [FrmOther] must not be applied; [frmtest] is this window's section. 添加 = CC ED BC D3 in GBK.
    file.write("[FrmOther]\r\nBtnAdd.Caption=wrong\r\n[frmtest]\r\nBtnAdd.Caption=\xcc\xed\xbc\xd3\r\n");
    file.close();
    TestForm t;
    // The section name matches the object name "FrmTest" without regard to case, and [FrmOther] is
    // not applied; the count is the one line of [frmtest].
    EXPECT_EQ(ApplyFormLanguage(&t.form, path), 1);
    EXPECT_EQ(t.button->text(), QString::fromUtf8("添加"));
    // A file that does not exist applies nothing, returns 0, and leaves the texts already set.
    EXPECT_EQ(ApplyFormLanguage(&t.form, path + ".missing"), 0);
    EXPECT_EQ(t.button->text(), QString::fromUtf8("添加"));
}

}  // namespace

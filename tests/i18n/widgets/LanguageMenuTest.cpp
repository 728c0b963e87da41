// The language menu built from Lug.idx, its flags, and finding an entry.
#include "i18n/widgets/LanguageMenu.h"

#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <memory>

// The same factory as in the other widget tests: a QApplication on the offscreen platform unless a
// platform is named.
std::unique_ptr<QCoreApplication> OrbiskMakeTestApplication(int& argc, char** argv) {
    // Listing the tests at build time runs this too, with no display around.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
}

namespace {

using namespace orbisk;

class LanguageMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_folder = QString::fromStdString(orbisk::test::TempDir()) + "/menu/Languages/";
        ASSERT_TRUE(QDir().mkpath(m_folder));
        // Opening for writing creates each file empty; only its presence matters, since a name
        // with no .isl is not offered.
        for (const char* name : {"English.isl", "Chinese.isl"}) QFile(m_folder + name).open(QIODevice::WriteOnly);
        QFile index(m_folder + "Lug.idx");
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        // The index holds a blank line and Klingon, which has no .isl, so only English and Chinese
        // become entries, tagged 0 and 1.
        index.write("English\r\n\r\nKlingon\r\nChinese\r\n");
        index.close();
        // Chinese has a red flag with a magenta (transparent) corner; English has none.
        QImage flag(kFlagWidth, kFlagHeight, QImage::Format_RGB32);
        flag.fill(QColor(200, 0, 0));
        // The corner pixel is magenta, the colour that becomes transparent.
        flag.setPixel(0, 0, qRgb(255, 0, 255));
        ASSERT_TRUE(flag.save(m_folder + "Chinese.bmp", "BMP"));
    }
    QString m_folder;
};

TEST_F(LanguageMenuTest, OneEntryPerOfferedLanguageWithTagsAndFlagsInStep) {
    QWidget window;
    auto* menu = new QMenu(&window);
    QStringList clicked;
    // The callback receives the triggered action, recorded here by object name.
    const auto index = BuildLanguageMenu(menu, m_folder, [&](QAction* a) { clicked.append(a->objectName()); });
    ASSERT_EQ(index.Entries().size(), 2u);
    const auto items = menu->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->objectName(), "PM_English");
    EXPECT_EQ(items[0]->text(), "English");
    EXPECT_EQ(LanguageItemTag(menu, items[0]), 0);
    EXPECT_EQ(items[1]->objectName(), "PM_Chinese");
    EXPECT_EQ(LanguageItemTag(menu, items[1]), 1);
    // The entry's parent is the window, not the menu.
    EXPECT_EQ(items[1]->parent(), &window) << "entries belong to the window, where language files find them";

    const QImage english = items[0]->icon().pixmap(kFlagWidth, kFlagHeight).toImage();
    EXPECT_EQ(english.size(), QSize(kFlagWidth, kFlagHeight));
    // English has no flag file, so its icon is a blank white flag.
    EXPECT_EQ(QColor(english.pixel(5, 5)), QColor(Qt::white)) << "a missing flag is blank white";
    const QImage chinese = items[1]->icon().pixmap(kFlagWidth, kFlagHeight).toImage();
    EXPECT_EQ(qAlpha(chinese.pixel(0, 0)), 0) << "magenta is transparent";
    EXPECT_EQ(QColor(chinese.pixel(5, 5)), QColor(200, 0, 0));

    // trigger reaches the callback passed to BuildLanguageMenu.
    items[1]->trigger();
    EXPECT_EQ(clicked, QStringList{"PM_Chinese"});

    // Building again replaces the entries instead of adding to them.
    BuildLanguageMenu(menu, m_folder, [](QAction*) {});
    // Building again with a do-nothing callback still leaves two entries.
    EXPECT_EQ(menu->actions().size(), 2);
}

TEST_F(LanguageMenuTest, FindLanguageItemComparesExactly) {
    QWidget window;
    auto* menu = new QMenu(&window);
    BuildLanguageMenu(menu, m_folder, [](QAction*) {});
    ASSERT_NE(FindLanguageItem(menu, "Chinese"), nullptr);
    EXPECT_EQ(LanguageItemTag(menu, FindLanguageItem(menu, "Chinese")), 1);
    // A different letter case finds nothing.
    EXPECT_EQ(FindLanguageItem(menu, "chinese"), nullptr);
    EXPECT_EQ(FindLanguageItem(menu, "Klingon"), nullptr) << "no .isl, no entry";
}

TEST_F(LanguageMenuTest, ShowLanguageFlagDrawsTheEntrysFlag) {
    QWidget window;
    auto* menu = new QMenu(&window);
    BuildLanguageMenu(menu, m_folder, [](QAction*) {});
    QLabel image;
    // Tag 1 is Chinese, so its red flag is shown.
    ShowLanguageFlag(&image, menu, 1);
    const QImage shown = image.pixmap().toImage();
    ASSERT_EQ(shown.size(), QSize(kFlagWidth, kFlagHeight));
    EXPECT_EQ(QColor(shown.pixel(5, 5)), QColor(200, 0, 0));
    ShowLanguageFlag(&image, menu, 7);  // no such entry: unchanged
    EXPECT_EQ(QColor(image.pixmap().toImage().pixel(5, 5)), QColor(200, 0, 0));
}

TEST_F(LanguageMenuTest, MissingIndexLeavesTheMenuEmpty) {
    QWidget window;
    auto* menu = new QMenu(&window);
    // A folder without Lug.idx yields no entries and no actions.
    EXPECT_TRUE(BuildLanguageMenu(menu, m_folder + "none/", [](QAction*) {}).Entries().empty());
    EXPECT_TRUE(menu->actions().isEmpty());
}

}  // namespace

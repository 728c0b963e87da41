// The rules of switching that need no window: the look a language name
// chooses, which menu click applies a language, where its file is.
#include "i18n/LanguageLook.h"
#include "i18n/LanguageSwitch.h"

#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace orbisk {
namespace {

// One row: test-name suffix, language name, and the whole look expected for it.
struct LookCase {
    const char* name;
    const char* language;
    bool chinese;
    const char* appTitle;
    const char* windowFamily;
    int windowPoints;
    const char* accentFamily;
    bool accentBold;
    int titlePoints;
};

class LanguageLookTable : public ::testing::TestWithParam<LookCase> {};

TEST_P(LanguageLookTable, TitleAndFonts) {
    const LookCase& c = GetParam();
    const LanguageLook look = LanguageLookOf(QString::fromUtf8(c.language));
    EXPECT_EQ(look.Chinese, c.chinese);
    EXPECT_EQ(IsChineseLanguage(QString::fromUtf8(c.language)), c.chinese);
    EXPECT_EQ(look.AppTitle.toStdString(), c.appTitle);
    // TitleText joins the app title, " - " and the given version.
    EXPECT_EQ(look.TitleText("2.5.0.0").toStdString(), std::string(c.appTitle) + " - 2.5.0.0");
    EXPECT_EQ(look.WindowFamily.toStdString(), c.windowFamily);
    EXPECT_EQ(look.WindowPoints, c.windowPoints);
    EXPECT_EQ(look.AccentFamily.toStdString(), c.accentFamily);
    EXPECT_EQ(look.AccentBold, c.accentBold);
    EXPECT_EQ(look.TitlePoints, c.titlePoints);
}

// Every non-Chinese row shares this one look: Tahoma 8 for windows, a bold Arial accent and an
// 8-point title.
constexpr LookCase Western(const char* name, const char* language) {
    return {name, language, false, "Orbisk Video Converter", "Tahoma", 8, "Arial", true, 8};
}

// Only the exact name "Chinese" gets the Chinese look with 9-point windows, a regular accent and
// an 11-point title; other letter case, a longer name or an empty name get the western look.
INSTANTIATE_TEST_SUITE_P(
    Names, LanguageLookTable,
    ::testing::Values(LookCase{"Chinese", "Chinese", true, "Orbisk视频转换器", "宋体", 9, "宋体", false, 11},
                      Western("English", "English"),
                      // The name is compared exactly: these are other languages.
                      Western("LowerCaseChinese", "chinese"), Western("UpperCaseChinese", "CHINESE"),
                      Western("ChineseWithMore", "Chinese_Traditional"), Western("Empty", "")),
    [](const auto& info) { return std::string(info.param.name); });

struct ClickCase {
    const char* name;
    const char* itemName;
    const char* current;
    const char* applies;  // nullptr: nothing is applied
};

class LanguageClickTable : public ::testing::TestWithParam<ClickCase> {};

// LanguageToApply yields a name only for a "PM_" item whose name differs exactly from the current
// language.
TEST_P(LanguageClickTable, AppliesOnlyAnotherLanguage) {
    const ClickCase& c = GetParam();
    const std::optional<QString> name = LanguageToApply(c.itemName, c.current);
    if (!c.applies) {
        // The streamed message is evaluated only when the expectation fails, that is only when
        // name holds a value, so dereferencing it there is fine.
        EXPECT_FALSE(name) << name->toStdString();
        return;
    }
    ASSERT_TRUE(name);
    EXPECT_EQ(name->toStdString(), c.applies);
}

// Rows show the current language giving nothing, a letter-case difference counting as another
// language, a current name absent from the index not blocking English, and an item without the
// prefix giving nothing.
INSTANTIATE_TEST_SUITE_P(Clicks, LanguageClickTable,
                         ::testing::Values(ClickCase{"Another", "PM_Chinese", "English", "Chinese"},
                                           ClickCase{"TheCurrentOne", "PM_English", "English", nullptr},
                                           ClickCase{"LetterCaseCounts", "PM_english", "English", "english"},
                                           ClickCase{"SavedNameNeverApplied", "PM_English", "Klingon", "English"},
                                           ClickCase{"NotALanguageEntry", "PopupMenuLanguage", "English", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LanguageFile, OnlyAnExistingFileIsALanguageToApply) {
    const QString app = QString::fromStdString(test::TempDir()) + "/LanguageFile/";
    // A folder named like a language file, so the check can show that a folder is refused.
    ASSERT_TRUE(QDir().mkpath(app + "Languages/Folder.isl"));
    QFile file(app + "Languages/Deutsch.isl");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    const QString languages = app + "Languages/";
    // LanguageFilePath only builds folder plus name plus ".isl"; ExistingLanguageFile returns that
    // path only when such a file is there.
    EXPECT_EQ(LanguageFilePath(languages, "Deutsch"), app + "Languages/Deutsch.isl");
    ASSERT_TRUE(ExistingLanguageFile(languages, "Deutsch"));
    EXPECT_EQ(*ExistingLanguageFile(languages, "Deutsch"), app + "Languages/Deutsch.isl");
    EXPECT_FALSE(ExistingLanguageFile(languages, "deutsch")) << "file names are compared exactly";
    EXPECT_FALSE(ExistingLanguageFile(languages, "Klingon"));
    EXPECT_FALSE(ExistingLanguageFile(languages, "Folder")) << "a folder is no language file";
}

}  // namespace
}  // namespace orbisk

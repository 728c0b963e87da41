// Lug.idx: which languages are offered, with which tags.
#include "i18n/LanguageIndex.h"

#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using orbisk::LanguageIndex;

namespace {

// Each test writes into its own folder under the temp dir, named after the test, so files from one
// test never reach another.
class LanguageIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString name = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder ends with a slash; the entry paths checked below are that string with the
        // file name appended.
        m_folder = QString::fromStdString(orbisk::test::TempDir()) + "/" + name + "/Languages/";
        ASSERT_TRUE(QDir().mkpath(m_folder));
    }
    void Write(const QString& file, const QByteArray& bytes) {
        QFile f(m_folder + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QStringList Names(const LanguageIndex& index) const {
        QStringList names;
        for (const auto& e : index.Entries()) names.append(e.Name);
        return names;
    }
    QString m_folder;
};

// German has no .isl and the two blank lines are skipped, and none of them takes a tag: English
// gets 0, Chinese 1; the flag path is built beside the .isl whether or not it exists.
TEST_F(LanguageIndexTest, BlankLineAndLanguageWithoutFileUseUpNoPosition) {
    Write("English.isl", "");
    Write("Chinese.isl", "");
    Write("Lug.idx", "English\r\n\r\n   \r\nGerman\r\nChinese\r\n");
    const auto index = LanguageIndex::Read(m_folder);
    ASSERT_EQ(Names(index), QStringList({"English", "Chinese"}));
    EXPECT_EQ(index.Entries()[0].Tag, 0);
    EXPECT_EQ(index.Entries()[1].Tag, 1);
    EXPECT_EQ(index.Entries()[1].IslPath, m_folder + "Chinese.isl");
    EXPECT_EQ(index.Entries()[1].FlagPath, m_folder + "Chinese.bmp");
}

TEST_F(LanguageIndexTest, LinesEndAnyWayAndAreTrimmedOfBlanksAndControls) {
    Write("English.isl", "");
    Write("Chinese.isl", "");
    Write("French.isl", "");
    // Covers three leading bytes, a leading blank, a tab, a lone CR as line end, a control
    // character, and a last line with no end at all.
    Write("Lug.idx", "\xef\xbb\xbf English\t\rChinese\x01\nFrench");
    EXPECT_EQ(Names(LanguageIndex::Read(m_folder)), QStringList({"English", "Chinese", "French"}));
}

// Names starting with a digit, holding a blank or a hyphen, or repeated are dropped; an underscore
// is kept, and the dropped lines take no tag, so Simplified_Chinese gets 1.
TEST_F(LanguageIndexTest, NamesThatCannotBeMenuEntriesOrRepeatAreNotOffered) {
    for (const char* file : {"English.isl", "2nd.isl", "Two words.isl", "a-b.isl", "Simplified_Chinese.isl"})
        Write(file, "");
    Write("Lug.idx", "English\n2nd\nTwo words\na-b\nEnglish\nSimplified_Chinese\n");
    const auto index = LanguageIndex::Read(m_folder);
    EXPECT_EQ(Names(index), QStringList({"English", "Simplified_Chinese"}));
    EXPECT_EQ(index.Entries()[1].Tag, 1);
}

TEST_F(LanguageIndexTest, GbkIndexIsRead) {
    // A GBK index naming an ASCII language after a line in Chinese characters,
    // which is no valid name: the index must still be read, not dropped whole.
    Write("English.isl", "");
    // The first line is bytes only, not a valid name; it is skipped and the rest is still read.
    Write("Lug.idx", "\xd6\xd0\xce\xc4\r\nEnglish\r\n");
    EXPECT_EQ(Names(LanguageIndex::Read(m_folder)), QStringList({"English"}));
}

TEST_F(LanguageIndexTest, MissingIndexOffersNothing) {
    Write("English.isl", "");
    EXPECT_TRUE(LanguageIndex::Read(m_folder).Entries().empty());
    // Both a missing index and a missing folder give an empty index.
    EXPECT_TRUE(LanguageIndex::Read(m_folder + "missing/").Entries().empty());
}

TEST_F(LanguageIndexTest, FindComparesExactly) {
    Write("Chinese.isl", "");
    Write("Lug.idx", "Chinese\n");
    const auto index = LanguageIndex::Read(m_folder);
    // Find returns something testable as a pointer: empty when no entry's name matches exactly.
    ASSERT_TRUE(index.Find("Chinese"));
    EXPECT_EQ(index.Find("Chinese")->Tag, 0);
    EXPECT_FALSE(index.Find("chinese")) << "a saved name in other letter case finds no entry";
    EXPECT_FALSE(index.Find("Chinese "));
}

// ItemName puts "PM_" in front; NameOfItem removes it keeping the rest's case, and gives an empty
// name for an item without it.
TEST(LanguageItemName, PrefixAndBack) {
    EXPECT_EQ(LanguageIndex::ItemName("Chinese"), "PM_Chinese");
    EXPECT_EQ(LanguageIndex::NameOfItem("PM_Chinese"), "Chinese");
    EXPECT_EQ(LanguageIndex::NameOfItem("PM_chinese"), "chinese");
    EXPECT_EQ(LanguageIndex::NameOfItem("BtnAdd"), "");
}

}  // namespace

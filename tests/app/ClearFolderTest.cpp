// Emptying Tmp/: everything inside goes, nothing outside can.
#include "app/ClearFolder.h"

#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using orbisk::ClearFolder;

namespace {

// Each test gets a root folder named after the test, holding app/Tmp, which is the folder that
// gets cleared, and a sibling outside/ with two files that must survive every test.
class ClearFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString name = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_root = QString::fromStdString(orbisk::test::TempDir()) + "/" + name;
        m_tmp = m_root + "/app/Tmp";
        m_outside = m_root + "/outside";
        ASSERT_TRUE(QDir().mkpath(m_tmp));
        ASSERT_TRUE(QDir().mkpath(m_outside + "/deep"));
        Touch(m_outside + "/keep.txt");
        Touch(m_outside + "/deep/keep.txt");
    }
    static void Touch(const QString& path) {
        QFile file(path);
        // An assertion failure here only leaves this helper; the test itself keeps running.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write("x");
    }
    void ExpectOutsideIntact() const {
        EXPECT_TRUE(QFile::exists(m_outside + "/keep.txt"));
        EXPECT_TRUE(QFile::exists(m_outside + "/deep/keep.txt"));
    }
    QStringList TmpEntries() const {
        // Hidden and system entries are listed too, so no kind of leftover can escape the
        // emptiness check.
        return QDir(m_tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    QString m_root, m_tmp, m_outside;
};

TEST_F(ClearFolderTest, NestedFoldersAndFilesGoTheFolderStays) {
    ASSERT_TRUE(QDir().mkpath(m_tmp + "/a/b/c"));
    ASSERT_TRUE(QDir().mkpath(m_tmp + "/.hidden dir"));
    Touch(m_tmp + "/wm_001.png");
    Touch(m_tmp + "/.hidden");
    Touch(m_tmp + "/a/one");
    Touch(m_tmp + "/a/b/c/two");
    Touch(m_tmp + "/.hidden dir/three");
    // A file its owner cannot write must still be removed; on Unix, removing an entry depends on
    // the folder's permissions, not on the file's.
    QFile::setPermissions(m_tmp + "/a/one", QFileDevice::ReadOwner);
    // The trailing slash form must also be accepted.
    EXPECT_TRUE(ClearFolder(m_tmp + "/"));
    EXPECT_TRUE(QFileInfo(m_tmp).isDir());
    EXPECT_EQ(TmpEntries(), QStringList());
}

TEST_F(ClearFolderTest, LinksInsideAreRemovedAsLinksNeverFollowed) {
    // A folder link, a file link, a dangling link and a link nested in a subfolder. The outside
    // files surviving shows that the links were removed and not followed.
    ASSERT_TRUE(QFile::link(m_outside, m_tmp + "/folder-link"));
    ASSERT_TRUE(QFile::link(m_outside + "/keep.txt", m_tmp + "/file-link"));
    ASSERT_TRUE(QFile::link(m_root + "/nowhere", m_tmp + "/dangling-link"));
    ASSERT_TRUE(QDir().mkpath(m_tmp + "/sub"));
    ASSERT_TRUE(QFile::link(m_outside + "/deep", m_tmp + "/sub/deep-link"));
    EXPECT_TRUE(ClearFolder(m_tmp));
    EXPECT_EQ(TmpEntries(), QStringList());
    ExpectOutsideIntact();
}

TEST_F(ClearFolderTest, AFolderThatIsItselfALinkIsNotCleared) {
    const QString linkedTmp = m_root + "/app/LinkedTmp";
    // When the Tmp path itself is a link, nothing is cleared and false comes back, with or without
    // a trailing slash.
    ASSERT_TRUE(QFile::link(m_outside, linkedTmp));
    EXPECT_FALSE(ClearFolder(linkedTmp));
    EXPECT_FALSE(ClearFolder(linkedTmp + "/"));
    ExpectOutsideIntact();
}

TEST_F(ClearFolderTest, MissingFolderDeletesNothing) {
    // A missing folder gives false.
    EXPECT_FALSE(ClearFolder(m_root + "/no-such-folder"));
    ExpectOutsideIntact();
}

}  // namespace

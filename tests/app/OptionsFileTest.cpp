// Options.ini: what a start reads, what an exit writes, and a program folder
// that cannot be written.
#include "app/OptionsFile.h"

#include "base/IniFile.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <random>

using orbisk::IniFile;
using orbisk::OptionsFile;

namespace {

// Each test gets its own program folder and Videos folder, named after the test under the shared
// temporary folder, so no test can see another test's Options.ini.
class OptionsFileTest : public ::testing::Test {
protected:
    // m_appPath ends in '/', so "Options.ini" can be appended to it directly, and the tests
    // compare OutPath against this exact text, trailing '/' included.
    void SetUp() override {
        const QString base = QString::fromStdString(orbisk::test::TempDir());
        const QString name = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_appPath = base + "/" + name + "/app/";
        m_videos = base + "/" + name + "/Videos";
        QDir().mkpath(m_appPath);
        QDir().mkpath(m_videos);
    }
    // Replaces Options.ini with exactly these bytes. A failed ASSERT here ends only this helper,
    // and the test goes on without the file.
    void WriteOptions(const QByteArray& text) {
        QFile file(m_appPath + "Options.ini");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Returns the file's bytes unchanged, or an empty array when it cannot be opened, so a missing
    // file and an empty file compare alike.
    QByteArray ReadOptions() const {
        QFile file(m_appPath + "Options.ini");
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString m_appPath;
    QString m_videos;
};

// No Options.ini exists yet, so every value comes from the defaults, and OutPath is the first Load
// argument because that folder exists.
TEST_F(OptionsFileTest, FirstStartTakesTheDefaults) {
    const OptionsFile options(m_appPath);
    auto settings = options.Load(m_videos, m_appPath);
    EXPECT_EQ(settings.CurrentLanguage, "English");
    EXPECT_EQ(settings.AppVersion, "2.5.0.0");
    EXPECT_EQ(settings.OutPath, m_videos);
    // Without a Videos folder the program folder is the output folder.
    settings = options.Load(m_videos + "/gone", m_appPath);
    // The first argument names a missing folder, so Load takes the second argument instead, here
    // the program folder with its trailing '/'.
    EXPECT_EQ(settings.OutPath, m_appPath);
    // Load has now run twice with no file, and Path() must still name nothing on disk.
    EXPECT_FALSE(QFile::exists(options.Path())) << "reading creates no file";
}

// The section and key names use other cases than elsewhere, the values are quoted, and "default =
// " has spaces around '='; Load must still find all three values.
TEST_F(OptionsFileTest, ReadsStoredValuesWithoutRegardToCaseAndQuotes) {
    WriteOptions("[language]\ndefault = \"Chinese\"\n[ThisApp]\nVERSION=3.1\n[options]\noutpath=\"" +
                 m_videos.toUtf8() + "\"\n");
    // The first argument is empty, so m_videos can only come from the stored OutPath.
    const auto settings = OptionsFile(m_appPath).Load(QString(), m_appPath);
    EXPECT_EQ(settings.CurrentLanguage, "Chinese");
    EXPECT_EQ(settings.AppVersion, "3.1");
    EXPECT_EQ(settings.OutPath, m_videos);
}

TEST_F(OptionsFileTest, StoredFolderThatNoLongerExistsFallsBackToTheProgramFolder) {
    WriteOptions("[OPTIONS]\nOutPath=" + m_videos.toUtf8() + "/removed\n");
    // m_videos exists and is passed first, yet a stored folder that is gone leads to the second
    // argument, not the first.
    EXPECT_EQ(OptionsFile(m_appPath).Load(m_videos, m_appPath).OutPath, m_appPath);
}

// The hand-written comment, the THISAPP version and the Extra section must come through a Save and
// a Load unchanged.
TEST_F(OptionsFileTest, RoundTripKeepsOtherSectionsAndComments) {
    WriteOptions("; written by hand\n[THISAPP]\nVersion=2.6.0.0\n[Extra]\nKeep=me\n");
    const OptionsFile options(m_appPath);
    const QString folder = m_videos + "/";  // stored exactly as typed, with its '/'
    QString error;
    ASSERT_TRUE(options.Save("Chinese", folder, &error)) << error.toStdString();
    const auto settings = options.Load(QString(), m_appPath);
    EXPECT_EQ(settings.CurrentLanguage, "Chinese");
    EXPECT_EQ(settings.AppVersion, "2.6.0.0");
    EXPECT_EQ(settings.OutPath, folder);
    const QByteArray text = ReadOptions();
    // The test uses startsWith rather than equality because Save adds the LANGUAGE and OPTIONS
    // lines after the kept text, so the original bytes must still open the file.
    EXPECT_TRUE(text.startsWith("; written by hand\n[THISAPP]\nVersion=2.6.0.0\n[Extra]\nKeep=me\n")) << text.data();
    EXPECT_FALSE(text.contains("Version=2.5.0.0")) << "the version is never written";
}

// Save returns true for a missing folder and for an empty one, but only the first, existing folder
// may stay stored.
TEST_F(OptionsFileTest, TypedFolderThatDoesNotExistKeepsTheStoredOne) {
    const OptionsFile options(m_appPath);
    ASSERT_TRUE(options.Save("English", m_videos));
    ASSERT_TRUE(options.Save("English", m_videos + "/typo"));
    ASSERT_TRUE(options.Save("English", QString()));
    // With an empty first argument, m_videos can only come from the first Save.
    EXPECT_EQ(options.Load(QString(), m_appPath).OutPath, m_videos);
}

// The folder name holds line breaks followed by text shaped like a LANGUAGE section; if written as
// lines of its own, it would set Default to X.
TEST_F(OptionsFileTest, FolderWithALineBreakIsNotWrittenAsLinesOfItsOwn) {
    const QString odd = m_videos + "/a\n[LANGUAGE]\nDefault=X";
    // The odd folder really exists, so Save cannot refuse it merely for being missing.
    ASSERT_TRUE(QDir().mkpath(odd));
    const OptionsFile options(m_appPath);
    ASSERT_TRUE(options.Save("English", m_videos));
    ASSERT_TRUE(options.Save("English", odd));
    const auto settings = options.Load(QString(), m_appPath);
    EXPECT_EQ(settings.CurrentLanguage, "English");
    // English and the earlier m_videos both remain, so the odd name added no lines and was not
    // stored as OutPath either.
    EXPECT_EQ(settings.OutPath, m_videos);
}

// Runs `check` where file permissions apply: as root (tests may run as root,
// which may write anywhere) in a child process that has given up root.
int RunWithoutRoot(const std::function<int()>& check) {
    // A process that is not root already faces file permissions, so the check runs right here.
    if (geteuid() != 0) return check();
    const pid_t child = fork();
    // Only the child gets here. The group is dropped first because setgid to another group is
    // refused once the user id is no longer root; exit code 90 reports that the drop failed.
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(90);
        // _exit hands check's result back to the parent without running the child's share of the
        // test process's exit handlers; only its low 8 bits reach WEXITSTATUS.
        _exit(check());
    }
    int status = 0;
    // A child ended by a signal gives 91, which is neither a check result nor the failed-drop
    // code.
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 91;
}

// Save is expected to fail as a user who cannot write the program folder, leaving the old file
// byte for byte and no other file beside it.
TEST_F(OptionsFileTest, UnwritableProgramFolderKeepsTheOldFile) {
    const QByteArray old = "[LANGUAGE]\nDefault=Chinese\n[OPTIONS]\nOutPath=" + m_videos.toUtf8() + "\n";
    WriteOptions(old);
    // The unprivileged check must reach the folder: every folder above it may be passed through.
    const QString base = QString::fromStdString(orbisk::test::TempDir());
    // The walk starts at the app folder itself (the path of m_appPath + "x" drops the trailing
    // '/') and climbs to base, giving others search permission only.
    for (QString up = QFileInfo(m_appPath + "x").path(); up.startsWith(base); up = QFileInfo(up).path())
        chmod(QFile::encodeName(up).constData(), 0711);
    // 0555 lets anyone list and enter the folder, but no one except root may add, remove or rename
    // entries in it.
    ASSERT_EQ(chmod(QFile::encodeName(m_appPath).constData(), 0555), 0);
    chmod(QFile::encodeName(m_appPath + "Options.ini").constData(), 0644);
    // appPath is a plain copy of the member, captured by value for the child to use.
    const QString appPath = m_appPath;
    const int result = RunWithoutRoot([appPath] {
        QString error;
        // 1 means Save succeeded, 2 that it failed without a reason, and 0 the expected failure
        // with a reason.
        if (OptionsFile(appPath).Save("English", "/", &error)) return 1;
        return error.isEmpty() ? 2 : 0;
    });
    // The mode is restored before any EXPECT, so a failed check still leaves a folder that the
    // next run can clear and write.
    chmod(QFile::encodeName(m_appPath).constData(), 0755);
    EXPECT_EQ(result, 0) << "Save must fail and say why";
    EXPECT_EQ(ReadOptions(), old);
    // QDir::Hidden is included, so a dot-named leftover would also show up.
    EXPECT_EQ(QDir(m_appPath).entryList(QDir::Files | QDir::Hidden), QStringList{"Options.ini"})
        << "no half-written file is left behind";
}

// A fixed seed gives the same 3000 bytes on every run, so a failure can be repeated.
TEST_F(OptionsFileTest, AFileOfRandomBytesKeepsEveryByteItHad) {
    // The bytes of a damaged file: the program owns none of its lines, so it
    // adds its own and changes nothing else.
    std::mt19937 random(20240516);
    QByteArray old(3000, '\0');
    for (char& byte : old) byte = char(random() & 0xFF);
    // These guards protect the premise: if the random bytes happened to parse as a setting, the
    // checks below would test something else.
    ASSERT_FALSE(IniFile::FromBytes(old).Value("LANGUAGE", "Default")) << "the fixture holds no setting";
    ASSERT_FALSE(IniFile::FromBytes(old).Value("OPTIONS", "OutPath"));
    WriteOptions(old);

    const OptionsFile options(m_appPath);
    EXPECT_EQ(options.Load(QString(), m_appPath).CurrentLanguage, "English");
    QString error;
    ASSERT_TRUE(options.Save("English", m_videos, &error)) << error.toStdString();
    const QByteArray saved = ReadOptions();
    EXPECT_TRUE(saved.startsWith(old)) << "the file's own bytes come first, unchanged";
    // The growth is bounded by 100 bytes plus the folder's length, enough for two section headers,
    // two keys and their line ends.
    EXPECT_LT(saved.size() - old.size(), 100 + m_videos.size()) << "only the program's two lines were added";
    const auto settings = options.Load(QString(), m_appPath);
    EXPECT_EQ(settings.CurrentLanguage, "English");
    EXPECT_EQ(settings.OutPath, m_videos);
    ASSERT_TRUE(options.Save("English", m_videos));
    // A second Save of the same values must append nothing more.
    EXPECT_EQ(ReadOptions(), saved) << "saving the same again changes nothing";
}

// The file is not UTF-8 and uses CR LF. Save may change only the two values, keeping every other
// byte and every line end.
TEST_F(OptionsFileTest, AGbkFileStaysGbkLineForLine) {
    // "; 设置" and "Name=就绪" in GBK, around the program's own lines, with CR LF.
    const QByteArray head = "; \xc9\xe8\xd6\xc3\r\n[LANGUAGE]\r\n";
    const QByteArray middle = "[Other]\r\nName=\xbe\xcd\xd0\xf7\r\n[OPTIONS]\r\n";
    const QByteArray tail = "; end\r\n";
    // The stored OutPath names a folder that does not exist; its line sits between the kept
    // pieces, just like Default.
    WriteOptions(head + "Default=Chinese\r\n" + middle + "OutPath=/gone\r\n" + tail);
    // A folder GBK can hold, written in GBK like the rest of the file.
    const QString folder = m_videos + QString::fromUtf8("/视频");
    ASSERT_TRUE(QDir().mkpath(folder));
    const OptionsFile options(m_appPath);
    QString error;
    ASSERT_TRUE(options.Save("English", folder, &error)) << error.toStdString();
    // The expected file is the old one with only the two value lines replaced, the folder written
    // in GBK bytes and each line still ending in CR LF.
    EXPECT_EQ(ReadOptions(),
              head + "Default=English\r\n" + middle + "OutPath=" + m_videos.toUtf8() + "/\xca\xd3\xc6\xb5\r\n" + tail);
    // Load decodes the GBK folder back to the same QString that was saved.
    EXPECT_EQ(options.Load(QString(), m_appPath).OutPath, folder);
    // Reading the file directly decodes the untouched Other entry too.
    EXPECT_EQ(IniFile::Load(options.Path()).Value("Other", "Name"), QString::fromUtf8("就绪"));
}

// The settings folder lies two levels below the program folder and does not exist until the first
// Save.
TEST_F(OptionsFileTest, TheUsersSettingsFolderIsMadeOnFirstSave) {
    const QString folder = m_appPath + "config/orbisk/";
    const OptionsFile options(folder);
    // With no file there yet, OutPath is the first argument, an existing folder.
    EXPECT_EQ(options.Load(m_videos, m_videos).OutPath, m_videos) << "nothing there yet";
    ASSERT_TRUE(options.Save("Chinese", m_videos));
    EXPECT_EQ(options.Load(QString(), m_videos).CurrentLanguage, "Chinese");
    // The folder Save created may not be read by group or others, nor entered by others.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther), 0)
        << "for this user only";
}

}  // namespace

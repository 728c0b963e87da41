// What the main window remembers in Options.ini, and the scratch folder it
// empties when it closes.
#include <QAction>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardPaths>
#include <random>

#include "app/ScratchFolders.h"
#include "base/IniFile.h"
#include "engine/api/PartialFile.h"
#include "support/WindowFixture.h"

namespace orbisk::test {
namespace {

// Each test gets a program folder with no Options.ini and an output folder whose name holds a
// space. Every test calls OpenWindow itself, after writing the settings it needs, because the
// window reads Options.ini as it opens.
class MainWindowSettings : public WindowTest {
protected:
    void SetUp() override {
        // The fixture's program folder is the same for every test of this program.
        m_app = QString::fromStdString(TempDir()) + "/app/";
        QDir().mkpath(m_app);
        // A plain remove deletes only a file, so the next line is also needed: it removes the
        // folder that SettingsThatCannotBeWrittenDoNotStopTheClose leaves under this name.
        QFile::remove(m_app + "Options.ini");
        QDir(m_app + "Options.ini").removeRecursively();
        m_folder = QString::fromStdString(TempDir()) + "/out folder";
        QDir().mkpath(m_folder);
    }
    // WriteOnly truncates, so the bytes given are the whole file. A failed ASSERT here ends only
    // this helper, not the calling test.
    void WriteOptions(const QByteArray& text) {
        QFile file(m_app + "Options.ini");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    // Reloads from disk on every call, so a check made after close sees what the window wrote, not
    // a cached copy.
    IniFile Saved() const { return IniFile::Load(m_app + "Options.ini"); }
    QLineEdit* EditPath() const { return Find<QLineEdit>("EditPath"); }

    QString m_app;
    QString m_folder;
};

TEST_F(MainWindowSettings, StoredFolderAndLanguageAreShownAndWrittenBackAtClose) {
    // The sections and keys are written in upper case, but the check below reads
    // "options"/"outpath". The test therefore expects IniFile lookups to ignore case.
    WriteOptions("[LANGUAGE]\nDefault=Chinese\n[THISAPP]\nVersion=2.6.1.0\n[OPTIONS]\nOutPath=" + m_folder.toUtf8() +
                 "\n");
    OpenWindow();
    EXPECT_EQ(EditPath()->text(), m_folder);
    EXPECT_EQ(window->CurrentLanguage(), "Chinese");
    EXPECT_EQ(window->AppVersion(), "2.6.1.0");

    // The new folder is created before it is typed in, so it exists at close and replaces the
    // stored path. The typed folder in FolderThatNoLongerExists... is never created and is not
    // saved.
    const QString other = m_folder + "/picked";
    QDir().mkpath(other);
    EditPath()->setText(other);
    window->close();
    EXPECT_EQ(Saved().Value("options", "outpath"), other);
    EXPECT_EQ(Saved().Value("LANGUAGE", "Default"), "Chinese") << "a language with no file is saved back unchanged";
    EXPECT_EQ(Saved().Value("THISAPP", "Version"), "2.6.1.0");
}

TEST_F(MainWindowSettings, StartRemovesThePartialFilesOfEndedRunsFromTheOutputFolder) {
    WriteOptions("[OPTIONS]\nOutPath=" + m_folder.toUtf8() + "\n");
    const std::string folder = m_folder.toStdString() + "/";
    // One left by a run that ended without finishing, one a live run writes.
    const std::string stale = PartialFileName(folder + "old_new001.mp4");
    {
        // The inner scope closes the QFile before the window opens, so the file is complete and
        // unheld on disk.
        QFile file(QString::fromStdString(stale));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // `live` stays in scope until the test ends, so the partial file it created is still held
    // while the window starts and sweeps the folder.
    PartialFile live;
    int code = 0;
    // On failure the error code from Create is printed with the message.
    ASSERT_EQ(live.Create(folder + "live_new001.mp4", code), PartialFile::Outcome::Created) << code;
    OpenWindow();
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(stale)));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(live.Path())));
}

TEST_F(MainWindowSettings, FolderThatNoLongerExistsShowsTheProgramFolderAndTypedOnesAreNotSaved) {
    // The stored path names a subfolder that was never made, so the edit falls back to the program
    // folder, with a trailing slash.
    WriteOptions("[OPTIONS]\nOutPath=" + m_folder.toUtf8() + "/removed since\n");
    OpenWindow();
    EXPECT_EQ(EditPath()->text(), QString::fromStdString(AppDir()) + "/");
    EditPath()->setText(m_folder + "/typo");
    window->close();
    // The typed folder does not exist, so the old stored value is written back as it was. The
    // language, absent from the file, is saved as English.
    EXPECT_EQ(Saved().Value("OPTIONS", "OutPath"), m_folder + "/removed since");
    EXPECT_EQ(Saved().Value("LANGUAGE", "Default"), "English");
}

TEST_F(MainWindowSettings, FirstStartWithoutTheFileShowsTheVideosFolderOrTheProgramFolder) {
    OpenWindow();
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    // The expected text is worked out the same way as the window's fallback: the Movies location
    // if it is non-empty and a folder, otherwise the program folder m_app. The result therefore
    // depends on the machine running the test.
    const QString expected = !videos.isEmpty() && QFileInfo(videos).isDir() ? videos : m_app;
    EXPECT_EQ(EditPath()->text(), expected);
    EXPECT_EQ(window->CurrentLanguage(), "English");
    EXPECT_EQ(window->AppVersion(), "2.5.0.0");
}

TEST_F(MainWindowSettings, SettingsThatCannotBeWrittenDoNotStopTheClose) {
    // Options.ini is a folder here: it can be neither read nor replaced.
    ASSERT_TRUE(QDir().mkpath(m_app + "Options.ini/inside"));
    OpenWindow();
    // A row is added so that the close has a task to release; an empty list afterwards shows the
    // close ran to the end despite the write error.
    Drop({VideoFile("a.avi")});
    window->close();
    EXPECT_EQ(List().RowCount(), 0) << "the close went on";
    ASSERT_EQ(boxes.size(), 1u) << "the user is told the settings are lost";
    EXPECT_EQ(boxes[0].kind, MessageBoxes::Error);
    EXPECT_TRUE(boxes[0].text.startsWith("The settings could not be saved:\n" + m_app + "Options.ini\n"))
        << boxes[0].text.toStdString();
    EXPECT_TRUE(QFileInfo(m_app + "Options.ini/inside").isDir());
}

TEST_F(MainWindowSettings, CloseRemovesOnlyScratchFoldersWhoseOwnerEndedNeverFollowingLinks) {
    OpenWindow();
    const QString tmp = m_app + "Tmp/";
    const QString outside = QString::fromStdString(TempDir()) + "/precious";
    QDir().mkpath(outside);
    QFile keep(outside + "/keep.txt");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    // Left by a run that was killed: nobody holds its lock.
    QDir().mkpath(tmp + "convert-999999-AbCdEf/deeper");
    QFile scratch(tmp + "convert-999999-AbCdEf/deeper/1.png");
    ASSERT_TRUE(scratch.open(QIODevice::WriteOnly));
    scratch.close();
    ASSERT_TRUE(QFile::link(outside, tmp + "convert-999999-AbCdEf/link"));
    // A link named like a scratch folder, and a file of someone else's.
    ASSERT_TRUE(QFile::link(outside, tmp + "window-999998-AbCdEf"));
    QFile foreign(tmp + "notes.txt");
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.close();
    // An orbisk-convert running meanwhile holds its folder.
    const OwnedScratchFolder running({(tmp).toStdString()}, "convert");
    ASSERT_FALSE(running.Path().empty()) << running.Error();
    QFile prepared(QString::fromStdString(running.Path()) + "1.png");
    ASSERT_TRUE(prepared.open(QIODevice::WriteOnly));
    prepared.close();

    window->close();
    // Hidden and system entries are listed too, so nothing left behind escapes the check. The list
    // is sorted because entryList order is not guaranteed.
    QStringList left = QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.sort();
    // Dropping the trailing '/' lets fileName return the folder's own name rather than an empty
    // string.
    const QString runningName = QFileInfo(QString::fromStdString(running.Path()).chopped(1)).fileName();
    // Only the dead owner's folder is gone. The live one, the link named window-999998-AbCdEf and
    // the unmatched notes.txt all remain.
    EXPECT_EQ(left, QStringList({runningName, "notes.txt", "window-999998-AbCdEf"}));
    EXPECT_TRUE(prepared.exists()) << "the running process keeps its files";
    EXPECT_TRUE(QFile::exists(outside + "/keep.txt"));
}

TEST_F(MainWindowSettings, AFileOfRandomBytesStartsWithTheDefaultsAndKeepsItsBytes) {
    // The fixed seed gives the same 3000 bytes on every run.
    std::mt19937 random(16);
    QByteArray junk(3000, '\0');
    for (char& byte : junk) byte = char(random() & 0xFF);
    WriteOptions(junk);
    OpenWindow();
    EXPECT_EQ(window->CurrentLanguage(), "English");
    EXPECT_EQ(window->AppVersion(), "2.5.0.0");
    window->close();
    EXPECT_TRUE(boxes.empty());
    QFile file(m_app + "Options.ini");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // The saved file begins with the junk unchanged, yet the default language can be read back
    // from it. The window's values therefore sit after the original bytes.
    EXPECT_TRUE(saved.startsWith(junk)) << "no byte of the file was changed";
    EXPECT_EQ(IniFile::FromBytes(saved).Value("LANGUAGE", "Default"), "English");
}

// An installed program: the engine from lib/orbisk, the languages from
// share/orbisk, and nothing written beside the executable.
TEST_F(MainWindowSettings, InstalledProgramKeepsItsSettingsAndScratchFilesInTheUsersFolders) {
    namespace fs = std::filesystem;
    const QString root = QString::fromStdString(TempDir()) + "/installed";
    // Removes a layout left by an earlier run, so mkpath and the symlinks below start from
    // nothing.
    QDir(root).removeRecursively();
    const QString prefix = root + "/usr";
    const QString home = root + "/home";
    for (const QString& folder :
         {prefix + "/bin", prefix + "/lib/orbisk", prefix + "/share/orbisk", home + "/.config", home + "/Filme"})
        ASSERT_TRUE(QDir().mkpath(folder));
    // The installed layout only links to the built engine and language files, so lib/orbisk and
    // share/orbisk hold the real contents without copying them.
    fs::create_directory_symlink(BuildAppDir() + "/LibAV", (prefix + "/lib/orbisk/LibAV").toStdString());
    fs::create_directory_symlink(BuildAppDir() + "/Languages", (prefix + "/share/orbisk/Languages").toStdString());
    QFile userDirs(home + "/.config/user-dirs.dirs");
    ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
    // This sets the user's Videos folder to ~/Filme. The window must pick it up through the given
    // home, not through the Movies location of the test machine.
    userDirs.write("XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    userDirs.close();
    Environment environment;
    environment.Home = home;
    const ProgramFolders folders = ProgramFolders::Resolve(prefix + "/bin", environment);
    ASSERT_FALSE(folders.Portable);

    OpenWindowWith(folders);
    EXPECT_EQ(EditPath()->text(), home + "/Filme") << "the user's Videos folder";
    EXPECT_NE(window->findChild<QAction*>("PM_Chinese"), nullptr) << "the shipped languages are offered";
    EXPECT_TRUE(window->EnsureLibraries()) << "the engine is found";
    // A folder named like a dead window's scratch folder is placed in the user cache; the close
    // must empty the whole Tmp folder.
    const QString scratch = home + "/.cache/orbisk/Tmp/";
    ASSERT_TRUE(QDir().mkpath(scratch + "window-999999-AbCdEf"));
    QFile prepared(scratch + "window-999999-AbCdEf/1.png");
    ASSERT_TRUE(prepared.open(QIODevice::WriteOnly));
    prepared.close();
    window->close();
    EXPECT_TRUE(boxes.empty());
    const QString options = home + "/.config/orbisk/Options.ini";
    EXPECT_EQ(IniFile::Load(options).Value("OPTIONS", "OutPath"), home + "/Filme");
    // Neither group nor others may read the created settings folder.
    EXPECT_EQ(QFileInfo(home + "/.config/orbisk").permissions() & (QFile::ReadGroup | QFile::ReadOther), 0)
        << "the settings folder is the user's only";
    EXPECT_TRUE(QDir(scratch).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QDir(prefix + "/bin").isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        << "nothing is written beside the program";

    // A stored folder that is gone gives the Videos folder again, never the program's.
    QFile stored(options);
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.write("[OPTIONS]\nOutPath=" + home.toUtf8() + "/removed\n");
    stored.close();
    OpenWindowWith(folders);
    EXPECT_EQ(EditPath()->text(), home + "/Filme");
}

}  // namespace
}  // namespace orbisk::test

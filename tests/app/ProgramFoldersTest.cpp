// Where the program finds its engine, languages, settings and scratch files:
// a portable folder, an installed prefix, a program folder that cannot be
// written, and the user's folders by the XDG rules.
#include "app/ProgramFolders.h"

#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <functional>

// Failures show texts as texts.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace orbisk {
namespace {

// Each case's root is emptied first, so folders from an earlier run cannot change what Resolve
// finds; the root itself is not made here.
QString Root(const char* name) {
    const QString root = QString::fromStdString(test::TempDir()) + "/" + name;
    QDir(root).removeRecursively();
    return root;
}

// "@" stands for the case's root folder.
QString At(const QString& root, const char* text) { return QString::fromUtf8(text).replace("@", root); }

// Returns the permission bits, setuid, setgid and sticky included, or -1 when stat fails, so a
// missing path never equals a real mode.
int Mode(const QString& path) {
    struct stat info {};
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// One row of the layout table: whether LibAV sits beside the executable, the two XDG values, the
// expected Portable flag and the four expected folders, with "@" standing for the case's root in
// every path.
struct LayoutCase {
    const char* name;
    bool libAvBeside;  // prefix/bin/LibAV exists
    const char* xdgConfigHome;
    const char* xdgCacheHome;
    bool portable;
    const char* engine;
    const char* languages;
    const char* settings;
    const char* scratch;
};

class Layouts : public ::testing::TestWithParam<LayoutCase> {};

// The executable lives in @/prefix/bin; the installed engine in
// @/prefix/lib/orbisk/LibAV; the user's home is @/home. The tests may run as
// root, who can write the bin folder: only LibAV/ beside makes a program portable.
TEST_P(Layouts, ResolveAsTheRulesSay) {
    const LayoutCase& c = GetParam();
    const QString root = Root(c.name);
    // The installed engine folder exists in every case; only libAvBeside adds the second one
    // beside the executable.
    ASSERT_TRUE(QDir().mkpath(root + "/prefix/bin"));
    ASSERT_TRUE(QDir().mkpath(root + "/prefix/lib/orbisk/LibAV"));
    ASSERT_TRUE(QDir().mkpath(root + "/home"));
    if (c.libAvBeside) {
        ASSERT_TRUE(QDir().mkpath(root + "/prefix/bin/LibAV"));
    }
    // Home lies under the root, so nothing in the real user's home is read.
    Environment environment;
    environment.Home = root + "/home";
    environment.XdgConfigHome = At(root, c.xdgConfigHome);
    environment.XdgCacheHome = At(root, c.xdgCacheHome);

    // The program folder is passed without a trailing '/', and ProgramFolder must add one.
    const ProgramFolders folders = ProgramFolders::Resolve(root + "/prefix/bin", environment);
    EXPECT_EQ(folders.Portable, c.portable);
    EXPECT_EQ(folders.ProgramFolder, root + "/prefix/bin/");
    EXPECT_EQ(folders.EngineFolder, At(root, c.engine));
    EXPECT_EQ(folders.LanguagesFolder, At(root, c.languages));
    EXPECT_EQ(folders.SettingsFolder, At(root, c.settings));
    EXPECT_EQ(folders.ScratchFolder, At(root, c.scratch));
    // A scratch folder that cannot be made in Tmp/ goes to the user's cache.
    const std::string userTmp =
        QFile::encodeName(UserFolders::From(environment).CacheHome + "/orbisk/Tmp/").toStdString();
    // The first candidate is the resolved scratch folder and the last is always the user's cache
    // Tmp. A portable program has both; an installed one has one, since its scratch folder already
    // is that cache folder.
    const std::vector<std::string> candidates = folders.ScratchCandidates();
    EXPECT_EQ(candidates.front(), QFile::encodeName(folders.ScratchFolder).toStdString());
    EXPECT_EQ(candidates.back(), userTmp);
    EXPECT_EQ(candidates.size(), c.portable ? 2u : 1u);
    // Resolving makes nothing: folders are made when something is written.
    EXPECT_FALSE(QFileInfo::exists(root + "/home/.config"));
    EXPECT_FALSE(QFileInfo::exists(root + "/home/.cache"));
    EXPECT_FALSE(QFileInfo::exists(root + "/prefix/bin/Tmp"));
}

// Portable rows take every folder beside the executable whatever XDG says. Installed rows use
// absolute XDG values after cleaning, so "@//cache/./" yields "@/cache/orbisk/Tmp/", and otherwise
// fall back to .config and .cache in the home folder.
const LayoutCase kLayouts[] = {
    {"Portable", true, "", "", true, "@/prefix/bin/LibAV", "@/prefix/bin/Languages/", "@/prefix/bin/",
     "@/prefix/bin/Tmp/"},
    {"PortableWhateverXdgSays", true, "@/cfg", "@/cache", true, "@/prefix/bin/LibAV", "@/prefix/bin/Languages/",
     "@/prefix/bin/", "@/prefix/bin/Tmp/"},
    {"Installed", false, "", "", false, "@/prefix/lib/orbisk/LibAV", "@/prefix/share/orbisk/Languages/",
     "@/home/.config/orbisk/", "@/home/.cache/orbisk/Tmp/"},
    {"InstalledWithXdgFolders", false, "@/cfg", "@/cache", false, "@/prefix/lib/orbisk/LibAV",
     "@/prefix/share/orbisk/Languages/", "@/cfg/orbisk/", "@/cache/orbisk/Tmp/"},
    {"InstalledWithUntidyXdgFolders", false, "@/cfg/", "@//cache/./", false, "@/prefix/lib/orbisk/LibAV",
     "@/prefix/share/orbisk/Languages/", "@/cfg/orbisk/", "@/cache/orbisk/Tmp/"},
    // The base directory rules ignore relative values.
    {"InstalledWithRelativeXdgFolders", false, "cfg", "./cache", false, "@/prefix/lib/orbisk/LibAV",
     "@/prefix/share/orbisk/Languages/", "@/home/.config/orbisk/", "@/home/.cache/orbisk/Tmp/"},
};

// The case name becomes the test's name, so each name must be a valid gtest identifier.
INSTANTIATE_TEST_SUITE_P(Cases, Layouts, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs `check` where file permissions apply: as root (tests may run as root,
// who may write anywhere) in a child process that has given up root.
int RunWithoutRoot(const std::function<int()>& check) {
    // A process that is not root needs no child at all.
    if (geteuid() != 0) return check();
    const pid_t child = fork();
    if (child == 0) {
        // The group is dropped before the user, because a non-root process may no longer change
        // its group.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(90);
        _exit(check());
    }
    int status = 0;
    waitpid(child, &status, 0);
    // 91 marks a child killed by a signal, apart from check's results and the 90 of a failed drop.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 91;
}

// Only the copy folder is read-only (0555). It still holds LibAV, but to a user who cannot write
// there it must not count as portable.
TEST(ProgramFolders, AProgramFolderThatCannotBeWrittenKeepsItsEngineAndLanguagesButNotItsSettings) {
    const QString root = Root("ReadOnlyCopy");
    ASSERT_TRUE(QDir().mkpath(root + "/copy/LibAV"));
    ASSERT_TRUE(QDir().mkpath(root + "/home"));
    // The unprivileged check must reach the folders: every folder above may be passed through.
    const QString base = QString::fromStdString(test::TempDir());
    // Every folder from copy up to the temporary base gets 0711, so the unprivileged child can
    // reach copy; the next line then narrows copy itself.
    for (QString up = root + "/copy"; up.startsWith(base); up = QFileInfo(up).path())
        chmod(QFile::encodeName(up).constData(), 0711);
    ASSERT_EQ(chmod(QFile::encodeName(root + "/copy").constData(), 0555), 0);
    Environment environment;
    environment.Home = root + "/home";
    // The lambda captures by reference, which is fine because the forked child has its own copy of
    // the memory. Each return code names the first field that differs, as the message below
    // explains.
    const int mismatch = RunWithoutRoot([&] {
        const ProgramFolders folders = ProgramFolders::Resolve(root + "/copy", environment);
        if (folders.Portable) return 1;
        if (folders.EngineFolder != root + "/copy/LibAV") return 2;
        // The languages folder stays in the copy, not under the prefix's share folder.
        if (folders.LanguagesFolder != root + "/copy/Languages/") return 3;
        if (folders.SettingsFolder != root + "/home/.config/orbisk/") return 4;
        if (folders.ScratchFolder != root + "/home/.cache/orbisk/Tmp/") return 5;
        return 0;
    });
    // The mode is restored before the EXPECTs, so the last check runs against a writable folder
    // and the next run can remove the root.
    chmod(QFile::encodeName(root + "/copy").constData(), 0755);
    EXPECT_EQ(mismatch, 0) << "1 portable, 2 engine, 3 languages, 4 settings, 5 scratch";
    // Writable again, the same folder is portable.
    EXPECT_TRUE(ProgramFolders::Resolve(root + "/copy", environment).Portable);
}

// Both an empty Home and a relative Home are replaced by the account's home from the password
// database, cleaned the same way.
TEST(ProgramFolders, HomeThatIsNotAnAbsolutePathIsTheAccountsHome) {
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    const QString home = QDir::cleanPath(QFile::decodeName(account->pw_dir));
    for (const char* value : {"", "relative/home"}) {
        SCOPED_TRACE(value);
        Environment environment;
        environment.Home = value;
        const UserFolders user = UserFolders::From(environment);
        EXPECT_EQ(user.Home, home);
        // When the home folder is "/", the result is "/.config", not "//.config".
        EXPECT_EQ(user.ConfigHome, (home == "/" ? QString() : home) + "/.config");
        EXPECT_EQ(user.CacheHome, (home == "/" ? QString() : home) + "/.cache");
    }
}

// One row of the videos table: the text of user-dirs.dirs, the environment variable, the folder
// expected, and whether xdg-user-dir must agree.
struct VideosCase {
    const char* name;
    const char* userDirs;  // ConfigHome/user-dirs.dirs; nullptr: no such file
    const char* variable;  // XDG_VIDEOS_DIR in the environment
    const char* expected;  // "~" stands for the home folder
    bool asXdgUserDir;     // xdg-user-dir VIDEOS prints the same
};

class VideosFolder : public ::testing::TestWithParam<VideosCase> {};

TEST_P(VideosFolder, IsWhatXdgUserDirNames) {
    const VideosCase& c = GetParam();
    const QString root = Root(c.name);
    const QString home = root + "/home";
    // .config is made in every case, so only userDirs decides whether user-dirs.dirs exists.
    ASSERT_TRUE(QDir().mkpath(home + "/.config"));
    if (c.userDirs) {
        QFile file(home + "/.config/user-dirs.dirs");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.userDirs);
    }
    Environment environment;
    environment.Home = home;
    environment.XdgVideosDir = c.variable;
    // "~" in the expected text becomes the case's home folder.
    const QString expected = QString::fromUtf8(c.expected).replace("~", home);
    EXPECT_EQ(UserVideosFolder(environment), expected);

    // Where the freedesktop tool is installed, it agrees.
    const std::string tool = "/usr/bin/xdg-user-dir";
    // Rows marked false, and hosts without the tool, are not compared against the tool.
    if (!c.asXdgUserDir || access(tool.c_str(), X_OK) != 0) return;
    std::string printed;
    // env -i starts the tool with an empty environment, so only PATH, HOME and possibly
    // XDG_VIDEOS_DIR reach it, each quoted for the shell.
    std::string command = "env -i PATH=/usr/bin:/bin HOME=" + test::ShellQuote(home.toStdString());
    // An empty variable is left out rather than passed as empty.
    if (*c.variable) command += " XDG_VIDEOS_DIR=" + test::ShellQuote(c.variable);
    // The tool's output is collected in printed, and a non-zero exit fails the test.
    ASSERT_EQ(test::RunCommand(command + " " + tool + " VIDEOS", &printed), 0);
    while (!printed.empty() && printed.back() == '\n') printed.pop_back();
    // Trailing newlines were removed above, and cleanPath drops a trailing '/', as in HomeItself.
    EXPECT_EQ(QDir::cleanPath(QString::fromStdString(printed)), expected);
}

// Rows of the videos table: the file entry wins over the variable, the last assignment wins,
// commented lines do not count, and an empty, relative or absent value leaves the home folder.
const VideosCase kVideos[] = {
    {"NoFileNoVariable", nullptr, "", "~", true},
    {"UnderHome", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n", "", "~/Filme", true},
    {"BracedHome", "XDG_VIDEOS_DIR=\"${HOME}/Filme\"\n", "", "~/Filme", true},
    {"Absolute", "XDG_VIDEOS_DIR=\"/srv/videos\"\n", "", "/srv/videos", true},
    {"Unquoted", "  XDG_VIDEOS_DIR=$HOME/Filme\n", "", "~/Filme", true},
    {"EscapedQuotes", "XDG_VIDEOS_DIR=\"$HOME/My \\\"Clips\\\"\"\n", "", "~/My \"Clips\"", true},
    {"HomeItself", "XDG_VIDEOS_DIR=\"$HOME/\"\n", "", "~", true},
    {"EmptyMeansHome", "XDG_VIDEOS_DIR=\"\"\n", "", "~", true},
    {"LastAssignmentCounts", "XDG_VIDEOS_DIR=\"$HOME/A\"\nXDG_VIDEOS_DIR=\"$HOME/B\"\n", "", "~/B", true},
    {"CommentedOut", "# XDG_VIDEOS_DIR=\"$HOME/No\"\n", "", "~", true},
    {"VariableWithoutFileEntry", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", "/srv/env", "/srv/env", true},
    {"FileOverridesVariable", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n", "/srv/env", "~/Filme", true},
    // An output folder relative to wherever the program was started means nothing.
    {"RelativeValueIsIgnored", "XDG_VIDEOS_DIR=\"Filme\"\n", "", "~", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, VideosFolder, ::testing::ValuesIn(kVideos),
                         [](const auto& info) { return std::string(info.param.name); });

// user-dirs.dirs names Filme, which does not exist at first.
TEST(ProgramFolders, FirstOutputFolderOfAnInstalledProgramIsVideosElseHomeNeverTheProgramFolder) {
    const QString root = Root("OutputFolder");
    ASSERT_TRUE(QDir().mkpath(root + "/bin"));
    ASSERT_TRUE(QDir().mkpath(root + "/home/.config"));
    QFile userDirs(root + "/home/.config/user-dirs.dirs");
    ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
    userDirs.write("XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
    userDirs.close();
    Environment environment;
    environment.Home = root + "/home";

    // Named but not there (yet): home.
    ProgramFolders folders = ProgramFolders::Resolve(root + "/bin", environment);
    // A named Videos folder that is missing gives home for both the first output folder and the
    // fallback.
    EXPECT_EQ(folders.DefaultOutPath, root + "/home");
    EXPECT_EQ(folders.FallbackOutPath, root + "/home");
    ASSERT_TRUE(QDir().mkpath(root + "/home/Filme"));
    folders = ProgramFolders::Resolve(root + "/bin", environment);
    // Once Filme exists, it serves as both the first output folder and the fallback for a stored
    // folder that is gone.
    EXPECT_EQ(folders.DefaultOutPath, root + "/home/Filme");
    EXPECT_EQ(folders.FallbackOutPath, root + "/home/Filme") << "a stored folder that is gone";

    // Portable, as always: Qt's Videos folder first, the program folder when a stored one is gone.
    ASSERT_TRUE(QDir().mkpath(root + "/bin/LibAV"));
    // LibAV beside bin now makes the program portable, with the root free to write bin.
    folders = ProgramFolders::Resolve(root + "/bin", environment);
    ASSERT_TRUE(folders.Portable);
    // A portable program ignores user-dirs.dirs and starts from Qt's movies location, falling back
    // to the program folder with its '/'.
    EXPECT_EQ(folders.DefaultOutPath, QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
    EXPECT_EQ(folders.FallbackOutPath, root + "/bin/");
}

TEST(ProgramFolders, PrivateFoldersAreMadeForThisUserOnly) {
    const QString root = Root("PrivateFolders");
    ASSERT_TRUE(QDir().mkpath(root));
    // 0755 is set explicitly, so the check below can show that MakePrivateFolder left a folder
    // that already existed alone.
    ASSERT_EQ(chmod(QFile::encodeName(root).constData(), 0755), 0);
    QString error;
    // The trailing '/' is accepted, and every missing level below root gets made.
    ASSERT_TRUE(MakePrivateFolder(root + "/cache/orbisk/Tmp/", &error)) << error.toStdString();
    // Each of the three folders made here must be 0700.
    for (const char* made : {"/cache", "/cache/orbisk", "/cache/orbisk/Tmp"})
        EXPECT_EQ(Mode(root + made), 0700) << made;
    EXPECT_EQ(Mode(root), 0755) << "a folder that was there keeps its permissions";
    // The same folder given without '/' already exists, and that counts as success.
    EXPECT_TRUE(MakePrivateFolder(root + "/cache/orbisk/Tmp")) << "already there";

    QFile blocker(root + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Nothing can be made below a regular file, and the error must name the blocking path.
    EXPECT_FALSE(MakePrivateFolder(root + "/file/below", &error));
    EXPECT_TRUE(error.contains(root + "/file")) << error.toStdString();
}

}  // namespace
}  // namespace orbisk

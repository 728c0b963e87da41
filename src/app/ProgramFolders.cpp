/*
 * Works out where the program finds its engine and languages, and where it keeps settings, scratch
 * files and output. It handles two layouts: a portable one in the executable's folder, and an
 * installed one under the user's XDG folders. Resolve builds on PortableAt and overrides fields
 * for an installed program. UserFolders::From and UserVideosFolder read a snapshot of the
 * environment, so the same rules can be applied to given values. MakePrivateFolder creates missing
 * folders with mode 0700.
 */
#include "app/ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace orbisk {

namespace {

QString WithTrailingSlash(const QString& path) {
    if (path.isEmpty() || path.endsWith(u'/')) return path;
    return path + u'/';
}

// An absolute path without a trailing '/' (the root stays "/"); "" for anything else.
QString AbsoluteOrNothing(const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return {};
    // cleanPath drops a trailing slash, so "/a/b/" becomes "/a/b".
    return QDir::cleanPath(path);
}

QString AccountHome() {
    const passwd* account = getpwuid(getuid());
    return account && account->pw_dir ? AbsoluteOrNothing(QFile::decodeName(account->pw_dir)) : QString();
}

bool IsFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

// Both write and search (X) permission are needed to create files inside a folder.
bool CanWrite(const QString& folder) { return access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0; }

// The value of a `NAME=value` line as the shell that sources user-dirs.dirs
// reads it: double quotes with backslash escapes, or a bare word.
QString ShellValue(const QString& text) {
    QString value;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A quote only switches quoting and is not kept, so "a"b reads as ab.
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u'\\' && i + 1 < text.size() && (!quoted || QStringView(u"\"\\$`").contains(text[i + 1]))) {
            value += text[++i];
        } else if (!quoted && (c.isSpace() || c == u'#')) {
            break;
        } else {
            value += c;
        }
    }
    return value;
}

// "$HOME" or "${HOME}" at the start stands for the home folder.
QString ExpandHome(const QString& value, const QString& home) {
    for (const QString& name : {QStringLiteral("${HOME}"), QStringLiteral("$HOME")}) {
        // The name must stand alone or be followed by '/', so "$HOMEX" is left as it is. With home
        // "/h", "$HOME/Videos" becomes "/h/Videos".
        if (value == name || value.startsWith(name + u'/')) return home + value.mid(name.size());
    }
    return value;
}

}  // namespace

Environment Environment::Current() {
    return {qEnvironmentVariable("HOME"), qEnvironmentVariable("XDG_CONFIG_HOME"),
            qEnvironmentVariable("XDG_CACHE_HOME"), qEnvironmentVariable("XDG_VIDEOS_DIR")};
}

UserFolders UserFolders::From(const Environment& environment) {
    UserFolders folders;
    folders.Home = AbsoluteOrNothing(environment.Home);
    // HOME counts only when it is absolute; otherwise the account's home is used, and failing that
    // the root.
    if (folders.Home.isEmpty()) folders.Home = AccountHome();
    if (folders.Home.isEmpty()) folders.Home = QStringLiteral("/");
    // A root home is dropped here so that the defaults read "/.config" rather than "//.config".
    const QString base = folders.Home == QLatin1String("/") ? QString() : folders.Home;
    folders.ConfigHome = AbsoluteOrNothing(environment.XdgConfigHome);
    if (folders.ConfigHome.isEmpty()) folders.ConfigHome = base + QStringLiteral("/.config");
    folders.CacheHome = AbsoluteOrNothing(environment.XdgCacheHome);
    if (folders.CacheHome.isEmpty()) folders.CacheHome = base + QStringLiteral("/.cache");
    return folders;
}

QString UserVideosFolder(const Environment& environment) {
    const UserFolders user = UserFolders::From(environment);
    // The environment's XDG_VIDEOS_DIR is used unless the file assigns one. A value that is not
    // absolute after expansion gives the home folder.
    QString value = environment.XdgVideosDir;
    QFile file(user.ConfigHome + QStringLiteral("/user-dirs.dirs"));
    if (file.open(QIODevice::ReadOnly)) {
        static const QString kAssignment = QStringLiteral("XDG_VIDEOS_DIR=");
        // Sourced by a shell: the last assignment counts.
        for (const QByteArray& bytes : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(bytes).trimmed();
            // Lines are trimmed first, so an indented assignment still counts.
            if (line.startsWith(kAssignment)) value = ExpandHome(ShellValue(line.mid(kAssignment.size())), user.Home);
        }
    }
    const QString folder = AbsoluteOrNothing(value);
    return folder.isEmpty() ? user.Home : folder;
}

ProgramFolders ProgramFolders::PortableAt(const QString& folder) {
    ProgramFolders folders;
    folders.Portable = true;
    folders.ProgramFolder = WithTrailingSlash(folder);
    folders.EngineFolder = folders.ProgramFolder + QStringLiteral("LibAV");
    folders.LanguagesFolder = folders.ProgramFolder + QStringLiteral("Languages/");
    folders.SettingsFolder = folders.ProgramFolder;
    folders.ScratchFolder = folders.ProgramFolder + QStringLiteral("Tmp/");
    // Taken from the current process environment; Resolve replaces it with one built from the
    // environment it is given.
    folders.FallbackScratchFolder =
        UserFolders::From(Environment::Current()).CacheHome + QStringLiteral("/orbisk/Tmp/");
    folders.DefaultOutPath = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    folders.FallbackOutPath = folders.ProgramFolder;
    return folders;
}

ProgramFolders ProgramFolders::Resolve(const QString& executableFolder, const Environment& environment) {
    const QString programFolder = WithTrailingSlash(executableFolder);
    // A LibAV folder beside the executable marks the portable layout, which is used only when that
    // folder is also writable.
    const bool programFolderLayout = IsFolder(programFolder + QStringLiteral("LibAV"));
    const UserFolders user = UserFolders::From(environment);
    if (programFolderLayout && CanWrite(programFolder)) {
        ProgramFolders portable = PortableAt(programFolder);
        portable.FallbackScratchFolder = user.CacheHome + QStringLiteral("/orbisk/Tmp/");
        return portable;
    }

    // Starting from the portable fields means that a program-folder layout which is not writable
    // keeps its LibAV and Languages folders, but stores settings, scratch files and output per
    // user.
    ProgramFolders folders = PortableAt(programFolder);
    folders.Portable = false;
    if (!programFolderLayout) {
        // For example, "/usr/bin/" gives the prefix "/usr" and so "/usr/lib/orbisk/LibAV". For
        // "/bin/" the prefix "/" becomes empty, which avoids "//lib".
        const QString prefix = QDir::cleanPath(programFolder + QStringLiteral(".."));
        const QString base = prefix == QLatin1String("/") ? QString() : prefix;
        folders.EngineFolder = base + QStringLiteral("/lib/orbisk/LibAV");
        folders.LanguagesFolder = base + QStringLiteral("/share/orbisk/Languages/");
    }
    folders.SettingsFolder = user.ConfigHome + QStringLiteral("/orbisk/");
    folders.ScratchFolder = user.CacheHome + QStringLiteral("/orbisk/Tmp/");
    folders.FallbackScratchFolder = folders.ScratchFolder;
    const QString videos = UserVideosFolder(environment);
    folders.DefaultOutPath = IsFolder(videos) ? videos : user.Home;
    folders.FallbackOutPath = folders.DefaultOutPath;
    return folders;
}

std::vector<std::string> ProgramFolders::ScratchCandidates() const {
    // Names are converted to the file system's byte encoding, and the fallback is added only when
    // it differs from the first folder.
    std::vector<std::string> candidates{QFile::encodeName(ScratchFolder).toStdString()};
    if (!FallbackScratchFolder.isEmpty() && FallbackScratchFolder != ScratchFolder)
        candidates.push_back(QFile::encodeName(FallbackScratchFolder).toStdString());
    return candidates;
}

bool MakePrivateFolder(const QString& folder, QString* error) {
    // cleanPath drops a trailing '/', so "/a/b/" and "/a/b" go through the same steps.
    const QString path = QDir::cleanPath(folder);
    if (path.isEmpty()) {
        if (error) *error = QStringLiteral("no folder given");
        return false;
    }
    // Each folder from the top down, so that every one this makes is private.
    for (qsizetype slash = path.indexOf(u'/', 1);; slash = path.indexOf(u'/', slash + 1)) {
        // For "/a/b", a slash at index 2 gives the step "/a"; then indexOf returns -1 and the
        // whole path is the last step.
        const QString step = slash < 0 ? path : path.left(slash);
        const QByteArray bytes = QFile::encodeName(step);
        struct stat info {};
        // stat follows links, so a link to a folder counts as a folder; folders that already exist
        // keep their mode.
        if (stat(bytes.constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) {
                if (error) *error = QStringLiteral("%1 is not a folder").arg(step);
                return false;
            }
        } else if (mkdir(bytes.constData(), 0700) != 0 && errno != EEXIST) {
            if (error)
                *error =
                    QStringLiteral("cannot make the folder %1: %2").arg(step, QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
        if (slash < 0) return true;
    }
}

}  // namespace orbisk

// Where the program's files are: the engine module, the language files,
// Options.ini, the scratch folder Tmp/ and the output folder of a first start.
// The window and orbisk-convert both ask here, so they always agree.
//
// A folder with LibAV/ beside the executable is a program folder: the engine
// and Languages/ are there. When that folder can also be written (the build's
// app folder, an unpacked portable copy) the program is portable and keeps
// Options.ini and Tmp/ beside itself, as it always has.
//
// Any other program is installed. Without LibAV/ beside it, it finds the engine
// in <exe>/../lib/orbisk/LibAV and the languages in <exe>/../share/orbisk/Languages/
// (so bin/, lib/ and share/ of one prefix belong together). Its settings and
// scratch files are the user's: Options.ini in $XDG_CONFIG_HOME/orbisk/ and
// Tmp/ in $XDG_CACHE_HOME/orbisk/Tmp/. Writability alone never makes a program
// portable: root may write /usr/bin. Each process works in a scratch folder of
// its own inside Tmp/ (app/ScratchFolders); where a portable program's Tmp/
// cannot be written (owned by root, a full disk), the user's
// $XDG_CACHE_HOME/orbisk/Tmp/ takes its place.
//
// An installed program's first output folder is the user's Videos folder as
// `xdg-user-dir VIDEOS` names it, else the home folder, never the program's.
#pragma once

#include <QString>

#include <string>
#include <vector>

namespace orbisk {

// The environment variables the folders depend on, as set (empty when unset).
struct Environment {
    QString Home;           // HOME
    QString XdgConfigHome;  // XDG_CONFIG_HOME
    QString XdgCacheHome;   // XDG_CACHE_HOME
    QString XdgVideosDir;   // XDG_VIDEOS_DIR, which user-dirs.dirs overrides

    static Environment Current();
};

// The user's base folders by the XDG base directory rules: a variable that is
// unset, empty or not an absolute path counts as not set. No trailing '/'.
struct UserFolders {
    QString Home;        // HOME, else the account's home folder
    QString ConfigHome;  // XDG_CONFIG_HOME, else Home/.config
    QString CacheHome;   // XDG_CACHE_HOME, else Home/.cache

    static UserFolders From(const Environment& environment);
};

// What `xdg-user-dir VIDEOS` prints: XDG_VIDEOS_DIR as ConfigHome/user-dirs.dirs
// sets it ("$HOME/..." or an absolute path), else as the environment has it,
// else the home folder. A value that is not an absolute path counts as unset.
QString UserVideosFolder(const Environment& environment);

struct ProgramFolders {
    bool Portable = true;
    QString ProgramFolder;          // the executable's folder, ending in '/'
    QString EngineFolder;           // the LibAV folder, without a trailing '/'
    QString LanguagesFolder;        // ending in '/'
    QString SettingsFolder;         // Options.ini's folder, ending in '/'
    QString ScratchFolder;          // Tmp/, ending in '/'
    QString FallbackScratchFolder;  // the user's $XDG_CACHE_HOME/orbisk/Tmp/, ending in '/'
    // The output folder of a first start, and the one shown when the stored
    // folder no longer exists. Portable: the Videos folder Qt knows, else the
    // program folder. Installed: UserVideosFolder when it exists, else home.
    QString DefaultOutPath;
    QString FallbackOutPath;

    // A portable program in `folder`, whatever is there (tests, and a window
    // opened on a folder of its own).
    static ProgramFolders PortableAt(const QString& folder);

    // The rules above, for an executable in `executableFolder`.
    static ProgramFolders Resolve(const QString& executableFolder, const Environment& environment);
    static ProgramFolders Resolve(const QString& executableFolder) {
        return Resolve(executableFolder, Environment::Current());
    }

    // Where a process makes its scratch folder, in the order to try: Tmp/,
    // then the user's, as file-name bytes.
    std::vector<std::string> ScratchCandidates() const;
};

// Makes `folder` and every missing folder above it with access for this user
// only (mode 0700); folders that exist keep their permissions. False, with the
// folder and the system's reason in `error`, when one cannot be made.
bool MakePrivateFolder(const QString& folder, QString* error = nullptr);

}  // namespace orbisk

// Options.ini: the output folder and the interface language are remembered
// between runs, and the version text of the title is read from it. Its folder
// is the program folder of a portable program, the user's settings folder of
// an installed one (ProgramFolders says which).
#pragma once

#include <QString>

namespace orbisk {

struct AppSettings {
    QString CurrentLanguage;  // [LANGUAGE] Default
    QString AppVersion;       // [THISAPP] Version, never written
    QString OutPath;          // [OPTIONS] OutPath, an existing folder after Load unless the fallback is gone too
};

class OptionsFile {
public:
    static constexpr const char* kFileName = "Options.ini";
    static constexpr const char* kDefaultLanguage = "English";
    static constexpr const char* kDefaultVersion = "2.5.0.0";

    // folder: where Options.ini lives, ending in '/'.
    explicit OptionsFile(QString folder);

    QString Path() const { return m_folder + QLatin1String(kFileName); }

    // Reads the file; missing file, section or key give the defaults. The
    // output folder is the stored one, else `defaultOutPath`; when that names no
    // existing folder, `fallbackOutPath`.
    AppSettings Load(const QString& defaultOutPath, const QString& fallbackOutPath) const;

    // Writes the language always and the output folder only when `outPathText`
    // names an existing folder (exactly as typed); every other line of the file
    // is kept, byte for byte. The folder is made when missing (for this user
    // only). The write is atomic: when it fails (a read-only program folder)
    // the old file stays as it was and `error` says why.
    bool Save(const QString& currentLanguage, const QString& outPathText, QString* error = nullptr) const;

    // Whether a text names an existing folder (a link to one counts).
    static bool IsExistingFolder(const QString& path);

private:
    QString m_folder;
};

}  // namespace orbisk

// Options.ini beside the program: the output folder and the interface language
// are remembered between runs, and the version text of the title is read from it.
// The file is read once at start and written once at exit.
#pragma once

#include <QString>

namespace orbisk {

struct TAppSettings {
    QString CurrentLanguage;  // [LANGUAGE] Default
    QString AppVersion;       // [THISAPP] Version, never written
    QString OutPath;          // [OPTIONS] OutPath, always an existing folder after Load
};

class OptionsFile {
public:
    static constexpr const char* kFileName = "Options.ini";
    static constexpr const char* kDefaultLanguage = "English";
    static constexpr const char* kDefaultVersion = "2.5.0.0";

    // appPath: the program folder, ending in '/'.
    explicit OptionsFile(QString appPath);

    QString Path() const { return m_appPath + QLatin1String(kFileName); }

    // Reads the file; missing file, section or key give the defaults. The
    // output folder is the stored one, else `defaultOutPath`; when that names no
    // existing folder, the program folder.
    TAppSettings Load(const QString& defaultOutPath) const;

    // The user's Videos folder, the default output folder of a first start.
    static QString DefaultOutPath();

    // Writes the language always and the output folder only when `outPathText`
    // names an existing folder (exactly as typed); every other line of the file
    // is kept. The write is atomic: when it fails (a read-only program folder)
    // the old file stays as it was and `error` says why.
    bool Save(const QString& currentLanguage, const QString& outPathText, QString* error = nullptr) const;

    // Whether a text names an existing folder (a link to one counts).
    static bool IsExistingFolder(const QString& path);

private:
    QString m_appPath;
};

}  // namespace orbisk

/*
 * Reads and writes the program's remembered options through IniFile, under fixed section and key
 * names. Load fills AppSettings, using defaults for anything missing, and falls back when the
 * output folder no longer exists. Save reads the current file first, so the edit changes only its
 * keys; when the file is absent, Save makes its folder first.
 */
#include "app/OptionsFile.h"

#include "app/ProgramFolders.h"
#include "base/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <utility>

namespace orbisk {

namespace {
const QString kLanguageSection = QStringLiteral("LANGUAGE");
const QString kLanguageKey = QStringLiteral("Default");
const QString kAppSection = QStringLiteral("THISAPP");
const QString kVersionKey = QStringLiteral("Version");
const QString kOptionsSection = QStringLiteral("OPTIONS");
const QString kOutPathKey = QStringLiteral("OutPath");
}  // namespace

OptionsFile::OptionsFile(QString folder) : m_folder(std::move(folder)) {}

bool OptionsFile::IsExistingFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

AppSettings OptionsFile::Load(const QString& defaultOutPath, const QString& fallbackOutPath) const {
    const IniFile ini = IniFile::Load(Path());
    AppSettings settings;
    settings.CurrentLanguage = ini.Value(kLanguageSection, kLanguageKey, QLatin1String(kDefaultLanguage));
    settings.AppVersion = ini.Value(kAppSection, kVersionKey, QLatin1String(kDefaultVersion));
    settings.OutPath = ini.Value(kOptionsSection, kOutPathKey, defaultOutPath);
    // Applies both to a stored value and to defaultOutPath, so a folder removed since the last run
    // is replaced by fallbackOutPath, which itself is not checked.
    if (!IsExistingFolder(settings.OutPath)) settings.OutPath = fallbackOutPath;
    return settings;
}

bool OptionsFile::Save(const QString& currentLanguage, const QString& outPathText, QString* error) const {
    // A file that exists but cannot be read is not replaced: its other lines would be lost.
    QByteArray bytes;
    QFile file(Path());
    // There are three cases: a readable file is edited; a file that exists but cannot be opened is
    // refused; a missing file starts from no bytes once its folder has been made.
    if (file.open(QIODevice::ReadOnly)) {
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            if (error) *error = QStringLiteral("it cannot be read: %1").arg(file.errorString());
            return false;
        }
    } else if (QFileInfo::exists(Path())) {
        if (error) *error = QStringLiteral("it cannot be read: %1").arg(file.errorString());
        return false;
    } else if (!MakePrivateFolder(m_folder, error)) {
        return false;
    }
    IniFile ini = IniFile::FromBytes(bytes);
    ini.SetValue(kLanguageSection, kLanguageKey, currentLanguage);
    // An output folder that does not exist leaves any stored value as it was.
    if (IsExistingFolder(outPathText)) ini.SetValue(kOptionsSection, kOutPathKey, outPathText);
    return ini.Save(Path(), error);
}

}  // namespace orbisk

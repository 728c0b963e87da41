#include "app/OptionsFile.h"

#include "app/IniFile.h"
#include "app/TextFileDecoding.h"

#include <QFileInfo>
#include <QStandardPaths>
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

OptionsFile::OptionsFile(QString appPath) : m_appPath(std::move(appPath)) {}

QString OptionsFile::DefaultOutPath() {
    return QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
}

bool OptionsFile::IsExistingFolder(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

TAppSettings OptionsFile::Load(const QString& defaultOutPath) const {
    const IniFile ini = IniFile::Load(Path());
    TAppSettings settings;
    settings.CurrentLanguage = ini.Value(kLanguageSection, kLanguageKey, QLatin1String(kDefaultLanguage));
    settings.AppVersion = ini.Value(kAppSection, kVersionKey, QLatin1String(kDefaultVersion));
    settings.OutPath = ini.Value(kOptionsSection, kOutPathKey, defaultOutPath);
    if (!IsExistingFolder(settings.OutPath)) settings.OutPath = m_appPath;
    return settings;
}

bool OptionsFile::Save(const QString& currentLanguage, const QString& outPathText, QString* error) const {
    // A file that exists but cannot be read is not replaced: its other lines would be lost.
    QString text;
    if (!ReadTextFile(Path(), text) && QFileInfo::exists(Path())) {
        if (error) *error = QStringLiteral("%1 exists but cannot be read").arg(Path());
        return false;
    }
    IniFile ini(text);
    ini.SetValue(kLanguageSection, kLanguageKey, currentLanguage);
    if (IsExistingFolder(outPathText)) ini.SetValue(kOptionsSection, kOutPathKey, outPathText);
    return ini.Save(Path(), error);
}

}  // namespace orbisk

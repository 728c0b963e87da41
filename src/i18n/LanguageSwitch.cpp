/*
 * Maps language names and menu object names to language-file paths. A choice comes back only when
 * it names a language other than the current one.
 */
#include "i18n/LanguageSwitch.h"

#include "i18n/LanguageIndex.h"

#include <QFileInfo>

namespace orbisk {

QString LanguageFilePath(const QString& languagesFolder, const QString& name) {
    return languagesFolder + name + QStringLiteral(".isl");
}

std::optional<QString> ExistingLanguageFile(const QString& languagesFolder, const QString& name) {
    const QString path = LanguageFilePath(languagesFolder, name);
    if (!QFileInfo(path).isFile()) return std::nullopt;
    return path;
}

std::optional<QString> LanguageToApply(const QString& itemName, const QString& currentLanguage) {
    const QString name = LanguageIndex::NameOfItem(itemName);
    // An item name without the "PM_" prefix yields an empty name, so it asks for no change.
    if (name.isEmpty() || name == currentLanguage) return std::nullopt;
    return name;
}

}  // namespace orbisk

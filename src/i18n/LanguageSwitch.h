// Which language file a choice means, and when choosing reads one at all.
#pragma once

#include <QString>
#include <optional>

namespace orbisk {

// languagesFolder (ending in '/') + name + ".isl".
QString LanguageFilePath(const QString& languagesFolder, const QString& name);

// The language file of `name` when it is there; a language is applied only then.
std::optional<QString> ExistingLanguageFile(const QString& languagesFolder, const QString& name);

// The language a click on the menu entry `itemName` ("PM_" + name) asks for;
// none when it is the current one, so choosing it again reads no file.
std::optional<QString> LanguageToApply(const QString& itemName, const QString& currentLanguage);

}  // namespace orbisk

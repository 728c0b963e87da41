/*
 * Copies each catalogue key's value from the Messages section, and falls back to the built-in
 * English text when the key is absent.
 */
#include "i18n/LanguageMessages.h"

#include "base/IniFile.h"

namespace orbisk {

void LoadMessages(MessageCatalogue& catalogue, const QString& islPath) {
    const IniFile file = IniFile::Load(islPath);
    for (const QString& key : MessageCatalogue::Keys())
        catalogue.SetText(key, file.Value(QStringLiteral("Messages"), key, MessageCatalogue::EnglishText(key)));
}

}  // namespace orbisk

#include "i18n/LanguageMessages.h"

#include "app/IniFile.h"

namespace orbisk {

void LoadMessages(TMessageCatalogue& catalogue, const QString& islPath) {
    const IniFile file = IniFile::Load(islPath);
    for (const QString& key : TMessageCatalogue::Keys())
        catalogue.SetText(key, file.Value(QStringLiteral("Messages"), key, TMessageCatalogue::EnglishText(key)));
}

}  // namespace orbisk

// Filling the message catalogue from a language file's Messages section.
#pragma once

#include "i18n/MessageCatalogue.h"

#include <QString>

namespace orbisk {

// Every key of the catalogue from the section Messages of the file at
// `islPath` (UTF-8, or GBK when not valid UTF-8): a key present gives its value,
// an empty one included; an absent key (or a missing file) gives the English text.
void LoadMessages(MessageCatalogue& catalogue, const QString& islPath);

}  // namespace orbisk

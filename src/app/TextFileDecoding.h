// Reading the program's own text files (settings, language files, the language
// index). They are UTF-8; language files made by older tools are GBK, the
// legacy encoding of Chinese text, and must still read correctly.
#pragma once

#include <QByteArray>
#include <QString>

namespace orbisk {

// The bytes as UTF-8 (a leading byte-order mark dropped) when they are valid
// UTF-8, otherwise as GBK.
QString DecodeUtf8OrGbk(const QByteArray& bytes);

// Reads a whole file and decodes it as above. False when the file cannot be
// read; `text` is then left empty.
bool ReadTextFile(const QString& path, QString& text);

}  // namespace orbisk

// Reading the program's own text files (settings, language files, the language
// index). They are UTF-8; language files made by older tools are GBK, the
// legacy encoding of Chinese text, and must still read correctly.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace orbisk {

// How a file's bytes are read. Latin1 stands in for GBK where this system's Qt
// has no GBK converter: every ASCII key and section name then still reads.
enum class TextEncoding { Utf8, Gbk, Latin1 };

// Utf8 when the bytes are valid UTF-8, otherwise GBK (or Latin1, see above).
TextEncoding DetectTextEncoding(const QByteArray& bytes);

// The bytes in the given encoding; bytes it cannot read become U+FFFD. A
// byte-order mark is kept (as U+FEFF).
QString DecodeText(const QByteArray& bytes, TextEncoding encoding);

// The text in the given encoding; none when the encoding cannot hold every
// character of it (it would not read back as the same text).
std::optional<QByteArray> EncodeText(const QString& text, TextEncoding encoding);

// The bytes as UTF-8 (a leading byte-order mark dropped) when they are valid
// UTF-8, otherwise as GBK.
QString DecodeUtf8OrGbk(const QByteArray& bytes);

// Reads a whole file and decodes it as above. False when the file cannot be
// read; `text` is then left empty.
bool ReadTextFile(const QString& path, QString& text);

}  // namespace orbisk

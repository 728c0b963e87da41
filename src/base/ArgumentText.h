// Command-line words are bytes, and file names need not be UTF-8. Qt works on
// QString, so each word or file name is carried there and back without loss:
// valid UTF-8 as the characters it spells, every other byte as a lone low
// surrogate (U+DC80..U+DCFF), which no valid UTF-8 text decodes to. The command
// line's parser and the task list carry file names this way; such a text is
// shown to people through PathToQString of its bytes.
#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace orbisk {

QString DecodeArgument(const std::string& bytes);

// The bytes DecodeArgument was given; any other text as UTF-8.
std::string EncodeArgument(const QString& text);

QStringList DecodeArguments(const std::vector<std::string>& words);

}  // namespace orbisk

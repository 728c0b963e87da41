// The two ways language files cut their texts apart.
#pragma once

#include <QString>
#include <QStringList>
#include <utility>

namespace orbisk {

// Cuts `text` at the first `separator`: {after, before}. Without a separator
// the whole text is `before` and `after` is empty.
std::pair<QString, QString> SplitAtFirst(const QString& text, const QString& separator);

// Cuts `text` at every `separator`, left to right: the text before each one is
// a piece (possibly empty); what remains after the last one is a piece only
// when it is not empty. "a||b" and "a||b||" give {a, b}; "||a" gives {"", a};
// "a||||b" gives {a, "", b}; "" gives no piece.
QStringList SplitList(const QString& text, const QString& separator);

}  // namespace orbisk

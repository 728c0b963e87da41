/*
 * Splits language-file text at a literal separator, either once at its first occurrence or at
 * every occurrence.
 */
#include "i18n/TextSplitting.h"

namespace orbisk {

std::pair<QString, QString> SplitAtFirst(const QString& text, const QString& separator) {
    // An empty separator counts as not found, so the whole text becomes the part before it.
    const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
    if (at < 0) return {QString(), text};
    return {text.mid(at + separator.size()), text.left(at)};
}

QStringList SplitList(const QString& text, const QString& separator) {
    QStringList pieces;
    if (separator.isEmpty()) {
        if (!text.isEmpty()) pieces.append(text);
        return pieces;
    }
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(separator); at >= 0; at = text.indexOf(separator, from)) {
        pieces.append(text.mid(from, at - from));
        from = at + separator.size();
    }
    // An empty remainder is dropped, so "a||" gives only {a}.
    if (from < text.size()) pieces.append(text.mid(from));
    return pieces;
}

}  // namespace orbisk

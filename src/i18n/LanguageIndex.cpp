/*
 * Builds the list of offered languages from the index text. Each line is trimmed and kept only
 * when it is a valid identifier, not yet listed, and backed by an existing NAME.isl; a kept line
 * takes the next Tag. Menu object names map to and from language names through the "PM_" prefix.
 */
#include "i18n/LanguageIndex.h"

#include "base/TextFileDecoding.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace orbisk {

namespace {

// Blanks and control characters at both ends go.
QString TrimLine(const QString& line) {
    // Control characters that isSpace does not cover are trimmed too, so such a name can still
    // pass IsValidName.
    qsizetype begin = 0, end = line.size();
    while (begin < end && (line[begin].isSpace() || line[begin].unicode() < 0x20)) ++begin;
    while (end > begin && (line[end - 1].isSpace() || line[end - 1].unicode() < 0x20)) --end;
    return line.mid(begin, end - begin);
}

}  // namespace

LanguageIndex LanguageIndex::Read(const QString& folder) {
    QString text;
    if (!ReadTextFile(folder + QLatin1String(kIndexFileName), text)) return LanguageIndex();
    return FromText(folder, text);
}

LanguageIndex LanguageIndex::FromText(const QString& folder, const QString& indexText) {
    // All three line endings are accepted, so an index saved with any of them splits the same way.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    LanguageIndex index;
    for (const QString& rawLine : indexText.split(lineEnd)) {
        const QString name = TrimLine(rawLine);
        if (name.isEmpty() || !IsValidName(name)) continue;
        // The same name twice would give two menu entries of one object name.
        if (index.Find(name)) continue;
        const QString isl = folder + name + QStringLiteral(".isl");
        if (!QFileInfo(isl).isFile()) continue;
        // Tag is the number of entries already kept, so skipped lines leave no gap: the lines A, a
        // bad name, B get tags 0 and 1.
        index.m_entries.push_back({name, int(index.m_entries.size()), isl, folder + name + QStringLiteral(".bmp")});
    }
    return index;
}

std::optional<LanguageEntry> LanguageIndex::Find(const QString& name) const {
    for (const LanguageEntry& entry : m_entries)
        if (entry.Name == name) return entry;
    return std::nullopt;
}

bool LanguageIndex::IsValidName(const QString& name) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return identifier.match(name).hasMatch();
}

QString LanguageIndex::ItemName(const QString& name) { return QLatin1String(kItemPrefix) + name; }

QString LanguageIndex::NameOfItem(const QString& itemName) {
    // The entry's object name minus its first three characters, compared exactly.
    if (!itemName.startsWith(QLatin1String(kItemPrefix))) return QString();
    // Example: "PM_Chinese" gives "Chinese", while "pm_Chinese" gives an empty name, because
    // startsWith compares case-sensitively by default.
    return itemName.mid(3);
}

}  // namespace orbisk

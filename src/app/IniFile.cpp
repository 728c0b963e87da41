/*
 * Parses, edits and writes INI text that is kept as a list of raw lines. Each lookup scans the
 * lines again: FindSection finds the first header whose name matches without regard to case,
 * SectionEnd stops at the next header, and ParseEntry reads the key=value lines between them.
 * Nothing is cached, so a change made by SetValue is seen by the next lookup at once. SetValue
 * touches only the one line it rewrites or inserts, and Text and Save join the lines back with LF.
 */
#include "app/IniFile.h"

#include "app/TextFileDecoding.h"

#include <QRegularExpression>
#include <QSaveFile>

namespace orbisk {

namespace {

bool IsComment(const QString& trimmed) {
    return trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

bool HasLineBreak(const QString& text) {
    return text.contains(u'\n') || text.contains(u'\r');
}

QString Unquote(const QString& value) {
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) return value.mid(1, value.size() - 2);
    return value;
}

// Quotes a value whose outer blanks would be lost to trimming, or whose outer quotes Unquote would
// strip: the value "a" (quotes included) is written as ""a"" and reads back as "a".
QString QuoteForWriting(const QString& value) {
    const bool blankAtEnds = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    const bool looksQuoted = value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"');
    return blankAtEnds || looksQuoted ? u'"' + value + u'"' : value;
}

}  // namespace

IniFile::IniFile(const QString& text) {
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    // For example, "a\n\n" splits into {"a", "", ""}; dropping the last item leaves one blank
    // line, so Text gives back "a\n\n". Empty text leaves no lines at all.
    m_lines = text.split(lineEnd);
    // A final line end does not start another line.
    if (!m_lines.isEmpty() && m_lines.back().isEmpty()) m_lines.removeLast();
}

IniFile IniFile::Load(const QString& path) {
    QString text;
    if (!ReadTextFile(path, text)) return IniFile();
    return IniFile(text);
}

// The name is the text between '[' and the first ']', trimmed, and anything after ']' is ignored,
// so "[ Video ] x" names "Video". A line with '[' but no ']' is not a header.
std::optional<QString> IniFile::SectionName(const QString& line) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'[')) return std::nullopt;
    const qsizetype close = trimmed.indexOf(u']');
    if (close < 0) return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

std::optional<IniFile::Entry> IniFile::ParseEntry(const QString& line) {
    const QString trimmed = line.trimmed();
    // A line starting with '[' is never an entry, even when it lacks the ']' that would make it a
    // header.
    if (trimmed.isEmpty() || IsComment(trimmed) || trimmed.startsWith(u'[')) return std::nullopt;
    const qsizetype equals = trimmed.indexOf(u'=');
    if (equals < 0) return std::nullopt;
    // Only the first '=' splits the line, so a value may itself contain '='. The value is trimmed
    // before Unquote, so blanks inside the quotes survive.
    return Entry{trimmed.left(equals).trimmed(), Unquote(trimmed.mid(equals + 1).trimmed())};
}

int IniFile::FindSection(const QString& section) const {
    for (int i = 0; i < m_lines.size(); ++i) {
        const auto name = SectionName(m_lines[i]);
        if (name && name->compare(section.trimmed(), Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

int IniFile::SectionEnd(int headerIndex) const {
    // Stops at the next header or at the end of the lines; a header with no lines after it gives
    // headerIndex + 1.
    int i = headerIndex + 1;
    while (i < m_lines.size() && !SectionName(m_lines[i])) ++i;
    return i;
}

std::optional<QString> IniFile::Value(const QString& section, const QString& key) const {
    const int header = FindSection(section);
    if (header < 0) return std::nullopt;
    const int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const auto entry = ParseEntry(m_lines[i]);
        if (entry && entry->key.compare(key.trimmed(), Qt::CaseInsensitive) == 0) return entry->value;
    }
    return std::nullopt;
}

QString IniFile::Value(const QString& section, const QString& key, const QString& defaultValue) const {
    return Value(section, key).value_or(defaultValue);
}

QStringList IniFile::SectionLines(const QString& section) const {
    QStringList lines;
    const int header = FindSection(section);
    if (header < 0) return lines;
    const int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const QString trimmed = m_lines[i].trimmed();
        if (!trimmed.isEmpty() && !IsComment(trimmed)) lines.append(trimmed);
    }
    return lines;
}

bool IniFile::SetValue(const QString& section, const QString& key, const QString& value) {
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    // Each refusal keeps the written line readable as the same key: a ']' would end the header
    // early, an '=' would split the key, and a key starting with '[', ';' or '#' would read as a
    // header or a comment.
    if (sectionName.isEmpty() || keyName.isEmpty() || HasLineBreak(section) || HasLineBreak(key) ||
        HasLineBreak(value) || sectionName.contains(u']') || keyName.contains(u'=') ||
        keyName.startsWith(u'[') || IsComment(keyName))
        return false;
    const QString line = keyName + u'=' + QuoteForWriting(value);

    const int header = FindSection(sectionName);
    if (header < 0) {
        // A blank line separates the new section from a last line that is not blank.
        if (!m_lines.isEmpty() && !m_lines.back().trimmed().isEmpty()) m_lines.append(QString());
        m_lines.append(u'[' + sectionName + u']');
        m_lines.append(line);
        return true;
    }
    const int end = SectionEnd(header);
    // Starting at the header puts the key of a section that has no entries right under the header.
    // Otherwise the key goes after the last entry, ahead of any trailing comments or blank lines.
    int lastEntry = header;
    for (int i = header + 1; i < end; ++i) {
        const auto entry = ParseEntry(m_lines[i]);
        if (!entry) continue;
        if (entry->key.compare(keyName, Qt::CaseInsensitive) == 0) {
            m_lines[i] = line;
            return true;
        }
        lastEntry = i;
    }
    m_lines.insert(lastEntry + 1, line);
    return true;
}

QString IniFile::Text() const {
    QString text;
    // Every line ends with LF, so the text ends with one unless there are no lines.
    for (const QString& line : m_lines) text += line + u'\n';
    return text;
}

bool IniFile::Save(const QString& path, QString* error) const {
    QSaveFile file(path);
    const QByteArray bytes = Text().toUtf8();
    // QSaveFile writes to a temporary file, and only commit() puts it at path; cancelWriting
    // throws the temporary file away.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

}  // namespace orbisk

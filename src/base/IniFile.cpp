/*
 * Reads, edits and writes INI text line by line, keeping every line so that comments, blank lines
 * and entry order survive a save. Each line holds its text; a line read from bytes also holds its
 * raw bytes and line end. Untouched lines are written back as those bytes, while set or added
 * lines are encoded anew. Lookups find a section header by name, ignoring case, then scan for the
 * key up to the next header. SetValue rewrites the first matching entry, or adds one after the
 * section's last entry, or adds a new section at the end.
 */
#include "base/IniFile.h"

#include "base/TextFileDecoding.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <utility>

namespace orbisk {

namespace {

bool IsComment(const QString& trimmed) { return trimmed.startsWith(u';') || trimmed.startsWith(u'#'); }

bool HasLineBreak(const QString& text) { return text.contains(u'\n') || text.contains(u'\r'); }

QString Unquote(const QString& value) {
    // Only the outer pair of quotes is removed. This is how blanks at a value's ends survive the
    // trimming done on reading.
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) return value.mid(1, value.size() - 2);
    return value;
}

QString QuoteForWriting(const QString& value) {
    // A value with blanks at either end is quoted so trimming keeps them. A value that already
    // starts and ends with a quote gets a second pair, so Unquote gives it back whole: "a" is
    // written as ""a"".
    const bool blankAtEnds = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    const bool looksQuoted = value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"');
    return blankAtEnds || looksQuoted ? u'"' + value + u'"' : value;
}

}  // namespace

IniFile::IniFile(const QString& text) {
    // CR LF, lone CR and lone LF each end a line.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineEnd);
    // A final line end does not start another line.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    // Lines made from text are not kept and have no raw bytes, so Bytes encodes each of them anew.
    for (QString& line : lines) m_lines.push_back(Line{std::move(line), {}, QByteArrayLiteral("\n"), false});
}

IniFile IniFile::FromBytes(const QByteArray& bytes) {
    IniFile ini;
    // The encoding is detected once for the whole file and used for every line.
    ini.m_encoding = DetectTextEncoding(bytes);
    // CR and LF never occur inside a character of UTF-8 or GBK, so the lines
    // are found in the bytes, and each is decoded on its own.
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype stop = start;
        while (stop < bytes.size() && bytes[stop] != '\r' && bytes[stop] != '\n') ++stop;
        qsizetype next = stop;
        if (next < bytes.size())
            next += bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n' ? 2 : 1;
        Line line;
        line.raw = bytes.mid(start, stop - start);
        line.end = bytes.mid(stop, next - stop);
        line.text = DecodeText(line.raw, ini.m_encoding);
        // A read line is kept, so unless it is set it goes out again as its raw bytes and its end.
        line.kept = true;
        ini.m_lines.push_back(std::move(line));
        start = next;
    }
    // A byte-order mark is kept in the bytes but is no part of the first line's text.
    if (ini.m_encoding == TextEncoding::Utf8 && !ini.m_lines.empty() &&
        ini.m_lines.front().text.startsWith(QChar(0xFEFF)))
        ini.m_lines.front().text.remove(0, 1);
    return ini;
}

IniFile IniFile::Load(const QString& path) {
    QFile file(path);
    // A file that cannot be opened or read gives an empty document, and no error is reported.
    if (!file.open(QIODevice::ReadOnly)) return IniFile();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return IniFile();
    return FromBytes(bytes);
}

QByteArray IniFile::NewLineEnd() const {
    for (const Line& line : m_lines)
        if (line.kept && !line.end.isEmpty()) return line.end;
    return QByteArrayLiteral("\n");
}

std::optional<QString> IniFile::SectionName(const QString& line) {
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'[')) return std::nullopt;
    const qsizetype close = trimmed.indexOf(u']');
    if (close < 0) return std::nullopt;
    // Text after the first ] is ignored, so "[ Main ] x" names section "Main".
    return trimmed.mid(1, close - 1).trimmed();
}

std::optional<IniFile::Entry> IniFile::ParseEntry(const QString& line) {
    const QString trimmed = line.trimmed();
    // Headers and comment lines are never entries, even when they contain =.
    if (trimmed.isEmpty() || IsComment(trimmed) || trimmed.startsWith(u'[')) return std::nullopt;
    const qsizetype equals = trimmed.indexOf(u'=');
    if (equals < 0) return std::nullopt;
    // The key runs up to the first =, so the value may itself contain =.
    return Entry{trimmed.left(equals).trimmed(), Unquote(trimmed.mid(equals + 1).trimmed())};
}

int IniFile::FindSection(const QString& section) const {
    for (int i = 0; i < Count(); ++i) {
        const auto name = SectionName(m_lines[i].text);
        // Names match ignoring case. With duplicate sections, the first one wins.
        if (name && name->compare(section.trimmed(), Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

int IniFile::SectionEnd(int headerIndex) const {
    int i = headerIndex + 1;
    while (i < Count() && !SectionName(m_lines[i].text)) ++i;
    return i;
}

std::optional<QString> IniFile::Value(const QString& section, const QString& key) const {
    const int header = FindSection(section);
    if (header < 0) return std::nullopt;
    const int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        const auto entry = ParseEntry(m_lines[i].text);
        // The first matching key in the section wins.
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
        const QString trimmed = m_lines[i].text.trimmed();
        // Every non-blank, non-comment line of the section is returned trimmed, including lines
        // without =.
        if (!trimmed.isEmpty() && !IsComment(trimmed)) lines.append(trimmed);
    }
    return lines;
}

bool IniFile::SetValue(const QString& section, const QString& key, const QString& value) {
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    // Refuses anything that would not read back as the same entry: a line break would split it, ]
    // would end the header early, = in the key would move the split, and a key starting with [, ;
    // or # would read as a header or comment.
    if (sectionName.isEmpty() || keyName.isEmpty() || HasLineBreak(section) || HasLineBreak(key) ||
        HasLineBreak(value) || sectionName.contains(u']') || keyName.contains(u'=') || keyName.startsWith(u'[') ||
        IsComment(keyName))
        return false;
    const QString line = keyName + u'=' + QuoteForWriting(value);

    const int header = FindSection(sectionName);
    if (header < 0) {
        // A blank line separates a new section from non-blank text above it.
        if (!m_lines.empty() && !m_lines.back().text.trimmed().isEmpty()) m_lines.push_back(Line{});
        m_lines.push_back(Line{u'[' + sectionName + u']', {}, {}, false});
        m_lines.push_back(Line{line, {}, {}, false});
        return true;
    }
    const int end = SectionEnd(header);
    int lastEntry = header;
    for (int i = header + 1; i < end; ++i) {
        const auto entry = ParseEntry(m_lines[i].text);
        if (!entry) continue;
        if (entry->key.compare(keyName, Qt::CaseInsensitive) == 0) {
            // The line end stays as it was read.
            m_lines[i].text = line;
            // Dropping the raw bytes and the kept mark makes Bytes encode the new text.
            m_lines[i].raw.clear();
            m_lines[i].kept = false;
            return true;
        }
        lastEntry = i;
    }
    // A new key goes right after the section's last entry, so trailing blanks and comments stay
    // below it. In a section with no entries, it goes right under the header.
    m_lines.insert(m_lines.begin() + lastEntry + 1, Line{line, {}, {}, false});
    return true;
}

QString IniFile::Text() const {
    QString text;
    // Every line ends in "\n" here, whatever end it was read with.
    for (const Line& line : m_lines) text += line.text + u'\n';
    return text;
}

QByteArray IniFile::Bytes() const {
    const QByteArray newLineEnd = NewLineEnd();
    // The lines set, in the document's encoding; when it cannot hold one, UTF-8 throughout.
    std::vector<QByteArray> setLines(m_lines.size());
    bool asRead = true;
    // If any set line cannot be encoded in the file's encoding, the whole file is written as UTF-8
    // rather than mixing encodings.
    for (size_t i = 0; i < m_lines.size() && asRead; ++i) {
        if (m_lines[i].kept) continue;
        const std::optional<QByteArray> encoded = EncodeText(m_lines[i].text, m_encoding);
        if (encoded)
            setLines[i] = *encoded;
        else
            asRead = false;
    }
    QByteArray bytes;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line& line = m_lines[i];
        if (!asRead)
            bytes += line.text.toUtf8();
        else
            bytes += line.kept ? line.raw : setLines[i];
        const bool last = i + 1 == m_lines.size();
        // A kept last line without a line end stays without one.
        if (!line.end.isEmpty())
            bytes += line.end;
        else if (!last || !line.kept)
            bytes += newLineEnd;
    }
    return bytes;
}

bool IniFile::Save(const QString& path, QString* error) const {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves the old file as it was.
    QSaveFile file(path);
    const QByteArray bytes = Bytes();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error) *error = file.errorString();
        // After a failure, the temporary file is discarded.
        file.cancelWriting();
        return false;
    }
    return true;
}

}  // namespace orbisk

// An INI text held as its lines, so that writing one value keeps every other
// line (other sections, other keys, comments, blank lines) exactly as it was.
//
// Lines the program does not set keep the bytes they were read as, so a file
// in another encoding, or with bytes that are no text at all, loses nothing
// when one value is written: only the lines set are encoded anew.
//
// Reading: section and key names are matched without regard to letter case;
// blanks around names and values are dropped; a value enclosed in double
// quotes loses them. Lines starting with ';' or '#' are comments. Where a
// section or key appears twice, the first one counts.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "base/TextFileDecoding.h"

namespace orbisk {

class IniFile {
public:
    IniFile() = default;
    // Any of CR LF, CR or LF ends a line.
    explicit IniFile(const QString& text);

    // A file's bytes: read as UTF-8, or GBK when they are not valid UTF-8 (the
    // same choice for every line), and kept line by line with their line ends.
    static IniFile FromBytes(const QByteArray& bytes);

    // Reads a file as FromBytes does. A missing or unreadable file gives an
    // empty document: every value then has its default.
    static IniFile Load(const QString& path);

    std::optional<QString> Value(const QString& section, const QString& key) const;
    QString Value(const QString& section, const QString& key, const QString& defaultValue) const;

    // The "key=value" lines of a section in file order, comments and blank
    // lines left out, each line as written (trimmed). None when the section is absent.
    QStringList SectionLines(const QString& section) const;

    // Sets a value: the key's line is rewritten in place; a new key goes after
    // the last entry of its section; a new section is added at the end. A value
    // with blanks at either end, or one that starts and ends with a double quote,
    // is written quoted so that it reads back unchanged. False (and nothing
    // changed) when a name or the value holds a line break, which would turn
    // into lines of their own, or a name is empty or not writable as one.
    bool SetValue(const QString& section, const QString& key, const QString& value);

    // The document with LF line ends.
    QString Text() const;

    // The document as it is written: every line not set since reading as the
    // bytes it was read as, with its own line end; each line set, in the
    // document's encoding, with the line end of the line it replaced (a new
    // line with the document's first line end). When the document's encoding
    // cannot hold a value that was set, the whole document is written as UTF-8
    // instead, so that it still reads back as one encoding.
    QByteArray Bytes() const;

    // Writes Bytes() atomically: a new file beside the old one, renamed
    // over it once complete, so a failed write leaves the old file as it was.
    // False, with the reason in `error`, when the file could not be written.
    bool Save(const QString& path, QString* error = nullptr) const;

private:
    struct Line {
        QString text;    // as decoded (or as set)
        QByteArray raw;  // the bytes read, without the line end; only while `kept`
        QByteArray end;  // the line end read ("" for a last line without one, or a new line)
        bool kept = false;
    };
    struct Entry {
        QString key;
        QString value;
    };
    static std::optional<QString> SectionName(const QString& line);
    static std::optional<Entry> ParseEntry(const QString& line);
    // Index of the section's header line, or -1.
    int FindSection(const QString& section) const;
    // One past the section's last line.
    int SectionEnd(int headerIndex) const;

    int Count() const { return static_cast<int>(m_lines.size()); }
    // The line end a new line gets.
    QByteArray NewLineEnd() const;

    std::vector<Line> m_lines;
    TextEncoding m_encoding = TextEncoding::Utf8;
};

}  // namespace orbisk

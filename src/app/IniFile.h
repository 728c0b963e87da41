// An INI text held as its lines, so that writing one value keeps every other
// line (other sections, other keys, comments, blank lines) exactly as it was.
//
// Reading: section and key names are matched without regard to letter case;
// blanks around names and values are dropped; a value enclosed in double
// quotes loses them. Lines starting with ';' or '#' are comments. Where a
// section or key appears twice, the first one counts.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace orbisk {

class IniFile {
public:
    IniFile() = default;
    // Any of CR LF, CR or LF ends a line.
    explicit IniFile(const QString& text);

    // Reads a file (UTF-8, or GBK when it is not valid UTF-8). A missing or
    // unreadable file gives an empty document: every value then has its default.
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

    // Writes the document atomically: a new file beside the old one, renamed
    // over it once complete, so a failed write leaves the old file as it was.
    // False, with the reason in `error`, when the file could not be written.
    bool Save(const QString& path, QString* error = nullptr) const;

private:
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

    QStringList m_lines;
};

}  // namespace orbisk

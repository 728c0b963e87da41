// The languages offered: Languages/Lug.idx names them, one a line, and a
// language is offered only when its NAME.isl is there. Each has a flag picture
// NAME.bmp (18 x 13, magenta transparent), blank when missing.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace orbisk {

struct LanguageEntry {
    QString Name;      // as written in the index: menu text, file base, saved value
    int Tag = 0;       // position among the offered languages, from 0; also the flag's index
    QString IslPath;   // folder + Name + ".isl"
    QString FlagPath;  // folder + Name + ".bmp" (may not exist)
};

class LanguageIndex {
public:
    static constexpr const char* kIndexFileName = "Lug.idx";
    static constexpr const char* kItemPrefix = "PM_";

    // folder: the languages folder, ending in '/'. A missing index offers nothing.
    static LanguageIndex Read(const QString& folder);
    // The same from the index's text (UTF-8, or GBK when not valid UTF-8 is the file's business).
    static LanguageIndex FromText(const QString& folder, const QString& indexText);

    const std::vector<LanguageEntry>& Entries() const { return m_entries; }
    // The entry named exactly `name` (letter case counts); none when not offered.
    std::optional<LanguageEntry> Find(const QString& name) const;

    // A name that can be a menu item's object name and a file name: letters,
    // digits and '_', not starting with a digit. Other lines are not offered.
    static bool IsValidName(const QString& name);
    // "PM_" + name, the object name of the language's menu entry.
    static QString ItemName(const QString& name);
    // The language of a menu entry's object name ("PM_Chinese" -> "Chinese"); empty for other names.
    static QString NameOfItem(const QString& itemName);

private:
    std::vector<LanguageEntry> m_entries;
};

}  // namespace orbisk

// What a language changes besides its texts: the program's title and the
// fonts of the windows. "Chinese" (exactly so, letter case counts) has a
// title and fonts of its own; every other language shares the Western ones,
// a language called "chinese" included, since the name is compared as the
// menu and the settings file write it.
#pragma once

#include <QString>

namespace orbisk {

struct LanguageLook {
    bool Chinese = false;
    // The program's title as the window system shows it (task bar, window list).
    QString AppTitle;
    // The window font every control inherits unless it sets its own.
    QString WindowFamily;
    int WindowPoints = 8;
    // The accent font of the headings and the main buttons.
    QString AccentFamily;
    bool AccentBold = true;
    // The size of the title strip's texts (LabelTitle, LabelLanguage).
    int TitlePoints = 8;

    // LabelTitle: the title, " - " and the version text of Options.ini.
    QString TitleText(const QString& appVersion) const;
};

// The product word of the title in every language.
QString ProductWord();

// Whether `name` is the Chinese language; the comparison is exact.
bool IsChineseLanguage(const QString& name);

LanguageLook LanguageLookOf(const QString& name);

}  // namespace orbisk

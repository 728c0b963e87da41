// The windows and the language files name the fonts the windows were designed
// with: "Tahoma" for the window text, "Arial" for the accents and "宋体" (the
// common Chinese font) for Chinese. A Linux machine rarely has them, so each
// name stands for the closest installed family, tried in the listed order.
// Every list holds a Chinese font: a window can show Chinese text (a file
// name, a language file) whichever of the three it uses, never as boxes.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace orbisk {

struct FontSubstitute {
    QString Family;           // the name the program asks for
    QStringList Substitutes;  // installed families that take its place, best first
};

// The three designed families and their stand-ins.
const std::vector<FontSubstitute>& DesignFontSubstitutes();

// Registers the stand-ins with Qt (QFont::insertSubstitutions). Calling it again
// adds nothing. Needs a QGuiApplication only when fonts are actually used.
void InstallFontSubstitutes();

}  // namespace orbisk

// The language menu: one entry per offered language (i18n/LanguageIndex), its
// flag as icon, object name "PM_" + name, in the order offered, so an entry's
// position is its tag and its flag's index; and the flag shown beside
// "Change Language".
#pragma once

#include "i18n/LanguageIndex.h"

#include <QPixmap>
#include <QString>
#include <functional>

class QAction;
class QLabel;
class QMenu;

namespace orbisk {

constexpr int kFlagWidth = 18;
constexpr int kFlagHeight = 13;

// A flag picture with magenta (255, 0, 255) transparent; a blank white flag
// when the file is missing or unreadable, so flags and tags stay in step.
QPixmap LoadLanguageFlag(const QString& path);

// Fills `menu` (emptied first) from folder + "Lug.idx"; every entry calls
// `onClick` with itself. The entries belong to the menu's parent window, as
// language files address them by name. Returns what was offered.
LanguageIndex BuildLanguageMenu(QMenu* menu, const QString& folder, const std::function<void(QAction*)>& onClick);

// The entry whose object name minus its first three characters is `name`
// exactly (letter case counts); null when none.
QAction* FindLanguageItem(QMenu* menu, const QString& name);

// An entry's tag: its position among the offered languages, which is also its
// flag's index; -1 for an action not in the menu.
int LanguageItemTag(const QMenu* menu, const QAction* item);

// Shows the flag of the entry with tag `index` in `image` (18 x 13); nothing
// when the menu has no such entry.
void ShowLanguageFlag(QLabel* image, QMenu* menu, int index);

}  // namespace orbisk

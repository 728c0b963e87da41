// The widget side of switching a window's language beyond its section: the
// selections an applied item list would lose, and the title and fonts of the
// main window by language (i18n/LanguageLook). Controls are found by their
// objectName, as the language files find them; a control the window lacks is
// passed over.
#pragma once

#include "i18n/LanguageLook.h"

#include <QString>
#include <QStringList>
#include <vector>

class QObject;
class QWidget;

namespace orbisk {

// The selected positions of some lists of a window, taken when made and put
// back by Restore: a language replaces their items, and with them the
// selection, though the choices mean the same as before.
class KeptSelections {
public:
    KeptSelections(QWidget* window, const QStringList& names);
    void Restore() const;

private:
    struct Kept {
        QObject* List;
        int Index;
    };
    std::vector<Kept> m_kept;
};

// The selected position of a combo box, list or radio group ("ItemIndex");
// -1 for none or for an object that has no selection.
int SelectedIndexOf(const QObject* list);
void SelectIndexOf(QObject* list, int index);

// The main window's title, the title strip's text (with the version) and the
// fonts of its headings and main buttons for a language.
void ApplyMainWindowLook(QWidget* window, const LanguageLook& look, const QString& appVersion);

}  // namespace orbisk

// The main window's wiring of its language: the language menu beside the
// title, switching, and the saved language at start. The rules are in i18n/.
#include <QAction>
#include <QLabel>
#include <QMenu>

#include "app/widgets/MainWindow.h"
#include "i18n/LanguageLook.h"
#include "i18n/LanguageMessages.h"
#include "i18n/LanguageSwitch.h"
#include "i18n/widgets/FormLanguage.h"
#include "i18n/widgets/LanguageMenu.h"
#include "i18n/widgets/WindowLanguage.h"
#include "output/widgets/SettingsPanel.h"
#include "preview/widgets/PreviewNavigation.h"
#include "preview/widgets/SourcePreview.h"

namespace orbisk {

void MainWindow::ApplySavedLanguage() {
    // Not offered (no index, no such line, no file): the designed English texts
    // stay, and the saved name is written back unchanged at close.
    if (QAction* item = FindLanguageItem(m_language.Menu, m_currentLanguage))
        ApplyLanguage(m_currentLanguage, LanguageItemTag(m_language.Menu, item));
}

void MainWindow::LanguageChosen(QAction* item) {
    const std::optional<QString> name = LanguageToApply(item->objectName(), m_currentLanguage);
    if (!name) return;
    ApplyLanguage(*name, LanguageItemTag(m_language.Menu, item));
    // Kept at once: a choice the settings file cannot hold is told now, while
    // the user can still do something about it, not only at close.
    if (m_currentLanguage == *name) SaveSettings();
}

void MainWindow::ShowLanguageMenu() {
    // Below the flag, one pixel left of it and one below.
    m_language.Menu->popup(m_language.Flag->mapToGlobal(QPoint(-1, m_language.Flag->height() + 1)));
}

void MainWindow::ApplyLanguage(const QString& name, int flagIndex) {
    const std::optional<QString> path = ExistingLanguageFile(m_folders.LanguagesFolder, name);
    if (!path) return;
    m_currentLanguage = name;
    // The panel's change handlers ignore what follows.
    const FlagScope updating = m_updating.Raise();
    // New item texts for these lists mean the same choices in the same places.
    const KeptSelections kept(this, {"ComboBoxPostion", "RadioGroupSize", "ComboBoxFlip"});

    LoadMessages(m_messages, *path);
    ApplyFormLanguage(this, *path);
    ShowLanguageFlag(m_language.Flag, m_language.Menu, flagIndex);
    kept.Restore();

    // What code sets comes after the section, so the section cannot keep it.
    m_settingsPanel->RelabelAutoItems(m_messages.Text("MS_Auto"));
    m_navigation->RelabelPreviewButton();
    m_preview->RelabelStatusLine();
    m_boxes.SetButtonTexts({m_messages.Text("MS_OK"), m_messages.Text("MS_Yes"), m_messages.Text("MS_No")});
    ApplyMainWindowLook(this, LanguageLookOf(name), m_appVersion);
}

}  // namespace orbisk

#include "i18n/widgets/WindowLanguage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QVariant>
#include <QWidget>

namespace orbisk {

int SelectedIndexOf(const QObject* list) {
    if (auto* combo = qobject_cast<const QComboBox*>(list)) return combo->currentIndex();
    if (auto* rows = qobject_cast<const QListWidget*>(list)) return rows->currentRow();
    // A radio group declares its selection as the property of that name.
    const QVariant own = list ? list->property("ItemIndex") : QVariant();
    return own.isValid() ? own.toInt() : -1;
}

void SelectIndexOf(QObject* list, int index) {
    if (auto* combo = qobject_cast<QComboBox*>(list)) return combo->setCurrentIndex(index);
    if (auto* rows = qobject_cast<QListWidget*>(list)) return rows->setCurrentRow(index);
    if (list && list->property("ItemIndex").isValid()) list->setProperty("ItemIndex", index);
}

KeptSelections::KeptSelections(QWidget* window, const QStringList& names) {
    for (const QString& name : names)
        if (QObject* list = window->findChild<QObject*>(name)) m_kept.push_back({list, SelectedIndexOf(list)});
}

void KeptSelections::Restore() const {
    for (const Kept& kept : m_kept) SelectIndexOf(kept.List, kept.Index);
}

namespace {

// Changes only what is given of a control's own font; the rest stays as set.
void SetFontParts(QWidget* window, const char* name, const QString& family, int points, int bold) {
    auto* control = window->findChild<QWidget*>(QString::fromLatin1(name));
    if (!control) return;
    QFont font = control->font();
    font.setFamily(family);
    if (points > 0) font.setPointSize(points);
    if (bold >= 0) font.setBold(bold != 0);
    control->setFont(font);
}

constexpr int kKeepSize = 0;
constexpr int kKeepStyle = -1;

}  // namespace

void ApplyMainWindowLook(QWidget* window, const LanguageLook& look, const QString& appVersion) {
    window->setWindowTitle(look.AppTitle);
    if (auto* title = window->findChild<QLabel*>(QStringLiteral("LabelTitle")))
        title->setText(look.TitleText(appVersion));

    QFont windowFont = window->font();
    windowFont.setFamily(look.WindowFamily);
    windowFont.setPointSize(look.WindowPoints);
    window->setFont(windowFont);

    const int accentBold = look.AccentBold ? 1 : 0;
    for (const char* name : {"LabelTitle", "LabelLanguage"}) {
        SetFontParts(window, name, look.WindowFamily, look.TitlePoints, kKeepStyle);
        // The title strip's bold texts are drawn unhinted: the Chinese font has no
        // bold face, and hinting its emboldened Latin letters at this size closes
        // the gap above the stem of an "i", so "Orbisk" would read "Orblsk".
        if (auto* label = window->findChild<QWidget*>(QLatin1String(name))) {
            QFont font = label->font();
            font.setHintingPreference(QFont::PreferNoHinting);
            label->setFont(font);
        }
    }
    for (const char* name : {"LabelSource", "LabelOutput"})
        SetFontParts(window, name, look.AccentFamily, kKeepSize, kKeepStyle);
    for (const char* name : {"BtnAdd", "BtnClear", "BtnSave"})
        SetFontParts(window, name, look.AccentFamily, kKeepSize, accentBold);
    for (const char* name : {"BtnSetStart", "BtnSetEnd"})
        SetFontParts(window, name, look.AccentFamily, look.WindowPoints, kKeepStyle);
    for (const char* name : {"LabelVideo", "LabelAudio"})
        SetFontParts(window, name, look.WindowFamily, look.WindowPoints, accentBold);
}

}  // namespace orbisk

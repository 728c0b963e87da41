/*
 * Builds the Auto Cut dialog at fixed design coordinates, reads its two spin edits and its check
 * box back as an AutoCutChoice, and centres it on its owner's window each time it is shown.
 * ShowAutoCutDialog makes a fresh dialog for every use, lets the caller's prepare step relabel it,
 * sets the caption after that, and returns a choice only when exec ends with Accepted.
 * ApplyAutoCutLanguage is what a prepare step can call: it applies the form language and, for
 * Chinese only, a different font.
 */
#include "preview/widgets/AutoCutDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <functional>

#include "i18n/LanguageLook.h"
#include "i18n/LanguageSwitch.h"
#include "i18n/widgets/FormLanguage.h"

namespace orbisk {

namespace {

// Sets the objectName and the geometry, then returns the widget with the type it was given, so the
// caller keeps a typed pointer.
template <typename T>
T* Named(T* widget, const char* name, const QRect& geometry) {
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

// Whole seconds from 0 up to maximum, ten per arrow step. The head allows 60 and the end 3600.
QSpinBox* SecondsEdit(QWidget* parent, const char* name, int top, int maximum) {
    auto* edit = Named(new QSpinBox(parent), name, QRect(132, top, 110, 24));
    edit->setRange(0, maximum);
    edit->setSingleStep(10);
    edit->setValue(0);
    return edit;
}

}  // namespace

AutoCutDialog::AutoCutDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("FrmAutoCut");
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);
    QFont designFont(QStringLiteral("Tahoma"));
    designFont.setPointSize(8);
    setFont(designFont);

    m_headLabel = Named(new QLabel("Cut from head:", this), "LabelTop", QRect(16, 18, 112, 18));
    m_headSpin = SecondsEdit(this, "SpinEditHead", 15, 60);
    m_headUnitLabel = Named(new QLabel("sec", this), "LabelSec1", QRect(250, 18, 60, 18));

    m_endLabel = Named(new QLabel("Cut from end:", this), "LabelEnd", QRect(16, 54, 112, 18));
    m_endSpin = SecondsEdit(this, "SpinEditEnd", 51, 3600);
    m_endUnitLabel = Named(new QLabel("sec", this), "LabelSec2", QRect(250, 54, 60, 18));

    m_allRowsCheck = Named(new QCheckBox("Apply to all tasks", this), "CheckBoxApply", QRect(16, 86, 292, 20));

    m_okButton = Named(new QPushButton("OK", this), "BtnOk", QRect(140, 116, 80, 26));
    m_cancelButton = Named(new QPushButton("Cancel", this), "BtnCancel", QRect(228, 116, 80, 26));
    m_okButton->setDefault(true);
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

AutoCutChoice AutoCutDialog::Choice() const {
    return AutoCutChoice{m_headSpin->value(), m_endSpin->value(), m_allRowsCheck->isChecked()};
}

void AutoCutDialog::showEvent(QShowEvent* event) {
    // Centred on the window that opened it, whatever the screen.
    if (QWidget* owner = parentWidget()) {
        // window() is the top-level window holding the owner, so the dialog centres on the whole
        // window even when a nested widget opened it.
        const QRect frame = owner->window()->geometry();
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
}

void ApplyAutoCutLanguage(AutoCutDialog& dialog, const QString& languagesFolder, const QString& languageName) {
    const std::optional<QString> path = ExistingLanguageFile(languagesFolder, languageName);
    // Without a language file, neither the form language nor the font change is applied.
    if (!path) {
        NameControlsByTheirTips(&dialog);
        return;
    }
    ApplyFormLanguage(&dialog, *path);
    // Only a Chinese language changes the font. The family and point size come from that
    // language's look, and the font's other properties stay as they were.
    if (!IsChineseLanguage(languageName)) return;
    const LanguageLook look = LanguageLookOf(languageName);
    QFont font = dialog.font();
    font.setFamily(look.WindowFamily);
    font.setPointSize(look.WindowPoints);
    dialog.setFont(font);
}

std::optional<AutoCutChoice> ShowAutoCutDialog(QWidget* owner, const QString& caption,
                                               const std::function<void(AutoCutDialog&)>& prepare) {
    AutoCutDialog dialog(owner);
    if (prepare) prepare(dialog);
    // The caption is set after prepare, so it wins over any title that a language file gave the
    // dialog.
    dialog.setWindowTitle(caption);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // A value typed beyond the limits is held by the spin edit itself.
    return dialog.Choice();
}

}  // namespace orbisk

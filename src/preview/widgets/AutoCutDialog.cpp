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

template <typename T>
T* Named(T* widget, const char* name, const QRect& geometry) {
    widget->setObjectName(name);
    widget->setGeometry(geometry);
    return widget;
}

QSpinBox* SecondsEdit(QWidget* parent, const char* name, int top, int maximum) {
    auto* edit = Named(new QSpinBox(parent), name, QRect(132, top, 110, 24));
    edit->setRange(0, maximum);
    edit->setSingleStep(10);
    edit->setValue(0);
    return edit;
}

}  // namespace

AutoCutDialog::AutoCutDialog(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("FrmAutoCut");
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);
    QFont designFont(QStringLiteral("Tahoma"));
    designFont.setPointSize(8);
    setFont(designFont);

    LabelTop = Named(new QLabel("Cut from head:", this), "LabelTop", QRect(16, 18, 112, 18));
    SpinEditHead = SecondsEdit(this, "SpinEditHead", 15, 60);
    LabelSec1 = Named(new QLabel("sec", this), "LabelSec1", QRect(250, 18, 60, 18));

    LabelEnd = Named(new QLabel("Cut from end:", this), "LabelEnd", QRect(16, 54, 112, 18));
    SpinEditEnd = SecondsEdit(this, "SpinEditEnd", 51, 3600);
    LabelSec2 = Named(new QLabel("sec", this), "LabelSec2", QRect(250, 54, 60, 18));

    CheckBoxApply = Named(new QCheckBox("Apply to all tasks", this), "CheckBoxApply", QRect(16, 86, 292, 20));

    BtnOk = Named(new QPushButton("OK", this), "BtnOk", QRect(140, 116, 80, 26));
    BtnCancel = Named(new QPushButton("Cancel", this), "BtnCancel", QRect(228, 116, 80, 26));
    BtnOk->setDefault(true);
    connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void AutoCutDialog::showEvent(QShowEvent* event) {
    // Centred on the window that opened it, whatever the screen.
    if (QWidget* owner = parentWidget()) {
        const QRect frame = owner->window()->geometry();
        move(frame.center() - QPoint(width() / 2, height() / 2));
    }
    QDialog::showEvent(event);
}

void ApplyAutoCutLanguage(AutoCutDialog& dialog, const QString& languagesFolder, const QString& languageName) {
    const std::optional<QString> path = ExistingLanguageFile(languagesFolder, languageName);
    if (!path) {
        NameControlsByTheirTips(&dialog);
        return;
    }
    ApplyFormLanguage(&dialog, *path);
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
    dialog.setWindowTitle(caption);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // A value typed beyond the limits is held by the spin edit itself.
    return AutoCutChoice{dialog.SpinEditHead->value(), dialog.SpinEditEnd->value(),
                          dialog.CheckBoxApply->isChecked()};
}

}  // namespace orbisk

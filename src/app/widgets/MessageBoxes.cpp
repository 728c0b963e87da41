/*
 * Shows notices, yes-or-no questions and errors as modal Qt message boxes whose buttons carry
 * texts from the language files. Every kind goes through Show. When an answerer is set, Show hands
 * the call to it and no box appears. For a box that is shown, a notice or error always yields
 * true, and only a question's result depends on the button pressed.
 */
#include "app/widgets/MessageBoxes.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <utility>

namespace orbisk {

TMessageBoxes::TMessageBoxes(QWidget* parent) : m_parent(parent) {}

void TMessageBoxes::SetAnswerer(Answerer answerer) { m_answerer = std::move(answerer); }

void TMessageBoxes::SetButtonTexts(const TButtonTexts& texts) { m_buttons = texts; }

void TMessageBoxes::ShowNotice(const QString& text, const QString& caption) { Show(Notice, text, caption); }

bool TMessageBoxes::AskQuestion(const QString& text, const QString& caption) { return Show(Question, text, caption); }

void TMessageBoxes::ShowError(const QString& text, const QString& caption) { Show(Error, text, caption); }

std::unique_ptr<QMessageBox> TMessageBoxes::MakeBox(TKind kind, const QString& text, const QString& caption) const {
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if (kind == Question) {
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
    } else if (kind == Error) {
        icon = QMessageBox::Critical;
    }
    auto box = std::make_unique<QMessageBox>(icon, caption, text, buttons, m_parent);
    // A question defaults to No, so pressing Enter declines.
    box->setDefaultButton(kind == Question ? QMessageBox::No : QMessageBox::Ok);
    // Qt names its standard buttons in English unless its own translations are
    // installed and loaded; the language files name them in the language chosen.
    const std::pair<QMessageBox::StandardButton, const QString*> names[] = {
        {QMessageBox::Ok, &m_buttons.Ok}, {QMessageBox::Yes, &m_buttons.Yes}, {QMessageBox::No, &m_buttons.No}};
    for (const auto& [which, name] : names) {
        // An empty text keeps Qt's own name. button() is null for a button the box lacks, such as
        // Yes on a notice.
        if (QAbstractButton* button = box->button(which); button && !name->isEmpty()) button->setText(*name);
    }
    return box;
}

bool TMessageBoxes::Show(TKind kind, const QString& text, const QString& caption) {
    if (m_answerer) return m_answerer(kind, text, caption);
    const std::unique_ptr<QMessageBox> box = MakeBox(kind, text, caption);
    const int answer = box->exec();
    // exec returns the standard button pressed. A question box closed any other way counts as No.
    return kind != Question || answer == QMessageBox::Yes;
}

}  // namespace orbisk

#include "app/widgets/MessageBoxes.h"

#include <QMessageBox>
#include <utility>

namespace orbisk {

TMessageBoxes::TMessageBoxes(QWidget* parent) : m_parent(parent) {}

void TMessageBoxes::SetAnswerer(Answerer answerer) { m_answerer = std::move(answerer); }

void TMessageBoxes::ShowNotice(const QString& text, const QString& caption) { Show(Notice, text, caption); }

bool TMessageBoxes::AskQuestion(const QString& text, const QString& caption) { return Show(Question, text, caption); }

void TMessageBoxes::ShowError(const QString& text, const QString& caption) { Show(Error, text, caption); }

bool TMessageBoxes::Show(TKind kind, const QString& text, const QString& caption) {
    if (m_answerer) return m_answerer(kind, text, caption);
    switch (kind) {
        case Notice:
            QMessageBox::information(m_parent, caption, text, QMessageBox::Ok);
            return true;
        case Question:
            return QMessageBox::question(m_parent, caption, text, QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::No) == QMessageBox::Yes;
        case Error:
            QMessageBox::critical(m_parent, caption, text, QMessageBox::Ok);
            return true;
    }
    return false;
}

}  // namespace orbisk

#include "base/widgets/MessageBoxes.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <utility>

namespace orbisk {

namespace {

// The name with the access key the button has in every language: marked on its
// first letter where that is the key ("&Yes"), else after the name ("是(&Y)").
QString WithAccessKey(const QString& name, QChar key) {
    if (key.isNull() || name.contains(u'&')) return name;
    if (name.front().toUpper() == key) return u'&' + name;
    return name + QStringLiteral("(&") + key + u')';
}

}  // namespace

MessageBoxes::MessageBoxes(QWidget* parent) : m_parent(parent) {}

void MessageBoxes::SetAnswerer(Answerer answerer) { m_answerer = std::move(answerer); }

void MessageBoxes::SetButtonTexts(const ButtonTexts& texts) { m_buttons = texts; }

void MessageBoxes::ShowNotice(const QString& text, const QString& caption) { Show(Notice, text, caption); }

bool MessageBoxes::AskQuestion(const QString& text, const QString& caption) { return Show(Question, text, caption); }

void MessageBoxes::ShowError(const QString& text, const QString& caption) { Show(Error, text, caption); }

std::unique_ptr<QMessageBox> MessageBoxes::MakeBox(Kind kind, const QString& text, const QString& caption) const {
    QMessageBox::Icon icon = QMessageBox::Information;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    if (kind == Question) {
        icon = QMessageBox::Question;
        buttons = QMessageBox::Yes | QMessageBox::No;
    } else if (kind == Error) {
        icon = QMessageBox::Critical;
    }
    auto box = std::make_unique<QMessageBox>(icon, caption, text, buttons, m_parent);
    box->setDefaultButton(kind == Question ? QMessageBox::No : QMessageBox::Ok);
    // Qt names its standard buttons in English unless its own translations are
    // installed and loaded; the language files name them in the language chosen.
    const struct {
        QMessageBox::StandardButton which;
        const QString* name;
        QChar key;  // Qt's own access key of the button (Alt+Y answers Yes), none for OK
    } names[] = {{QMessageBox::Ok, &m_buttons.Ok, QChar()},
                 {QMessageBox::Yes, &m_buttons.Yes, u'Y'},
                 {QMessageBox::No, &m_buttons.No, u'N'}};
    for (const auto& entry : names) {
        QAbstractButton* button = box->button(entry.which);
        if (button && !entry.name->isEmpty()) button->setText(WithAccessKey(*entry.name, entry.key));
    }
    return box;
}

bool MessageBoxes::Show(Kind kind, const QString& text, const QString& caption) {
    if (m_answerer) return m_answerer(kind, text, caption);
    const std::unique_ptr<QMessageBox> box = MakeBox(kind, text, caption);
    const int answer = box->exec();
    return kind != Question || answer == QMessageBox::Yes;
}

}  // namespace orbisk

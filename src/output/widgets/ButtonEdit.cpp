/*
 * Puts a trailing icon action on the line edit, names it after the edit plus "Button", and
 * forwards its trigger as ButtonClicked.
 */
#include "output/widgets/ButtonEdit.h"

#include <QAction>

namespace orbisk {

ButtonEdit::ButtonEdit(const QString& name, const QIcon& buttonIcon, QWidget* parent) : QLineEdit(parent) {
    setObjectName(name);
    m_button = addAction(buttonIcon, QLineEdit::TrailingPosition);
    m_button->setObjectName(name + "Button");
    connect(m_button, &QAction::triggered, this, &ButtonEdit::ButtonClicked);
}

}  // namespace orbisk

// A one-line edit with a button at its right end (the folder button of
// EditPath, the file button of EditPathWatermark). The button's action is
// named after the edit with "Button" appended.
#pragma once

#include <QLineEdit>

class QAction;

namespace orbisk {

class ButtonEdit : public QLineEdit {
    Q_OBJECT
public:
    ButtonEdit(const QString& name, const QIcon& buttonIcon, QWidget* parent = nullptr);

    QAction* Button() const { return m_button; }

signals:
    void ButtonClicked();

private:
    QAction* m_button;
};

}  // namespace orbisk

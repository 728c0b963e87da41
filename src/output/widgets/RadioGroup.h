// A framed group of radio buttons addressed by item index, as the size rule
// RadioGroupSize is: Items replaces the choices, ItemIndex selects one.
#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;

namespace orbisk {

class RadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)
public:
    RadioGroup(const QString& name, const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    QStringList Items() const;
    void SetItems(const QStringList& items);
    int ItemIndex() const;
    void SetItemIndex(int index);  // -1 clears the choice

signals:
    // The user clicked a choice.
    void Clicked();

private:
    QButtonGroup* m_group;
};

}  // namespace orbisk

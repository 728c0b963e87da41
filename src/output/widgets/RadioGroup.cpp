/*
 * Keeps the radio buttons in a QButtonGroup whose ids are the item indexes, so checkedId is the
 * selected index and -1 means no choice. SetItems deletes and rebuilds the buttons, keeping the
 * earlier index while it still fits the new list.
 */
#include "output/widgets/RadioGroup.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QRadioButton>

namespace orbisk {

RadioGroup::RadioGroup(const QString& name, const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), m_group(new QButtonGroup(this)) {
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    SetItems(items);
    // Only user clicks reach Clicked: idClicked follows a button's clicked signal, which
    // setChecked from SetItemIndex does not send.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int) { emit Clicked(); });
}

QStringList RadioGroup::Items() const {
    QStringList items;
    for (QAbstractButton* button : m_group->buttons()) items << button->text();
    return items;
}

void RadioGroup::SetItems(const QStringList& items) {
    // Read before the old buttons go; with 3 items and index 2, a new list of two items gives -1
    // and clears the choice, while index 1 stays checked.
    const int index = ItemIndex();
    for (QAbstractButton* button : m_group->buttons()) {
        m_group->removeButton(button);
        delete button;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        // Buttons are named after the group plus their index, e.g. RadioGroupSize0 for Stretch.
        button->setObjectName(objectName() + QString::number(i));
        m_group->addButton(button, i);
        layout()->addWidget(button);
    }
    SetItemIndex(index < items.size() ? index : -1);
}

int RadioGroup::ItemIndex() const { return m_group->checkedId(); }

void RadioGroup::SetItemIndex(int index) {
    QAbstractButton* button = m_group->button(index);
    if (button) {
        button->setChecked(true);
        return;
    }
    // A group keeps one button checked; clearing needs the exclusivity off for a moment.
    m_group->setExclusive(false);
    for (QAbstractButton* b : m_group->buttons()) b->setChecked(false);
    m_group->setExclusive(true);
}

}  // namespace orbisk

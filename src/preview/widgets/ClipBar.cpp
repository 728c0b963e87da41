#include "preview/widgets/ClipBar.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace orbisk {

namespace {

QPushButton* Button(QWidget* parent, const char* name, const char* text, QRect geometry) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    button->setEnabled(false);
    return button;
}

QLabel* TimeLabel(QWidget* parent, const char* name, QRect geometry) {
    auto* label = new QLabel("N/A", parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(geometry);
    label->setEnabled(false);
    return label;
}

}  // namespace

ClipBar::ClipBar(QWidget* parent) : QWidget(parent) {
    setObjectName("PanelClip");
    setFixedSize(kWidth, kHeight);

    CheckBoxCut = new QCheckBox(this);
    CheckBoxCut->setObjectName("CheckBoxCut");
    CheckBoxCut->setGeometry(0, 2, 20, 22);
    CheckBoxCut->setEnabled(false);
    LabelCutClip = new QLabel("Cut clip", this);
    LabelCutClip->setObjectName("LabelCutClip");
    LabelCutClip->setGeometry(22, 2, 120, 22);
    LabelCutClip->installEventFilter(this);
    BtnAutoCut = Button(this, "BtnAutoCut", "Auto Cut", QRect(kWidth - 90, 0, 90, 25));

    BtnSetStart = Button(this, "BtnSetStart", "Set Start", QRect(0, 27, 70, 25));
    LabelStart = TimeLabel(this, "LabelStart", QRect(72, 28, 88, 23));
    BtnGotoStart = Button(this, "BtnGotoStart", "...", QRect(162, 27, 28, 25));
    BtnSetEnd = Button(this, "BtnSetEnd", "Set End", QRect(198, 27, 70, 25));
    LabelEnd = TimeLabel(this, "LabelEnd", QRect(270, 28, 88, 23));
    BtnGotoEnd = Button(this, "BtnGotoEnd", "...", QRect(360, 27, 28, 25));
}

bool ClipBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LabelCutClip && event->type() == QEvent::MouseButtonRelease) {
        if (CheckBoxCut->isEnabled()) CheckBoxCut->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace orbisk

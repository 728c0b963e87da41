/*
 * Lays out the clip bar at fixed positions: the check box and its caption on the top row with Auto
 * Cut at the right edge, and below them two identical groups of set button, time label and goto
 * button. Every control starts disabled except the caption. The caption forwards its clicks to the
 * box through an event filter, and Auto Cut's click is re-emitted as AutoCutClicked.
 */
#include "preview/widgets/ClipBar.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace orbisk {

namespace {

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& text, QRect geometry) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    // Starts disabled; EnableMarks switches the marks' buttons on and off together.
    button->setEnabled(false);
    return button;
}

QLabel* MakeTimeLabel(QWidget* parent, const QString& name, QRect geometry) {
    // N/A until a mark is set; the goto jump refuses to act while the label still reads this.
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

    m_clipCheck = new QCheckBox(this);
    m_clipCheck->setObjectName("CheckBoxCut");
    m_clipCheck->setGeometry(0, 2, 20, 22);
    m_clipCheck->setEnabled(false);
    m_clipCaption = new QLabel("Cut clip", this);
    m_clipCaption->setObjectName("LabelCutClip");
    m_clipCaption->setGeometry(22, 2, 120, 22);
    m_clipCaption->installEventFilter(this);
    m_autoCutButton = MakeButton(this, "BtnAutoCut", "Auto Cut", QRect(kWidth - 90, 0, 90, 25));
    connect(m_autoCutButton, &QPushButton::clicked, this, &ClipBar::AutoCutClicked);

    m_start = MakeClipEnd("Start", 0);
    // Each group spans 190 pixels (70 + 2 + 88 + 2 + 28), so the end group starting at 198
    // finishes at 388, the bar's fixed width.
    m_end = MakeClipEnd("End", 198);
}

ClipBar::ClipEnd ClipBar::MakeClipEnd(const QString& which, int left) {
    return {MakeButton(this, "BtnSet" + which, "Set " + which, QRect(left, 27, 70, 25)),
            MakeTimeLabel(this, "Label" + which, QRect(left + 72, 28, 88, 23)),
            MakeButton(this, "BtnGoto" + which, "...", QRect(left + 162, 27, 28, 25))};
}

bool ClipBar::ClipOn() const { return m_clipCheck->isEnabled() && m_clipCheck->isChecked(); }

QString ClipBar::AutoCutCaption() const { return m_autoCutButton->text(); }

void ClipBar::EnableMarks(bool on) {
    // The check box itself is left as it is; only the controls that depend on it change.
    for (const ClipEnd* end : {&m_start, &m_end}) {
        end->SetButton->setEnabled(on);
        end->TimeLabel->setEnabled(on);
        end->GotoButton->setEnabled(on);
    }
    m_autoCutButton->setEnabled(on);
}

bool ClipBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_clipCaption && event->type() == QEvent::MouseButtonRelease) {
        // A release on the caption is swallowed even while the box is disabled, so the label never
        // handles it itself.
        if (m_clipCheck->isEnabled()) m_clipCheck->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace orbisk

// The clip controls of the output panel: the "Cut clip" box, the two marks
// with their time labels and "..." jumps, and "Auto Cut". All disabled until a
// source is open; their behaviour belongs to the preview.
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace orbisk {

class ClipBar : public QWidget {
    Q_OBJECT
public:
    explicit ClipBar(QWidget* parent = nullptr);

    QCheckBox* CheckBoxCut = nullptr;
    QLabel* LabelCutClip = nullptr;
    QPushButton* BtnSetStart = nullptr;
    QLabel* LabelStart = nullptr;
    QPushButton* BtnGotoStart = nullptr;
    QPushButton* BtnSetEnd = nullptr;
    QLabel* LabelEnd = nullptr;
    QPushButton* BtnGotoEnd = nullptr;
    QPushButton* BtnAutoCut = nullptr;

    static constexpr int kWidth = 388;
    static constexpr int kHeight = 52;

protected:
    // The caption beside the box clicks the box, as a check box's own text would.
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace orbisk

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

    // The clip is on: its box both enabled and checked.
    bool ClipOn() const;
    // "Auto Cut" as the current language words it (the dialog's title).
    QString AutoCutCaption() const;

    static constexpr int kWidth = 388;
    static constexpr int kHeight = 52;

protected:
    // The caption beside the box clicks the box, as a check box's own text would.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void AutoCutClicked();

private:
    // The preview's behaviour drives these controls; nothing else reaches them.
    friend class SourcePreview;
    friend class PreviewNavigation;
    QCheckBox* m_clipCheck = nullptr;
    QLabel* m_clipCaption = nullptr;
    QPushButton* m_setStartButton = nullptr;
    QLabel* m_startLabel = nullptr;
    QPushButton* m_gotoStartButton = nullptr;
    QPushButton* m_setEndButton = nullptr;
    QLabel* m_endLabel = nullptr;
    QPushButton* m_gotoEndButton = nullptr;
    QPushButton* m_autoCutButton = nullptr;
};

}  // namespace orbisk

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

    // The marks' controls and Auto Cut: usable only while the clip box is ticked.
    void EnableMarks(bool on);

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
    // One end of the clip: "Set Start" marks it, the label shows its time and
    // "..." goes to it.
    struct ClipEnd {
        QPushButton* SetButton = nullptr;
        QLabel* TimeLabel = nullptr;
        QPushButton* GotoButton = nullptr;
    };
    // which: "Start" or "End", as the controls' objectNames and texts say it.
    ClipEnd MakeClipEnd(const QString& which, int left);

    // The preview's behaviour drives these controls; nothing else reaches them.
    friend class SourcePreview;
    friend class PreviewNavigation;
    QCheckBox* m_clipCheck = nullptr;
    QLabel* m_clipCaption = nullptr;
    ClipEnd m_start;
    ClipEnd m_end;
    QPushButton* m_autoCutButton = nullptr;
};

}  // namespace orbisk

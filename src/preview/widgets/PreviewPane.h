// The preview under the task list: the picture (m_pictureFrame holding m_picture,
// with m_idleBackground showing through while no frame is on show), the slider, the
// three step buttons, the time and size labels, the preview-mode button with
// its menu, and the status line. Only the controls and their layout; the
// preview's behaviour lives in SourcePreview.
#pragma once

#include <QWidget>

class QLabel;
class QMenu;
class QAction;
class QPushButton;
class QToolButton;

namespace orbisk {

class ImageView;
class TrackBar;

class PreviewPane : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPane(QWidget* parent = nullptr);

    static constexpr int kWidth = 436;
    static constexpr int kHeight = 317;

private:
    // The step buttons under the slider, left to right.
    struct StepButtons {
        QToolButton* PreviousKeyFrame = nullptr;
        QToolButton* NextFrame = nullptr;
        QToolButton* NextKeyFrame = nullptr;
    };
    // The preview-mode button and its menu of the two modes.
    struct ModeMenu {
        QPushButton* Button = nullptr;
        QMenu* Menu = nullptr;
        QAction* OutputLook = nullptr;
        QAction* SourceFrame = nullptr;
    };

    // The preview's behaviour drives these controls; nothing else reaches them.
    friend class SourcePreview;
    friend class PreviewNavigation;
    QLabel* m_idleBackground = nullptr;
    QWidget* m_pictureFrame = nullptr;
    ImageView* m_picture = nullptr;
    TrackBar* m_slider = nullptr;
    StepButtons m_steps;
    QLabel* m_timeLabel = nullptr;
    QLabel* m_sizeLabel = nullptr;
    ModeMenu m_mode;
    QLabel* m_statusLabel = nullptr;
};

}  // namespace orbisk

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
    // The preview's behaviour drives these controls; nothing else reaches them.
    friend class SourcePreview;
    friend class PreviewNavigation;
    QLabel* m_idleBackground = nullptr;
    QWidget* m_pictureFrame = nullptr;
    ImageView* m_picture = nullptr;
    TrackBar* m_slider = nullptr;
    QToolButton* m_previousKeyFrameButton = nullptr;
    QToolButton* m_nextFrameButton = nullptr;
    QToolButton* m_nextKeyFrameButton = nullptr;
    QLabel* m_timeLabel = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QPushButton* m_modeButton = nullptr;
    QMenu* m_modeMenu = nullptr;
    QAction* m_outputLookAction = nullptr;
    QAction* m_sourceFrameAction = nullptr;
    QLabel* m_statusLabel = nullptr;
};

}  // namespace orbisk

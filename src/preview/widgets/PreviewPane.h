// The preview under the task list: the picture (PanelViewBk holding ImagePrev,
// with ImageViewBk showing through while no frame is on show), the slider, the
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

    QLabel* ImageViewBk = nullptr;
    QWidget* PanelViewBk = nullptr;
    ImageView* ImagePrev = nullptr;
    TrackBar* TrackBarPlay = nullptr;
    QToolButton* BtnPrvKeyFrame = nullptr;
    QToolButton* BtnNextFrame = nullptr;
    QToolButton* BtnNextKeyFrame = nullptr;
    QLabel* LabelPTS = nullptr;
    QLabel* LabelVideoSize = nullptr;
    QPushButton* BtnPreview = nullptr;
    QMenu* PopupMenuPreview = nullptr;
    QAction* PM_OutputVideo = nullptr;
    QAction* PM_SourceVideo = nullptr;
    QLabel* LabelFile = nullptr;

    static constexpr int kWidth = 436;
    static constexpr int kHeight = 317;
};

}  // namespace orbisk

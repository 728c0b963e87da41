#include "preview/widgets/PreviewPane.h"

#include <QAction>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "preview/widgets/ImageView.h"
#include "preview/widgets/TrackBar.h"

namespace orbisk {

namespace {

// What the picture area shows while no source is open: a calm dark ground
// with a faint play sign.
QPixmap EmptyViewPicture(QSize size) {
    QPixmap pixmap(size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient ground(0, 0, 0, size.height());
    ground.setColorAt(0, QColor(52, 64, 82));
    ground.setColorAt(1, QColor(28, 36, 48));
    painter.fillRect(pixmap.rect(), ground);
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    painter.setPen(QPen(QColor(255, 255, 255, 60), 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 34, 34);
    QPainterPath play;
    play.moveTo(centre + QPointF(-10, -16));
    play.lineTo(centre + QPointF(18, 0));
    play.lineTo(centre + QPointF(-10, 16));
    play.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 60));
    painter.drawPath(play);
    return pixmap;
}

QToolButton* StepButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const char* hint) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(QString::fromUtf8(hint));
    button->setAutoRaise(false);
    button->setEnabled(false);
    return button;
}

QLabel* FramedLabel(QWidget* parent, const char* name, const char* text) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setObjectName(name);
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

PreviewPane::PreviewPane(QWidget* parent) : QWidget(parent) {
    setObjectName("PanelPreview");
    setFixedSize(kWidth, kHeight);

    const QRect pictureArea(0, 0, kWidth, 245);
    ImageViewBk = new QLabel(this);
    ImageViewBk->setObjectName("ImageViewBk");
    ImageViewBk->setGeometry(pictureArea);
    ImageViewBk->setPixmap(EmptyViewPicture(pictureArea.size()));

    PanelViewBk = new QWidget(this);
    PanelViewBk->setObjectName("PanelViewBk");
    PanelViewBk->setGeometry(pictureArea);
    ImagePrev = new ImageView(PanelViewBk);
    ImagePrev->setGeometry(0, 0, pictureArea.width(), pictureArea.height());
    PanelViewBk->hide();

    TrackBarPlay = new TrackBar(this);
    TrackBarPlay->setGeometry(0, 249, kWidth, 24);
    TrackBarPlay->setEnabled(false);

    BtnPrvKeyFrame = StepButton(this, "BtnPrvKeyFrame", QStyle::SP_MediaSkipBackward, "Previous key frame (Left)");
    BtnNextFrame = StepButton(this, "BtnNextFrame", QStyle::SP_MediaPlay, "Next frame (Shift+Right)");
    BtnNextKeyFrame = StepButton(this, "BtnNextKeyFrame", QStyle::SP_MediaSkipForward, "Next key frame (Right)");
    BtnPrvKeyFrame->setGeometry(0, 276, 30, 24);
    BtnNextFrame->setGeometry(32, 276, 30, 24);
    BtnNextKeyFrame->setGeometry(64, 276, 30, 24);

    LabelPTS = FramedLabel(this, "LabelPTS", "00:00:00.000");
    LabelPTS->setGeometry(100, 276, 96, 24);
    LabelPTS->setEnabled(false);
    LabelVideoSize = FramedLabel(this, "LabelVideoSize", "N/A");
    LabelVideoSize->setGeometry(200, 276, 80, 24);

    BtnPreview = new QPushButton("Preview - Output Video", this);
    BtnPreview->setObjectName("BtnPreview");
    BtnPreview->setGeometry(kWidth - 150, 275, 150, 26);
    PopupMenuPreview = new QMenu(this);
    PopupMenuPreview->setObjectName("PopupMenuPreview");
    PM_OutputVideo = PopupMenuPreview->addAction("Output Video");
    PM_OutputVideo->setObjectName("PM_OutputVideo");
    PM_SourceVideo = PopupMenuPreview->addAction("Source Video");
    PM_SourceVideo->setObjectName("PM_SourceVideo");

    LabelFile = new QLabel("Ready", this);
    LabelFile->setObjectName("LabelFile");
    LabelFile->setGeometry(2, 303, kWidth - 4, 14);
    LabelFile->setTextFormat(Qt::PlainText);
}

}  // namespace orbisk

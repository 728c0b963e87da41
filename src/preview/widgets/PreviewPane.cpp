/*
 * Builds the preview pane as a fixed-size widget placed entirely by absolute geometry, with
 * nothing laid out. The top 245 pixels hold the picture: a painted idle picture, and above it a
 * frame widget with the image view. Under them sit the slider, three step buttons, the time and
 * size labels, the preview-mode button with its two-entry menu, and a plain-text status line. The
 * slider, step buttons and time label start disabled and the frame widget hidden; the friend
 * classes drive them from there.
 */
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
    // The gradient runs from the top edge to the bottom edge, and fillRect covers every pixel,
    // which matters because a QPixmap constructed from a size starts uninitialised.
    QLinearGradient ground(0, 0, 0, size.height());
    ground.setColorAt(0, QColor(52, 64, 82));
    ground.setColorAt(1, QColor(28, 36, 48));
    painter.fillRect(pixmap.rect(), ground);
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    painter.setPen(QPen(QColor(255, 255, 255, 60), 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 34, 34);
    QPainterPath play;
    // The triangle spans x from -10 to +18 and y from -16 to +16 around the centre, so it sits
    // inside the ring of radius 34.
    play.moveTo(centre + QPointF(-10, -16));
    play.lineTo(centre + QPointF(18, 0));
    play.lineTo(centre + QPointF(-10, 16));
    play.closeSubpath();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 60));
    painter.drawPath(play);
    return pixmap;
}

// Every step button is 30 by 24 at y 276; the callers pass left edges 0, 32 and 64, which leaves 2
// pixel gaps. Each starts disabled until a source opens.
QToolButton* StepButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const char* hint, int left) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setGeometry(left, 276, 30, 24);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(QString::fromUtf8(hint));
    button->setAutoRaise(false);
    button->setEnabled(false);
    return button;
}

// A centred, sunken, framed label whose starting text the caller gives; geometry is set by the
// caller.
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

    // Vertical layout in the 317-high pane: picture 0 to 245, slider at 249, buttons and labels at
    // 275 to 276, status line at 303.
    const QRect pictureArea(0, 0, kWidth, 245);
    m_idleBackground = new QLabel(this);
    m_idleBackground->setObjectName("ImageViewBk");
    m_idleBackground->setGeometry(pictureArea);
    m_idleBackground->setPixmap(EmptyViewPicture(pictureArea.size()));

    // Created after the idle label, so as a later sibling it stacks above it; while hidden, the
    // idle picture shows.
    m_pictureFrame = new QWidget(this);
    m_pictureFrame->setObjectName("PanelViewBk");
    m_pictureFrame->setGeometry(pictureArea);
    m_picture = new ImageView(m_pictureFrame);
    m_picture->setGeometry(0, 0, pictureArea.width(), pictureArea.height());
    m_pictureFrame->hide();

    m_slider = new TrackBar(this);
    m_slider->setGeometry(0, 249, kWidth, 24);
    m_slider->setEnabled(false);

    m_steps = {StepButton(this, "BtnPrvKeyFrame", QStyle::SP_MediaSkipBackward, "Previous key frame (Left)", 0),
               StepButton(this, "BtnNextFrame", QStyle::SP_MediaPlay, "Next frame (Shift+Right)", 32),
               StepButton(this, "BtnNextKeyFrame", QStyle::SP_MediaSkipForward, "Next key frame (Right)", 64)};

    m_timeLabel = FramedLabel(this, "LabelPTS", "00:00:00.000");
    m_timeLabel->setGeometry(100, 276, 96, 24);
    m_timeLabel->setEnabled(false);
    m_sizeLabel = FramedLabel(this, "LabelVideoSize", "N/A");
    m_sizeLabel->setGeometry(200, 276, 80, 24);

    // The mode button is right-aligned: its 150-pixel width ends exactly at kWidth.
    m_mode.Button = new QPushButton("Preview - Output Video", this);
    m_mode.Button->setObjectName("BtnPreview");
    m_mode.Button->setGeometry(kWidth - 150, 275, 150, 26);
    m_mode.Menu = new QMenu(this);
    m_mode.Menu->setObjectName("PopupMenuPreview");
    m_mode.OutputLook = m_mode.Menu->addAction("Output Video");
    m_mode.OutputLook->setObjectName("PM_OutputVideo");
    m_mode.SourceFrame = m_mode.Menu->addAction("Source Video");
    m_mode.SourceFrame->setObjectName("PM_SourceVideo");

    m_statusLabel = new QLabel("Ready", this);
    m_statusLabel->setObjectName("LabelFile");
    m_statusLabel->setGeometry(2, 303, kWidth - 4, 14);
    // Plain text, so a file name shown here is never read as rich text.
    m_statusLabel->setTextFormat(Qt::PlainText);
}

}  // namespace orbisk

#include "preview/widgets/ImageView.h"

#include <QMouseEvent>
#include <QPainter>

namespace orbisk {

namespace {
const QColor kSkyBlue(166, 202, 240);
}

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
    setObjectName("ImagePrev");
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ImageView::SetPicture(const QImage& picture) {
    m_picture = picture;
    update();
}

void ImageView::ClearPicture() {
    m_picture = QImage();
    update();
}

void ImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kSkyBlue);
    if (m_picture.isNull()) return;
    QSize size = m_picture.size();
    if (size.width() > width() || size.height() > height()) size.scale(this->size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_picture);
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit Clicked();
    QWidget::mousePressEvent(event);
}

}  // namespace orbisk

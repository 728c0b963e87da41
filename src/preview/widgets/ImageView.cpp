/*
 * Holds one QImage and paints it centred on a sky-blue fill, shrinking it through ShownSize when
 * it does not fit. SetPicture and ClearPicture only store the picture and schedule a repaint; the
 * size it shows at is worked out again on every paint.
 */
#include "preview/widgets/ImageView.h"

#include <QMouseEvent>
#include <QPainter>

namespace orbisk {

namespace {
const QColor kSkyBlue(166, 202, 240);
}

ImageView::ImageView(QWidget* parent) : QWidget(parent) {
    setObjectName("ImagePrev");
    // Every paint fills the whole rect first, so Qt need not clear the background beforehand.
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

QSize ImageView::ShownSize(QSize picture) const {
    // Example: a 1920x1080 picture in a 640x480 view scales to 640x360; a 320x240 picture stays as
    // it is.
    if (picture.width() > width() || picture.height() > height()) picture.scale(size(), Qt::KeepAspectRatio);
    return picture;
}

QSize ImageView::ShownPixels(QSize picture) const {
    const QSize pixels = (QSizeF(ShownSize(picture)) * devicePixelRatioF()).toSize();
    // When the screen would get at least the picture's own pixels in either direction, the
    // picture's size is returned, so a copy is never made larger than its source.
    return pixels.width() >= picture.width() || pixels.height() >= picture.height() ? picture : pixels;
}

void ImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kSkyBlue);
    if (m_picture.isNull()) return;
    // deviceIndependentSize divides by the picture's pixel ratio, so a copy made at ShownPixels
    // with the screen's ratio comes out exactly at its ShownSize.
    const QSize own = m_picture.deviceIndependentSize().toSize();
    const QSize size = ShownSize(own);
    const QRect target(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    // A picture already at its size is copied pixel for pixel; only a larger one
    // (an output look) is resampled here, on every paint.
    if (size != own) painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_picture);
}

void ImageView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit Clicked();
    QWidget::mousePressEvent(event);
}

}  // namespace orbisk

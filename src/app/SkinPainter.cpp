#include "app/SkinPainter.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace orbisk {

namespace {

constexpr int kSkinSize = 100;
const QColor kKeyMagenta(255, 0, 255);
const QColor kFrameBlue(6, 37, 62);
const QColor kBandTop(26, 102, 162);
const QColor kBandBottom(13, 106, 175);
const QColor kBody(220, 228, 237);

// Insets of a row of a rounded rectangle whose corners are quarter ellipses of
// width x height ellipseW x ellipseH: how many pixels the row gives up at each end.
int RowInset(int rowFromEdge, double ellipseW, double ellipseH) {
    const double rx = ellipseW / 2.0;
    const double ry = ellipseH / 2.0;
    const double dy = ry - (rowFromEdge + 0.5);
    if (dy <= 0) {
        return 0;
    }
    const double half = rx * std::sqrt(std::max(0.0, 1.0 - (dy * dy) / (ry * ry)));
    return static_cast<int>(std::lround(rx - half));
}

// The program's small icon: a film frame with a turning arrow, drawn rather than
// shipped so the skin needs no file of its own.
void DrawSmallIcon(QPainter& painter, const QRect& box) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.setBrush(QColor(255, 255, 255, 60));
    painter.drawRoundedRect(QRectF(box).adjusted(1.5, 3.5, -1.5, -3.5), 2, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 190, 60));
    QPainterPath play;
    const QPointF c = QRectF(box).center();
    play.moveTo(c.x() - 3, c.y() - 4);
    play.lineTo(c.x() + 4.5, c.y());
    play.lineTo(c.x() - 3, c.y() + 4);
    play.closeSubpath();
    painter.drawPath(play);
    painter.restore();
}

}  // namespace

QImage MakeSkinPicture() {
    QImage skin(kSkinSize, kSkinSize, QImage::Format_RGB32);
    skin.fill(kKeyMagenta);
    const int last = kSkinSize - 1;
    for (int y = 1; y < last; ++y) {
        // The frame follows the rounded ring; everything inside it is the band or
        // the body.
        const int inset = std::max(RowInset(y - 1, 9, 9), RowInset(last - 1 - y, 9, 9));
        for (int x = 1 + inset; x < last - inset; ++x) {
            const bool frame = y == 1 || y == last - 1 || x == 1 + inset || x == last - inset - 1;
            QColor colour;
            if (frame) {
                colour = kFrameBlue;
            } else if (y <= 31) {
                const double t = (y - 2) / 29.0;
                colour = QColor::fromRgbF(kBandTop.redF() + t * (kBandBottom.redF() - kBandTop.redF()),
                                          kBandTop.greenF() + t * (kBandBottom.greenF() - kBandTop.greenF()),
                                          kBandTop.blueF() + t * (kBandBottom.blueF() - kBandTop.blueF()));
            } else if (y == 32) {
                colour = Qt::white;
            } else {
                colour = kBody;
            }
            skin.setPixelColor(x, y, colour);
        }
    }
    QPainter painter(&skin);
    DrawSmallIcon(painter, QRect(8, 7, 18, 18));
    return skin;
}

void PaintSkinBackground(QImage& target, const QImage& skin, int width, int height) {
    const int pw = skin.width();
    const int ph = skin.height();
    const int w = width;
    const int h = height;
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    auto direct = [&](QRect source, QPoint at) { painter.drawImage(at, skin, source); };
    // A stretched piece goes through a scratch picture of its own size first, as the
    // window's look was designed with (the centre needs no scaling into it).
    auto stretched = [&](QRect source, QSize scratchSize, QRect targetRect) {
        if (targetRect.width() <= 0 || targetRect.height() <= 0) {
            return;
        }
        QImage scratch = skin.copy(source);
        if (scratch.size() != scratchSize) {
            scratch = scratch.scaled(scratchSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        painter.drawImage(QRectF(targetRect), scratch, QRectF(scratch.rect()));
    };
    auto box = [](int left, int top, int right, int bottom) {
        return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    };

    direct(box(0, 0, 40, 40), QPoint(0, 0));
    direct(box(pw - 40, 0, pw, 40), QPoint(w - 40, 0));
    stretched(box(41, 0, 61, 40), QSize(20, 40), box(40, 0, w - 40, 40));
    direct(box(0, ph - 20, 20, ph), QPoint(0, h - 20));
    direct(box(pw - 20, ph - 20, pw, ph), QPoint(w - 20, h - 20));
    stretched(box(0, 40, 20, 80), QSize(20, 40), box(0, 40, 20, h - 20));
    stretched(box(pw - 20, 40, pw, 80), QSize(20, 40), box(w - 20, 40, w, h - 20));
    stretched(box(20, ph - 20, pw - 20, ph), QSize(pw - 40, 20), box(20, h - 20, w - 20, h));
    stretched(box(20, 40, pw - 20, ph - 20), QSize(pw - 40, 40), box(20, 40, w - 20, h - 20));
}

QRegion SkinWindowShape(int width, int height) {
    // A rounded region ends one pixel inside its right and bottom bounds, so the
    // skin's key ring falls outside the window on all four sides.
    const int left = 1;
    const int top = 1;
    const int right = width - 1;
    const int rows = height - 1 - top;
    QRegion shape;
    for (int r = 0; r < rows; ++r) {
        const int inset = std::max(RowInset(r, 9, 9), RowInset(rows - 1 - r, 9, 9));
        const int x0 = left + inset;
        const int x1 = right - inset;  // exclusive
        if (x1 > x0) {
            shape += QRect(x0, top + r, x1 - x0, 1);
        }
    }
    return shape;
}

}  // namespace orbisk

#include "preview/OutputLook.h"

#include <QPainter>
#include <QTransform>

#include "base/NumberText.h"
#include "base/Rounding.h"
#include "output/FilterChain.h"

namespace orbisk {

namespace {

FrameSize TargetSize(const OutputLookPanel& panel) {
    const FrameSize source{panel.Watermark.FrameWidth, panel.Watermark.FrameHeight};
    const bool chosen = panel.FrameSizeIndex > 0;
    if (panel.Ext == "3gp" || panel.Ext == "mp4") {
        if (chosen) return ParseFrameSize(panel.FrameSizeText);
        return AutoFrameSize(panel.Ext, panel.Key).value_or(source);
    }
    return chosen && panel.FrameSizeVisible ? ParseFrameSize(panel.FrameSizeText) : source;
}

int Rounded(double value) { return RoundHalfEvenToInt32(static_cast<long double>(value)); }

// Where the turned picture lands on the W x H frame by the size rule.
QRect PlacedRect(int W, int H, int pw, int ph, SizeRule rule) {
    const double rx = static_cast<double>(pw) / W;
    const double ry = static_cast<double>(ph) / H;
    QSize size(W, H);
    if (rule == SizeRule::Cut)  // fill the frame; what overflows is cut off around the centre
        size = ry >= rx ? QSize(W, Rounded(ph / rx)) : QSize(Rounded(pw / ry), H);
    else if (rule == SizeRule::Fit)  // the whole picture, centred between black bars
        size = ry >= rx ? QSize(Rounded(pw / ry), H) : QSize(W, Rounded(ph / rx));
    return QRect(QPoint((W - size.width()) / 2, (H - size.height()) / 2), size);
}

// The watermark's place on the source picture; empty when none is drawn.
QRect WatermarkRect(bool on, double scale, const OutputGeometry& geometry, const QImage& watermark) {
    if (!on || watermark.isNull()) return {};
    return QRect(geometry.WatermarkX, geometry.WatermarkY, Rounded(watermark.width() * scale),
                 Rounded(watermark.height() * scale));
}

bool KeepsOwnSize(int pw, int ph, const OutputGeometry& geometry) {
    // An unreadable frame size (0) has nothing to fit into; the picture keeps its size.
    return geometry.Width <= 0 || geometry.Height <= 0 || (pw == geometry.Width && ph == geometry.Height);
}

}  // namespace

bool OutputLookKeepsFrame(QSize frame, bool on, double scale, const OutputGeometry& geometry, const QImage& watermark) {
    const QRect mark = WatermarkRect(on, scale, geometry, watermark);
    const bool marked = mark.width() > 0 && mark.height() > 0;
    return !marked && geometry.Flip == FlipMode::None && geometry.Turn % 360 == 0 &&
           KeepsOwnSize(frame.width(), frame.height(), geometry);
}

OutputGeometry ComputeOutputGeometry(const OutputLookPanel& panel) {
    OutputGeometry geometry;
    const WatermarkPoint point = WatermarkPosition(panel.Watermark);
    geometry.WatermarkX = point.X;
    geometry.WatermarkY = point.Y;
    geometry.Turn = panel.RotateEnabled ? ParseInteger(panel.RotateText) : 0;
    geometry.Flip = panel.Flip;
    geometry.SizeMode = panel.SizeMode;
    const FrameSize size = TargetSize(panel);
    geometry.Width = size.Width;
    geometry.Height = size.Height;
    if (geometry.Turn == 90 || geometry.Turn == 270) std::swap(geometry.Width, geometry.Height);
    return geometry;
}

// The steps are one map from the source picture onto the frame (flip, turn,
// scale, place), drawn in one bilinear pass with the watermark drawn through the
// same map: a 1080p source is read once, and no picture of the source's size
// is made for the flip, the turn or the watermark.
QImage DrawOutputLook(const QImage& source, bool on, double scale, const OutputGeometry& geometry,
                      const QImage& watermark) {
    if (source.isNull()) return {};
    // The frame shown is already in the screen's format; this converts only other pictures.
    const QImage picture =
        source.format() == QImage::Format_RGB32 ? source : source.convertToFormat(QImage::Format_RGB32);
    const int sw = picture.width();
    const int sh = picture.height();

    const QRect mark = WatermarkRect(on, scale, geometry, watermark);
    const bool marked = mark.width() > 0 && mark.height() > 0;

    // Flip, then turn: a map onto the turned picture with its corner at (0, 0).
    QTransform turn;
    if (geometry.Flip == FlipMode::Mirror) turn = QTransform(-1, 0, 0, 1, sw, 0);
    if (geometry.Flip == FlipMode::UpsideDown) turn = QTransform(1, 0, 0, -1, 0, sh);
    if (geometry.Turn % 360 != 0) turn *= QImage::trueMatrix(QTransform().rotate(geometry.Turn), sw, sh);
    const QRect turned = turn.mapRect(QRectF(0, 0, sw, sh)).toAlignedRect();
    const int pw = turned.width();
    const int ph = turned.height();

    const bool ownSize = KeepsOwnSize(pw, ph, geometry);
    const int W = ownSize ? pw : geometry.Width;
    const int H = ownSize ? ph : geometry.Height;
    if (ownSize && !marked && turn.isIdentity()) return picture;
    const QRect placed = ownSize ? QRect(0, 0, W, H) : PlacedRect(W, H, pw, ph, geometry.SizeMode);

    QImage result(W, H, QImage::Format_RGB32);
    // Bars (Fit) and the corners an odd angle leaves are black.
    if (!placed.contains(result.rect()) || geometry.Turn % 90 != 0) result.fill(Qt::black);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setTransform(
        turn *
        QTransform::fromScale(static_cast<double>(placed.width()) / pw, static_cast<double>(placed.height()) / ph) *
        QTransform::fromTranslate(placed.x(), placed.y()));
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, picture);
    if (marked) {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(mark, watermark);
    }
    return result;
}

}  // namespace orbisk

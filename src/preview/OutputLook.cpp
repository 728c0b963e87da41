#include "preview/OutputLook.h"

#include <QPainter>
#include <QTransform>

#include "output/FilterChain.h"
#include "output/NumberText.h"
#include "tasks/Rounding.h"

namespace orbisk {

namespace {

constexpr int k3gpAutoWidth = 176;
constexpr int k3gpAutoHeight = 144;
constexpr int kDeviceAutoWidth = 320;
constexpr int kDeviceAutoHeight = 240;

TFrameSize TargetSize(const TOutputLookPanel& panel) {
    const TFrameSize source{panel.Watermark.FrameWidth, panel.Watermark.FrameHeight};
    const bool chosen = panel.FrameSizeIndex > 0;
    if (panel.Ext == "3gp") return chosen ? ParseFrameSize(panel.FrameSizeText) : TFrameSize{k3gpAutoWidth, k3gpAutoHeight};
    if (panel.Ext == "mp4") {
        if (chosen) return ParseFrameSize(panel.FrameSizeText);
        return panel.Key != "mp4" ? TFrameSize{kDeviceAutoWidth, kDeviceAutoHeight} : source;
    }
    return chosen && panel.FrameSizeVisible ? ParseFrameSize(panel.FrameSizeText) : source;
}

int Rounded(double value) { return RoundHalfEvenToInt32(static_cast<long double>(value)); }

// Bilinear resampling of the whole picture into `target` at `rect`; QPainter's
// smooth transform samples bilinearly, where QImage::scaled would average areas.
void DrawResampled(QImage& target, const QRect& rect, const QImage& picture) {
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(rect, picture);
}

QImage Canvas(int width, int height) {
    QImage canvas(width, height, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    return canvas;
}

}  // namespace

TOutputGeometry OutputGeometry(const TOutputLookPanel& panel) {
    TOutputGeometry geometry;
    const TWatermarkPoint point = WatermarkPosition(panel.Watermark);
    geometry.X = point.X;
    geometry.Y = point.Y;
    geometry.A = panel.RotateEnabled ? ParseInteger(panel.RotateText) : 0;
    geometry.F = panel.FlipIndex == 1 || panel.FlipIndex == 2 ? panel.FlipIndex : 0;
    geometry.M = panel.SizeModeIndex == 1 || panel.SizeModeIndex == 2 ? panel.SizeModeIndex : 0;
    const TFrameSize size = TargetSize(panel);
    geometry.W = size.Width;
    geometry.H = size.Height;
    if (geometry.A == 90 || geometry.A == 270) std::swap(geometry.W, geometry.H);
    return geometry;
}

QImage DrawOutputLook(const QImage& source, bool on, double scale, const TOutputGeometry& geometry,
                      const QImage& watermark) {
    if (source.isNull()) return {};
    QImage picture = source.convertToFormat(QImage::Format_RGB32);

    if (on && !watermark.isNull()) {
        const int ww = Rounded(watermark.width() * scale);
        const int wh = Rounded(watermark.height() * scale);
        if (ww > 0 && wh > 0) {
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(QRect(geometry.X, geometry.Y, ww, wh), watermark);
        }
    }

    if (geometry.F == 1 || geometry.F == 2) picture = picture.mirrored(geometry.F == 1, geometry.F == 2);

    if (geometry.A % 360 != 0) {
        // Quarter turns map pixels exactly; other angles are smoothed.
        picture = picture.transformed(QTransform().rotate(geometry.A), Qt::SmoothTransformation);
        if (picture.hasAlphaChannel()) picture = picture.convertToFormat(QImage::Format_RGB32);
    }

    const int W = geometry.W;
    const int H = geometry.H;
    const int pw = picture.width();
    const int ph = picture.height();
    // An unreadable frame size (0) has nothing to fit into; the picture keeps its size.
    if (W <= 0 || H <= 0 || (pw == W && ph == H)) return picture;

    const double rx = static_cast<double>(pw) / W;
    const double ry = static_cast<double>(ph) / H;
    QImage result = Canvas(W, H);
    if (geometry.M == 1) {
        // Fill the frame; what overflows is cut off around the centre.
        const QSize filled = ry >= rx ? QSize(W, Rounded(ph / rx)) : QSize(Rounded(pw / ry), H);
        DrawResampled(result, QRect(QPoint((W - filled.width()) / 2, (H - filled.height()) / 2), filled), picture);
    } else if (geometry.M == 2) {
        // The whole picture, centred between black bars.
        const QSize fitted = ry >= rx ? QSize(Rounded(pw / ry), H) : QSize(W, Rounded(ph / rx));
        DrawResampled(result, QRect(QPoint((W - fitted.width()) / 2, (H - fitted.height()) / 2), fitted), picture);
    } else {
        DrawResampled(result, QRect(0, 0, W, H), picture);
    }
    return result;
}

}  // namespace orbisk

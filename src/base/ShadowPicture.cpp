/*
 * Builds the drop-shadow picture in four steps over one ARGB32 image: the owner's shape is painted
 * white on black, spread by three in-place blur passes of growing radius, painted black again, and
 * then coloured. The colour step takes alpha from the grey level and premultiplies through a table
 * of byte products. BlurShadow and ComposeShadow work on raw scan lines with four bytes per pixel
 * in blue, green, red, alpha order. RenderShadowPicture calls them in that order and relabels the
 * result as premultiplied.
 */
#include "base/ShadowPicture.h"

#include <QPainter>

#include <algorithm>
#include <array>

namespace orbisk {

namespace {

using MulDivTable = std::array<std::array<std::uint8_t, 256>, 256>;

const MulDivTable& MulDivTableInstance() {
    // Filled once, on first use, by the static initialiser: 256 by 256 one-byte entries. Example:
    // i = 128, j = 200 gives 25600 / 255 = 100.
    static const MulDivTable table = [] {
        MulDivTable t{};
        for (int i = 0; i < 256; ++i) {
            for (int j = 0; j < 256; ++j) {
                t[i][j] = static_cast<std::uint8_t>(i * j / 255);
            }
        }
        return t;
    }();
    return table;
}

void FillShape(QImage& picture, const QRegion& shape, const QColor& colour) {
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setClipRegion(shape);
    painter.fillRect(shape.boundingRect(), colour);
}

}  // namespace

std::uint8_t MulDiv255(int i, int j) {
    // Each argument is masked to its low byte, so 256 reads as 0 and -1 as 255.
    return MulDivTableInstance()[static_cast<std::size_t>(i & 0xff)][static_cast<std::size_t>(j & 0xff)];
}

void BlurShadow(QImage& picture, int radius) {
    const int width = picture.width();
    const int height = picture.height();
    // With no pixels, clampX and clampY would have no valid range to clamp into.
    if (width == 0 || height == 0) {
        return;
    }
    auto clampX = [width](int x) { return std::clamp(x, 0, width - 1); };
    auto clampY = [height](int y) { return std::clamp(y, 0, height - 1); };
    for (int y = 0; y < height; ++y) {
        // Row pointers are taken per row: the pass reads rows above and below that
        // it may already have rewritten, which is what makes it spread downwards.
        uchar* row = picture.scanLine(y);
        const uchar* above = picture.constScanLine(clampY(y - radius));
        const uchar* below = picture.constScanLine(clampY(y + radius));
        for (int x = 0; x < width; ++x) {
            // These are byte offsets, four per pixel. For radius 2 at x = 0, left clamps to pixel
            // 0 (byte 0) and right is pixel 2 (byte 8).
            const int left = clampX(x - radius) * 4;
            const int right = clampX(x + radius) * 4;
            for (int byte = 0; byte < 3; ++byte) {
                // Four bytes sum to at most 1020, and the shift by two divides by four with
                // truncation: 1020 gives 255, 3 gives 0.
                const int sum = above[left + byte] + above[right + byte] + below[left + byte] + below[right + byte];
                row[x * 4 + byte] = static_cast<uchar>(sum >> 2);
            }
        }
    }
}

void ComposeShadow(QImage& picture, QRgb colour, bool takeAlpha) {
    const int blue = qBlue(colour);
    const int green = qGreen(colour);
    const int red = qRed(colour);
    for (int y = 0; y < picture.height(); ++y) {
        uchar* row = picture.scanLine(y);
        for (int x = 0; x < picture.width(); ++x) {
            uchar* pixel = row + x * 4;
            // The alpha is set before the multiply, so the colour bytes are scaled by the blurred
            // grey level. Without takeAlpha the alpha already there is kept.
            if (takeAlpha) {
                pixel[3] = pixel[0];
            }
            const int alpha = pixel[3];
            pixel[0] = MulDiv255(blue, alpha);
            pixel[1] = MulDiv255(green, alpha);
            pixel[2] = MulDiv255(red, alpha);
        }
    }
}

QImage RenderShadowPicture(QSize ownerSize, const QRegion& ownerShape, QRgb colour) {
    // The black fill starts every colour byte at zero, so only the white shape feeds the blur.
    QImage picture(ownerSize + QSize(2 * kShadowMargin, 2 * kShadowMargin), QImage::Format_ARGB32);
    picture.fill(Qt::black);
    // Moving the shape by the margin centres it in the larger picture.
    const QRegion shape = (ownerShape.isEmpty() ? QRegion(QRect(QPoint(0, 0), ownerSize)) : ownerShape)
                              .translated(kShadowMargin, kShadowMargin);
    FillShape(picture, shape, Qt::white);
    for (int radius = 1; radius <= 3; ++radius) {
        BlurShadow(picture, radius);
    }
    // Nothing of the shadow under the window itself: with a translucent owner edge
    // (the rounded corners) a shadow there would show through as a dark rim.
    FillShape(picture, shape, Qt::black);
    ComposeShadow(picture, colour, true);
    // The bytes already hold premultiplied colour: relabel them, never convert.
    picture.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return picture;
}

}  // namespace orbisk

// The drop shadow's picture: a soft grey halo around a window's shape, transparent
// under the window itself. Pure pixel work on a QImage, so it can be checked
// against hand-computed pixels without a window system.
//
// Pixels are 32-bit in blue, green, red, alpha byte order (QImage's ARGB32 formats
// on a little-endian machine). The finished picture holds the colour premultiplied
// by alpha, ready to be drawn as Format_ARGB32_Premultiplied.
#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>

#include <cstdint>

namespace orbisk {

// The margin of shadow around the owner on every side.
inline constexpr int kShadowMargin = 16;

// i * j / 255 (integer division) for every pair of bytes; built once.
std::uint8_t MulDiv255(int i, int j);

// One pass of the blur with radius `radius`, in place: every pixel's blue, green and
// red bytes become the mean of the four diagonal neighbours at that distance (read
// with their values of this pass where already rewritten), coordinates clamped into
// the picture. Alpha is left alone.
void BlurShadow(QImage& picture, int radius);

// Colours the blurred shape: with takeAlpha the alpha byte first becomes the blue
// byte (the grey level of the blurred white shape); then each colour byte becomes
// colour * alpha / 255. Without takeAlpha an existing shadow is recoloured.
void ComposeShadow(QImage& picture, QRgb colour, bool takeAlpha);

// The whole shadow picture for an owner of `ownerSize` whose visible shape is
// `ownerShape` in its own coordinates (an empty region means the full rectangle):
// (ownerSize + 2 * margin) pixels, the shape filled white, blurred with radii 1, 2
// and 3, the shape filled black again, then composed in `colour`.
QImage RenderShadowPicture(QSize ownerSize, const QRegion& ownerShape, QRgb colour);

}  // namespace orbisk

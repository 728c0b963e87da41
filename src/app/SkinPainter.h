// The skinned background of the borderless main window: a small skin picture,
// nine-slice scaled onto the window once at start-up, and the window's rounded
// shape. Pure QImage work, checked by pixels in the tests.
#pragma once

#include <QImage>
#include <QRegion>

namespace orbisk {

// The 100 x 100 skin: a magenta ring with rounded corners (outside the window's
// shape), a dark blue frame, the title band (a blue gradient, rows 2 to 31), a
// white line at row 32, the light body, and the program's small icon in the
// top-left corner.
QImage MakeSkinPicture();

// Paints `skin` over a width x height target in nine pieces: 40-pixel corners at the
// top, 20-pixel corners at the bottom, the edges and the centre stretched between
// them (stretched pieces pass through a scratch picture first, with smooth scaling).
void PaintSkinBackground(QImage& target, const QImage& skin, int width, int height);

// The window's visible shape: the rounded rectangle with corners (1, 1) and
// (width, height) and a 9 x 9 corner ellipse, which covers columns 1 to width - 2
// and rows 1 to height - 2, as a region in window coordinates. The skin's
// outermost ring falls outside it.
QRegion SkinWindowShape(int width, int height);

}  // namespace orbisk

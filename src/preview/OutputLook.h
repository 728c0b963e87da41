// The preview's "output look": the frame on show drawn the way the converted
// file will show it (frame size with its size rule, flip, turn, watermark),
// mirroring what the output's filter graph does to the real picture.
#pragma once

#include <QImage>
#include <string>

#include "output/Watermark.h"

namespace orbisk {

// What the settings panel says about the look of the output.
struct OutputLookPanel {
    std::string Ext;  // the selected format's extension and key (no dot)
    std::string Key;
    int FrameSizeIndex = 0;     // 0 is "Auto"
    std::string FrameSizeText;  // the selected item's text
    bool FrameSizeVisible = true;
    bool RotateEnabled = true;  // a format that refuses rotation disables the list
    std::string RotateText;     // "0", "90", "180", "270"
    FlipMode Flip = FlipMode::None;
    SizeRule SizeMode = SizeRule::Stretch;
    WatermarkLayout Watermark;  // Frame* is the source picture's size
};

struct OutputGeometry {
    int Width = 0;  // the output picture, after the turn has swapped it if sideways
    int Height = 0;
    int Turn = 0;  // clockwise, in degrees
    FlipMode Flip = FlipMode::None;
    SizeRule SizeMode = SizeRule::Stretch;
    int WatermarkX = 0;  // watermark's left and top edge on the source picture
    int WatermarkY = 0;
    friend bool operator==(const OutputGeometry&, const OutputGeometry&) = default;
};

// The target size follows the option builder's "Auto" defaults (AutoFrameSize:
// 176x144 for 3GP, 320x240 for the MP4 device variants, the source size otherwise).
OutputGeometry ComputeOutputGeometry(const OutputLookPanel& panel);

// Draws the output look of `source`: the watermark (when on and an image is
// given) scaled by `scale` at X, Y on the source-size picture, then the flip,
// the turn and the size rule (Cut fills and cuts around the centre, Fit
// letterboxes on black). Every resampling is bilinear. A size of 0 or less in
// the geometry keeps the picture's own size.
QImage DrawOutputLook(const QImage& source, bool on, double scale, const OutputGeometry& geometry,
                      const QImage& watermark);

// Whether DrawOutputLook gives a frame of `frame`'s size back untouched: its own
// size, neither flipped nor turned, no watermark drawn. The preview then needs
// the frame only at the size it is shown at, never at the size it plays at.
bool OutputLookKeepsFrame(QSize frame, bool on, double scale, const OutputGeometry& geometry, const QImage& watermark);

}  // namespace orbisk

// The image watermark: where it sits on the source picture, the scaled copy
// that the encoder reads, and the part of the filter graph that lays it over.
#pragma once

#include <QImage>

#include <string>

#include "tasks/TaskSettings.h"

namespace orbisk {

// What the panel knows when it places the watermark.
struct WatermarkLayout {
    bool Shown = false;  // the watermark box is visible, enabled and checked
    int ImageWidth = 0;  // the image the panel holds, before scaling
    int ImageHeight = 0;
    double Scale = 1;
    int FrameWidth = 0;  // the source frame the preview decoded
    int FrameHeight = 0;
    WatermarkPlace Position = WatermarkPlace::LeftTop;
    int MarginX = 0;
    int MarginY = 0;
};

struct WatermarkPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const WatermarkPoint&, const WatermarkPoint&) = default;
};

// The layout of a watermark set as `settings` (Shown while Active) for an image
// and a source frame of the given sizes.
WatermarkLayout MakeWatermarkLayout(const WatermarkSettings& settings, int imageWidth, int imageHeight, int frameWidth,
                                    int frameHeight);

// Left and top edge on the source picture; (0, 0) unless Shown. A watermark
// larger than the picture gives negative edges, which the overlay accepts.
WatermarkPoint WatermarkPosition(const WatermarkLayout& layout);

// The image in the file at path (any bytes in its name); null when it cannot
// be read or is no image.
QImage ReadImageFile(const std::string& path);

// Scales the image by scale and writes it as tmpDir/<n>.png for the smallest
// free n. Returns that path, or "" when the image cannot be read, scales to
// nothing, or cannot be written (a missing folder or a full disk included);
// error then says why in plain words.
inline constexpr const char* kNoScratchFolder = "there is no scratch folder to prepare it in.";
std::string PrepareWatermark(const std::string& watermarkFile, double scale, const std::string& tmpDir,
                             std::string* error = nullptr);

// The graph that overlays the image at preparedFile at (x, y) on the source
// picture and then runs chain. before (a chain, possibly empty) runs on the
// source picture ahead of the overlay, so the image is laid on the picture as
// it will be shown (tone-mapped, shaped as it plays), not on the coded signal.
// preparedFile may hold any character: it is escaped for the movie filter and
// for the graph (the engine opens it as a file, never as a URL).
std::string WatermarkGraph(const std::string& chain, const std::string& preparedFile, int x, int y,
                           const std::string& before = {});

// PrepareWatermark, then WatermarkGraph. When the image cannot be prepared,
// before and chain come back joined unchanged and error says why: the caller
// fails the task rather than make it without the watermark.
std::string AddWatermark(const std::string& chain, const std::string& watermarkFile, double scale, int x, int y,
                         const std::string& tmpDir, const std::string& before = {}, std::string* error = nullptr);

}  // namespace orbisk

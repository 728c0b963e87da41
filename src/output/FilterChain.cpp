/*
 * Builds the ffmpeg video filter text for one task from a FilterChainInput, which
 * MakeFilterChainInput fills from the task record and the caller completes with fit size and tone
 * mapping. BuildFilterChain adds a crop or pad for the size rule, then a scale, flips and a rotate
 * filter, in that order. It puts the tone-mapping and source-shaping filters ahead of them. With a
 * watermark active, the two parts go to AddWatermark unjoined.
 */
#include "output/FilterChain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "base/NumberText.h"
#include "base/Rounding.h"
#include "engine/api/ToneMapping.h"
#include "output/Watermark.h"

namespace orbisk {
namespace {

// Prints four integers through a fixed format; snprintf stops at the 96-byte buffer, cutting any
// longer text rather than writing past it.
std::string Format(const char* format, int a, int b, int c, int d) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, a, b, c, d);
    return buffer;
}

bool IsKeptSourceSize(const std::string& size) { return !size.empty() && size.front() == 'x'; }

std::string ScaleFilter(int width, int height) {
    return "scale=" + std::to_string(width) + ":" + std::to_string(height);
}

}  // namespace

// ext has no dot here, unlike FilterChainInput::Ext; "psp-h.264" gives 320x240 while plain "mp4"
// gives none.
std::optional<FrameSize> AutoFrameSize(const std::string& ext, const std::string& key) {
    if (ext == "3gp") return FrameSize{176, 144};
    if (ext == "mp4" && key != "mp4") return FrameSize{320, 240};  // device players
    return std::nullopt;
}

FrameSize ParseFrameSize(const std::string& size) {
    // Drops the leading "x" first, so "x640x480" parses as 640 by 480; a text with no "x" returns
    // the struct's defaults.
    std::string text = IsKeptSourceSize(size) ? size.substr(1) : size;
    size_t mark = text.find('x');
    if (mark == std::string::npos) return {};
    return {ParseInteger(text.substr(0, mark)), ParseInteger(text.substr(mark + 1))};
}

std::string CropFilter(int width, int height, int srcWidth, int srcHeight) {
    // A size of 0 has no proportions to cut to.
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return {};
    // Each ratio is source over target, and the smaller one sets the cut. Example: 320x240 from
    // 1920x1080 gives rx 6 and ry 4.5, so the width is cut to 320*4.5 = 1440 at x = (1920-1440)/2
    // = 240, giving "crop=1440:1080:240:0".
    double rx = static_cast<double>(srcWidth) / width;
    double ry = static_cast<double>(srcHeight) / height;
    int cropWidth, cropHeight, x, y;
    if (rx > ry) {  // the source is relatively wider: cut left and right
        cropWidth = RoundHalfEvenToInt32(static_cast<long double>(width) * ry);
        cropHeight = srcHeight;
        x = (srcWidth - cropWidth) / 2;
        y = 0;
    } else {
        cropWidth = srcWidth;
        cropHeight = RoundHalfEvenToInt32(static_cast<long double>(height) * rx);
        x = 0;
        y = (srcHeight - cropHeight) / 2;
    }
    // 4:2:0 pictures cannot be cut at odd positions or to odd sizes.
    cropWidth = ClampToInt32(MakeEven(cropWidth));
    cropHeight = ClampToInt32(MakeEven(cropHeight));
    x = ClampToInt32(MakeEven(x));
    y = ClampToInt32(MakeEven(y));
    // Both offsets 0 means nothing is cut, so no filter is added.
    if (x > 0 || y > 0) return Format("crop=%d:%d:%d:%d", cropWidth, cropHeight, x, y);
    return {};
}

std::string PadFilter(int width, int height, int srcWidth, int srcHeight) {
    if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return {};
    // Uses the same ratios as CropFilter, but the frame grows to hold the source. Example: 320x240
    // around 1920x800 gives rx 6, so top is (240*6-800)/2 = 320 and the result is
    // "pad=1920:1440:0:320:black".
    double rx = static_cast<double>(srcWidth) / width;
    double ry = static_cast<double>(srcHeight) / height;
    int top = 0, left = 0;
    if (rx > ry)  // the source is relatively wider: bars above and below
        top = RoundHalfEvenToInt32((static_cast<long double>(height) * rx - srcHeight) / 2);
    else
        left = RoundHalfEvenToInt32((static_cast<long double>(width) * ry - srcWidth) / 2);
    if (top <= 0 && left <= 0) return {};
    top = ClampToInt32(MakeEven(top));
    left = ClampToInt32(MakeEven(left));
    // Checked again because making the bars even can change them, and bars left at 0 need no
    // filter.
    if (top <= 0 && left <= 0) return {};
    return Format("pad=%d:%d:%d:%d:black", srcWidth + 2 * left, srcHeight + 2 * top, left, top);
}

std::string AppendFilter(const std::string& chain, const std::string& filter) {
    if (filter.empty()) return chain;
    if (chain.empty()) return filter;
    return chain + "," + filter;
}

// FitWidth, FitHeight and ToneMap keep their defaults here; BuildOutputOptions sets them
// afterwards from its computed values.
FilterChainInput MakeFilterChainInput(const TaskSettings& record, const std::string& size, const std::string& ext,
                                      const std::string& tmpDir) {
    FilterChainInput input;
    input.Size = size;
    input.SizeMode = record.SizeMode;
    input.SrcSize = record.SrcSize;
    input.Rotate = record.Rotate;
    input.PrimariesTagged = !record.SrcColorPrimaries.empty();
    input.MatrixTagged = !record.SrcColorMatrix.empty();
    input.Flip = record.Flip;
    input.Ext = ext;
    input.Watermark = record.Watermark;
    input.TmpDir = tmpDir;
    return input;
}

bool RotatesSideways(const std::string& rotate) { return rotate == "90" || rotate == "270"; }

std::string SourceShapeFilter(const FilterChainInput& input) {
    // Stored is the pixel grid and played is the shown size; with either unknown, or both equal,
    // no reshaping is done.
    const bool stored = input.SrcSize.PixelWidth > 0 && input.SrcSize.PixelHeight > 0;
    const bool played = input.SrcSize.Width > 0 && input.SrcSize.Height > 0;
    if (!stored || !played ||
        (input.SrcSize.PixelWidth == input.SrcSize.Width && input.SrcSize.PixelHeight == input.SrcSize.Height))
        return {};
    const bool chosenSize = !input.Size.empty() && !IsKeptSourceSize(input.Size);
    const bool fitted = input.FitWidth > 0 && input.FitHeight > 0;
    // A single scale to the output size shapes the picture by itself (-aspect or
    // the scaler's own aspect keeps it right); cutting, framing, the kept size
    // and the watermark's place are reckoned on the picture as it plays.
    const bool needed = input.Watermark.Active || (chosenSize && input.SizeMode != SizeRule::Stretch) ||
                        (!chosenSize && !fitted && !RotatesSideways(input.Rotate));
    // A chosen size with Stretch needs no shaping. Neither does a kept size that a fit size or a
    // sideways rotation rescales anyway.
    if (!needed) return {};
    // Example: stored 720x576 played as 1024x576 gives "scale=1024:576,setsar=1", marking the
    // pixels square after the scale.
    return ScaleFilter(input.SrcSize.Width, input.SrcSize.Height) + ",setsar=1";
}

std::string BuildFilterChain(const FilterChainInput& input, std::string* error) {
    std::string chain;
    const bool chosenSize = !input.Size.empty() && !IsKeptSourceSize(input.Size);
    const FrameSize frame = ParseFrameSize(input.Size);
    const bool fitted = input.FitWidth > 0 && input.FitHeight > 0;
    const std::string shape = SourceShapeFilter(input);

    // Cut and Fit reckon proportions on the played size; Stretch adds no filter here and leaves
    // the scale alone to distort the picture.
    if (chosenSize && input.SizeMode == SizeRule::Cut)
        chain = AppendFilter(chain, CropFilter(frame.Width, frame.Height, input.SrcSize.Width, input.SrcSize.Height));
    else if (chosenSize && input.SizeMode == SizeRule::Fit)
        chain = AppendFilter(chain, PadFilter(frame.Width, frame.Height, input.SrcSize.Width, input.SrcSize.Height));

    if (RotatesSideways(input.Rotate)) {
        // The rotate filter keeps its input's size, so a picture turned on its
        // side needs a square that holds it either way.
        int side = std::max(frame.Width, frame.Height);
        chain = AppendFilter(chain, fitted ? ScaleFilter(input.FitWidth, input.FitHeight) : ScaleFilter(side, side));
    } else if (chosenSize) {
        std::string size = input.Size;
        if (size_t mark = size.find('x'); mark != std::string::npos) size[mark] = ':';
        chain = AppendFilter(chain, "scale=" + size);
    } else if (fitted) {
        chain = AppendFilter(chain, ScaleFilter(input.FitWidth, input.FitHeight));
    }

    if (input.Flip == FlipMode::Mirror) chain = AppendFilter(chain, "hflip");
    if (input.Flip == FlipMode::UpsideDown) chain = AppendFilter(chain, "vflip");

    // Any non-zero rotation, sideways or not, becomes a rotate filter in radians, e.g. "90"
    // becomes about 1.5708. 3GP output never gets one.
    if (!input.Rotate.empty() && input.Rotate != "0" && input.Ext != ".3gp") {
        double radians = static_cast<double>(ParseInteger(input.Rotate)) / 180.0 * std::numbers::pi;
        chain = AppendFilter(chain, "rotate=" + GeneralDecimal(radians));
    }

    // The picture is tone-mapped before anything reckons with it, then shaped
    // as it plays; the watermark is laid on that.
    const std::string before = AppendFilter(
        input.ToneMap ? ToneMapFilterFor(input.PrimariesTagged, input.MatrixTagged) : std::string(), shape);
    // The watermark is laid on the shaped picture before the size chain, so the two are handed
    // over unjoined; its failure comes back through error.
    if (input.Watermark.Active)
        return AddWatermark(chain, input.Watermark.File, input.Watermark.Scale, input.Watermark.X, input.Watermark.Y,
                            input.TmpDir, before, error);
    return AppendFilter(before, chain);
}

}  // namespace orbisk

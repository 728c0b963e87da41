// The video filter graph of one task: map an HDR picture to SDR, fit the
// picture to the frame size (stretch, cut or fit), scale, flip, rotate, then
// lay the watermark over the (mapped) source picture before the size rules.
#pragma once

#include <optional>
#include <string>

#include "tasks/TaskSettings.h"

namespace orbisk {

struct FrameSize {
    int Width = 10;
    int Height = 10;
    friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

// The frame size "Auto" gives a format (ext without its dot, key as the
// catalogue has them): 176x144 for 3GP, 320x240 for the MP4 device rows;
// none where the output keeps the source's size. The option builder and the
// preview's output look both ask here.
std::optional<FrameSize> AutoFrameSize(const std::string& ext, const std::string& key);

// "320x240" -> 320, 240. A leading "x" (the mark of the kept source size) is
// ignored; a text without "x" gives 10 x 10, a part that is not a whole number 0.
FrameSize ParseFrameSize(const std::string& size);

// Cuts the source to the proportions of width x height, centred; "" when
// nothing is cut.
std::string CropFilter(int width, int height, int srcWidth, int srcHeight);

// Frames the source in black to the proportions of width x height, centred;
// "" when no bar is needed.
std::string PadFilter(int width, int height, int srcWidth, int srcHeight);

// Filters are joined by "," without blanks; an empty one changes nothing.
std::string AppendFilter(const std::string& chain, const std::string& filter);

struct FilterChainInput {
    std::string Size;  // output frame size; a leading "x" marks the kept source size
    SizeRule SizeMode = SizeRule::Stretch;
    // The source's played and stored sizes: with pixels that are not square the
    // graph shapes the picture to the played size first where the size rules or
    // the watermark need the played geometry.
    SourceGeometry SrcSize;
    std::string Rotate;
    FlipMode Flip = FlipMode::None;
    std::string Ext;  // with its dot
    // When the encoder cannot take a size derived from the source (the kept
    // source size, or the square a rotation needs), the size to scale to
    // instead; 0 x 0 when no such correction is needed.
    int FitWidth = 0;
    int FitHeight = 0;
    // The source is HDR and the output 8-bit SDR: the tone-mapping chain goes
    // first, so the size rules and the watermark work on SDR pictures.
    bool ToneMap = false;
    bool PrimariesTagged = true;  // the source's; see ToneMapFilterFor
    bool MatrixTagged = true;
    WatermarkSettings Watermark;
    std::string TmpDir;  // where prepared watermark images go
};

// The task's values for the chain; Fit* stay 0.
FilterChainInput MakeFilterChainInput(const TaskSettings& record, const std::string& size, const std::string& ext,
                                      const std::string& tmpDir);

// True for the rotations that turn the picture on its side.
bool RotatesSideways(const std::string& rotate);

// The scale that turns a source of pixels that are not square into the picture
// it plays as, with square pixels, where the chain needs it; "" otherwise.
std::string SourceShapeFilter(const FilterChainInput& input);

// The graph text, possibly empty. Prepares the watermark image when active;
// when it cannot be, error says why (the graph then lacks the watermark and
// must not be used).
std::string BuildFilterChain(const FilterChainInput& input, std::string* error = nullptr);

}  // namespace orbisk

// Turns decoded pictures into the RGB bitmaps the preview shows. The scaler
// context is kept between calls: stepping through one source reuses it, and it
// is rebuilt only when the picture's size or pixel format changes. An HDR
// picture is tone-mapped first, as a conversion to an SDR format maps it.
#pragma once

#include <string>

#include "engine/api/EngineTypes.h"
#include "engine/decoder/DisplayToneMap.h"
#include "engine/ffmpeg/TranscodeHandles.h"
#include "engine/ffmpeg/UprightTurn.h"

namespace orbisk {

class FrameConverter {
public:
    FrameConverter() = default;
    FrameConverter(const FrameConverter&) = delete;
    FrameConverter& operator=(const FrameConverter&) = delete;

    // Rgb24: packed RGB24 rows (Stride = 3 x Width) with accurate rounding, as the
    // ffmpeg tool converts. Screen: the 32-bit words 0xffRRGGBB (rows of whole
    // 64 bytes, Stride >= 4 x Width) a screen shows without converting again, with
    // the scaler's fast rounding.
    enum class Target { Rgb24, Screen };

    // Copy of the frame, as wide as it plays with sample aspect sar (DisplayedWidth)
    // and as high as it is stored; an HDR picture is tone-mapped first. On failure
    // the bitmap has that size, is black, and error says why. The frame itself is
    // left as it is.
    bool ToRgb(const AVFrame* frame, Rational sar, Bitmap& bitmap, std::string& error, Target target = Target::Rgb24);
    void Reset();

    // Turns a bitmap (of either target) as the stream asks, so the preview shows it upright
    // (an odd angle stays as decoded: only the transcoder's filter can turn it).
    static void TurnUpright(Bitmap& bitmap, UprightTurn turn);

private:
    // A scaler context and what it was made for; one for each target, so that the
    // screen's copies and the accurate ones do not rebuild each other's.
    struct Scaler {
        ScalerPtr Context;
        int Width = 0;
        int Height = 0;
        int OutWidth = 0;
        int Format = -1;
        bool Bt709 = false;
    };

    bool Convert(const AVFrame* frame, Rational sar, bool bt709, Target target, Bitmap& bitmap, std::string& error);

    Scaler m_scalers[2];
    DisplayToneMap m_toneMap;
    FramePtr m_mapped;
};

}  // namespace orbisk

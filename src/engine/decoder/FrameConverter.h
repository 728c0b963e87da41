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
    // and as high as it is stored; an HDR picture is tone-mapped first. The screen's
    // copy may be asked for at another size (width and height above 0: the size it
    // is shown at, before TurnUpright), resampled in the same pass: a 1080p picture
    // shown in a small view costs a conversion of the small one, with no copy of
    // the whole in between. On failure the bitmap has the size it would have had,
    // is black, and error says why. The frame itself is left as it is.
    bool ToRgb(const AVFrame* frame, Rational sar, Bitmap& bitmap, std::string& error, Target target = Target::Rgb24,
               int width = 0, int height = 0);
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
        int OutHeight = 0;
        int Format = -1;
        bool Bt709 = false;
    };

    // The size a copy comes out at: the size asked for, else the size it plays at.
    struct OutSize {
        int Width = 0;
        int Height = 0;
    };
    static OutSize SizeOf(const AVFrame* frame, Rational sar, Target target, int width, int height);
    bool Convert(const AVFrame* frame, OutSize out, bool bt709, Target target, Bitmap& bitmap, std::string& error);

    Scaler m_scalers[2];
    DisplayToneMap m_toneMap;
    FramePtr m_mapped;
};

}  // namespace orbisk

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

    // RGB24 copy of the frame, rows packed (Stride = 3 x Width), as wide as it
    // plays with sample aspect sar (DisplayedWidth) and as high as it is stored;
    // an HDR picture is tone-mapped first. On failure the bitmap has that size,
    // is black, and error says why. The frame itself is left as it is.
    bool ToRgb(const AVFrame* frame, Rational sar, Bitmap& bitmap, std::string& error);
    void Reset();

    // Turns an RGB bitmap as the stream asks, so the preview shows it upright
    // (an odd angle stays as decoded: only the transcoder's filter can turn it).
    static void TurnUpright(Bitmap& bitmap, UprightTurn turn);

private:
    bool Convert(const AVFrame* frame, Rational sar, bool bt709, Bitmap& bitmap, std::string& error);

    ScalerPtr m_scaler;
    int m_width = 0;
    int m_height = 0;
    int m_outWidth = 0;
    int m_format = -1;
    bool m_bt709 = false;
    DisplayToneMap m_toneMap;
    FramePtr m_mapped;
};

}  // namespace orbisk

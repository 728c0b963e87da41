#include "engine/decoder/FrameConverter.h"

#include <algorithm>
#include <cstring>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "engine/ffmpeg/AvError.h"

namespace orbisk {

namespace {

constexpr size_t kScreenSlack = 64;

int Flags(FrameConverter::Target target, int width, int height, int outWidth, int outHeight) {
    if (target == FrameConverter::Target::Rgb24) return SWS_BILINEAR | SWS_ACCURATE_RND;
    // A screen copy shrunk to the view averages the area each of its pixels
    // covers: no aliasing of fine detail, and half the taps of a bilinear filter
    // widened to the same span (a 1080p frame to the preview's size in about
    // 1 ms, as fast as its conversion at full size).
    const bool shrunk = outWidth <= width && outHeight <= height && (outWidth < width || outHeight < height);
    return shrunk ? SWS_AREA : SWS_BILINEAR;
}

}  // namespace

void FrameConverter::Reset() {
    for (Scaler& scaler : m_scalers) scaler = Scaler();
    m_toneMap.Reset();
    m_mapped.reset();
}

FrameConverter::OutSize FrameConverter::SizeOf(const AVFrame* frame, Rational sar, Target target, int width,
                                               int height) {
    if (target == Target::Screen && width > 0 && height > 0) return {width, height};
    const int stored = std::max(frame->width, 0);
    return {DisplayedWidth(stored, sar), std::max(frame->height, 0)};
}

bool FrameConverter::ToRgb(const AVFrame* frame, Rational sar, Bitmap& bitmap, std::string& error, Target target,
                           int width, int height) {
    const OutSize out = SizeOf(frame, sar, target, width, height);
    if (!IsHdrFrame(frame) || frame->width <= 0 || frame->height <= 0)
        return Convert(frame, out, false, target, bitmap, error);
    if (!m_mapped) m_mapped = MakeFrame();
    if (!m_mapped) {
        error = "out of memory.";
        return false;
    }
    av_frame_unref(m_mapped.get());
    if (!m_toneMap.Map(frame, m_mapped.get(), error)) {
        bitmap.Width = out.Width;
        bitmap.Height = out.Height;
        bitmap.Stride = bitmap.Width * (target == Target::Screen ? 4 : 3);
        bitmap.Pixels.assign(static_cast<size_t>(bitmap.Stride) * out.Height, 0);
        return false;
    }
    // The mapped picture is BT.709: its colours are read with that matrix.
    const bool converted = Convert(m_mapped.get(), out, true, target, bitmap, error);
    av_frame_unref(m_mapped.get());
    return converted;
}

bool FrameConverter::Convert(const AVFrame* frame, OutSize out, bool bt709, Target target, Bitmap& bitmap,
                             std::string& error) {
    const bool screen = target == Target::Screen;
    const int width = std::max(frame->width, 0);
    const int height = std::max(frame->height, 0);
    const int outWidth = out.Width;
    const int outHeight = out.Height;
    bitmap.Width = outWidth;
    bitmap.Height = outHeight;
    // The scaler's fast paths write whole runs of pixels, as FFmpeg's own pictures
    // allow: rows of whole 64 bytes, and room after the last one.
    bitmap.Stride = screen ? (outWidth + 15) / 16 * 16 * 4 : outWidth * 3;
    // The scaler writes every byte, so only a failure needs the black fill: a
    // bitmap reused frame after frame is not cleared for nothing each time.
    bitmap.Pixels.resize(static_cast<size_t>(bitmap.Stride) * outHeight + (screen ? kScreenSlack : 0));
    if (width == 0 || height == 0 || outWidth <= 0 || outHeight <= 0) {
        error = "the picture has no size.";
        return false;
    }
    Scaler& scaler = m_scalers[screen ? 1 : 0];
    if (!scaler.Context || width != scaler.Width || height != scaler.Height || outWidth != scaler.OutWidth ||
        outHeight != scaler.OutHeight || frame->format != scaler.Format || bt709 != scaler.Bt709) {
        // Only the scaler: the tone map and its frame may be in use right now.
        scaler.Context.reset();
        // Square pixels keep the size: the scaler only converts colours, so the
        // interpolation chosen never shows, only the rounding of the colours does.
        // Other pixels are stretched to the width the picture plays at, and a screen
        // copy may be shrunk to the size shown (Flags). The screen's
        // words (native ARGB, alpha opaque) come from the scaler's fast paths: the
        // accurate rounding costs it a third of a 1080p frame's time on screen.
        scaler.Context.reset(sws_getContext(width, height, static_cast<AVPixelFormat>(frame->format), outWidth,
                                            outHeight, screen ? AV_PIX_FMT_RGB32 : AV_PIX_FMT_RGB24,
                                            Flags(target, width, height, outWidth, outHeight), nullptr, nullptr,
                                            nullptr));
        if (!scaler.Context) {
            std::fill(bitmap.Pixels.begin(), bitmap.Pixels.end(), 0);
            const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format));
            error = std::string("cannot convert pixel format ") + (name ? name : "unknown") + " to RGB.";
            return false;
        }
        if (bt709) {
            const int* coefficients = sws_getCoefficients(SWS_CS_ITU709);
            sws_setColorspaceDetails(scaler.Context.get(), coefficients, 0, coefficients, 1, 0, 1 << 16, 1 << 16);
        }
        scaler.Width = width;
        scaler.Height = height;
        scaler.OutWidth = outWidth;
        scaler.OutHeight = outHeight;
        scaler.Format = frame->format;
        scaler.Bt709 = bt709;
    }
    uint8_t* planes[4] = {bitmap.Pixels.data(), nullptr, nullptr, nullptr};
    int strides[4] = {bitmap.Stride, 0, 0, 0};
    int rows = sws_scale(scaler.Context.get(), frame->data, frame->linesize, 0, height, planes, strides);
    if (rows != outHeight) {
        std::fill(bitmap.Pixels.begin(), bitmap.Pixels.end(), 0);
        error = rows < 0 ? AvFailure("picture conversion failed", rows) : "picture conversion failed.";
        return false;
    }
    return true;
}

void FrameConverter::TurnUpright(Bitmap& bitmap, UprightTurn turn) {
    if (turn == UprightTurn::None || turn == UprightTurn::OddAngle) return;
    const int w = bitmap.Width;
    const int h = bitmap.Height;
    if (w <= 0 || h <= 0) return;
    const int size = bitmap.Stride >= 4 * w ? 4 : 3;  // bytes a pixel
    const bool swap = SwapsSides(turn);
    Bitmap turned;
    turned.Width = swap ? h : w;
    turned.Height = swap ? w : h;
    turned.Stride = turned.Width * size;
    turned.Pixels.resize(static_cast<size_t>(turned.Stride) * turned.Height);
    for (int y = 0; y < turned.Height; ++y) {
        for (int x = 0; x < turned.Width; ++x) {
            // Where the pixel shown at (x, y) lies in the decoded picture.
            int sx = x;
            int sy = y;
            switch (turn) {
                case UprightTurn::Clockwise:
                    sx = y;
                    sy = h - 1 - x;
                    break;
                case UprightTurn::CounterClockwise:
                    sx = w - 1 - y;
                    sy = x;
                    break;
                case UprightTurn::Transpose:
                    sx = y;
                    sy = x;
                    break;
                case UprightTurn::AntiTranspose:
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;
                case UprightTurn::HalfTurn:
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                    break;
                case UprightTurn::MirrorLeftRight: sx = w - 1 - x; break;
                case UprightTurn::MirrorTopBottom: sy = h - 1 - y; break;
                default: break;
            }
            const uint8_t* from = bitmap.Pixels.data() + static_cast<size_t>(sy) * bitmap.Stride + sx * size;
            uint8_t* to = turned.Pixels.data() + static_cast<size_t>(y) * turned.Stride + x * size;
            std::memcpy(to, from, static_cast<size_t>(size));
        }
    }
    bitmap = std::move(turned);
}

}  // namespace orbisk

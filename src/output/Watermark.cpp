#include "output/Watermark.h"

#include <QBuffer>
#include <QImage>

#include <cerrno>
#include <cstring>

#include "base/FilePath.h"
#include "base/Rounding.h"
#include "output/OptionEscaping.h"

namespace orbisk {
namespace {

int ScaledLength(int length, double scale) { return RoundHalfEvenToInt32(static_cast<long double>(length) * scale); }

std::optional<QByteArray> PngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return std::nullopt;
    return bytes;
}

}  // namespace

WatermarkLayout MakeWatermarkLayout(const WatermarkSettings& settings, int imageWidth, int imageHeight, int frameWidth,
                                    int frameHeight) {
    WatermarkLayout layout;
    layout.Shown = settings.Active;
    layout.ImageWidth = imageWidth;
    layout.ImageHeight = imageHeight;
    layout.Scale = settings.Scale;
    layout.FrameWidth = frameWidth;
    layout.FrameHeight = frameHeight;
    layout.Position = settings.Position;
    layout.MarginX = settings.MarginX;
    layout.MarginY = settings.MarginY;
    return layout;
}

WatermarkPoint WatermarkPosition(const WatermarkLayout& layout) {
    if (!layout.Shown) return {};
    int ww = ScaledLength(layout.ImageWidth, layout.Scale);
    int wh = ScaledLength(layout.ImageHeight, layout.Scale);
    WatermarkPoint point;
    switch (ListIndex(layout.Position) / 3) {
        case 0: point.X = layout.MarginX; break;
        case 1: point.X = (layout.FrameWidth - ww) / 2; break;
        case 2: point.X = layout.FrameWidth - ww - layout.MarginX; break;
        default: break;
    }
    switch (ListIndex(layout.Position) % 3) {
        case 0: point.Y = layout.MarginY; break;
        case 1: point.Y = (layout.FrameHeight - wh) / 2; break;
        case 2: point.Y = layout.FrameHeight - wh - layout.MarginY; break;
        default: break;
    }
    return point;
}

QImage ReadImageFile(const std::string& path) {
    QImage image;
    if (std::optional<QByteArray> bytes = ReadWholeFile(path)) image.loadFromData(*bytes);
    return image;
}

std::string PrepareWatermark(const std::string& watermarkFile, double scale, const std::string& tmpDir,
                             std::string* error) {
    const auto fail = [&](const std::string& why) {
        if (error) *error = "The watermark " + watermarkFile + " cannot be prepared: " + why;
        return std::string();
    };
    QImage image = ReadImageFile(watermarkFile);
    if (image.isNull()) return fail("it cannot be read as a picture.");
    // Same rounding as WatermarkPosition, so the overlay covers exactly the
    // rectangle the panel computed.
    int width = ScaledLength(image.width(), scale);
    int height = ScaledLength(image.height(), scale);
    if (width < 1 || height < 1) return fail("at this scale it has no size left.");
    QImage scaled = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull()) return fail("it is too large to scale.");

    const std::optional<QByteArray> png = PngBytes(scaled);
    if (!png) return fail("it cannot be stored as PNG.");
    if (tmpDir.empty()) return fail(kNoScratchFolder);

    for (int n = 1; n > 0; ++n) {
        const std::string candidate = JoinPath(tmpDir, std::to_string(n) + ".png");
        if (PathTaken(candidate)) continue;
        // The number is claimed by creating the file, so that two programs
        // preparing watermarks in the same folder at once never share one.
        switch (WriteNewFile(candidate, *png)) {
            case NewFile::Written: return candidate;
            case NewFile::Taken: continue;  // the other one was quicker
            case NewFile::Failed: return fail(std::string("cannot write ") + candidate + ": " + std::strerror(errno));
        }
    }
    return fail("the scratch folder " + tmpDir + " is full of prepared pictures.");
}

std::string WatermarkGraph(const std::string& chain, const std::string& preparedFile, int x, int y,
                           const std::string& before) {
    // The key is named: a path holding "=" would otherwise be read as a key.
    std::string movieArguments = "filename=" + EscapeFilterOptionValue(preparedFile);
    // Forcing the PNG reader keeps a "%d" in the folder name from being read
    // as an image-sequence pattern.
    movieArguments += ":format_name=png_pipe";
    std::string source = "movie=" + EscapeFilterArguments(movieArguments) + " [watermark]";
    std::string overlay = "[watermark] overlay=" + std::to_string(x) + ":" + std::to_string(y);
    // Labelled links keep the source the overlay's main input: a label before
    // a filter in a chain would take precedence over the chain's own link.
    std::string main = "[in]";
    if (!before.empty()) {
        source += "; [in] " + before + " [picture]";
        main = "[picture]";
    }
    if (chain.empty()) return source + "; " + main + " " + overlay + " [out]";
    return source + "; " + main + " " + overlay + ", " + chain + " [out]";
}

std::string AddWatermark(const std::string& chain, const std::string& watermarkFile, double scale, int x, int y,
                         const std::string& tmpDir, const std::string& before, std::string* error) {
    std::string prepared = PrepareWatermark(watermarkFile, scale, tmpDir, error);
    if (!prepared.empty() && !PathTaken(prepared) && error)
        *error = "the prepared picture " + prepared + " was removed before it could be used.";
    if (prepared.empty() || !PathTaken(prepared)) {
        if (before.empty()) return chain;
        return chain.empty() ? before : before + "," + chain;
    }
    return WatermarkGraph(chain, prepared, x, y, before);
}

}  // namespace orbisk

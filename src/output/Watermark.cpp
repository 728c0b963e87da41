#include "output/Watermark.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include "output/OptionEscaping.h"
#include "output/OutputFileName.h"
#include "tasks/Rounding.h"

namespace orbisk {
namespace {

int ScaledLength(int length, double scale) {
    return RoundHalfEvenToInt32(static_cast<long double>(length) * scale);
}

QString JoinPath(const std::string& dir, const std::string& name) {
    QString path = QString::fromStdString(dir);
    if (!path.isEmpty() && !path.endsWith(u'/')) path += u'/';
    return path + QString::fromStdString(name);
}

}  // namespace

TWatermarkPoint WatermarkPosition(const TWatermarkLayout& layout) {
    if (!layout.Shown) return {};
    int ww = ScaledLength(layout.ImageWidth, layout.Scale);
    int wh = ScaledLength(layout.ImageHeight, layout.Scale);
    TWatermarkPoint point;
    switch (layout.Position / 3) {
        case 0: point.X = layout.MarginX; break;
        case 1: point.X = (layout.FrameWidth - ww) / 2; break;
        case 2: point.X = layout.FrameWidth - ww - layout.MarginX; break;
        default: break;
    }
    switch (layout.Position % 3) {
        case 0: point.Y = layout.MarginY; break;
        case 1: point.Y = (layout.FrameHeight - wh) / 2; break;
        case 2: point.Y = layout.FrameHeight - wh - layout.MarginY; break;
        default: break;
    }
    return point;
}

std::string PrepareWatermark(const std::string& watermarkFile, double scale, const std::string& tmpDir) {
    QImage image;
    if (watermarkFile.empty() || !image.load(QString::fromStdString(watermarkFile))) return {};
    // Same rounding as WatermarkPosition, so the overlay covers exactly the
    // rectangle the panel computed.
    int width = ScaledLength(image.width(), scale);
    int height = ScaledLength(image.height(), scale);
    if (width < 1 || height < 1) return {};
    QImage scaled = image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull()) return {};

    for (int n = 1; n > 0; ++n) {
        QString candidate = JoinPath(tmpDir, std::to_string(n) + ".png");
        if (PathTaken(candidate)) continue;
        // The number is claimed by creating the file, so that two programs
        // preparing watermarks in the same folder at once never share one.
        QFile file(candidate);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (PathTaken(candidate)) continue;  // the other one was quicker
            return {};
        }
        if (!scaled.save(&file, "PNG")) {
            file.remove();
            return {};
        }
        return candidate.toStdString();
    }
    return {};
}

std::string WatermarkGraph(const std::string& chain, const std::string& preparedFile, int x, int y) {
    // The key is named: a path holding "=" would otherwise be read as a key.
    std::string movieArguments = "filename=" + EscapeFilterOptionValue(preparedFile);
    // Forcing the PNG reader keeps a "%d" in the folder name from being read
    // as an image-sequence pattern.
    movieArguments += ":format_name=png_pipe";
    std::string source = "movie=" + EscapeFilterArguments(movieArguments) + " [watermark]";
    std::string overlay = "[watermark] overlay=" + std::to_string(x) + ":" + std::to_string(y);
    if (chain.empty()) return source + "; [in] " + overlay + " [out]";
    return source + "; [in] " + overlay + ", " + chain + " [out]";
}

std::string AddWatermark(const std::string& chain, const std::string& watermarkFile, double scale, int x, int y,
                         const std::string& tmpDir) {
    std::string prepared = PrepareWatermark(watermarkFile, scale, tmpDir);
    if (prepared.empty() || !QFileInfo::exists(QString::fromStdString(prepared))) return chain;
    return WatermarkGraph(chain, prepared, x, y);
}

}  // namespace orbisk

/*
 * Builds one stream's video filter graph from a description of the decoded pictures. That
 * description comes either from a decoded frame or from the codec header. It feeds a buffer
 * source, and rotation, an input trim, the user's graph, optional scale and format filters and an
 * output trim are then appended in a fixed order. Each step stops at the first failure, with its
 * text left in error.
 */
#include "engine/transcode/VideoFilterStage.h"

#include "engine/ffmpeg/UprightTurn.h"

#include <cmath>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

namespace orbisk {

namespace {

// Copies each field as given; the display matrix is kept as a pointer, not copied.
VideoSourceParams MakeSourceParams(int width, int height, int format, AVRational sampleAspect, AVRational timeBase,
                                   AVRational frameRate, const int32_t* displayMatrix) {
    VideoSourceParams params;
    params.width = width;
    params.height = height;
    params.format = format;
    params.sampleAspect = sampleAspect;
    params.timeBase = timeBase;
    params.frameRate = frameRate;
    params.displayMatrix = displayMatrix;
    return params;
}

}  // namespace

VideoSourceParams VideoSourceParams::FromFrame(const AVFrame& frame, AVRational timeBase, AVRational frameRate,
                                               const int32_t* displayMatrix) {
    return MakeSourceParams(frame.width, frame.height, frame.format, frame.sample_aspect_ratio, timeBase, frameRate,
                            displayMatrix);
}

VideoSourceParams VideoSourceParams::FromCodec(const AVCodecParameters& par, AVRational timeBase, AVRational frameRate,
                                               const int32_t* displayMatrix) {
    return MakeSourceParams(par.width, par.height, par.format, par.sample_aspect_ratio, timeBase, frameRate,
                            displayMatrix);
}

bool VideoFilterStage::Configure(const VideoSourceParams& source, const FilterGraphSettings& settings,
                                 const std::string& pixelFormats, int forcedWidth, int forcedHeight,
                                 std::string& error) {
    // Stored before the graph is built, so Source() reports these parameters even when a later
    // step fails.
    m_sourceParams = source;
    if (!BeginGraph(settings, error)) return false;

    AVRational sar = source.sampleAspect;
    // A zero denominator is replaced by 0/1, so the argument string never holds a division by
    // zero.
    if (sar.den == 0) sar = AVRational{0, 1};
    // The pixel format goes in as its integer enum value. For example, 1920x1080, format 0, time
    // base 1/90000 and aspect 1/1 give
    // "video_size=1920x1080:pix_fmt=0:time_base=1/90000:pixel_aspect=1/1".
    std::string args = "video_size=" + std::to_string(source.width) + "x" + std::to_string(source.height) +
                       ":pix_fmt=" + std::to_string(source.format) +
                       ":time_base=" + std::to_string(source.timeBase.num) + "/" + std::to_string(source.timeBase.den) +
                       ":pixel_aspect=" + std::to_string(sar.num) + "/" + std::to_string(sar.den);
    // The default 0/1 rate, or any non-positive part, leaves frame_rate out.
    if (source.frameRate.num > 0 && source.frameRate.den > 0)
        args += ":frame_rate=" + std::to_string(source.frameRate.num) + "/" + std::to_string(source.frameRate.den);
    if (!CreateSource("buffer", args, error)) return false;

    if (!AppendAutoRotate(source.displayMatrix, error)) return false;
    // With an input seek, the input trim starts at 0; without one, kNoTime is passed as the start.
    if (!AppendTrim(true, settings.inputSeek ? 0 : kNoTime, settings.inputDuration, error)) return false;
    if (!AppendUserGraph(settings.description, true, error)) return false;
    // Scaling is added only when both sizes are positive; a 0 in either skips it.
    if (forcedWidth > 0 && forcedHeight > 0 &&
        !Append("scale", std::to_string(forcedWidth) + ":" + std::to_string(forcedHeight), error))
        return false;
    // An empty format list adds no format filter.
    if (!pixelFormats.empty() && !Append("format", pixelFormats, error)) return false;
    if (!AppendTrim(true, settings.outputStart, settings.outputDuration, error)) return false;
    return FinishGraph(true, error);
}

// Pictures from phones carry a rotation in their stream; the tool turns them
// upright before any user filter sees them, so "hflip" means the same thing for
// every source. The preview decoder turns its copies by the same reading.
bool VideoFilterStage::AppendAutoRotate(const int32_t* matrix, std::string& error) {
    switch (UprightTurnOf(matrix)) {
        case UprightTurn::None: return true;
        case UprightTurn::Clockwise: return Append("transpose", "clock", error);
        case UprightTurn::CounterClockwise: return Append("transpose", "cclock", error);
        case UprightTurn::Transpose: return Append("transpose", "cclock_flip", error);
        case UprightTurn::AntiTranspose: return Append("transpose", "clock_flip", error);
        // A half turn is built from two filters, and fails if either cannot be appended.
        case UprightTurn::HalfTurn: return Append("hflip", "", error) && Append("vflip", "", error);
        case UprightTurn::MirrorLeftRight: return Append("hflip", "", error);
        case UprightTurn::MirrorTopBottom: return Append("vflip", "", error);
        case UprightTurn::OddAngle: break;
    }
    // Only OddAngle reaches here: the angle becomes a rotate expression in radians, so 30 degrees
    // gives "30.000000*PI/180".
    char angle[64];
    snprintf(angle, sizeof angle, "%f*PI/180", UprightAngle(matrix));
    return Append("rotate", angle, error);
}

}  // namespace orbisk

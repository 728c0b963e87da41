// The video branch of the filter graph: decoded pictures in, pictures the
// video encoder accepts out.
//
// Chain, in the order the ffmpeg tool builds it for -vf:
//   buffer -> automatic rotation -> input trim -> the -vf graph
//          -> (scale back to the first size after a mid-stream change)
//          -> format (the encoder's pixel formats or -pix_fmt) -> output trim -> sink
// The frame rate is not converted here: VideoFrameSync does that on the way
// into the encoder, because that is where the tool decides to drop or repeat.
#pragma once

#include <string>

#include "engine/transcode/FilterGraphStage.h"

namespace orbisk {

// What the buffer source is told about the decoded pictures.
struct VideoSourceParams {
    int width = 0;
    int height = 0;
    int format = -1;  // AVPixelFormat
    AVRational sampleAspect{0, 1};
    AVRational timeBase{1, 25};
    AVRational frameRate{0, 1};
    const int32_t* displayMatrix = nullptr;  // the stream's rotation, if any

    static VideoSourceParams FromFrame(const AVFrame& frame, AVRational timeBase, AVRational frameRate,
                                       const int32_t* displayMatrix);
    // What the container header says, for a stream that never yielded a picture.
    static VideoSourceParams FromCodec(const AVCodecParameters& par, AVRational timeBase, AVRational frameRate,
                                       const int32_t* displayMatrix);
    bool SameInput(const AVFrame& frame) const {
        return frame.width == width && frame.height == height && frame.format == format;
    }
};

class VideoFilterStage : public FilterGraphStage {
public:
    // pixelFormats: "yuv420p|yuvj420p" for the format filter; empty for any.
    // forcedWidth/forcedHeight: 0, or the size the output must keep.
    bool Configure(const VideoSourceParams& source, const FilterGraphSettings& settings,
                   const std::string& pixelFormats, int forcedWidth, int forcedHeight, std::string& error);

    const VideoSourceParams& Source() const { return m_sourceParams; }

private:
    bool AppendAutoRotate(const int32_t* matrix, std::string& error);

    VideoSourceParams m_sourceParams;
};

}  // namespace orbisk

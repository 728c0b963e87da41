// Where each generic option of a task goes, as the ffmpeg tool routes them:
// codec options stay a list (each stream picks its own by stream specifier and
// media type when its codec is opened), (de)muxer, scaler and resampler options
// become dictionaries.
#pragma once

#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "engine/ffmpeg/TranscodeHandles.h"
#include "engine/options/OptionSet.h"

namespace orbisk {

struct RoutedOptions {
    std::vector<GenericOption> codec;
    Dictionary format;
    Dictionary scaler;
    Dictionary resampler;
};

// Sorts options by the layer that knows each name (an option's targets when the
// option parser set them, else a look-up like the tool's). A name no layer
// knows fails with "Unrecognized option 'x'.".
bool RouteOptions(const std::vector<GenericOption>& options, RoutedOptions& routed, std::string& error);

// The codec options for one stream, as the tool's filter_codec_opts picks them:
// the stream specifier must select the stream, and the codec context or this
// codec's private class must define the name for this direction and media type.
// The stream's codecpar->codec_type must be set.
Dictionary CodecOptionsForStream(const std::vector<GenericOption>& options, AVFormatContext* context, AVStream* stream,
                                 const AVCodec* codec, bool encoding);

// "key=value:key=value" for a filter graph's scaler or resampler options.
std::string JoinFilterOptions(const Dictionary& options);

}  // namespace orbisk

// The facts the preview and the task binding read about an open source:
// container figures, and the records of its video and audio streams.
#pragma once

#include <string>

#include "engine/api/EngineTypes.h"

struct AVFormatContext;
struct AVStream;

namespace orbisk {

// Number of streams of a media type (AVMEDIA_TYPE_*), as FFmpeg lists them.
// Attached pictures (an MP3's cover art) are video streams in that list and count.
int CountStreams(const AVFormatContext* format, int mediaType);

FileStreamInfo ReadFileStreamInfo(const AVFormatContext* format);

// The shape of the stream's pixels: the container's figure, else the coded one
// (as the ffmpeg tool reads it); 1:1 when neither tells.
Rational StreamSampleAspect(const AVFormatContext* format, const AVStream* stream);

// stream -1 asks for `current` (the video or audio stream a conversion takes).
// On failure the record keeps its "unknown" values and error says why.
VideoStreamInfo ReadVideoStreamInfo(const AVFormatContext* format, int stream, int current, std::string& error);
AudioStreamInfo ReadAudioStreamInfo(const AVFormatContext* format, int stream, int current, std::string& error);

}  // namespace orbisk

// The engine module's entry: what LibAV/liborbisk-engine.so hands to the
// program and the tools once loaded.
#include <cstdlib>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "engine/api/EngineModule.h"
#include "engine/batch/BatchEncoder.h"
#include "engine/decoder/MediaDecoder.h"
#include "engine/ffmpeg/FfmpegCodecCapabilities.h"

namespace orbisk {
namespace {

std::string LibraryVersion(const char* name, unsigned version) {
    return std::string(name) + " " + std::to_string(AV_VERSION_MAJOR(version)) + "." +
           std::to_string(AV_VERSION_MINOR(version)) + "." + std::to_string(AV_VERSION_MICRO(version));
}

class EngineModuleImpl final : public IEngineModule {
public:
    // The program shows failures through the texts the engine returns, and the
    // tools print their own progress: FFmpeg's own messages stay silent unless
    // ORBISK_FFMPEG_LOG asks for them (an FFmpeg log level, e.g. 32 for info).
    EngineModuleImpl() {
        const char* level = std::getenv("ORBISK_FFMPEG_LOG");
        av_log_set_level(level && *level ? std::atoi(level) : AV_LOG_QUIET);
    }

    std::unique_ptr<IEncoder> CreateEncoder() override { return std::make_unique<BatchEncoder>(); }
    std::unique_ptr<IDecoder> CreateDecoder() override { return CreateFfmpegDecoder(); }
    const ICodecCapabilities& Capabilities() override { return FfmpegCapabilities(); }
    std::string Version() override {
        return std::string("FFmpeg ") + av_version_info() + " (" + LibraryVersion("libavcodec", avcodec_version()) +
               ", " + LibraryVersion("libavformat", avformat_version()) + ", " +
               LibraryVersion("libavfilter", avfilter_version()) + ", " +
               LibraryVersion("libavutil", avutil_version()) + ", " + LibraryVersion("libswscale", swscale_version()) +
               ", " + LibraryVersion("libswresample", swresample_version()) + ")";
    }
};

}  // namespace
}  // namespace orbisk

extern "C" orbisk::IEngineModule* OrbiskEngineModule() {
    static orbisk::EngineModuleImpl module;
    return &module;
}

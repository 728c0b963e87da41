// The entry point of the engine module (LibAV/liborbisk-engine.so).
// The module is loaded once per process and never unloaded, so objects it
// creates may be destroyed through their virtual destructors at any time.
#pragma once

#include <memory>
#include <string>

#include "engine/api/CodecCapabilities.h"
#include "engine/api/Decoder.h"
#include "engine/api/Encoder.h"

namespace orbisk {

class IEngineModule {
public:
    virtual ~IEngineModule() = default;
    virtual std::unique_ptr<IEncoder> CreateEncoder() = 0;
    virtual std::unique_ptr<IDecoder> CreateDecoder() = 0;
    // Lives as long as the module.
    virtual const ICodecCapabilities& Capabilities() = 0;
    // FFmpeg library versions, for diagnostics.
    virtual std::string Version() = 0;
};

}  // namespace orbisk

// Exported by the module. Never throws; returns a process-wide instance.
extern "C" orbisk::IEngineModule* OrbiskEngineModule();
inline constexpr const char* kOrbiskEngineEntry = "OrbiskEngineModule";
inline constexpr const char* kOrbiskEngineFile = "liborbisk-engine.so";

// Placeholder entry until the encoder and decoder land.
#include "engine/api/EngineModule.h"

namespace orbisk {
namespace {

// Hidden in an unnamed namespace: only the entry point below hands it out.
class EngineModuleImpl final : public IEngineModule {
public:
    std::unique_ptr<IEncoder> CreateEncoder() override { return nullptr; }
    std::unique_ptr<IDecoder> CreateDecoder() override { return nullptr; }
    const ICodecCapabilities& Capabilities() override { return *static_cast<ICodecCapabilities*>(nullptr); }
    std::string Version() override { return {}; }
};

}  // namespace
}  // namespace orbisk

// Hands out one function-local static instance, made on the first call; every call returns the
// same pointer.
extern "C" orbisk::IEngineModule* OrbiskEngineModule() {
    static orbisk::EngineModuleImpl module;
    return &module;
}

// The shared module's only own source: it pulls the engine's entry point
// (defined in the engine library) into LibAV/liborbisk-engine.so.
#include "engine/api/EngineModule.h"

namespace {
[[maybe_unused]] auto* const g_keepEntry = &OrbiskEngineModule;
}

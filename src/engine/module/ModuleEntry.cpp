// The shared module's only own source: it pulls the engine's entry point
// (defined in the engine library) into LibAV/liborbisk-engine.so. The linker
// takes an object out of a static library only when something refers to it,
// and an unused constant may be dropped before it does: `used` keeps it.
#include "engine/api/EngineModule.h"

namespace {
[[gnu::used]] orbisk::IEngineModule* (*const g_keepEntry)() = &OrbiskEngineModule;
}

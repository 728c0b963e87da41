// Loads the engine module once per process (dlopen) and hands out its entry.
// Call from one thread (the program's UI thread, or a tool's main thread).
#pragma once

#include <string>

#include "engine/api/EngineModule.h"

namespace orbisk {

class EngineLibrary {
public:
    // Loads `folder`/liborbisk-engine.so unless already loaded. On failure returns
    // false and sets error to "Load library %s error(#%d): %s" with the loader's message.
    static bool Load(const std::string& folder, std::string& error);
    static bool Loaded();
    // The loaded module, or nullptr.
    static IEngineModule* Module();
};

}  // namespace orbisk

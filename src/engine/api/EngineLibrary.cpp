#include "engine/api/EngineLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace orbisk {

namespace {

IEngineModule* g_module = nullptr;

std::string LoadFailure(const std::string& path, int code, const char* message) {
    char text[1024];
    std::snprintf(text, sizeof text, "Load library %s error(#%d): %s", path.c_str(), code, message);
    return text;
}

}  // namespace

bool EngineLibrary::Load(const std::string& folder, std::string& error) {
    if (g_module) return true;
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += kOrbiskEngineFile;

    // RTLD_LOCAL keeps the FFmpeg symbols out of the program's namespace.
    errno = 0;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    int code = errno;
    if (!handle) {
        // dlopen need not leave errno set; a missing or unreadable file still
        // has a system error code worth telling.
        if (code == 0 && access(path.c_str(), R_OK) != 0) code = errno;
        const char* message = dlerror();
        error = LoadFailure(path, code, message ? message : "unknown error");
        return false;
    }
    using Entry = IEngineModule* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, kOrbiskEngineEntry));
    IEngineModule* module = entry ? entry() : nullptr;
    if (!module) {
        const char* message = dlerror();
        error = LoadFailure(path, 0, message ? message : "the engine entry point is missing");
        dlclose(handle);
        return false;
    }
    // Never unloaded: objects the module created may outlive any owner.
    g_module = module;
    return true;
}

bool EngineLibrary::Loaded() { return g_module != nullptr; }

IEngineModule* EngineLibrary::Module() { return g_module; }

}  // namespace orbisk

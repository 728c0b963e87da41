#include "CatalogueModule.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "RawCommand.h"
#include "ToolPaths.h"

namespace orbisk {

int RunCatalogueModule(int argc, char** argv) {
    const std::string path = ExecutableFolder() + "/" + kCatalogueModuleFile;
    // Never closed: Qt does not expect to be unloaded, and the process ends
    // right after the entry returns.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "orbisk-convert: cannot load the catalogue mode: %s\n", dlerror());
        return kExitFailed;
    }
    auto entry = reinterpret_cast<CatalogueEntry>(dlsym(module, kCatalogueEntryName));
    if (!entry) {
        std::fprintf(stderr, "orbisk-convert: %s has no %s\n", path.c_str(), kCatalogueEntryName);
        return kExitFailed;
    }
    return entry(argc, argv);
}

}  // namespace orbisk

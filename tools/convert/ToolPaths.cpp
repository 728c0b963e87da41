#include "ToolPaths.h"

#include <unistd.h>

#include <climits>

namespace orbisk {

std::string ExecutableFolder() {
    char path[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    std::string full(path, static_cast<size_t>(length));
    auto slash = full.rfind('/');
    return slash == std::string::npos ? std::string() : full.substr(0, slash);
}

std::string LibAvFolder() { return ExecutableFolder() + "/LibAV"; }

}  // namespace orbisk

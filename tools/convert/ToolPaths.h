// Where the tool finds the engine: the LibAV folder beside its own executable,
// as the program finds it beside itself.
#pragma once

#include <string>

namespace orbisk {

// The folder of the running executable, without a trailing slash; "" when unknown.
std::string ExecutableFolder();

// ExecutableFolder() + "/LibAV".
std::string LibAvFolder();

}  // namespace orbisk

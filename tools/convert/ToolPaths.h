// Where the tool finds the engine and its scratch folder: from its own
// executable's folder, by the rules the program follows (app/ProgramFolders),
// so a portable folder and an installed prefix both work.
#pragma once

#include <string>
#include <vector>

#include "app/ProgramFolders.h"

namespace orbisk {

// The folder of the running executable, without a trailing slash; "" when unknown.
std::string ExecutableFolder();

// The program's folders as seen from ExecutableFolder().
ProgramFolders ToolFolders();

// The engine module's folder: LibAV/ beside the tool, or lib/orbisk/LibAV of its prefix.
std::string LibAvFolder();

// Where the run's scratch folder may go, in the order to try (each with a
// closing "/"): Tmp/ beside a portable tool, else (or when that cannot be
// written) the one in the user's cache folder.
std::vector<std::string> TmpFolders();

}  // namespace orbisk

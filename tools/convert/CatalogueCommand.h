// orbisk-convert's catalogue mode: every FILE becomes one task of the window's
// converter, with the panel's settings given as options (see --help).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "RawCommand.h"

namespace orbisk {

// Exit codes are the tool's (ToolExit): kExitCompleted when every task completed,
// kExitFailed when a task failed or a file was skipped, kExitUsage for a bad
// command line.
// args: the words after the program name.
int RunCatalogueCommand(const std::vector<std::string>& args);

// The tool's whole help: this mode with the default format's value lists, then --raw.
void PrintCatalogueUsage(std::FILE* out);

}  // namespace orbisk

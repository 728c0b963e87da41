// orbisk-convert's catalogue mode: every FILE becomes one task of the window's
// converter, with the panel's settings given as options (see --help).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "ConvertSettings.h"
#include "ToolCommandLine.h"

namespace orbisk {

// line: read for Convert, Plan, Inspect or Help. Exit codes are the tool's
// (ToolExit): kExitCompleted when every task completed, kExitFailed when a
// task failed or a file was skipped, kExitUsage for a bad command line, and
// InterruptExitCode() when interrupted.
int RunCatalogueCommand(const ToolCommandLine& line);

// The tool's whole help: this mode with the value lists of the format at
// formatIndex (by default the panel's start-up format), then --raw.
void PrintCatalogueUsage(std::FILE* out, int32_t formatIndex = DefaultPanel().FormatIndex);

}  // namespace orbisk

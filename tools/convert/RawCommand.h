// orbisk-convert --raw INPUT "INPUT OPTIONS" OUTPUT "OUTPUT OPTIONS":
// one task with option texts exactly as the program hands them to the engine,
// run through TFFEncoder with the engine loaded from LibAV beside the tool.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace orbisk {

enum ToolExit : int {
    kExitCompleted = 0,  // the task ran to its end
    kExitFailed = 1,     // it could not be queued, failed or was interrupted
    kExitUsage = 2,      // the command line was wrong
};

// args: the words after "--raw".
int RunRawCommand(const std::vector<std::string>& args);

void PrintRawUsage(std::FILE* out);

}  // namespace orbisk

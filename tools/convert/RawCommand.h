// orbisk-convert --raw INPUT "INPUT OPTIONS" OUTPUT "OUTPUT OPTIONS":
// one task with option texts exactly as the program hands them to the engine,
// run through EngineEncoder with the engine loaded from the tool's LibAV folder (ToolPaths).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace orbisk {

// words: the four words after "--raw" (and its -q). Exit codes are the tool's
// (ToolExit); an interrupted run gives InterruptExitCode().
int RunRawCommand(const std::vector<std::string>& words, bool quiet);

void PrintRawUsage(std::FILE* out);

}  // namespace orbisk

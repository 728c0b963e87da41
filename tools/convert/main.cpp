// orbisk-convert: the converter without a window. main catches interrupts
// before anything else happens, reads the command line and runs the mode.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "CatalogueCommand.h"
#include "Interrupts.h"
#include "RawCommand.h"
#include "ToolCommandLine.h"

namespace {

int RunTool(const std::vector<std::string>& args) {
    if (args.empty()) {
        orbisk::PrintCatalogueUsage(stderr);
        return orbisk::kExitUsage;
    }
    const orbisk::ToolCommandLine line = orbisk::ReadToolCommandLine(args);
    if (!line.Ok) {
        std::fprintf(stderr, "orbisk-convert: %s\n", line.Error.c_str());
        return orbisk::kExitUsage;
    }
    switch (line.Mode) {
        case orbisk::ToolMode::Version:
            std::printf("orbisk-convert %s\n", ORBISK_VERSION);
            return orbisk::kExitCompleted;
        case orbisk::ToolMode::Raw: return orbisk::RunRawCommand(line.Words, line.Quiet);
        default:
            // --help is read with the settings, so that a --format anywhere
            // picks the value lists shown.
            return orbisk::RunCatalogueCommand(line);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // First of all: a Ctrl-C from here on is the tool's to handle, so it can
    // never leave a scratch file or a partial output behind.
    orbisk::CatchInterrupts();
    try {
        return RunTool(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orbisk-convert: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "orbisk-convert: unexpected failure\n");
    }
    return orbisk::kExitFailed;
}

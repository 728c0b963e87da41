// orbisk-convert: the converter without a window. main only picks the mode.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CatalogueCommand.h"
#include "RawCommand.h"

namespace {

// The catalogue mode's help, which ends with the --raw mode's.
void PrintUsage(std::FILE* out) { orbisk::PrintCatalogueUsage(out); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        PrintUsage(stderr);
        return orbisk::kExitUsage;
    }
    std::string mode = argv[1];
    if (mode == "--help" || mode == "-h") {
        PrintUsage(stdout);
        return orbisk::kExitCompleted;
    }
    if (mode == "--raw") return orbisk::RunRawCommand(std::vector<std::string>(argv + 2, argv + argc));

    return orbisk::RunCatalogueCommand(std::vector<std::string>(argv + 1, argv + argc));
}

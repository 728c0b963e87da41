// orbisk-convert: the converter without a window. main only picks the mode.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "RawCommand.h"

namespace {

void PrintUsage(std::FILE* out) {
    std::fprintf(out, "orbisk-convert: the converter without a window.\n\n");
    orbisk::PrintRawUsage(out);
    std::fprintf(out, "\norbisk-convert --help prints this text.\n");
}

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

    std::fprintf(stderr, "orbisk-convert: unknown mode %s\n", argv[1]);
    PrintUsage(stderr);
    return orbisk::kExitUsage;
}

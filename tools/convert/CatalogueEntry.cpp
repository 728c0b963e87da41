// The catalogue module's entry: what main did for every mode but --raw.
#include <cstdio>
#include <exception>
#include <type_traits>
#include <vector>

#include "CatalogueCommand.h"
#include "CatalogueModule.h"

namespace {

int CatalogueMain(int argc, char** argv) {
    if (argc < 2) {
        orbisk::PrintCatalogueUsage(stderr);
        return orbisk::kExitUsage;
    }
    // --help is read with the other words, so that a --format after it still
    // picks the value lists shown.
    return orbisk::RunCatalogueCommand(std::vector<std::string>(argv + 1, argv + argc));
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int OrbiskConvertCatalogueMain(int argc, char** argv) {
    static_assert(std::is_same_v<decltype(&OrbiskConvertCatalogueMain), orbisk::CatalogueEntry>);
    try {
        return CatalogueMain(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orbisk-convert: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "orbisk-convert: unexpected failure\n");
    }
    return orbisk::kExitFailed;
}

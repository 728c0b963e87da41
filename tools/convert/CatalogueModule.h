// The catalogue mode lives in a module of its own beside the tool, loaded only
// when that mode runs. It needs Qt (the catalogue, the watermark picture), and
// mapping Qt costs every --raw run about 6 MB of resident pages and the time to
// relocate it; --raw itself needs nothing of Qt.
#pragma once

namespace orbisk {

// The module's file, beside the executable.
inline constexpr const char* kCatalogueModuleFile = "liborbisk-convert-catalogue.so";

// Its one entry: the tool's main for every mode but --raw (help included).
// Catches everything itself: no exception crosses the module's boundary.
inline constexpr const char* kCatalogueEntryName = "OrbiskConvertCatalogueMain";
using CatalogueEntry = int (*)(int argc, char** argv);

// Loads the module and runs its entry; a module that cannot be loaded is told
// on standard error with the loader's reason, and fails the run.
int RunCatalogueModule(int argc, char** argv);

}  // namespace orbisk

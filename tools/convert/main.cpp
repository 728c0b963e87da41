// orbisk-convert: the converter without a window. main only picks the mode:
// --raw runs here, on the engine alone; every other mode (help included) runs
// in the catalogue module, so that a --raw run never maps Qt.
#include <cstring>
#include <string>
#include <vector>

#include "CatalogueModule.h"
#include "RawCommand.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--raw") == 0)
        return orbisk::RunRawCommand(std::vector<std::string>(argv + 2, argv + argc));
    return orbisk::RunCatalogueModule(argc, argv);
}

// orbisk-convert: the converter without a window.
#include <cstdio>

int main() {
    std::fprintf(stderr, "orbisk-convert: not built yet\n");
    return 2;
}

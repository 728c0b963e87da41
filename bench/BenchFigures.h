// What every benchmark prints of its repeated runs: the least and the median
// (the middle one; of an even count, the upper middle), and where the program
// under measurement is.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace orbisk::bench {

template <typename T>
T Median(std::vector<T> values) {
    if (values.empty()) return T{};
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename T>
T Min(const std::vector<T>& values) {
    return values.empty() ? T{} : *std::min_element(values.begin(), values.end());
}

#ifdef ORBISK_APP_DIR
// The program folder: ORBISK_APP_DIR from the environment, else the build's.
inline std::string AppDir() {
    const char* fromEnvironment = std::getenv("ORBISK_APP_DIR");
    return fromEnvironment && *fromEnvironment ? fromEnvironment : ORBISK_APP_DIR;
}
#endif

}  // namespace orbisk::bench

// Counting this process's threads, for tests that check no thread outlives
// the work that started it.
#pragma once

#include <filesystem>
#include <iterator>
#include <thread>

namespace orbisk::test {

// This process's threads: FFmpeg's pools and ours alike. A race checker's
// helper thread starts with the first thread made; one made and joined
// first has it counted before any figure is taken.
inline long ThreadCount() {
    [[maybe_unused]] static const bool first = [] {
        std::thread([] {}).join();
        return true;
    }();
    namespace fs = std::filesystem;
    return std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator());
}

}  // namespace orbisk::test

// Watermark images that building a task's options prepares in the program's
// Tmp folder. The window empties that folder when it closes; the tool removes
// only what its own run wrote, so a window open at the same time keeps its files.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace orbisk {

class TScratchFiles {
public:
    explicit TScratchFiles(std::string tmpDir);
    ~TScratchFiles();

    TScratchFiles(const TScratchFiles&) = delete;
    TScratchFiles& operator=(const TScratchFiles&) = delete;

    // Runs build() and remembers every file it added to the folder.
    template <typename Build>
    auto Around(Build build) {
        const std::set<std::string> before = Entries();
        auto result = build();
        Remember(before);
        return result;
    }

private:
    std::set<std::string> Entries() const;
    void Remember(const std::set<std::string>& before);

    std::string m_tmpDir;
    std::vector<std::string> m_files;
};

}  // namespace orbisk

// Outputs are written under a hidden partial name beside their final one
// (".clip_new001.mp4.orbisk.part" for "clip_new001.mp4") and renamed to the
// final name only once complete, flushed and closed: a file under a final name
// is always whole, and whatever ends a run early leaves at most a partial file.
//
// The partial file also reserves the final name while its task runs: a name
// counts as taken when anything exists under it or under its partial name, and
// the partial file is created exclusively, so two runs into one folder never
// pick the same name. Its writer holds an flock on it for as long as it lives;
// the lock dies with the process, which is how a later run tells an abandoned
// partial file (removed) from one still being written (left alone).
//
// Plain C++ over POSIX: the engine writes partial files, the program's rules
// number output names and clean folders by the same rules.
#pragma once

#include <cstddef>
#include <string>

namespace orbisk {

// The longest name of one folder entry, in bytes (Linux NAME_MAX).
constexpr std::size_t kMaxFileNameBytes = 255;

// What a partial name adds to the final file's name: a leading "." and this.
inline constexpr const char* kPartialSuffix = ".orbisk.part";
// The longest final name whose partial name is the plain "." + name + suffix.
constexpr std::size_t kMaxPlainPartialBase = kMaxFileNameBytes - 1 - 12;

// The partial file's path for a final path: same folder, "." + name + suffix.
// A final name too long for that keeps its start (cut at a UTF-8 character
// boundary) and a hash of the whole name, so the result always fits.
std::string PartialFileName(const std::string& finalPath);

// Whether a folder entry's name is one of the partial files' names.
bool IsPartialFileName(const std::string& entryName);

// Whether anything (a dangling link included) exists under finalPath or its
// partial name: the name is in use, or reserved by a run writing it.
bool OutputNameTaken(const std::string& finalPath);

// Removes the partial files in folder ("" for the working folder) that are
// this user's regular files and that no process holds locked: their writer has
// ended without finishing. Never follows a link. Returns how many went.
int RemoveAbandonedPartialFiles(const std::string& folder);

// The longest start of text, at most maxBytes, that does not cut a UTF-8
// character (bytes that are not UTF-8 count one by one).
std::string CutAtCharacter(const std::string& text, std::size_t maxBytes);

// One output's partial file, from its exclusive creation to its rename.
class PartialFile {
public:
    PartialFile() = default;
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    ~PartialFile();  // removes a partial file not committed

    enum class Outcome { Created, Taken, Failed };
    // Creates finalPath's partial file exclusively and locks it. Taken when
    // anything exists under either name; Failed sets errorCode (errno).
    Outcome Create(const std::string& finalPath, int& errorCode);

    const std::string& Path() const { return m_partial; }
    const std::string& FinalPath() const { return m_final; }

    // Flushes the file to disk and renames it to its final name, never
    // replacing anything there. Returns 0, or the errno of the failure (EEXIST
    // when something took the final name meanwhile); the partial file stays
    // until the object goes, which removes it.
    int Commit() { return CommitAs(m_final); }
    // The same under another final name (the next free one, when something
    // took the first meanwhile); FinalPath() names it once done.
    int CommitAs(const std::string& finalPath);
    // Removes the partial file now.
    void Discard();

private:
    void Close();

    std::string m_final;
    std::string m_partial;
    int m_fd = -1;  // holds the lock; the file is ours while it is open
};

}  // namespace orbisk

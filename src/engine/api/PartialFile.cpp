#include "engine/api/PartialFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace orbisk {
namespace {

static_assert(std::string_view(kPartialSuffix).size() == 12, "kMaxPlainPartialBase counts the suffix");

std::string_view Suffix() { return kPartialSuffix; }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool Exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// Renames without ever replacing what is at `to`. Falls back to a hard link
// where the file system has no such rename, and to a checked plain rename
// where it has no links either (FAT): a run of this program never races there,
// as the partial file reserves the name.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return errno;
    if (Exists(to)) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::string CutAtCharacter(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    // text[maxBytes] would be the first byte left out: while it continues a
    // character, that character starts earlier and goes out whole.
    std::size_t end = maxBytes;
    for (int step = 0; step < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++step) --end;
    return text.substr(0, end);
}

std::string PartialFileName(const std::string& finalPath) {
    const std::size_t nameStart = finalPath.find_last_of('/') + 1;  // 0 without a folder
    const std::string folder = finalPath.substr(0, nameStart);
    const std::string name = finalPath.substr(nameStart);
    if (name.size() <= kMaxPlainPartialBase) return folder + "." + name + std::string(Suffix());
    // FNV-1a of the whole name tells apart long names with the same start.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : name) hash = (hash ^ byte) * 0x100000001b3ull;
    char mark[18];
    std::snprintf(mark, sizeof mark, "~%016llx", static_cast<unsigned long long>(hash));
    const std::string start = CutAtCharacter(name, kMaxPlainPartialBase - (sizeof mark - 1));
    return folder + "." + start + mark + std::string(Suffix());
}

bool IsPartialFileName(const std::string& entryName) {
    return entryName.size() > 1 + Suffix().size() && entryName.front() == '.' && entryName.ends_with(Suffix());
}

bool OutputNameTaken(const std::string& finalPath) { return Exists(finalPath) || Exists(PartialFileName(finalPath)); }

int RemoveAbandonedPartialFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    const int dirFd = ::dirfd(dir);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsPartialFileName(name)) continue;
        // O_NONBLOCK: a FIFO of that name must not stop us; it is skipped below.
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat own, there;
        // The writer holds its lock for as long as it lives: a lock we get
        // means the writer has gone. Holding it while we check and remove
        // keeps a writer that is just creating this name from taking it
        // (the writer checks, once locked, that its file is still there).
        if (::fstat(fd, &own) == 0 && S_ISREG(own.st_mode) && own.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dirFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(own, there) && ::unlinkat(dirFd, name.c_str(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

PartialFile::~PartialFile() { Discard(); }

PartialFile::Outcome PartialFile::Create(const std::string& finalPath, int& errorCode) {
    Discard();
    m_final = finalPath;
    m_partial = PartialFileName(finalPath);
    for (;;) {
        struct stat info;
        if (::lstat(m_final.c_str(), &info) == 0) return Outcome::Taken;
        if (errno != ENOENT) {
            errorCode = errno;
            return Outcome::Failed;
        }
        // O_EXCL: "is it free" and "take it" in one step, never through a link.
        const int fd = ::open(m_partial.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) return Outcome::Taken;
            errorCode = errno;
            return Outcome::Failed;
        }
        // Blocking: only a clean-up holds another's lock, and only for a moment.
        int locked;
        do {
            locked = ::flock(fd, LOCK_EX);
        } while (locked != 0 && errno == EINTR);
        struct stat own, there;
        if (locked == 0 && ::fstat(fd, &own) == 0 && ::lstat(m_partial.c_str(), &there) == 0 && SameFile(own, there)) {
            m_fd = fd;
            return Outcome::Created;
        }
        const int code = errno;
        ::close(fd);
        // A clean-up took it for abandoned before we locked it: make it again.
        if (locked != 0) {
            errorCode = code;
            return Outcome::Failed;
        }
    }
}

int PartialFile::CommitAs(const std::string& finalPath) {
    if (m_fd < 0) return EBADF;
    // On disk before it has its final name: after a power cut the final name
    // still means a whole file.
    if (::fsync(m_fd) != 0 && errno != EINVAL) return errno;
    const int code = RenameNoReplace(m_partial, finalPath);
    if (code != 0) return code;
    m_final = finalPath;
    Close();
    m_partial.clear();
    return 0;
}

void PartialFile::Discard() {
    if (m_fd >= 0) {
        // Removed while still locked, so no clean-up can mistake it for another's.
        ::unlink(m_partial.c_str());
        Close();
    }
}

void PartialFile::Close() {
    ::close(m_fd);
    m_fd = -1;
}

}  // namespace orbisk

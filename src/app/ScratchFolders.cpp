#include "app/ScratchFolders.h"

#include <QFile>

#include "app/ClearFolder.h"
#include "app/ProgramFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace orbisk {

namespace {

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

std::string WithoutSlash(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

bool RemoveFolder(const std::string& path) {
    ClearFolder(QFile::decodeName(QByteArray::fromStdString(path)));
    return rmdir(WithoutSlash(path).c_str()) == 0;
}

// Opens the folder without following a link and takes its lock without
// waiting: -1 when it is no folder or its owner lives.
int LockFolderAt(int parentFd, const char* name) {
    const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// One try at making and locking a folder in tmpDir: its path, or "" with errno set.
std::string MakeLockedFolder(const std::string& tmpDir, const std::string& kind, int& lockFd) {
    std::string pattern = tmpDir + kind + "-" + std::to_string(getpid()) + "-XXXXXX";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = pattern;
        // mkdtemp picks a name no one else holds and makes it in one step.
        if (!mkdtemp(name.data())) return {};
        const int fd = LockFolderAt(AT_FDCWD, name.c_str());
        struct stat info {};
        // Between making and locking, another process's clean-up may have
        // found the folder unlocked and removed it (a removed folder has no
        // links left): then try another name.
        if (fd >= 0 && fstat(fd, &info) == 0 && info.st_nlink > 0) {
            lockFd = fd;
            return WithSlash(name);
        }
        if (fd >= 0) close(fd);
    }
    errno = EAGAIN;
    return {};
}

}  // namespace

bool IsScratchFolderName(const std::string& name) {
    for (const char* kind : {"convert-", "window-"}) {
        const size_t length = std::strlen(kind);
        if (name.compare(0, length, kind) != 0) continue;
        // <pid>-XXXXXX
        const size_t dash = name.find('-', length);
        if (dash == length || dash == std::string::npos) return false;
        for (size_t i = length; i < dash; ++i)
            if (name[i] < '0' || name[i] > '9') return false;
        return name.size() == dash + 7;
    }
    return false;
}

OwnedScratchFolder::OwnedScratchFolder(const std::vector<std::string>& tmpDirs, const std::string& kind) {
    for (const std::string& each : tmpDirs) {
        if (each.empty()) continue;
        const std::string tmpDir = WithSlash(each);
        QString made;
        if (!MakePrivateFolder(QFile::decodeName(QByteArray::fromStdString(tmpDir)), &made)) {
            if (m_error.empty()) m_error = made.toStdString();
            continue;
        }
        m_path = MakeLockedFolder(tmpDir, kind, m_lock);
        if (!m_path.empty()) return;
        if (m_error.empty()) m_error = "cannot make a folder in " + tmpDir + ": " + std::strerror(errno);
    }
}

OwnedScratchFolder::~OwnedScratchFolder() { Remove(); }

OwnedScratchFolder::OwnedScratchFolder(OwnedScratchFolder&& other) noexcept
    : m_path(std::move(other.m_path)), m_error(std::move(other.m_error)), m_lock(other.m_lock) {
    other.m_path.clear();
    other.m_lock = -1;
}

OwnedScratchFolder& OwnedScratchFolder::operator=(OwnedScratchFolder&& other) noexcept {
    if (this != &other) {
        Remove();
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
        m_lock = other.m_lock;
        other.m_path.clear();
        other.m_lock = -1;
    }
    return *this;
}

void OwnedScratchFolder::Remove() {
    // Removed while still locked, so no other clean-up works on it meanwhile.
    if (!m_path.empty()) RemoveFolder(m_path);
    m_path.clear();
    if (m_lock >= 0) close(m_lock);
    m_lock = -1;
}

int ReclaimAbandonedScratchFolders(const std::string& tmpDir) {
    const std::string name = WithoutSlash(tmpDir);
    const int dirFd = open(name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) return 0;
    DIR* dir = fdopendir(dirFd);  // takes over dirFd
    if (!dir) {
        close(dirFd);
        return 0;
    }
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        if (IsScratchFolderName(entry->d_name)) names.emplace_back(entry->d_name);
    int removed = 0;
    for (const std::string& folder : names) {
        const int lock = LockFolderAt(dirfd(dir), folder.c_str());
        if (lock < 0) continue;  // its owner lives (or it is no folder)
        // Emptied through the path, which ClearFolder opens without following
        // a link; the lock keeps another clean-up away meanwhile.
        if (RemoveFolder(name + "/" + folder)) ++removed;
        close(lock);
    }
    closedir(dir);
    return removed;
}

}  // namespace orbisk

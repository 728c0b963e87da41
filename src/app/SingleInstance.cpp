/*
 * Acquire finds the lock folder (the one given, else RuntimeFolder), opens or creates the lock
 * file there and tries an exclusive flock without waiting. On success the descriptor stays in m_fd
 * and holds the lock until the destructor closes it. On failure the outcome tells a running copy
 * apart from a setup error, whose text goes to m_error.
 */
#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <utility>

namespace orbisk {

namespace {

QString SystemError(const QString& what, int error) {
    return QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(strerror(error)));
}

}  // namespace

SingleInstance::SingleInstance(QString lockFolder) : m_folder(std::move(lockFolder)) {}

SingleInstance::~SingleInstance() {
    if (m_fd >= 0) close(m_fd);
}

QString SingleInstance::RuntimeFolder() {
    return RuntimeFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath());
}

// For example, with XDG_RUNTIME_DIR unset, uid 1000 and a temporary folder of /tmp, the result is
// /tmp/orbisk-1000.
QString SingleInstance::RuntimeFolder(const QString& xdgRuntimeDir, const QString& tempFolder, QString* error) {
    if (!xdgRuntimeDir.isEmpty() && QDir::isAbsolutePath(xdgRuntimeDir) && QFileInfo(xdgRuntimeDir).isDir())
        return xdgRuntimeDir;

    const QString folder = QStringLiteral("%1/orbisk-%2").arg(tempFolder).arg(getuid());
    const QByteArray path = QFile::encodeName(folder);
    // EEXIST is accepted because a folder that already exists is checked below before it is used.
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        if (error) *error = SystemError(folder, errno);
        return QString();
    }
    struct stat info {};
    // lstat rather than stat, so a link in the folder's place is seen as a link and fails the
    // S_ISDIR test.
    if (lstat(path.constData(), &info) != 0) {
        if (error) *error = SystemError(folder, errno);
        return QString();
    }
    // Any group or other permission bit (mode & 0077) disqualifies the folder, as does another
    // owner.
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 0077) != 0) {
        if (error) *error = QStringLiteral("%1 is not a private folder of this user").arg(folder);
        return QString();
    }
    return folder;
}

QString SingleInstance::LockPath() const { return m_folder + u'/' + QLatin1String(kLockName); }

SingleInstance::Outcome SingleInstance::Acquire() {
    // A second Acquire after success keeps the lock already held instead of opening the file
    // again.
    if (m_fd >= 0) return Outcome::First;
    if (m_folder.isEmpty()) {
        m_folder = RuntimeFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"), QDir::tempPath(), &m_error);
        if (m_folder.isEmpty()) return Outcome::Unavailable;
    }
    const QByteArray path = QFile::encodeName(LockPath());
    // O_CLOEXEC: a program started from here must not inherit the lock and keep
    // it after this copy has ended.
    const int fd = open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = SystemError(LockPath(), errno);
        return Outcome::Unavailable;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        // EWOULDBLOCK means another process holds the lock; any other flock failure means no lock
        // can be had here.
        if (error == EWOULDBLOCK) return Outcome::AlreadyRunning;
        m_error = SystemError(LockPath(), error);
        return Outcome::Unavailable;
    }
    m_fd = fd;
    return Outcome::First;
}

}  // namespace orbisk

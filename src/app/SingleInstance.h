// One running copy per user: the first copy holds an exclusive lock on a file
// named "Orbisk_VideoConverter" in the user's runtime folder for as long as it
// runs. The system drops the lock when the process ends in any way, so a
// crashed copy never blocks the next start.
#pragma once

#include <QString>

namespace orbisk {

class SingleInstance {
public:
    enum class Outcome {
        First,           // this copy holds the lock
        AlreadyRunning,  // another copy of this user holds it
        Unavailable,     // no lock could be set up (see ErrorText); the program runs anyway
    };

    static constexpr const char* kLockName = "Orbisk_VideoConverter";

    // lockFolder: where the lock file lives; empty means RuntimeFolder().
    explicit SingleInstance(QString lockFolder = QString());
    ~SingleInstance();  // releases the lock
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock without waiting.
    Outcome Acquire();
    QString LockPath() const;
    // The folder of the lock (known once Acquire has run); the channel to the
    // running copy lives there too.
    QString Folder() const { return m_folder; }
    QString ErrorText() const { return m_error; }

    // $XDG_RUNTIME_DIR when it names a folder; otherwise a folder of this user
    // only (mode 0700) in the temporary folder, made when missing. A folder
    // there that belongs to someone else, or is a link, is not used: another
    // user could otherwise hold the lock for us. Empty when none can be had.
    static QString RuntimeFolder();
    // The same, from given values (for tests).
    static QString RuntimeFolder(const QString& xdgRuntimeDir, const QString& tempFolder, QString* error = nullptr);

private:
    QString m_folder;
    QString m_error;
    int m_fd = -1;
};

}  // namespace orbisk

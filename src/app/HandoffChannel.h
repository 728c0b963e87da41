// The channel through which a later start hands its files to the running copy:
// a Unix stream socket, kSocketName in the folder of the single-instance lock
// (the user's runtime folder). Only the copy that holds the lock listens, so a
// socket file found at the name when it starts listening was left by a copy
// that ended without removing it, and is replaced.
//
// The socket file is this user's only (mode 0600), and every connection is
// checked to come from a process of this user. A connection carries one
// message (HandoffMessage.h): the sender writes it and closes its writing
// side; the listener reads at most kHandoffMaxBytes within a few seconds,
// answers a message it takes with kHandoffReply and closes the connection.
#pragma once

#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace orbisk {

class SingleInstance;

class HandoffListener {
public:
    static constexpr const char* kSocketName = "Orbisk_VideoConverter.socket";

    // Gets the files of each message taken, in the order the messages came.
    using Receiver = std::function<void(const std::vector<std::string>& files)>;

    HandoffListener();
    ~HandoffListener();  // stops listening and removes the socket file
    HandoffListener(const HandoffListener&) = delete;
    HandoffListener& operator=(const HandoffListener&) = delete;

    // Listens at folder/kSocketName; call only while holding the lock of that
    // folder. False (see ErrorText) when the socket cannot be set up.
    bool Listen(const QString& folder);
    bool Listening() const { return m_fd >= 0; }
    QString ErrorText() const { return m_error; }

    // Messages that came before a receiver was set wait for it.
    void SetReceiver(Receiver receiver);

    // How long a connection may take to deliver its message.
    void SetConnectionTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

private:
    struct Connection;
    void AcceptPending();
    void ReadFrom(Connection& connection);
    void Drop(unsigned long long id);
    void Deliver(std::vector<std::string> files);

    int m_fd = -1;
    std::string m_path;
    unsigned long m_inode = 0;
    QString m_error;
    int m_timeoutMs = 5000;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::list<Connection> m_connections;
    unsigned long long m_nextId = 0;
    Receiver m_receiver;
    std::vector<std::vector<std::string>> m_undelivered;
};

enum class HandoffResult {
    Delivered,   // the running copy took the files
    NoListener,  // nobody listens (yet, or any more): worth trying again shortly
    Refused,     // a listener did not take them, or is not this user's
};

// Sends the files to the copy listening in folder and waits up to
// replyTimeoutMs for its answer.
HandoffResult SendFilesToRunningCopy(const QString& folder, const std::vector<std::string>& files,
                                     int replyTimeoutMs = 5000);

enum class StartRole {
    First,           // this copy runs (and listens, unless the listener could not be set up)
    HandedOver,      // the files went to the running copy
    AlreadyRunning,  // another copy runs and this one has nothing it could hand over
};

// What a start does. It takes the lock; when another copy holds it and files
// were given, they go to that copy. A copy that holds the lock but is not
// listening yet is waited for up to waitMs; one that ended meanwhile leaves
// the lock to this start, which then runs as the first. A copy that takes the
// lock starts listening at once (a failure is reported on standard error; the
// program runs without the channel).
StartRole TakeLockOrHandOff(SingleInstance& instance, HandoffListener& listener, const std::vector<std::string>& files,
                            int waitMs = 2000);

}  // namespace orbisk

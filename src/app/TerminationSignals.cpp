/*
 * Routes SIGTERM, SIGHUP and SIGINT through a self-pipe. The constructor makes one non-blocking
 * pipe, watches its read end with a QSocketNotifier and installs OnSignal. OnSignal sets
 * g_requested and writes the signal number as one byte. Drain then calls the handler once per
 * byte. The destructor restores the default actions and closes the pipe, which lets a later object
 * take over.
 */
#include "app/TerminationSignals.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

namespace orbisk {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's ends; the handler writes into the second.
int g_pipe[2] = {-1, -1};

std::atomic<bool> g_requested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnSignal(int signal) {
    // errno is saved and restored because write may change it under the code the signal
    // interrupted.
    const int saved = errno;
    g_requested.store(true);
    const unsigned char number = static_cast<unsigned char>(signal);
    // Non-blocking: a full pipe already holds signals enough to act on.
    [[maybe_unused]] const ssize_t written = write(g_pipe[1], &number, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)) {
    // While another object owns the pipe, this one stays inactive with m_notifier null, so its
    // destructor leaves the other's pipe alone.
    if (g_pipe[0] >= 0 || pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    g_requested.store(false);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { Drain(); });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on: the event loop decides what to do.
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals) sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    if (!m_notifier) return;
    // Defaults come back before the pipe closes, so no late signal writes into a closed
    // descriptor.
    for (int signal : kSignals) std::signal(signal, SIG_DFL);
    delete m_notifier;
    close(g_pipe[0]);
    close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_requested.store(false);
}

const std::atomic<bool>& TerminationSignals::Requested() { return g_requested; }

void TerminationSignals::Drain() {
    unsigned char number = 0;
    // The read loop ends when the empty non-blocking pipe fails the read, so signals queued
    // together each reach the handler.
    while (read(g_pipe[0], &number, 1) == 1)
        if (m_handler) m_handler(number);
}

}  // namespace orbisk

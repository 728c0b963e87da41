// SIGTERM, SIGHUP and SIGINT turned into an event of the Qt event loop, so a
// logout, a closed terminal or a `kill` end the window the way its close
// button does (the batch stopped, its partial file removed, the settings
// saved) instead of ending the process where it stands.
//
// The signal handler only writes the signal's number into a pipe (all it may
// safely do); a QSocketNotifier on the pipe's other end calls the handler on
// the thread that made this object, from its event loop. The handler also sets
// a flag that a read blocking that thread asks directly (the decoder's
// interrupt), so the thread gets back to its event loop to see the signal.
#pragma once

#include <QObject>

#include <atomic>
#include <functional>

class QSocketNotifier;

namespace orbisk {

class TerminationSignals : public QObject {
public:
    // Catches the signals from now on; handler(signal) runs once per signal
    // that arrives. One object at a time per process.
    explicit TerminationSignals(std::function<void(int)> handler, QObject* parent = nullptr);
    // Gives the signals back to their default action.
    ~TerminationSignals() override;

    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe could not be made (the signals then keep their
    // default action).
    bool Active() const { return m_notifier != nullptr; }

    // Set by a caught signal, before its handler runs; false while no object
    // catches them. Lives as long as the process.
    static const std::atomic<bool>& Requested();

private:
    void Drain();

    std::function<void(int)> m_handler;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace orbisk

#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace stelmar {

// SIGINT and SIGTERM (Ctrl+C, `kill`, `timeout`, a shutdown of the machine) as ordinary events.
//
// The embedded Firebird engine installs signal handlers of its own for these two signals, which
// shut the engine down and leave the program running without its database. So the programs block
// both signals first thing in main(), before any thread exists (every thread, the engine's
// included, inherits the mask), and take them from a signalfd: the window program in its event
// loop (TerminationNotifier), the command-line tool on a thread of its own (TerminationWatcher).
namespace terminationsignals {

// Blocks SIGINT and SIGTERM in the calling thread. Call before any other thread is started.
void block();
// Unblocks them again. A child process inherits the blocked mask, so every program this one starts
// (gbak) must call this between fork and exec, or it could not be stopped by SIGINT or SIGTERM:
// `process.setChildProcessModifier(terminationsignals::unblockInChild)`. Async-signal-safe.
void unblockInChild();
// The signal's conventional exit code (128 + number).
int exitCodeFor(int signalNumber);
// "SIGINT" / "SIGTERM".
QString nameOf(int signalNumber);

} // namespace terminationsignals

// Emits `received` in the event loop for each blocked SIGINT or SIGTERM that arrives.
class TerminationNotifier : public QObject
{
    Q_OBJECT

public:
    explicit TerminationNotifier(QObject* parent = nullptr);
    ~TerminationNotifier() override;
    bool isValid() const { return m_fd >= 0; }

    // What the window program does: the first signal ends every event loop of the application
    // with 128 + the signal's number (QCoreApplication::exit; modal screens' exec() return as on
    // Cancel, loops started afterwards return at once). exitCode() is then that code, 0 before.
    void quitApplicationOnSignal();
    int exitCode() const { return m_exitCode; }

signals:
    void received(int signalNumber);

private slots:
    void readSignal();

private:
    int m_fd = -1;
    int m_exitCode = 0;
    QSocketNotifier* m_notifier = nullptr;
};

// For a program without an event loop: a thread that waits for the blocked signals and calls
// `onSignal` for the first one (from that thread). A second signal ends the process at once with
// the signal's exit code, as does the first when `onSignal` is empty.
class TerminationWatcher
{
public:
    explicit TerminationWatcher(std::function<void(int)> onSignal = {});
    ~TerminationWatcher();
    TerminationWatcher(const TerminationWatcher&) = delete;
    TerminationWatcher& operator=(const TerminationWatcher&) = delete;

    // Replaces the reaction (for example while a job runs that can be broken off cleanly).
    void setOnSignal(std::function<void(int)> onSignal);
    // The first signal received, 0 when none.
    int received() const;

private:
    struct Impl;
    Impl* d;
};

} // namespace stelmar

#pragma once

#include <QObject>
#include <QString>

class QProcess;
class QTimer;

namespace stelmar::exchange {

// Bringing a collector's readings into the working folder: the readings file and the end marker of
// an earlier run are removed, the installation's import command ([KOLEKTOR] IMPORT) is started
// (without a shell, in the folder; none for "mobilny magazynier", whose application writes the
// files itself) and the marker "kolektor_koniec.txt" is waited for, checked every 100 ms, at most
// a minute. The wait runs in the event loop, so a window showing it keeps painting.
//
// The wait ends at once when the command cannot be started or ends with an error (an exit code
// other than 0, a crash) before the marker is there; a command that ends well without it leaves
// the wait to go on (the device may still be writing). At the time limit, or on cancel()
// ("Przerwij"), the command and every process it started are ended (its own process group:
// SIGTERM, then SIGKILL).
class CollectorTransfer : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        Running,
        Arrived,       // the marker is there
        StartFailed,   // the files could not be removed, or the command not be found or started
        CommandFailed, // the command ended with an error before the marker
        TimedOut,
        Cancelled,
    };
    Q_ENUM(Outcome)

    struct Options
    {
        QString folder;      // the working folder
        QString commandLine; // empty: no command, only the wait
        int pollMilliseconds = 100;
        int polls = 600;
    };

    explicit CollectorTransfer(QObject* parent = nullptr);
    ~CollectorTransfer() override;

    // Starts the run; finished() follows (at once, in the event loop, when nothing can start).
    void start(const Options& options);
    void cancel();

    Outcome outcome() const { return m_outcome; }
    QString message() const { return m_message; } // Polish, for every outcome but Arrived and Cancelled
    int pollsLeft() const { return m_pollsLeft; }
    // The process id of the running command, 0 when none (tests).
    qint64 commandProcessId() const;

signals:
    void polled(int pollsLeft);
    void finished(stelmar::exchange::CollectorTransfer::Outcome outcome, const QString& message);

private:
    void poll();
    void commandFinished(int exitCode, int exitStatus);
    void commandError(int error);
    void finish(Outcome outcome, const QString& message);
    void endCommand();
    bool markerPresent() const;
    QString output() const;

    Options m_options;
    QString m_shownProgram;
    QProcess* m_process = nullptr;
    QTimer* m_timer = nullptr;
    int m_pollsLeft = 0;
    Outcome m_outcome = Outcome::Running;
    QString m_message;
};

} // namespace stelmar::exchange

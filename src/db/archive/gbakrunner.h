#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <optional>

namespace stelmar::db {

// The database administrator's name and password given to gbak. They travel in the child's
// environment (ISC_USER, ISC_PASSWORD), never on its command line, which every user of the machine
// can read in the process list.
struct GbakCredentials
{
    QString user = QStringLiteral("SYSDBA");
    QString password;
};

// The outcome of a gbak run waited for (runToEnd).
struct GbakResult
{
    bool ok = false;
    int exitCode = -1;
    QString output; // what gbak wrote (stdout and stderr), trimmed
    QString error;  // why it failed, in Polish; empty when ok
};

// The one way the programs run Firebird's gbak tool: a child process with the arguments as a list
// (no shell), the program's environment (FIREBIRD pointing at the shared embedded runtime) plus the
// credentials. Without blocking (backup, restore: each line gbak writes is handed on as progress,
// `finished` reports the outcome with gbak's own text) or waited for (runToEnd).
//
// Files and databases always reach gbak as paths, never as switches: a local path that begins with
// "-" is made absolute, and a server name that begins with "-" is refused. The files gbak creates
// get the mode asked for (setCreatedFileMode) from the moment they exist.
class GbakRunner : public QObject
{
    Q_OBJECT

public:
    GbakRunner(QString gbakPath, GbakCredentials credentials, QObject* parent = nullptr);
    // A running gbak is ended (the caller removes what it wrote).
    ~GbakRunner() override;

    // The configured tool (ARCHIWIZER) as a runnable path: a path that exists, or a bare name found
    // on PATH; empty when there is no such program.
    static QString resolve(const QString& configured);

    // `gbak -b -v DATABASE FILE` (with -g: no garbage collection while reading), `gbak -c -v FILE
    // DATABASE`; DATABASE "path" or "host:path". Empty when an argument cannot be passed safely.
    static QStringList backupArguments(const QString& database, const QString& file,
                                       bool skipGarbageCollection = false);
    static QStringList restoreArguments(const QString& file, const QString& database);
    // A path or "host:path" as gbak must get it; nothing when a server name begins with "-".
    static std::optional<QString> pathArgument(const QString& path);
    // The environment a run gets (the program's, the credentials in ISC_USER / ISC_PASSWORD).
    QStringList environment() const;

    // The permission bits of the files gbak creates (the backup, a restored database): the child's
    // umask removes every other bit. Default: 0600.
    void setCreatedFileMode(uint mode) { m_createdMode = mode & 0777; }

    void backup(const QString& database, const QString& file);
    void restore(const QString& file, const QString& database);
    // Starts gbak with these arguments; an empty list fails at once (an argument was refused).
    void start(const QStringList& arguments);
    // Runs gbak and waits for it, at most `timeoutMs` (-1: no limit; a gbak still running then is
    // killed). Emits no signals.
    GbakResult runToEnd(const QStringList& arguments, int timeoutMs = -1);

    bool isRunning() const;
    qint64 processId() const;
    // Ends a running gbak (the caller removes what it wrote).
    void kill();
    // Everything gbak wrote so far (stdout and stderr together).
    QString output() const { return m_output; }
    // The last lines of the output, for a message box.
    QString outputTail(int lines = 15) const;

signals:
    void started();
    void line(const QString& text);
    // ok: gbak ended normally with exit code 0. `error` names the failure (gbak's exit, or a start
    // that failed) in Polish.
    void finished(bool ok, const QString& error);

private:
    void prepare(QProcess& process) const;
    void readOutput();
    void processFinished(int exitCode, QProcess::ExitStatus status);
    void processError(QProcess::ProcessError error);
    void report(bool ok, const QString& error);

    QString m_gbak;
    GbakCredentials m_credentials;
    uint m_createdMode = 0600;
    QProcess* m_process = nullptr;
    QString m_output;
    QByteArray m_pending;
    bool m_reported = false;
};

QString refusedArgumentText();

} // namespace stelmar::db

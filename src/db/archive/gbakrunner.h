#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace stelmar::db {

// The database administrator's name and password given to gbak. They travel in the child's
// environment (ISC_USER, ISC_PASSWORD), never on its command line, which every user of the machine
// can read in the process list.
struct GbakCredentials
{
    QString user = QStringLiteral("SYSDBA");
    QString password;
};

// Runs Firebird's gbak tool as a child process without blocking the caller: each line gbak writes
// is handed on as progress, and `finished` reports the outcome with gbak's own text. The child
// inherits the program's environment (FIREBIRD pointing at the shared embedded runtime) plus the
// credentials. Arguments are passed as a list, never through a shell.
class GbakRunner : public QObject
{
    Q_OBJECT

public:
    GbakRunner(QString gbakPath, GbakCredentials credentials, QObject* parent = nullptr);
    ~GbakRunner() override;

    // The configured tool (ARCHIWIZER) as a runnable path: a path that exists, or a bare name found
    // on PATH; empty when there is no such program.
    static QString resolve(const QString& configured);

    // `gbak -b -v DATABASE FILE`, `gbak -c -v FILE DATABASE` (DATABASE "path" or "host:path").
    void backup(const QString& database, const QString& file);
    void restore(const QString& file, const QString& database);
    void start(const QStringList& arguments);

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
    void readOutput();
    void processFinished(int exitCode, QProcess::ExitStatus status);
    void processError(QProcess::ProcessError error);

    QString m_gbak;
    GbakCredentials m_credentials;
    QProcess* m_process = nullptr;
    QString m_output;
    QByteArray m_pending;
    bool m_reported = false;
};

} // namespace stelmar::db

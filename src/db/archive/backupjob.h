#pragma once

#include "db/archive/gbakrunner.h"
#include "db/firebird/attachment.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>

class QTemporaryDir;

namespace stelmar {
class HeldFileLock;
class LockFile;
} // namespace stelmar

namespace stelmar::db {

// The outcome of a backup or a restore: ok, or a Polish message with gbak's own text.
struct ArchiveResult
{
    bool ok = false;
    QString message;    // Polish: what happened
    QString gbakOutput; // the last lines gbak wrote, shown with a failure
    QString file;       // the backup written / the database restored
    bool verified = false;
    qint64 gbakMs = 0;   // gbak -b, or gbak -c of the restore
    qint64 verifyMs = 0; // the test restore of a backup, the check of a restored database
};

// A backup that can be trusted: gbak writes "<name>.part" in the archive directory; the file is
// then restored into a temporary database in the archive directory and that database opened and its
// schema version read ("Kopia sprawdzona"); only then is it renamed to its name (replacing an older
// file of that name, which stays until the new one is verified). Any failure removes what was
// written and reports gbak's text; the verdict and gbak's output are kept in "<name>.log". The
// backup and its log get the database file's permissions; the log is written as a new file and
// renamed into place (a symbolic link under its name is replaced, never followed). The check
// folders of earlier runs that were killed are removed first.
class BackupJob : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QString gbak; // resolved path of the tool
        GbakCredentials credentials;
        QString database;  // "path" or "host:path"
        QString directory; // archive directory
        QString fileName;  // "2026-12-16.gbk"
        bool verify = true;
        // Permission bits of the backup and its log; 0: those of the database file.
        uint fileMode = 0;
    };

    explicit BackupJob(Request request, QObject* parent = nullptr);
    ~BackupJob() override; // a running job is ended and its files removed

    void start();
    bool isRunning() const { return m_running; }
    const Request& request() const { return m_request; }
    // The gbak child currently running (tests read its command line).
    qint64 gbakProcessId() const;

signals:
    void progress(const QString& text);
    void gbakStarted(qint64 pid); // each gbak child: the backup, then the test restore
    void finished(const stelmar::db::ArchiveResult& result);

private:
    void backupDone(bool ok, const QString& error);
    void verifyDone(bool ok, const QString& error);
    void fail(const QString& message, const QString& gbakOutput);
    void cleanUp();
    QString partPath() const;
    QString finalPath() const;
    void writeLog(const QString& verdict);

    Request m_request;
    GbakRunner* m_gbak;
    std::unique_ptr<QTemporaryDir> m_verifyDir;
    std::unique_ptr<HeldFileLock> m_verifyLock;
    uint m_mode = 0600;
    QElapsedTimer m_timer;
    ArchiveResult m_result;
    QString m_log;
    bool m_running = false;
};

// A restore that never loses the database it replaces, and never leaves a workstation writing into
// the copy it set aside. Only one restore of a database runs at a time (a lock file beside it,
// "<path>.odtwarzanie"); the target is either absent or a Firebird database that this program can
// open (a folder, a symbolic link, any other file is refused). gbak creates a new file beside it
// ("<path>.odtwarzana"), which is opened and its schema versions read (a backup of a newer program
// is refused). Only then is the old database shut down with Firebird's own full shutdown (refused
// while anyone is attached, so a session that attached meanwhile keeps its database), locked so
// that no engine of this computer holds it open, renamed to a dated copy ("<path>.2026-12-16_153012",
// which stays shut down) and the new one renamed into place. A failure at any point leaves the old
// file where it was, in service; the half-restored file is removed.
class RestoreJob : public QObject
{
    Q_OBJECT

public:
    struct Request
    {
        QString gbak;
        GbakCredentials credentials;
        QString backupFile;
        ConnectionParams target; // server (empty: embedded) and path; user and password for the check
    };

    explicit RestoreJob(Request request, QObject* parent = nullptr);
    ~RestoreJob() override;

    void start();
    bool isRunning() const { return m_running; }
    qint64 gbakProcessId() const;
    // The restored database's new file while the restore runs, and the dated copy of the previous one.
    static QString newFilePath(const QString& path);
    static QString datedCopyPath(const QString& path, const QDateTime& when);
    // The lock file of a restore in progress.
    static QString lockFilePath(const QString& path);

    // Whether a restore may put a database at `target`: empty when it may (`exists` tells whether it
    // replaces one); otherwise why not, in Polish. The database is opened to check that it is one
    // and that nobody else is attached.
    static QString targetProblem(const ConnectionParams& target, bool* exists = nullptr);

signals:
    void progress(const QString& text);
    void gbakStarted(qint64 pid);
    void finished(const stelmar::db::ArchiveResult& result);

private:
    void restoreDone(bool ok, const QString& error);
    QString swapIn(const QString& fresh);
    void fail(const QString& message, const QString& gbakOutput);

    Request m_request;
    GbakRunner* m_gbak;
    QElapsedTimer m_timer;
    ArchiveResult m_result;
    std::unique_ptr<LockFile> m_lock;
    bool m_replacing = false;
    bool m_running = false;
};

// Opens the database and reads its schema version; false with a Polish message when it cannot.
bool checkDatabase(const ConnectionParams& params, int* version, QString* error);

// Runs a job to its end in a local event loop (command line and tests).
ArchiveResult runToEnd(BackupJob& job);
ArchiveResult runToEnd(RestoreJob& job);

} // namespace stelmar::db

Q_DECLARE_METATYPE(stelmar::db::ArchiveResult)

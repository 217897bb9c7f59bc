/*
 * Runs gbak in the background for two jobs, a backup and a restore, each a chain of steps driven
 * by the runner's finished signal. Both write to a provisional name, check the result by opening a
 * database, and rename into place as the last step, so the file under the final name is not
 * touched by a run that fails earlier. Each path ends in one finished signal, sent after m_running
 * is cleared. Destroying a running job kills gbak and removes the provisional file.
 */
#include "db/archive/backupjob.h"

#include "db/archive/backupfiles.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"
#include "db/schema/schema.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>

namespace stelmar::db {

namespace {

// rename(2): replaces the target in one step.
bool replaceFile(const QString& from, const QString& to)
{
    // A rename works within one file system, which is why the provisional files lie in the same
    // directory as their targets. On failure both files stay as they were.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

template <typename Job> ArchiveResult runJob(Job& job)
{
    ArchiveResult result;
    QEventLoop loop;
    // A job can emit finished inside start(), for example RestoreJob when the backup file is
    // missing. A quit() sent before exec() has no effect, so without this flag the loop would then
    // wait forever.
    bool done = false;
    QObject::connect(&job, &Job::finished, &loop, [&](const ArchiveResult& r) {
        result = r;
        done = true;
        loop.quit();
    });
    job.start();
    if (!done)
        loop.exec();
    return result;
}

} // namespace

// Success means that connecting, reading the version, committing and disconnecting all went
// without an exception. The database is detached again before a true return, so callers can go on
// to delete or rename its file. Either output pointer may be null.
bool checkDatabase(const ConnectionParams& params, int* version, QString* error)
{
    try {
        Attachment att = Attachment::connect(params);
        Transaction tr(att, TransactionOptions{.readOnly = true});
        const int v = schemaVersion(tr);
        tr.commit();
        att.disconnect();
        if (version)
            *version = v;
        return true;
    } catch (const DbError& e) {
        if (error)
            *error = e.message();
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    return false;
}

ArchiveResult runToEnd(BackupJob& job)
{
    return runJob(job);
}

ArchiveResult runToEnd(RestoreJob& job)
{
    return runJob(job);
}

// --- BackupJob -------------------------------------------------------------------------------

BackupJob::BackupJob(Request request, QObject* parent)
    : QObject(parent), m_request(std::move(request)),
      m_gbak(new GbakRunner(m_request.gbak, m_request.credentials, this))
{
    connect(m_gbak, &GbakRunner::line, this, &BackupJob::progress);
    connect(m_gbak, &GbakRunner::started, this, [this] { emit gbakStarted(m_gbak->processId()); });
}

BackupJob::~BackupJob()
{
    // gbak is killed before the files are removed, so that it does not go on writing to them. The
    // runner is a child object and still exists here, because QObject deletes children after this
    // body. The job itself emits no finished signal on this path.
    if (m_running) {
        m_gbak->kill();
        cleanUp();
    }
}

qint64 BackupJob::gbakProcessId() const
{
    return m_gbak->processId();
}

QString BackupJob::partPath() const
{
    return QDir(m_request.directory).filePath(m_request.fileName + QStringLiteral(".part"));
}

QString BackupJob::finalPath() const
{
    return QDir(m_request.directory).filePath(m_request.fileName);
}

void BackupJob::start()
{
    m_running = true;
    m_result = ArchiveResult{};
    m_result.file = finalPath();
    m_log.clear();
    QFile::remove(partPath()); // left by a run that was killed
    emit progress(QStringLiteral("Archiwizacja danych: %1").arg(m_request.fileName));
    // One runner serves both the backup and the test restore, so its finished signal is rewired
    // before each run. If the old connection stayed, the end of the restore would call backupDone
    // again.
    disconnect(m_gbak, &GbakRunner::finished, this, nullptr);
    connect(m_gbak, &GbakRunner::finished, this, &BackupJob::backupDone);
    m_timer.start();
    m_gbak->backup(m_request.database, partPath());
}

void BackupJob::backupDone(bool ok, const QString& error)
{
    m_result.gbakMs = m_timer.elapsed();
    m_log += m_gbak->output();
    // A successful exit is not enough: the file must really be there, otherwise the later steps
    // would work on nothing.
    if (!ok || !QFileInfo(partPath()).isFile()) {
        fail(QStringLiteral("Archiwizacja danych nie powiodła się. %1").arg(error), m_gbak->outputTail());
        return;
    }
    // Without verification the same closing steps are used: verifyDone skips its checks, leaves
    // verified false and goes straight to the rename.
    if (!m_request.verify) {
        verifyDone(true, {});
        return;
    }
    // The placeholder X characters are replaced to give a unique directory name. The object
    // deletes the directory with its contents when it is reset, so neither success nor failure
    // needs to remove the test database separately. The archive's file system must have room for
    // the restored database besides the copy.
    m_verifyDir = std::make_unique<QTemporaryDir>(
        QDir(m_request.directory).filePath(QStringLiteral(".sprawdzanie-XXXXXX")));
    if (!m_verifyDir->isValid()) {
        fail(
            QStringLiteral("Nie można utworzyć katalogu do sprawdzenia kopii w %1.").arg(m_request.directory),
            {});
        return;
    }
    emit progress(QStringLiteral("Sprawdzanie kopii: %1").arg(m_request.fileName));
    disconnect(m_gbak, &GbakRunner::finished, this, nullptr);
    connect(m_gbak, &GbakRunner::finished, this, &BackupJob::verifyDone);
    m_timer.start();
    // The test restore is always local (embedded), whatever server the database is on.
    m_gbak->restore(partPath(), m_verifyDir->filePath(QStringLiteral("sprawdzana.fdb")));
}

void BackupJob::verifyDone(bool ok, const QString& error)
{
    if (m_request.verify) {
        m_result.verifyMs = m_timer.elapsed();
        m_log += m_gbak->output();
        if (!ok) {
            fail(QStringLiteral("Kopia niesprawdzona: odtworzenie próbne nie powiodło się. %1").arg(error),
                 m_gbak->outputTail());
            return;
        }
        // No server is set, so the test database is opened embedded, just as it was restored.
        ConnectionParams check;
        check.path = m_verifyDir->filePath(QStringLiteral("sprawdzana.fdb"));
        check.user = m_request.credentials.user;
        int version = 0;
        QString checkError;
        if (!checkDatabase(check, &version, &checkError)) {
            fail(QStringLiteral("Kopia niesprawdzona: odtworzonej bazy nie można otworzyć. %1")
                     .arg(checkError),
                 {});
            return;
        }
        // Taken again so that the time includes opening the database; the earlier value remains
        // when that opening fails.
        m_result.verifyMs = m_timer.elapsed();
        m_verifyDir.reset();
        m_result.verified = true;
    }
    // Up to this point an older copy of the same name is intact. If the rename fails, fail()
    // removes the new file and the older one stays.
    if (!replaceFile(partPath(), finalPath())) {
        fail(QStringLiteral("Nie można zapisać kopii pod nazwą %1.").arg(finalPath()), {});
        return;
    }
    m_running = false;
    m_result.ok = true;
    m_result.message = m_result.verified ? QString::fromLatin1(kVerifiedText)
                                         : QStringLiteral("Kopia wykonana (niesprawdzona)");
    // The log is written after the rename and on success alone, so a failed run leaves an older
    // copy paired with its own log. The verdict of an unverified copy differs from kVerifiedText,
    // and listBackups therefore reports it as not verified.
    writeLog(m_result.message);
    emit finished(m_result);
}

void BackupJob::fail(const QString& message, const QString& gbakOutput)
{
    // Files go first, so receivers of finished no longer find a partial copy. The file under the
    // final name is not touched.
    cleanUp();
    m_running = false;
    m_result.ok = false;
    m_result.message = message;
    m_result.gbakOutput = gbakOutput;
    emit finished(m_result);
}

void BackupJob::cleanUp()
{
    m_verifyDir.reset();
    QFile::remove(partPath());
}

void BackupJob::writeLog(const QString& verdict)
{
    QFile log(backupLogPath(finalPath()));
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        log.write((verdict + QLatin1Char('\n') + m_log).toUtf8());
}

// --- RestoreJob ------------------------------------------------------------------------------

RestoreJob::RestoreJob(Request request, QObject* parent)
    : QObject(parent), m_request(std::move(request)),
      m_gbak(new GbakRunner(m_request.gbak, m_request.credentials, this))
{
    connect(m_gbak, &GbakRunner::line, this, &RestoreJob::progress);
    // A restore has a single gbak run, so this connection can stay for the life of the job.
    connect(m_gbak, &GbakRunner::finished, this, &RestoreJob::restoreDone);
    connect(m_gbak, &GbakRunner::started, this, [this] { emit gbakStarted(m_gbak->processId()); });
}

RestoreJob::~RestoreJob()
{
    if (m_running) {
        m_gbak->kill();
        QFile::remove(newFilePath(m_request.target.path));
    }
}

qint64 RestoreJob::gbakProcessId() const
{
    return m_gbak->processId();
}

QString RestoreJob::newFilePath(const QString& path)
{
    return path + QStringLiteral(".odtwarzana");
}

QString RestoreJob::datedCopyPath(const QString& path, const QDateTime& when)
{
    return path + QLatin1Char('.') + when.toString(QStringLiteral("yyyy-MM-dd_HHmmss"));
}

void RestoreJob::start()
{
    m_running = true;
    m_result = ArchiveResult{};
    m_result.file = m_request.target.path;
    const QString path = m_request.target.path;
    const QFileInfo target(path);
    // The files are swapped by rename here, so the database's folder must be visible on this computer.
    if (!target.dir().exists()) {
        // This failure and the next one emit finished before start() returns, so callers must
        // connect to the signal first.
        fail(QStringLiteral("Katalog bazy danych %1 nie jest dostępny na tym komputerze.").arg(target.path()),
             {});
        return;
    }
    if (!QFileInfo(m_request.backupFile).isFile()) {
        fail(QStringLiteral("Brak pliku kopii %1.").arg(m_request.backupFile), {});
        return;
    }
    QFile::remove(newFilePath(path)); // left by a restore that was killed
    // Only the path changes: the server of the target is kept, so gbak creates the new file
    // through the same server that will later use it.
    ConnectionParams next = m_request.target;
    next.path = newFilePath(path);
    emit progress(
        QStringLiteral("Odtwarzanie danych z kopii: %1").arg(QFileInfo(m_request.backupFile).fileName()));
    m_timer.start();
    m_gbak->restore(m_request.backupFile, next.databaseString());
}

void RestoreJob::restoreDone(bool ok, const QString& error)
{
    m_result.gbakMs = m_timer.elapsed();
    const QString path = m_request.target.path;
    const QString fresh = newFilePath(path);
    if (!ok) {
        QFile::remove(fresh);
        fail(
            QStringLiteral("Odtworzenie danych z kopii nie powiodło się; baza danych pozostała bez zmian. %1")
                .arg(error),
            m_gbak->outputTail());
        return;
    }
    emit progress(QStringLiteral("Sprawdzanie odtworzonej bazy"));
    m_timer.start();
    // The check goes through the target's own server and login, and so also shows that they can
    // open the restored database.
    ConnectionParams check = m_request.target;
    check.path = fresh;
    int version = 0;
    QString checkError;
    if (!checkDatabase(check, &version, &checkError)) {
        QFile::remove(fresh);
        fail(QStringLiteral("Odtworzonej bazy nie można otworzyć; baza danych pozostała bez zmian. %1")
                 .arg(checkError),
             {});
        return;
    }
    m_result.verifyMs = m_timer.elapsed();
    m_result.verified = true;
    // Two renames are needed to keep the old database: "baza.fdb" becomes
    // "baza.fdb.2026-12-16_153012", then "baza.fdb.odtwarzana" becomes "baza.fdb". Between them
    // nothing exists under the real name, so when the second one fails the first is turned back
    // before the new file is removed.
    if (QFileInfo::exists(path)) {
        const QString copy = datedCopyPath(path, QDateTime::currentDateTime());
        if (!replaceFile(path, copy)) {
            QFile::remove(fresh);
            fail(QStringLiteral(
                     "Nie można zachować dotychczasowej bazy jako %1; baza danych pozostała bez zmian.")
                     .arg(copy),
                 {});
            return;
        }
        if (!replaceFile(fresh, path)) {
            replaceFile(copy, path);
            QFile::remove(fresh);
            fail(
                QStringLiteral("Nie można zastąpić bazy danych odtworzoną; baza danych pozostała bez zmian."),
                {});
            return;
        }
        m_result.message =
            QStringLiteral("Dane odtworzone z kopii. Poprzednia baza zachowana jako %1.").arg(copy);
    } else {
        if (!replaceFile(fresh, path)) {
            QFile::remove(fresh);
            fail(QStringLiteral("Nie można zapisać odtworzonej bazy jako %1.").arg(path), {});
            return;
        }
        m_result.message = QStringLiteral("Utworzono nową bazę danych z kopii.");
    }
    m_running = false;
    m_result.ok = true;
    emit finished(m_result);
}

// Unlike the backup's version, this removes no files: restoreDone deletes the new file before
// calling it, and the early exits of start() have not created one.
void RestoreJob::fail(const QString& message, const QString& gbakOutput)
{
    m_running = false;
    m_result.ok = false;
    m_result.message = message;
    m_result.gbakOutput = gbakOutput;
    emit finished(m_result);
}

} // namespace stelmar::db

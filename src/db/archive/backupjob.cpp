#include "db/archive/backupjob.h"

#include "core/app/filelock.h"
#include "core/app/safefile.h"
#include "core/app/systemerror.h"
#include "db/archive/archivedb.h"
#include "db/archive/backupfiles.h"
#include "db/firebird/dberror.h"
#include "db/firebird/shutdown.h"
#include "db/firebird/transaction.h"
#include "db/schema/schema.h"
#include "db/schema/schemaextension.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace stelmar::db {

namespace {

// rename(2): replaces the target in one step.
bool replaceFile(const QString& from, const QString& to)
{
    // A rename works within one file system, which is why the provisional files lie in the same
    // directory as their targets. On failure both files stay as they were.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// A rename that never replaces a file that is there (errno EEXIST then).
bool renameNoReplace(const QString& from, const QString& to)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                       QFile::encodeName(to).constData(), RENAME_NOREPLACE) == 0;
}

QString systemError()
{
    return systemErrorText(errno);
}

// The file a database string names on this computer: the path itself, or the path after the
// server's name.
QString localFileOf(const QString& database)
{
    return QFileInfo(database).isFile() ? database : parseConnectionString(database).path;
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
    m_mode = m_request.fileMode ? m_request.fileMode & 0666 : backupFileMode(localFileOf(m_request.database));
    m_gbak->setCreatedFileMode(m_mode);
    QFile::remove(partPath()); // left by a run that was killed
    removeAbandonedCheckFolders(m_request.directory);
    emit progress(QStringLiteral("Archiwizacja danych: %1").arg(m_request.fileName));
    disconnect(m_gbak, &GbakRunner::finished, this, nullptr);
    connect(m_gbak, &GbakRunner::finished, this, &BackupJob::backupDone);
    m_timer.start();
    m_gbak->backup(m_request.database, partPath());
}

void BackupJob::backupDone(bool ok, const QString& error)
{
    m_result.gbakMs = m_timer.elapsed();
    m_log += m_gbak->output();
    if (!ok || !QFileInfo(partPath()).isFile()) {
        fail(QStringLiteral("Archiwizacja danych nie powiodła się. %1").arg(error), m_gbak->outputTail());
        return;
    }
    if (!m_request.verify) {
        verifyDone(true, {});
        return;
    }
    m_verifyDir = std::make_unique<QTemporaryDir>(
        QDir(m_request.directory).filePath(QStringLiteral(".sprawdzanie-XXXXXX")));
    // The lock tells the next run that this folder is still in use.
    if (m_verifyDir->isValid())
        m_verifyLock = HeldFileLock::tryLockFolder(m_verifyDir->path());
    if (!m_verifyDir->isValid() || !m_verifyLock) {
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
        m_result.verifyMs = m_timer.elapsed();
        m_verifyDir.reset();
        m_verifyLock.reset();
        m_result.verified = true;
    }
    // gbak created the file with the mode asked for; this makes sure of it.
    ::chmod(QFile::encodeName(partPath()).constData(), mode_t(m_mode));
    if (!replaceFile(partPath(), finalPath())) {
        fail(QStringLiteral("Nie można zapisać kopii pod nazwą %1.").arg(finalPath()), {});
        return;
    }
    m_running = false;
    m_result.ok = true;
    m_result.message = m_result.verified ? QString::fromLatin1(kVerifiedText)
                                         : QStringLiteral("Kopia wykonana (niesprawdzona)");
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
    m_verifyLock.reset();
    QFile::remove(partPath());
}

void BackupJob::writeLog(const QString& verdict)
{
    QString error;
    if (!writeFileReplacing(backupLogPath(finalPath()), (verdict + QLatin1Char('\n') + m_log).toUtf8(),
                            &error, m_mode))
        qWarning("%s", qPrintable(error));
}

// --- RestoreJob ------------------------------------------------------------------------------

namespace {

const QString kUnchanged = QStringLiteral("baza danych pozostała bez zmian.");

} // namespace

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

QString RestoreJob::lockFilePath(const QString& path)
{
    return path + QStringLiteral(".odtwarzanie");
}

QString RestoreJob::targetProblem(const ConnectionParams& target, bool* exists)
{
    if (exists)
        *exists = false;
    const QString path = target.path;
    if (path.isEmpty())
        return QStringLiteral("Nie podano bazy danych do odtworzenia.");
    // The files are swapped by rename here, so the database's folder must be visible on this computer.
    const QFileInfo info(path);
    if (!info.dir().exists())
        return QStringLiteral("Katalog bazy danych %1 nie jest dostępny na tym komputerze.").arg(info.path());
    struct stat st
    {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT)
            return {}; // a new database
        return QStringLiteral("Nie mogę sprawdzić pliku %1: %2").arg(path, systemError());
    }
    const QString only =
        QStringLiteral(" Odtworzenie zastępuje tylko bazę danych Firebird; %1").arg(kUnchanged);
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("%1 jest dowiązaniem symbolicznym, a nie plikiem bazy danych.").arg(path) +
               only;
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("%1 jest katalogiem, a nie plikiem bazy danych.").arg(path) + only;
    if (!S_ISREG(st.st_mode))
        return QStringLiteral("%1 nie jest plikiem bazy danych.").arg(path) + only;
    if (target.isEmbedded() && probeFileHolders(path) == FileHolders::ExclusiveEngine)
        return QStringLiteral("Baza danych %1 jest otwarta przez serwer Firebird. Podaj ją wraz z nazwą "
                              "serwera (np. 127.0.0.1:%1), aby odtworzenie mogło ją wyłączyć; %2")
            .arg(path, kUnchanged);
    try {
        Attachment att = Attachment::connect(target);
        const int others = countOtherAttachments(att);
        att.disconnect();
        if (others > 0)
            return QStringLiteral(
                "Wykryto zalogowanych innych użytkowników. Operacja odtwarzania danych zostaje przerwana!");
    } catch (const DbError& e) {
        return QStringLiteral("Nie można otworzyć bazy danych %1, więc odtworzenie jej nie zastąpi; %2 "
                              "Uszkodzoną bazę przenieś w inne miejsce i odtwórz kopię jako nową bazę.\n\n%3")
            .arg(path, kUnchanged, e.message());
    }
    if (exists)
        *exists = true;
    return {};
}

void RestoreJob::start()
{
    m_running = true;
    m_result = ArchiveResult{};
    m_result.file = m_request.target.path;
    const QString path = m_request.target.path;
    if (path.isEmpty()) {
        fail(QStringLiteral("Nie podano bazy danych do odtworzenia."), {});
        return;
    }
    // One restore of a database at a time: a second one would take the first one's new file away.
    LockFile::Outcome outcome = LockFile::Outcome::Failed;
    QString lockError;
    m_lock = LockFile::tryCreate(lockFilePath(path), &outcome, &lockError);
    if (!m_lock) {
        fail(outcome == LockFile::Outcome::Busy
                 ? QStringLiteral("Trwa już odtwarzanie bazy danych %1 (z innego programu lub stanowiska). "
                                  "To odtwarzanie nie zostało rozpoczęte; %2")
                       .arg(path, kUnchanged)
                 : QStringLiteral("%1 Odtworzenie nie zostało rozpoczęte; %2").arg(lockError, kUnchanged),
             {});
        return;
    }
    const QString problem = targetProblem(m_request.target, &m_replacing);
    if (!problem.isEmpty()) {
        fail(problem, {});
        return;
    }
    if (!QFileInfo(m_request.backupFile).isFile()) {
        fail(QStringLiteral("Brak pliku kopii %1.").arg(m_request.backupFile), {});
        return;
    }
    const QString fresh = newFilePath(path);
    if (QFileInfo(fresh).isDir() || (QFileInfo::exists(fresh) && !QFile::remove(fresh))) {
        fail(QStringLiteral("Nie mogę usunąć pozostałości poprzedniego odtwarzania %1; %2")
                 .arg(fresh, kUnchanged),
             {});
        return;
    }
    QFile::remove(fresh); // a link left by a restore that was killed
    ConnectionParams next = m_request.target;
    next.path = fresh;
    m_gbak->setCreatedFileMode(backupFileMode(path));
    emit progress(
        QStringLiteral("Odtwarzanie danych z kopii: %1").arg(QFileInfo(m_request.backupFile).fileName()));
    m_timer.start();
    m_gbak->restore(QFileInfo(m_request.backupFile).absoluteFilePath(), next.databaseString());
}

void RestoreJob::restoreDone(bool ok, const QString& error)
{
    m_result.gbakMs = m_timer.elapsed();
    const QString fresh = newFilePath(m_request.target.path);
    if (!ok) {
        QFile::remove(fresh);
        fail(QStringLiteral("Odtworzenie danych z kopii nie powiodło się; %1 %2").arg(kUnchanged, error),
             m_gbak->outputTail());
        return;
    }
    emit progress(QStringLiteral("Sprawdzanie odtworzonej bazy"));
    m_timer.start();
    ConnectionParams check = m_request.target;
    check.path = fresh;
    QString checkError;
    try {
        Attachment att = Attachment::connect(check);
        Transaction tr(att, TransactionOptions{.readOnly = true});
        const int version = schemaVersion(tr);
        const int extension = schemaExtensionVersion(tr);
        tr.commit();
        att.disconnect();
        // A backup of a newer program would give a database that no command of this one may use.
        if (version > kSchemaVersion)
            checkError = newerSchemaMessage(version);
        else if (extension > kSchemaExtensionVersion)
            checkError = QStringLiteral("Rozszerzenie schematu w kopii jest w wersji %1, a ten program zna "
                                        "najwyżej wersję %2. Kopia pochodzi z nowszej wersji programu.")
                             .arg(extension)
                             .arg(kSchemaExtensionVersion);
        if (!checkError.isEmpty())
            checkError = QStringLiteral("Kopia nie zostanie odtworzona; %1 %2").arg(kUnchanged, checkError);
    } catch (const DbError& e) {
        checkError =
            QStringLiteral("Odtworzonej bazy nie można otworzyć; %1 %2").arg(kUnchanged, e.message());
    }
    if (!checkError.isEmpty()) {
        QFile::remove(fresh);
        fail(checkError, {});
        return;
    }
    m_result.verifyMs = m_timer.elapsed();
    m_result.verified = true;
    const QString swapError = swapIn(fresh);
    if (!swapError.isEmpty()) {
        QFile::remove(fresh);
        fail(swapError, {});
        return;
    }
    m_running = false;
    m_lock.reset();
    m_result.ok = true;
    emit finished(m_result);
}

QString RestoreJob::swapIn(const QString& fresh)
{
    const QString path = m_request.target.path;
    if (!m_replacing) {
        if (!renameNoReplace(fresh, path))
            return errno == EEXIST
                       ? QStringLiteral("W czasie odtwarzania powstał plik %1; odtworzona baza nie "
                                        "została pod nim zapisana.")
                             .arg(path)
                       : QStringLiteral("Nie można zapisać odtworzonej bazy jako %1: %2")
                             .arg(path, systemError());
        m_result.message = QStringLiteral("Utworzono nową bazę danych z kopii.");
        return {};
    }
    // Nobody may work in the old database from here on: Firebird's full shutdown, which the engine
    // refuses while anyone is attached (somebody who attached during gbak keeps his database).
    emit progress(QStringLiteral("Wyłączanie bazy danych"));
    try {
        shutDownDatabase(m_request.target);
    } catch (const DbError& e) {
        return QStringLiteral("Wykryto zalogowanych innych użytkowników. Operacja odtwarzania danych zostaje "
                              "przerwana!\nKtoś połączył się z bazą w trakcie odtwarzania; %1\n\n%2")
            .arg(kUnchanged, e.message());
    }
    const auto online = [this] {
        try {
            bringDatabaseOnline(m_request.target);
        } catch (const DbError& e) {
            qWarning("%s", qPrintable(e.message()));
        }
    };
    // Every engine locks the file while it has it open: with our lock taken none has.
    QString lockError;
    std::unique_ptr<HeldFileLock> held = HeldFileLock::tryLock(path, &lockError);
    if (!held) {
        online();
        return QStringLiteral("Baza danych %1 jest nadal otwarta przez inny program (%2); %3")
            .arg(path, lockError, kUnchanged);
    }
    QString copy = datedCopyPath(path, QDateTime::currentDateTime());
    for (int n = 2; !renameNoReplace(path, copy); ++n) {
        if (errno != EEXIST || n > 99) {
            const QString why = systemError();
            held.reset();
            online();
            return QStringLiteral("Nie można zachować dotychczasowej bazy jako %1 (%2); %3")
                .arg(copy, why, kUnchanged);
        }
        copy = datedCopyPath(path, QDateTime::currentDateTime()) + QStringLiteral("-%1").arg(n);
    }
    if (!renameNoReplace(fresh, path)) {
        const QString why = systemError();
        renameNoReplace(copy, path);
        held.reset();
        online();
        return QStringLiteral("Nie można zastąpić bazy danych odtworzoną (%1); %2").arg(why, kUnchanged);
    }
    // The copy set aside stays shut down: no program can write into it by mistake.
    m_result.message =
        QStringLiteral("Dane odtworzone z kopii. Poprzednia baza zachowana jako %1 (wyłączona; "
                       "otworzy ją dopiero „gfix -online %1”).")
            .arg(copy);
    return {};
}

void RestoreJob::fail(const QString& message, const QString& gbakOutput)
{
    m_running = false;
    m_lock.reset();
    m_result.ok = false;
    m_result.message = message;
    m_result.gbakOutput = gbakOutput;
    emit finished(m_result);
}

} // namespace stelmar::db

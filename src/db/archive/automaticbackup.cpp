#include "db/archive/automaticbackup.h"

#include "db/archive/backupfiles.h"
#include "db/firebird/attachment.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"

#include <QDir>
#include <QFileInfo>

namespace stelmar::db {

bool backupDue(const BackupSchedule& schedule, const QDateTime& now)
{
    if (!schedule.lastDate.isValid())
        return true;
    // With a last date of 2026-12-10 and 5 days, 2026-12-14 23:59 is not due and 2026-12-15 00:00
    // is.
    return now >= schedule.lastDate.addDays(schedule.days).startOfDay();
}

AutoBackupStep planAutomaticBackup(const BackupSchedule& schedule, const QDateTime& now,
                                   const AutoBackupFacts& facts)
{
    if (!backupDue(schedule, now))
        return AutoBackupStep::NotDue;
    if (!facts.databaseExists())
        return AutoBackupStep::NoDatabase;
    if (!facts.gbakExists())
        return AutoBackupStep::NoGbak;
    // This comes before the next checks because they look inside the directory: one for today's
    // file, the other for the free space of its file system.
    facts.makeArchiveDirectory();
    if (facts.todaysFileExists())
        return AutoBackupStep::AlreadyDone;
    if (facts.otherAttachments() > 0)
        return AutoBackupStep::OtherUsers;
    if (!enoughFreeSpace(facts.freeBytes(), schedule.thresholdMb))
        return AutoBackupStep::NoSpace;
    return AutoBackupStep::Start;
}

QString automaticBackupMessage(AutoBackupStep step)
{
    switch (step) {
    case AutoBackupStep::NoGbak:
        return QStringLiteral("Brak pliku archiwizera gbak.exe!");
    case AutoBackupStep::OtherUsers:
        return QStringLiteral(
            "Wykryto zalogowanych innych użytkowników. Operacja archiwizacji zostaje przerwana!");
    case AutoBackupStep::NoSpace:
        return QStringLiteral(
            "Za mało wolnego miejsca na dysku z katalogiem archiwum aby wykonać archiwizacje. "
            "Proszę zwolnić miejsce!");
    case AutoBackupStep::Failed:
        return QStringLiteral("Archiwizacja danych nie powiodła się.");
    default:
        return {};
    }
}

AutomaticBackup::AutomaticBackup(QObject* parent) : QObject(parent) {}

AutomaticBackup::~AutomaticBackup()
{
    delete m_job; // ends a running gbak and removes its half-written file
}

AutoBackupStep AutomaticBackup::run(Attachment& cnMain, Transaction& trMain, const Konfig& konfig,
                                    const QString& password, const QDateTime& now, QString* detail)
{
    if (m_job)
        return AutoBackupStep::NotDue;
    const QString gbak = GbakRunner::resolve(konfig.archiwizer);
    const QString directory = konfig.archPath;
    // Without a SERVER key the database is the one the program itself opened (embedded or not).
    ConnectionParams target;
    if (konfig.serverSet) {
        target.server = konfig.server;
        target.path = konfig.path;
    } else {
        target.server = cnMain.params().server;
        target.path = cnMain.params().path;
    }
    const QString name = backupFileName(now.date());
    AutoBackupStep step;
    try {
        const BackupSchedule schedule = readBackupSchedule(trMain);
        AutoBackupFacts facts;
        facts.databaseExists = [&] { return QFileInfo(target.path).isFile(); };
        facts.gbakExists = [&] { return !gbak.isEmpty(); };
        facts.makeArchiveDirectory = [&] { ensureArchiveDirectory(directory); };
        facts.todaysFileExists = [&] { return QFileInfo::exists(QDir(directory).filePath(name)); };
        facts.otherAttachments = [&] { return countOtherAttachments(cnMain); };
        facts.freeBytes = [&] { return freeBytes(directory); };
        step = planAutomaticBackup(schedule, now, facts);
    } catch (const DbError& e) {
        if (detail)
            *detail = e.message();
        return AutoBackupStep::Failed;
    }
    if (step != AutoBackupStep::Start)
        return step;

    BackupJob::Request request;
    request.gbak = gbak;
    request.credentials = GbakCredentials{konfig.user, password};
    request.database = target.databaseString();
    request.directory = directory;
    request.fileName = name;
    m_cnMain = &cnMain;
    m_day = now.date();
    m_job = new BackupJob(request, this);
    connect(m_job, &BackupJob::progress, this, [this](const QString& text) {
        m_lastText = text;
        emit progress(text);
    });
    connect(m_job, &BackupJob::finished, this, &AutomaticBackup::jobFinished);
    m_job->start();
    return AutoBackupStep::Start;
}

void AutomaticBackup::cancel()
{
    delete m_job; // ends the running gbak and removes its half-written file
    m_job = nullptr;
    m_lastText.clear();
}

void AutomaticBackup::jobFinished(const ArchiveResult& result)
{
    // The pointer is cleared before the signal, so receivers of finished see isRunning() as false
    // and may call run() again. The job is still emitting its own signal here, hence deleteLater
    // instead of delete.
    BackupJob* job = m_job;
    m_job = nullptr;
    job->deleteLater();
    bool stored = false;
    QString storeError;
    // If storing fails, the copy stays and the schedule remains due: another run on the same day
    // stops at AlreadyDone, one on the next day makes a new copy.
    if (result.ok) {
        try {
            storeBackupDate(*m_cnMain, m_day);
            stored = true;
        } catch (const DbError& e) {
            storeError = e.message();
        }
    }
    m_lastText.clear();
    emit finished(result, stored, storeError);
}

} // namespace stelmar::db

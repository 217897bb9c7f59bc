#pragma once

#include "core/app/konfig.h"
#include "db/archive/archivedb.h"
#include "db/archive/backupjob.h"

#include <QDateTime>
#include <QObject>
#include <functional>

namespace stelmar::db {

class Attachment;
class Transaction;

// Where the automatic backup at the main window's creation stopped, or that it started.
enum class AutoBackupStep {
    NotDue,      // silent
    NoDatabase,  // PATH is not a file on this computer: silent
    NoGbak,      // "Brak pliku archiwizera gbak.exe!"
    AlreadyDone, // today's file exists: silent
    OtherUsers,  // "Wykryto zalogowanych innych użytkowników. ..."
    NoSpace,     // "Za mało wolnego miejsca ..."
    Failed,      // the schedule or the attachments could not be read: reported
    Start,       // gbak was started
};

// The backup is due when there is no last date, or from midnight of the day `days` after it (the
// stored date has no time of day).
bool backupDue(const BackupSchedule& schedule, const QDateTime& now);

// The facts the checks ask for, in their order; each asked only when the checks get that far.
struct AutoBackupFacts
{
    std::function<bool()> databaseExists;
    std::function<bool()> gbakExists;
    std::function<void()> makeArchiveDirectory; // failure is not reported
    std::function<bool()> todaysFileExists;
    std::function<int()> otherAttachments;
    std::function<qint64()> freeBytes;
};

AutoBackupStep planAutomaticBackup(const BackupSchedule& schedule, const QDateTime& now,
                                   const AutoBackupFacts& facts);
// The message of a step that is reported; empty for the silent ones.
QString automaticBackupMessage(AutoBackupStep step);

// The automatic backup of one run of the program: checks the schedule and the konfig.ini settings,
// starts a verified backup (BackupJob) without waiting, and stores KONFIG.ARCHIWUM_DATA only when
// the backup finished and was verified. It outlives the main windows an operator change replaces;
// while one runs, no other is started.
class AutomaticBackup : public QObject
{
    Q_OBJECT

public:
    explicit AutomaticBackup(QObject* parent = nullptr);
    ~AutomaticBackup() override;

    // The schedule is read through `trMain` (nothing is written there); the date is stored later on
    // `cnMain` in a transaction of its own. `detail` receives the error text of a Failed step.
    AutoBackupStep run(Attachment& cnMain, Transaction& trMain, const Konfig& konfig, const QString& password,
                       const QDateTime& now = QDateTime::currentDateTime(), QString* detail = nullptr);
    bool isRunning() const { return m_job != nullptr; }
    // Breaks a running backup off: gbak is ended, its files removed, the date not stored.
    void cancel();
    QString currentText() const { return m_lastText; }
    BackupJob* job() const { return m_job; }

signals:
    void progress(const QString& text);
    // The backup ended. `dateStored` tells whether ARCHIWUM_DATA was written; `storeError` why not
    // after a good backup.
    void finished(const stelmar::db::ArchiveResult& result, bool dateStored, const QString& storeError);

private:
    void jobFinished(const ArchiveResult& result);

    BackupJob* m_job = nullptr;
    Attachment* m_cnMain = nullptr;
    QDate m_day;
    QString m_lastText;
};

} // namespace stelmar::db

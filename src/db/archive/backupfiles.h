#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace stelmar::db {

// One backup file per calendar day: "2026-12-16.gbk" (year-month-day, so names sort by date).
QString backupFileName(const QDate& day);
inline constexpr auto kBackupSuffix = ".gbk";

// The record of a backup's check, kept beside it: "2026-12-16.gbk" -> "2026-12-16.gbk.log". Its
// first line is the verdict ("Kopia sprawdzona" or "Kopia niesprawdzona: ..."), then gbak's output.
QString backupLogPath(const QString& backupPath);
inline constexpr auto kVerifiedText = "Kopia sprawdzona";

struct BackupFileInfo
{
    QString name;    // file name only
    qint64 size = 0; // bytes
    QDateTime modified;
    QString verdict; // first line of its log; empty when it has none
    bool verified = false;
};

// The "*.gbk" files of the archive directory, by name.
QList<BackupFileInfo> listBackups(const QString& directory);

// The directory with exactly one trailing '/', as konfig.ini keeps it.
QString withTrailingSlash(const QString& directory);

// The archive directory is created when missing (one level, as the program always did); false when
// it is not there afterwards.
bool ensureArchiveDirectory(const QString& directory);

// The permission bits the files of a backup get: those of the database file (read and write bits
// only), 0600 when it cannot be seen from here. A backup holds every row of the database, the
// operators' and employees' digests included: it must not be readable by more people than the
// database itself.
uint backupFileMode(const QString& databasePath);

// Removes the test-restore folders (".sprawdzanie-*") that runs of the backup left behind when they
// were killed; a folder whose run is still going on is left alone. Returns how many were removed.
int removeAbandonedCheckFolders(const QString& directory);

// Free bytes of the file system holding `directory`; -1 when unknown.
qint64 freeBytes(const QString& directory);

} // namespace stelmar::db

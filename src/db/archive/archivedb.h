#pragma once

#include <QDate>
#include <QDateTime>
#include <QtGlobal>

namespace stelmar::db {

class Attachment;
class Transaction;

// The backup schedule in the one row of KONFIG, with the defaults of a NULL column.
struct BackupSchedule
{
    int days = 5;            // ARCHIWUM_DNI: days between backups
    qint64 thresholdMb = 48; // ARCHIWUM_DYSK: megabytes that must be free (about 50 000 000 bytes)
    QDate lastDate;          // ARCHIWUM_DATA: the last successful backup; invalid when none
};

// "SELECT ARCHIWUM_DNI,ARCHIWUM_DYSK,ARCHIWUM_DATA FROM KONFIG". Throws DbError.
BackupSchedule readBackupSchedule(Transaction& tr);

// Stores the date of a successful backup in a short transaction of its own on `cnMain` (a backup
// finishes while screens may hold uncommitted work in the main transaction, which must not be
// committed for them). Throws DbError (for instance when the row is locked).
void storeBackupDate(Attachment& cnMain, const QDate& date);

// The free-space threshold of the backup program: "SELECT ARCHIWUM_DYSK FROM KONFIG", in megabytes;
// 1 (the old 500 000 bytes, rounded up) when NULL or when there is no row. Throws DbError.
qint64 readSpaceThresholdMb(Attachment& attachment);

// Attachments to the database other than this program's: the server's own (system) attachments,
// the calling attachment and every other attachment of this process are not counted. Read in a
// fresh read-only transaction (monitoring tables keep the first snapshot of a transaction).
// Throws DbError.
int countOtherAttachments(Attachment& attachment);

// The older program compared ARCHIWUM_DYSK with the free space in bytes; this one in megabytes.
// Byte figures become megabytes, rounded up (50 000 000 -> 48): with `allAreBytes` (a database of
// the older program) every positive value, otherwise only values of 1 048 576 or more (no one asks
// for a terabyte free: such a value was never meant as megabytes). Run once, by the schema extension.
void convertBackupThresholdToMegabytes(Transaction& tr, bool allAreBytes);

// Whether the free space of the archive directory's file system (bytes) is enough for a backup:
// more than the threshold in megabytes.
bool enoughFreeSpace(qint64 freeBytes, qint64 thresholdMb);

} // namespace stelmar::db

class QObject;

namespace stelmar::db {

class Dataset;

// The data set of "Konfiguracja archiwizacji": the schedule columns of the one KONFIG row on the
// main transaction (insert when the table is empty, update otherwise).
Dataset* createArchKonfigDataset(Transaction& trMain, QObject* parent);

} // namespace stelmar::db

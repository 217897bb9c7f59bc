#pragma once

#include "core/exchange/dbfreader.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace stelmar::db {

class Attachment;
class Transaction;

namespace exchange {

// Imports from DBF tables of older programs: the materials index of the GMM program ("ki_i.dbf",
// through the procedure IMPORT_KI) and the staging tables KARTOT and STANYK of a one-time takeover
// from the earlier tool-crib program ("kartot.dbf", "stanyk.dbf").
//
// The whole file is read and checked first; only a file without a single bad record is written,
// in a transaction of its own on the attachment (never the screens' trMain, whose other work must
// not be committed with it, nor wait there for the next OK), committed at once; then the index
// statistics of the table written are refreshed. A bad file writes nothing.

enum class StagingTable { Kartot, Stanyk };

inline constexpr int kListedBadRecords = 20;

struct DbfImportOutcome
{
    bool ok = false;
    int imported = 0;       // records written
    int deleted = 0;        // records marked deleted in the file, passed over
    int withoutSim = 0;     // GMM records with an empty SIM, passed over
    QStringList badRecords; // "Rekord 17: pole NAZWA: ...", at most kListedBadRecords
    int badRecordCount = 0;
    QString message; // the whole Polish text for the operator
};

// Reports progress: records checked or written so far of all there are to do (two passes).
using DbfImportProgress = std::function<void(int done, int total)>;

// The GMM import: per record IMPORT_KI(SIM, NAZWA, JM) with KI.NAZWA := NAZWA_PEL (the file's
// NAZWA is not read) and the SIM regrouped (regroupSim). A SIM over 10 characters is a bad record
// (cutting it would merge different materials into one); an empty SIM is passed over; the same SIM
// twice: the last record wins (IMPORT_KI refreshes a SIM that is there).
DbfImportOutcome importGmm(Attachment& att, const QString& path,
                           const stelmar::exchange::DbfCodePageRule& codePage,
                           const DbfImportProgress& progress = {});

// A staging import: "kartot.dbf" into KARTOT (INDEKS, NAZWA and WYMIAR in upper case, JM, ILOSC from
// ILOSC_N) or "stanyk.dbf" into STANYK (NAZWISKO, LP and NAZWA in upper case, DATA, ILOSC, WYMIAR,
// INDEKS, JM), from `folder` (the file's name in any case). Rows are only added.
DbfImportOutcome importStaging(Attachment& att, const QString& folder, StagingTable table,
                               const stelmar::exchange::DbfCodePageRule& codePage,
                               const DbfImportProgress& progress = {});

// "ki_i.dbf", "kartot.dbf", "stanyk.dbf"; "KARTOT", "STANYK".
QString stagingFileName(StagingTable table);
QString stagingTableName(StagingTable table);

// The rows a staging table holds already, and the question asked before adding to them:
// "Tabela KARTOT zawiera już N wierszy. Dopisać mimo to?"
int stagingRowCount(Transaction& tr, StagingTable table);
QString stagingAppendQuestion(StagingTable table, int rows);

// The GMM SIM regrouped as characters 1-3, "-", 4-6, "-", 7-10 ("1234567890" -> "123-456-7890",
// "12345" -> "123-45-"). For a SIM of at most 10 characters.
QString regroupSim(const QString& sim);

} // namespace exchange
} // namespace stelmar::db

#pragma once

#include "db/firebird/attachment.h"
#include "db/firebird/transaction.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace stelmar::db {

// The schema version a new database is created at and that the program expects.
inline constexpr int kSchemaVersion = 96;

struct SchemaOptions
{
    // The number ZERUJ_DANE must be called with to wipe the data (stored in KONFIG.ZERUJ_DANE_KOD);
    // without one the procedure refuses every call.
    std::optional<qint64> resetGuard;
    // Called after each script statement: (statements done, statements in all).
    std::function<void(int, int)> progress;
};

// The scripts that build a new database, in the order they run (Qt resource paths).
QStringList schemaScripts();

// Creates the database file (page size 8192, WIN1250, PXW_PLK) and builds the current schema in it.
// Any failing statement aborts: the half-built file is dropped and the DbError rethrown.
Attachment createDatabase(const ConnectionParams& params, const SchemaOptions& options = {});

// WERSJA.NR_WERSJI; throws DbError when the table is missing.
int schemaVersion(Transaction& tr);

// A database whose schema is newer than the program was written by a newer program: nothing of
// this one (start, upgrade, recalculation, administration) may work on it.
QString newerSchemaMessage(int databaseVersion, int programVersion = kSchemaVersion);
// The schema version; throws DbError with newerSchemaMessage when it is above the program's.
int requireSupportedSchema(Transaction& tr);

// A connection target written as on the command line or in konfig.ini: "path" (embedded) or
// "host:path" / "host/port:path" (server). The first ':' splits unless what precedes it is a path.
ConnectionParams parseConnectionString(const QString& target);

} // namespace stelmar::db

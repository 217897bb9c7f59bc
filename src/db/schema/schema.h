#pragma once

#include "db/firebird/attachment.h"
#include "db/firebird/transaction.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <stop_token>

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
    // Checked before each statement: a stop breaks the creation off (DbError "Przerwano ...") and
    // the half-built file is removed.
    std::stop_token stop;
};

// The scripts that build a new database, in the order they run (Qt resource paths).
QStringList schemaScripts();

// Creates the database file (page size 8192, WIN1250, PXW_PLK) and builds the current schema in it.
// An embedded file is built under a temporary name in the same folder and renamed into place only
// when it is complete and has forced writes on; an existing file is refused. Any failing statement
// aborts: the half-built file is dropped and the DbError rethrown.
Attachment createDatabase(const ConnectionParams& params, const SchemaOptions& options = {});

// Creates the file at `params.path` with forced writes off and builds the schema in it; a failure
// drops it. The caller switches forced writes on (finishDatabaseFile) before handing it out.
Attachment buildDatabaseFile(const ConnectionParams& params, const SchemaOptions& options = {});

// Building a file under another name and renaming it into place (createDatabase, generate):
// a fresh name "NAME.tworzenie-XXXXXX" next to `finalPath`; the rename, which never replaces an
// existing file (DbError "Plik ... już istnieje."); switching forced writes back on (the file must
// not be in use).
QString temporaryDatabasePath(const QString& finalPath);
void renameIntoPlace(const QString& temporaryPath, const QString& finalPath);
void finishDatabaseFile(const ConnectionParams& params);

// WERSJA.NR_WERSJI (a NULL counts as 0). A database without the table or without its row is
// damaged (an interrupted creation): DbError with damagedDatabaseText().
int schemaVersion(Transaction& tr);
QString damagedDatabaseText();

// A database whose schema is newer than the program was written by a newer program: nothing of
// this one (start, upgrade, recalculation, administration) may work on it.
QString newerSchemaMessage(int databaseVersion, int programVersion = kSchemaVersion);
// The schema version; throws DbError with newerSchemaMessage when it is above the program's.
int requireSupportedSchema(Transaction& tr);

// A connection target written as on the command line: "path" (embedded) or "host:path" /
// "host/port:path" (server). The first ':' splits unless what precedes it is a path, or the whole
// text names a file that exists here (a local file always wins). "inet://host[:port]/abs/path"
// forces a server whatever exists locally.
ConnectionParams parseConnectionString(const QString& target);

} // namespace stelmar::db

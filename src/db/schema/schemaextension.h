#pragma once

#include <QStringList>

namespace stelmar::db {

class Attachment;
class Transaction;

// Stelmar's own schema objects beyond the data model (the lot balances, their triggers and
// procedures, the pickers' lookups and indexes). They carry a version of their own in WERSJA_ROZSZERZENIA so
// that the data model's version (WERSJA, kSchemaVersion) does not move. Step N is the script
// ":/sql/extension/NNN_*.sql".
inline constexpr int kSchemaExtensionVersion = 8;

// The extension's scripts in the order they apply (Qt resource paths).
QStringList schemaExtensionScripts();

// The extension version of a database; 0 when it has none yet.
int schemaExtensionVersion(Transaction& tr);

// Applies the steps the database lacks, each in a transaction of its own with its version stored
// at its end, and returns the version reached. A database at the data model's current version
// only (call it after creation and after the upgrade). Throws DbError at the first failing
// statement (the steps before it stay) and when the database's extension is newer than the
// program's.
int applySchemaExtension(Attachment& att);

} // namespace stelmar::db

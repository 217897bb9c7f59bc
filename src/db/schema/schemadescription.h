#pragma once

#include <QMap>
#include <QString>

namespace stelmar::db {

class Transaction;

// The user-defined schema of a database read from its system tables, one entry per object:
// key "COLUMN NARZ.NAZWA", value "type=VARCHAR(50) null=1 default=... collation=PXW_PLK domain=VCHAR50".
// Names the engine makes up (RDB$PRIMARY12, RDB$FOREIGN7, RDB$nn domains) are replaced by what
// they belong to, so two databases built differently compare equal when their schemas are.
// Sources of procedures, triggers, views and checks are compared with their white space folded.
QMap<QString, QString> describeSchema(Transaction& transaction);

// Keys missing on either side and entries that differ, one line each ("COLUMN NARZ.NAZWA: ...").
QStringList schemaDifferences(const QMap<QString, QString>& expected, const QMap<QString, QString>& actual);

} // namespace stelmar::db

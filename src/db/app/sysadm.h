#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace stelmar::db {

class Transaction;

// The developer's administration window: who is attached, running a statement on trMain, and the two
// comment copies kept from older versions.

struct AttachedUser
{
    qint64 id = 0;
    QString user;
    QString address; // remote address, empty for an embedded attachment
    QString process; // the program attached
    QString since;   // "yyyy.MM.dd hh:mm:ss"
    bool current = false;
};
// The attachments of the database other than the engine's own (MON$ATTACHMENTS), read in a short
// read-only transaction of their own (a transaction keeps its first look at the MON$ tables).
QList<AttachedUser> attachedUsers(Transaction& onAttachment);

struct SqlResult
{
    bool hasRows = false; // a select: titles and rows
    QStringList titles;
    QList<QVariantList> rows;
    bool truncated = false;  // more rows than asked for
    qint64 rowsAffected = 0; // insert, update, delete
};
// Runs one statement typed by the developer on `tr` (trMain): a select gives at most `maxRows` rows.
// Nothing is committed. Throws DbError.
SqlResult runSql(Transaction& tr, const QString& sql, int maxRows = 1000);

// "Podm.komenrarz umowy": KOMENTARZ copied into TMP in every row of UMOWY (the window commits). The
// number of rows. "Podmiana komentarz kontrah": the same for KONT.
int copyContractComments(Transaction& tr);
int copyContractorComments(Transaction& tr);

} // namespace stelmar::db

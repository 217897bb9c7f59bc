/*
 * Serves the administration window with three independent jobs: listing attachments, running a
 * typed statement and copying comment columns. Only attachedUsers() opens and commits a
 * transaction of its own. The others work in the transaction they are given and leave its commit
 * or rollback to the caller.
 */
#include "db/app/sysadm.h"

#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QDateTime>

namespace stelmar::db {

QList<AttachedUser> attachedUsers(Transaction& onAttachment)
{
    TransactionOptions options;
    options.readOnly = true;
    // Opened on the caller's attachment, so CURRENT_CONNECTION in the query is the caller's
    // connection and marks its row as current.
    Transaction monitor(onAttachment.attachment(), options);
    Statement st(monitor, QStringLiteral("SELECT MON$ATTACHMENT_ID, MON$USER, MON$REMOTE_ADDRESS, "
                                         "MON$REMOTE_PROCESS, MON$TIMESTAMP, "
                                         "IIF(MON$ATTACHMENT_ID = CURRENT_CONNECTION, 1, 0) "
                                         "FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0 "
                                         "ORDER BY MON$TIMESTAMP"));
    st.execute();
    QList<AttachedUser> users;
    while (st.next()) {
        AttachedUser u;
        u.id = st.value(0).toLongLong();
        u.user = st.value(1).toString().trimmed();
        u.address = st.value(2).toString().trimmed();
        u.process = st.value(3).toString().trimmed();
        u.since = st.value(4).toDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
        u.current = st.value(5).toInt() == 1;
        users << u;
    }
    monitor.commit();
    return users;
}

SqlResult runSql(Transaction& tr, const QString& sql, int maxRows)
{
    SqlResult result;
    Statement st(tr, sql.trimmed());
    st.execute();
    if (st.hasCursor()) {
        result.hasRows = true;
        for (int c = 0; c < st.columnCount(); ++c)
            result.titles << st.columnName(c);
        while (st.next()) {
            // Tested after a further row was fetched, so truncated means that one really exists.
            // With maxRows 2, a result of exactly two rows ends the loop normally; a third sets
            // the flag and is dropped.
            if (result.rows.size() >= maxRows) {
                result.truncated = true;
                break;
            }
            QVariantList row;
            // A database null becomes an invalid QVariant, which keeps it apart from an empty text
            // or a zero.
            for (int c = 0; c < st.columnCount(); ++c)
                row << (st.isNull(c) ? QVariant() : st.value(c));
            result.rows << row;
        }
        st.close();
    } else {
        result.rowsAffected = st.rowsAffected();
    }
    return result;
}

namespace {

int copyComments(Transaction& tr, const QString& sql)
{
    Statement st(tr, sql);
    st.execute();
    return int(st.rowsAffected());
}

} // namespace

// Whatever TMP held is overwritten, and it becomes null where KOMENTARZ is null.
int copyContractComments(Transaction& tr)
{
    return copyComments(tr, QStringLiteral("UPDATE UMOWY SET TMP = KOMENTARZ"));
}

int copyContractorComments(Transaction& tr)
{
    return copyComments(tr, QStringLiteral("UPDATE KONT SET TMP = KOMENTARZ"));
}

} // namespace stelmar::db

/*
 * Recomputes index selectivity in Firebird and measures how much of it is still 0. The refresh
 * first collects the index names in a read-only transaction, then works through the list with a
 * short transaction per index, gathering failures instead of passing them on. The state query
 * changes nothing: it compares the stored figures with whether each table holds rows.
 */
#include "db/schema/indexstatistics.h"

#include "db/firebird/attachment.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QElapsedTimer>
#include <QHash>

namespace stelmar::db {

namespace {

// DbError carries its text as a QString; for other exceptions what() is taken as UTF-8.
QString reason(const std::exception& e)
{
    const auto* dbError = dynamic_cast<const DbError*>(&e);
    return dbError ? dbError->message() : QString::fromUtf8(e.what());
}

// Index names come from the system tables, but are quoted all the same: a name made with quotes
// may hold anything.
QString quotedName(const QString& name)
{
    // Inner quotes are doubled: the name a"b becomes "a""b".
    QString quoted = name;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

} // namespace

QStringList userIndexNames(Attachment& attachment)
{
    Transaction tr(attachment, TransactionOptions{.readOnly = true});
    Statement st(tr, QStringLiteral("SELECT TRIM(RDB$INDEX_NAME) FROM RDB$INDICES "
                                    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                                    "AND COALESCE(RDB$INDEX_INACTIVE, 0) = 0 "
                                    "ORDER BY RDB$RELATION_NAME, RDB$INDEX_NAME"));
    st.execute();
    QStringList names;
    while (st.next())
        names << st.value(0).toString();
    // The names are copied out before the commit, so no cursor is open when the refresh begins.
    tr.commit();
    return names;
}

IndexStatisticsRefresh refreshIndexStatistics(Attachment& attachment,
                                              const std::function<bool()>& stopRequested)
{
    QStringList names;
    try {
        names = userIndexNames(attachment);
    } catch (const std::exception& e) {
        // Without the list there is nothing to refresh: the result holds one failure under the
        // name of the system table, with refreshed and milliseconds left at 0.
        IndexStatisticsRefresh result;
        result.failures << QStringLiteral("RDB$INDICES: %1").arg(reason(e));
        qWarning("index statistics not refreshed: %s", qPrintable(reason(e)));
        return result;
    }
    return refreshIndexStatistics(attachment, names, stopRequested);
}

IndexStatisticsRefresh refreshIndexStatistics(Attachment& attachment, const QStringList& indexNames,
                                              const std::function<bool()>& stopRequested)
{
    IndexStatisticsRefresh result;
    QElapsedTimer timer;
    timer.start();
    for (const QString& name : indexNames) {
        // Asked between indexes, so a stop never interrupts a statement and the indexes already
        // committed keep their new figures.
        if (stopRequested && stopRequested()) {
            result.stopped = true;
            break;
        }
        try {
            // Another workstation refreshing the same index holds its row of RDB$INDICES: skip it.
            Transaction tr(attachment, TransactionOptions{.lockTimeoutSeconds = 1});
            // The temporary Statement is gone by the end of this line, before the commit. If it
            // throws, the destructor of tr rolls back this index alone.
            Statement(tr, QStringLiteral("SET STATISTICS INDEX %1").arg(quotedName(name))).execute();
            tr.commit();
            // Counted only once the commit has succeeded.
            ++result.refreshed;
        } catch (const std::exception& e) {
            // Both values go in with one arg() call, so a "%2" inside an index name is not taken
            // for a placeholder.
            result.failures << QStringLiteral("%1: %2").arg(name, reason(e));
            qWarning("statistics of index %s not refreshed: %s", qPrintable(name), qPrintable(reason(e)));
        }
    }
    result.milliseconds = timer.elapsed();
    return result;
}

// One index at 0 is enough for "stale": 3 of 12 gives "stale (3 of 12 indexes ...)", while 0 of 12
// gives "fresh (0 of 12 ...)".
QString IndexStatisticsState::text() const
{
    return QStringLiteral("%1 (%2 of %3 indexes of tables with rows have selectivity 0)")
        .arg(zero > 0 ? QStringLiteral("stale") : QStringLiteral("fresh"))
        .arg(zero)
        .arg(indexes);
}

IndexStatisticsState indexStatisticsState(Attachment& attachment)
{
    Transaction tr(attachment, TransactionOptions{.readOnly = true});
    Statement st(
        tr, QStringLiteral("SELECT TRIM(RDB$RELATION_NAME), COALESCE(RDB$STATISTICS, 0) FROM RDB$INDICES "
                           "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND COALESCE(RDB$INDEX_INACTIVE, 0) = 0"));
    st.execute();
    IndexStatisticsState state;
    QHash<QString, bool> hasRows;
    while (st.next()) {
        const QString table = st.value(0).toString();
        // Each table is probed once, however many indexes it has, and FIRST 1 avoids counting its
        // rows. The probe runs in the same transaction while the outer cursor stays open.
        if (!hasRows.contains(table)) {
            QString quoted = table;
            quoted.replace(u'"', QStringLiteral("\"\""));
            Statement rows(tr, QStringLiteral("SELECT FIRST 1 1 FROM \"%1\"").arg(quoted));
            rows.execute();
            hasRows.insert(table, rows.next());
        }
        if (!hasRows.value(table))
            continue; // an empty table: 0 is the truth
        ++state.indexes;
        // The query turns a NULL statistic into 0, so it counts here too.
        if (st.value(1).toDouble() == 0)
            ++state.zero;
    }
    tr.commit();
    return state;
}

} // namespace stelmar::db

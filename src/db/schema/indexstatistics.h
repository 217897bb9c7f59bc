#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace stelmar::db {

class Attachment;

// Firebird never recomputes an index's selectivity by itself: it keeps the figure of CREATE INDEX
// (0 on an empty table) until SET STATISTICS INDEX. A crib created empty and then filled would
// keep 0 everywhere and the optimizer would plan as if every index were unique. Whatever loads
// many rows (generating a crib, an upgrade, an import, the periodic stock recalculation) calls
// refreshIndexStatistics() afterwards.
struct IndexStatisticsRefresh
{
    int refreshed = 0;    // indexes whose statistics were recomputed
    QStringList failures; // "INDEX: reason", one per index that failed (also logged)
    qint64 milliseconds = 0;
    bool stopped = false; // `stopRequested` answered true
};

// The active indexes of the user's tables and of the user's own indexes (RDB$SYSTEM_FLAG 0).
QStringList userIndexNames(Attachment& attachment);

// Recomputes the selectivity of every active user index: one SET STATISTICS INDEX and one commit
// per index, each in a transaction of its own on `attachment`, so a failing index (logged, in
// `failures`) neither stops the others nor undoes them. Never throws. `stopRequested` is asked
// before every index.
IndexStatisticsRefresh refreshIndexStatistics(Attachment& attachment,
                                              const std::function<bool()>& stopRequested = {});
// The same for the given indexes only.
IndexStatisticsRefresh refreshIndexStatistics(Attachment& attachment, const QStringList& indexNames,
                                              const std::function<bool()>& stopRequested = {});

// For benchmarks: the active user indexes of tables that hold rows, and how many of them still have
// selectivity 0 (never computed since the table was filled). text() is "fresh" or "stale" with them.
struct IndexStatisticsState
{
    int indexes = 0;
    int zero = 0;
    QString text() const;
};
IndexStatisticsState indexStatisticsState(Attachment& attachment);

} // namespace stelmar::db

#pragma once

#include "db/firebird/transaction.h"

#include <QDateTime>
#include <functional>
#include <stdexcept>

namespace stelmar::db {

enum class RecalculationCheck {
    Due,
    NotDue,
    Unavailable, // the schedule cannot be read (a database older than the schedule columns)
};

// Whether the periodic recalculation of NARZ.STAN_AKT is due at `now`: KONFIG.KONTROLA_DATA plus
// KONTROLA_DNI days (5 when empty) has been reached, or the date is empty.
RecalculationCheck recalculationDue(Transaction& tr, const QDateTime& now);

// The transaction to recalculate in: a snapshot. A card that a document posted meanwhile changed
// then makes the run fail with an update conflict (nothing stored, the next check tries again),
// where a read-committed run would write back the stock of the moment it started.
TransactionOptions recalculationTransactionOptions();

// Recomputes the stock of every card (PRZELICZ_STANY; with the schema extension
// PRZELICZ_STANY_PARTII, which also rebuilds the lot balances folded) and stores `today` as the date of the
// last recalculation. Does not commit.
void recalculateStock(Transaction& tr, const QDate& today);

class Attachment;
class DbError;

// The whole recalculation as one job: its own transaction (recalculationTransactionOptions) on
// `att`, recalculateStock, commit. When a concurrent writer makes it fail (update conflict, lock
// conflict, deadlock, lock timeout) nothing is stored and it is tried again, `attempts` times in
// all, waiting `pause` between tries; `beforeRetry(attempt, error)` is called before each new try.
// Returns the number of tries it took. After the last try RecalculationBusy is thrown; any other
// failure is thrown at once as DbError.
struct RecalculationRetry
{
    int attempts = 5;
    int pauseMs = 2000;
    int lockTimeoutSeconds = recalculationTransactionOptions().lockTimeoutSeconds;
    std::function<void(int, const DbError&)> beforeRetry;
};
int recalculateStockRetrying(Attachment& att, const QDate& today, const RecalculationRetry& retry = {});

class RecalculationBusy : public std::runtime_error
{
public:
    explicit RecalculationBusy(int attempts);
    int attempts;
};

} // namespace stelmar::db

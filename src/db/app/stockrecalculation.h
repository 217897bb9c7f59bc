#pragma once

#include "db/firebird/transaction.h"

#include <QDateTime>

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

// Recomputes the stock of every card (PRZELICZ_STANY) and stores `today` as the date of the last
// recalculation. Does not commit.
void recalculateStock(Transaction& tr, const QDate& today);

} // namespace stelmar::db

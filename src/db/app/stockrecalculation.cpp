/*
 * Decides whether the periodic stock recalculation is due and runs it. recalculationDue compares
 * the date stored in KONFIG with the interval beside it; recalculateStock runs the database
 * procedure and stores the new date in the same transaction. recalculateStockRetrying wraps that
 * in a transaction of its own and repeats it after lock conflicts.
 */
#include "db/app/stockrecalculation.h"

#include "db/firebird/attachment.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/schema/schemaextension.h"

#include <QThread>
#include <algorithm>

namespace stelmar::db {

RecalculationCheck recalculationDue(Transaction& tr, const QDateTime& now)
{
    try {
        Statement st(tr, QStringLiteral("SELECT KONTROLA_DNI,KONTROLA_DATA FROM KONFIG"));
        st.execute();
        if (!st.next())
            return RecalculationCheck::Due;
        const QDate last = st.value(1).toDate();
        // An empty date, or the zero date older tools wrote, means "never".
        if (!last.isValid() || last <= QDate(1899, 12, 30))
            return RecalculationCheck::Due;
        // A null interval counts as 5 days. With a last run on 1 March the check turns due at
        // midnight at the start of 6 March, whatever the time of day of the last run.
        const int days = st.value(0).isNull() ? 5 : st.value(0).toInt();
        return now >= last.addDays(days).startOfDay() ? RecalculationCheck::Due : RecalculationCheck::NotDue;
    } catch (const DbError&) {
        return RecalculationCheck::Unavailable;
    }
}

TransactionOptions recalculationTransactionOptions()
{
    TransactionOptions options;
    options.isolation = TransactionOptions::Isolation::Snapshot;
    return options;
}

void recalculateStock(Transaction& tr, const QDate& today)
{
    // With the lot balances of our schema extension, the one pass that recomputes the cards also
    // rebuilds the balances folded (PRZELICZ_STANY_PARTII); the data model's own procedure
    // otherwise.
    const bool lots = schemaExtensionVersion(tr) >= 1;
    Statement(tr, lots ? QStringLiteral("execute procedure przelicz_stany_partii")
                       : QStringLiteral("execute procedure przelicz_stany"))
        .execute();
    // Written after the procedure and in its transaction, so the date moves forward only if the
    // recalculated stock is committed too.
    Statement st(tr, QStringLiteral("UPDATE KONFIG SET KONTROLA_DATA=:DATA"));
    st.bind(QStringLiteral("DATA"), today);
    st.execute();
}

RecalculationBusy::RecalculationBusy(int attempts)
    : std::runtime_error(
          QStringLiteral("Nie udało się przeliczyć stanów magazynowych: inne stanowisko zmieniało "
                         "w tym czasie te same kartoteki (prób: %1). Nic nie zostało zapisane; "
                         "spróbuj ponownie później.")
              .arg(attempts)
              .toStdString()),
      attempts(attempts)
{}

int recalculateStockRetrying(Attachment& att, const QDate& today, const RecalculationRetry& retry)
{
    // A setting of zero or less still gives one attempt.
    const int attempts = std::max(1, retry.attempts);
    for (int attempt = 1;; ++attempt) {
        try {
            TransactionOptions options = recalculationTransactionOptions();
            options.lockTimeoutSeconds = retry.lockTimeoutSeconds;
            // Created anew on each pass: a snapshot does not see later commits, so a retry needs a
            // new one to work on the rows another station has changed. Being local to the try
            // block, it is destroyed before the handler runs, and so before the pause.
            Transaction tr(att, options);
            recalculateStock(tr, today);
            tr.commit();
            return attempt;
        } catch (const DbError& e) {
            if (!e.isLockConflict())
                throw;
            // With 3 attempts, conflicts in the first two lead to a pause and the third throws
            // RecalculationBusy. Other database errors were rethrown above without a retry.
            if (attempt >= attempts)
                throw RecalculationBusy(attempts);
            if (retry.beforeRetry)
                retry.beforeRetry(attempt, e);
            // Clamped at 0 because a negative pause converted to ulong would become a huge wait.
            QThread::msleep(ulong(std::max(0, retry.pauseMs)));
        }
    }
}

} // namespace stelmar::db

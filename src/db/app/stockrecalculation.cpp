#include "db/app/stockrecalculation.h"

#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"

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
    Statement(tr, QStringLiteral("execute procedure przelicz_stany")).execute();
    Statement st(tr, QStringLiteral("UPDATE KONFIG SET KONTROLA_DATA=:DATA"));
    st.bind(QStringLiteral("DATA"), today);
    st.execute();
}

} // namespace stelmar::db

/*
 * Finds out whether a transaction holds uncommitted row changes by asking Firebird's own counters,
 * not by tracking statements. transactionWork() reads the transaction's number and row count, and
 * TransactionLink compares them with a baseline in m_retainedId and m_retainedRows. The retaining
 * calls set that baseline, while a full commit or rollback clears it.
 */
#include "db/app/transactionlink.h"

#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

namespace stelmar::db {

TransactionLink::TransactionLink(Transaction& transaction, QString cancelPrompt, QString closePrompt)
    : m_transaction(&transaction), m_cancelPrompt(std::move(cancelPrompt)),
      m_closePrompt(std::move(closePrompt))
{}

bool TransactionLink::hasPendingChanges() const
{
    const TransactionWork work = transactionWork(*m_transaction);
    if (work.id < 0)
        return false;
    // The baseline counts only for the transaction it was taken in. With 5 rows noted at a commit
    // retaining, a count of 5 means nothing is pending and 6 means new work; under another number
    // any counted row is pending.
    if (work.id == m_retainedId)
        return work.rows > m_retainedRows;
    return work.rows > 0;
}

void TransactionLink::commit()
{
    m_transaction->commit();
    // No active transaction has the number -1, so the baseline matches nothing until the next
    // retaining call.
    m_retainedId = -1;
}

void TransactionLink::commitRetaining()
{
    const TransactionWork before = transactionWork(*m_transaction);
    m_transaction->commitRetaining();
    if (before.id < 0) {
        m_retainedId = -1;
        return;
    }
    // The number is read again because the transaction may continue under a new one; the rows are
    // those counted before the call.
    m_retainedId = transactionWork(*m_transaction).id;
    m_retainedRows = before.rows;
}

void TransactionLink::rollback()
{
    m_transaction->rollback();
    m_retainedId = -1;
}

void TransactionLink::rollbackRetaining()
{
    // Firebird's counters keep the undone rows: note them, as after a commit retaining.
    const TransactionWork before = transactionWork(*m_transaction);
    m_transaction->rollbackRetaining();
    if (before.id < 0) {
        m_retainedId = -1;
        return;
    }
    m_retainedId = transactionWork(*m_transaction).id;
    m_retainedRows = before.rows;
}

QString TransactionLink::trMainCancelPrompt()
{
    return QStringLiteral("Czy na pewno chcesz anulować wprowadzone zmiany ???");
}

QString TransactionLink::trMainClosePrompt()
{
    return QStringLiteral("Czy na pewno chcesz zakończyć ???");
}

TransactionWork transactionWork(Transaction& transaction)
{
    if (!transaction.isActive())
        return {};
    TransactionWork work;
    {
        // RDB$DATABASE has exactly one row, so the query yields the number once. The block closes
        // this statement before the monitoring query starts.
        Statement st(transaction, QStringLiteral("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE"));
        st.execute();
        if (!st.next())
            return {};
        work.id = st.value(0).toLongLong();
    }
    // The monitoring tables are read in a separate transaction: a transaction that reads them keeps
    // its first snapshot of them to its end.
    TransactionOptions options;
    options.readOnly = true;
    Transaction monitor(transaction.attachment(), options);
    // The sum counts operations, not distinct rows: a row inserted and then updated adds 2. It
    // shows that there is work, not how many rows differ.
    Statement st(monitor,
                 QStringLiteral("SELECT r.MON$RECORD_INSERTS + r.MON$RECORD_UPDATES + r.MON$RECORD_DELETES "
                                "FROM MON$TRANSACTIONS t "
                                "JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = t.MON$STAT_ID "
                                "WHERE t.MON$TRANSACTION_ID = :id"));
    st.bind(QStringLiteral("id"), work.id);
    st.execute();
    // Without a matching row the count stays 0.
    if (st.next())
        work.rows = st.value(0).toLongLong();
    st.close();
    monitor.commit();
    return work;
}

bool hasPendingChanges(Transaction& transaction)
{
    return transactionWork(transaction).rows > 0;
}

} // namespace stelmar::db

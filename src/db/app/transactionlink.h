#pragma once

#include <QString>

namespace stelmar::db {

class Transaction;

// A transaction as the screens see it: the transaction itself, the prompts the program asks before
// its work is thrown away, and whether it holds work that is not committed yet.
class TransactionLink
{
public:
    explicit TransactionLink(Transaction& transaction, QString cancelPrompt = {}, QString closePrompt = {});

    Transaction& transaction() const { return *m_transaction; }
    // Asked before pending work is rolled back on Cancel; empty: the screen's own question.
    QString cancelPrompt() const { return m_cancelPrompt; }
    // Asked when the program ends while work is pending.
    QString closePrompt() const { return m_closePrompt; }

    // True when the transaction has inserted, updated or deleted rows since it started or was last
    // committed or rolled back. Reads the database's monitoring tables in a short transaction of its
    // own, so the check itself changes nothing. Throws DbError.
    //
    // Firebird keeps counting a transaction's rows across a commit retaining, so the link notes the
    // count when it commits retaining: commit retaining through the link, or the work committed so
    // is still seen as pending (and the operator asked once too often, never once too few).
    bool hasPendingChanges() const;

    void commit();
    void commitRetaining();
    void rollback();
    // Undoes the work and keeps the same transaction (and its cursors) open.
    void rollbackRetaining();

    // The link of the program's shared transaction trMain with its prompts.
    static QString trMainCancelPrompt();
    static QString trMainClosePrompt();

private:
    Transaction* m_transaction;
    // After a commit retaining: the transaction number it continued with and the rows counted then.
    qint64 m_retainedId = -1;
    qint64 m_retainedRows = 0;
    QString m_cancelPrompt;
    QString m_closePrompt;
};

// The number of the transaction (CURRENT_TRANSACTION) and the rows it has inserted, updated or
// deleted since it started, commits retaining included; {-1, 0} when it is not active.
struct TransactionWork
{
    qint64 id = -1;
    qint64 rows = 0;
};
TransactionWork transactionWork(Transaction& transaction);

// The check for a transaction never committed retaining.
bool hasPendingChanges(Transaction& transaction);

} // namespace stelmar::db

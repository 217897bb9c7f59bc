#pragma once

#include <QString>
#include <type_traits>

namespace stelmar::db {

class Transaction;

// A savepoint of a transaction: a unit of work inside it that is undone alone, the transaction
// and what it did before staying as they were. The savepoint is set when the object is made;
// release() keeps the work (it stays part of the transaction), rollback() undoes it, and an object
// left without either (an exception on the way) undoes it in its destructor.
//
// Savepoints nest: an inner one with another name is undone or kept within the outer one. A
// second savepoint of the same name replaces the first (Firebird's rule), so nested units need
// names of their own.
class Savepoint
{
public:
    // `name`: a plain identifier (letters, digits, "_" and "$", a letter first, at most 31
    // characters); it becomes part of the SQL text. Throws std::invalid_argument for another name
    // and DbError when the savepoint cannot be set.
    Savepoint(Transaction& transaction, const QString& name);
    ~Savepoint();
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    // Keeps the work done since the savepoint and forgets the savepoint. Throws DbError.
    void release();
    // Undoes the work done since the savepoint and forgets the savepoint. Throws DbError.
    void rollback();
    bool isActive() const { return m_active; }
    QString name() const { return m_name; }

    static bool isValidName(const QString& name);

private:
    Transaction& m_transaction;
    QString m_name;
    bool m_active = false;
};

// Runs `work` inside the savepoint `name` of `transaction`: kept when it returns, undone when it
// throws (the exception goes on), so a unit of several statements is stored whole or not at all.
template <class Work> auto underSavepoint(Transaction& transaction, const QString& name, Work&& work)
{
    Savepoint savepoint(transaction, name);
    if constexpr (std::is_void_v<decltype(work())>) {
        work();
        savepoint.release();
    } else {
        auto result = work();
        savepoint.release();
        return result;
    }
}

} // namespace stelmar::db

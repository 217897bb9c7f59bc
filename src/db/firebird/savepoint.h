#pragma once

#include "db/firebird/statement.h"

#include <QString>

namespace stelmar::db {

class Transaction;

// A savepoint of a unit of work inside a longer transaction: everything written after it is undone
// when it goes out of scope without release() (an exception), and the transaction goes on. The
// name must be a plain identifier of the program's own.
class Savepoint
{
public:
    Savepoint(Transaction& tr, QString name) : m_tr(tr), m_name(std::move(name))
    {
        Statement(m_tr, QStringLiteral("SAVEPOINT %1").arg(m_name)).execute();
    }
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;
    ~Savepoint()
    {
        if (m_done)
            return;
        try {
            rollback();
        } catch (...) {
        }
    }
    void release()
    {
        Statement(m_tr, QStringLiteral("RELEASE SAVEPOINT %1 ONLY").arg(m_name)).execute();
        m_done = true;
    }
    void rollback()
    {
        m_done = true;
        Statement(m_tr, QStringLiteral("ROLLBACK TO SAVEPOINT %1").arg(m_name)).execute();
        Statement(m_tr, QStringLiteral("RELEASE SAVEPOINT %1 ONLY").arg(m_name)).execute();
    }

private:
    Transaction& m_tr;
    QString m_name;
    bool m_done = false;
};

} // namespace stelmar::db

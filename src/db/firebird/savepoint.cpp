#include "db/firebird/savepoint.h"

#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <stdexcept>

namespace stelmar::db {

bool Savepoint::isValidName(const QString& name)
{
    if (name.isEmpty() || name.size() > 31 || !(name[0].isLetter() && name[0].unicode() < 0x80))
        return false;
    for (const QChar c : name)
        if (!(c.unicode() < 0x80 && (c.isLetterOrNumber() || c == u'_' || c == u'$')))
            return false;
    return true;
}

Savepoint::Savepoint(Transaction& transaction, const QString& name) : m_transaction(transaction), m_name(name)
{
    if (!isValidName(name))
        throw std::invalid_argument("Nieprawidłowa nazwa punktu zapisu: " + name.toStdString());
    Statement(m_transaction, QStringLiteral("SAVEPOINT %1").arg(m_name)).execute();
    m_active = true;
}

Savepoint::~Savepoint()
{
    if (!m_active)
        return;
    try {
        rollback();
    } catch (const DbError& e) {
        // The attachment may be gone already; the transaction's end takes the work with it then.
        qWarning("Punkt zapisu %s: %s", qPrintable(m_name), qPrintable(e.message()));
    }
}

void Savepoint::release()
{
    if (!m_active)
        return;
    m_active = false;
    Statement(m_transaction, QStringLiteral("RELEASE SAVEPOINT %1 ONLY").arg(m_name)).execute();
}

void Savepoint::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    // Firebird keeps a savepoint it rolled back to; it is released afterwards so that the name can
    // be set again and an outer release does not carry it.
    Statement(m_transaction, QStringLiteral("ROLLBACK TO SAVEPOINT %1").arg(m_name)).execute();
    Statement(m_transaction, QStringLiteral("RELEASE SAVEPOINT %1 ONLY").arg(m_name)).execute();
}

} // namespace stelmar::db

#pragma once

#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QString>

namespace stelmar::db::inspections {

// Runs `work` inside savepoint `name` of `tr`: kept when it returns, undone when it throws (the
// exception goes on), so a save of several statements is stored whole or not at all.
template <class Work> auto underSavepoint(Transaction& tr, const char* name, Work&& work)
{
    const QString n = QString::fromLatin1(name);
    Statement(tr, QStringLiteral("SAVEPOINT %1").arg(n)).execute();
    try {
        auto result = work();
        Statement(tr, QStringLiteral("RELEASE SAVEPOINT %1 ONLY").arg(n)).execute();
        return result;
    } catch (...) {
        try {
            Statement(tr, QStringLiteral("ROLLBACK TO SAVEPOINT %1").arg(n)).execute();
            Statement(tr, QStringLiteral("RELEASE SAVEPOINT %1 ONLY").arg(n)).execute();
        } catch (const DbError&) {
        }
        throw;
    }
}

} // namespace stelmar::db::inspections

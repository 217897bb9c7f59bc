#pragma once

#include "db/firebird/transaction.h"

#include <QList>
#include <QString>

namespace stelmar::test {

struct TestOperator
{
    QString login; // stored as given (upper case in the program's own rows)
    QString password;
    int level = 1;
    bool active = true;
    bool plainPassword = false; // stored as typed, as an older database keeps it
    QString nazwisko = QStringLiteral("KOWALSKI");
    QString imie = QStringLiteral("JAN");
};

// Inserts an operator (password as its digest unless plainPassword) and returns his OPER_PK.
// Does not commit.
int addOperator(db::Transaction& tr, const TestOperator& op);
void grantRights(db::Transaction& tr, int operKey, const QList<int>& rights);
// Adds an active warehouse and returns its MAG_PK.
int addWarehouse(db::Transaction& tr, const QString& name, int nr);
QString storedPassword(db::Transaction& tr, int operKey);

} // namespace stelmar::test

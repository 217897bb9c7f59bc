#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace stelmar::db {

class Transaction;

// Rules of the warehouse dictionary (MAG).

// The number proposed for a new warehouse: the largest NR plus 1, or 1 when there is none.
int nextWarehouseNumber(Transaction& tr);

struct WarehouseChoice
{
    int key = 0; // MAG_PK
    QString name;
};

// The warehouses a warehouse can transfer to: every warehouse except itself (`magPk`), by number.
QList<WarehouseChoice> transferWarehouseChoices(Transaction& tr, const QVariant& magPk);

// Deletes a warehouse together with its operator assignments (OPERMAGAZYNY). Both go or neither:
// when the warehouse cannot be deleted (a tool card or a document still refers to it) the
// assignments are put back before the error is thrown. Throws DbError.
void deleteWarehouse(Transaction& tr, const QVariant& magPk);

} // namespace stelmar::db

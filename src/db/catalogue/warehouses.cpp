#include "db/catalogue/warehouses.h"

#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"

namespace stelmar::db {

int nextWarehouseNumber(Transaction& tr)
{
    Statement st(tr, QStringLiteral("SELECT MAX(NR) AS MAX_NR FROM MAG"));
    st.execute();
    if (!st.next() || st.isNull(0))
        return 1;
    return st.value(0).toInt() + 1;
}

QList<WarehouseChoice> transferWarehouseChoices(Transaction& tr, const QVariant& magPk)
{
    // Without a key (a warehouse not stored yet) every warehouse is a choice.
    const bool keyed = magPk.isValid() && !magPk.isNull();
    Statement st(tr, keyed ? QStringLiteral(
                                 "SELECT MAG_PK, NAZWA FROM MAG WHERE MAG_PK <> :MAG_PK ORDER BY NR, MAG_PK")
                           : QStringLiteral("SELECT MAG_PK, NAZWA FROM MAG ORDER BY NR, MAG_PK"));
    if (keyed)
        st.bind(QStringLiteral("MAG_PK"), magPk);
    st.execute();
    QList<WarehouseChoice> list;
    while (st.next())
        list.append({st.value(0).toInt(), st.value(1).toString()});
    return list;
}

void deleteWarehouse(Transaction& tr, const QVariant& magPk)
{
    // The assignments are deleted first (their foreign key), inside a savepoint so that a warehouse
    // that stays (still referred to) keeps its operators.
    Statement(tr, QStringLiteral("SAVEPOINT DELETE_MAG")).execute();
    try {
        Statement assignments(tr, QStringLiteral("DELETE FROM OPERMAGAZYNY WHERE MAG_PK = :MAG_PK"));
        assignments.bind(QStringLiteral("MAG_PK"), magPk);
        assignments.execute();
        Statement warehouse(tr, QStringLiteral("DELETE FROM MAG WHERE MAG_PK = :MAG_PK"));
        warehouse.bind(QStringLiteral("MAG_PK"), magPk);
        warehouse.execute();
    } catch (const DbError&) {
        Statement(tr, QStringLiteral("ROLLBACK TO SAVEPOINT DELETE_MAG")).execute();
        Statement(tr, QStringLiteral("RELEASE SAVEPOINT DELETE_MAG ONLY")).execute();
        throw;
    }
    Statement(tr, QStringLiteral("RELEASE SAVEPOINT DELETE_MAG ONLY")).execute();
}

} // namespace stelmar::db

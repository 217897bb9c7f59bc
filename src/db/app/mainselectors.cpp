#include "db/app/mainselectors.h"

#include "db/firebird/statement.h"

#include <QHash>

namespace stelmar::db {

int WarehouseSelection::indexOf(int key) const
{
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).key == key)
            return i;
    }
    return -1;
}

void WarehouseSelection::keep(int key)
{
    const int i = indexOf(key);
    if (i >= 0)
        selected = i;
}

QString warehouseName(Transaction& tr, int magPk)
{
    Statement st(tr, QStringLiteral("SELECT NAZWA FROM MAG WHERE MAG_PK = :K"));
    st.bind(QStringLiteral("K"), magPk);
    st.execute();
    return st.next() ? st.value(0).toString().trimmed() : QString();
}

WarehouseSelection operatorWarehouses(Transaction& tr, int operKey)
{
    // The operator's warehouses: key -> marked as default.
    QHash<int, bool> granted;
    {
        Statement st(tr, QStringLiteral("SELECT OPERMAGAZYNY_PK, OPER_PK,MAG_PK,DOMYSLNY, ( select mag.nazwa "
                                        "from mag where mag.mag_pk=OPERMAGAZYNY.mag_pk) as nazwa FROM "
                                        "OPERMAGAZYNY where oper_pk=:oper_pk"));
        st.bind(QStringLiteral("oper_pk"), operKey);
        st.execute();
        while (st.next()) {
            const int key = st.value(QStringLiteral("MAG_PK")).toInt();
            // Several rows for one warehouse fold into one entry, and a single 'T' among them is
            // enough: 'T' followed by 'N' stays true.
            granted[key] = granted.value(key) || st.value(QStringLiteral("DOMYSLNY")).toString() == u"T";
        }
    }

    WarehouseSelection choice;
    int remembered = -1;
    Statement st(tr, QStringLiteral("SELECT MAG_PK,NAZWA FROM MAG WHERE AKTYWNY=:AKTYWNY"));
    st.bind(QStringLiteral("AKTYWNY"), QStringLiteral("T"));
    st.execute();
    while (st.next()) {
        const int key = st.value(0).toInt();
        const auto it = granted.constFind(key);
        if (it == granted.constEnd())
            continue;
        // The size before the append is the position this item is about to get: with two items
        // listed, a default third one gives 2. If several are marked, the last one listed wins.
        if (*it)
            remembered = int(choice.items.size());
        choice.items.append({key, st.value(1).toString()});
    }
    if (!choice.items.isEmpty())
        choice.selected = remembered >= 0 ? remembered : 0;
    return choice;
}

QStringList documentYears(Transaction& tr)
{
    QStringList years;
    Statement st(tr, QStringLiteral("SELECT DISTINCT ROK FROM WYD"));
    st.execute();
    while (st.next()) {
        // A document without a year has no item to offer.
        if (!st.isNull(0))
            years << st.value(0).toString();
    }
    return years;
}

int yearIndex(const QStringList& years, int year)
{
    return int(years.indexOf(QString::number(year)));
}

} // namespace stelmar::db

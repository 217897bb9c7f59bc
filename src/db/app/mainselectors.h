#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace stelmar::db {

class Transaction;

// The warehouse selector of the main window: the active warehouses the operator may use, in the
// order the server returns them, and the position to select (the operator's default warehouse,
// else the first; -1 when the list is empty).
struct WarehouseSelection
{
    struct Item
    {
        int key = 0; // MAG_PK
        QString name;
    };
    QList<Item> items;
    int selected = -1;

    // The MAG_PK of the selected item; 0 when the operator has no warehouse.
    int currentKey() const { return selected < 0 ? 0 : items.at(selected).key; }
    int indexOf(int key) const;
    // Keeps `key` selected while it is still offered (after the warehouse dictionary was edited).
    void keep(int key);
};

WarehouseSelection operatorWarehouses(Transaction& tr, int operKey);

// The name of a warehouse (MAG.NAZWA, trimmed); empty when there is none of that key.
QString warehouseName(Transaction& tr, int magPk);

// The years of the documents ("SELECT DISTINCT ROK FROM WYD"), as text, in the server's order.
QStringList documentYears(Transaction& tr);

// The position of `year` in the year selector; -1 when no document has that year yet.
int yearIndex(const QStringList& years, int year);

} // namespace stelmar::db

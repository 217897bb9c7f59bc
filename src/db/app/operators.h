#pragma once

#include "db/firebird/transaction.h"

#include <QList>
#include <QObject>
#include <QString>

namespace stelmar::db {

// True when the database holds at least one active administrator (level 0) who can log in.
bool hasActiveAdministrator(Transaction& tr);

struct NewOperator
{
    QString login; // stored upper case, at most 10 characters
    QString password;
    QString nazwisko;
    QString imie;
};

// The first administrator of a new database: level 0, every right, warehouse 1 as default.
// The password is stored only as its digest. Returns the new OPER_PK. Does not commit.
int createAdministrator(Transaction& tr, const NewOperator& op);

class Dataset;

// ---- The operator register -----------------------------------------------------------------------

// qrOper: the operators below level 999 ("SELECT OPER_PK, LOGIN, NAZWISKO, IMIE, AKTYWNY, POZIOM,
// KARTA_MAGN, nr_uprawnien FROM OPER where poziom<999 for update"), key OPER_PK from GEN_OPER_PK,
// new rows active at level 1, LOGIN upper case and fixed once stored, no deleting, orderings by
// NAZWISKO and LOGIN. On `tr` (trMain), committing nothing.
Dataset* createOperatorDataset(Transaction& tr, QObject* parent);

// One entry of the rights or warehouse lists: the number (OPERDEFDOSTEP_PK or MAG_PK) and the name.
struct ListEntry
{
    int key = 0;
    QString name;
    bool isDefault = false; // warehouses: OPERMAGAZYNY.DOMYSLNY = 'T'
    bool operator==(const ListEntry&) const = default;
};

// Every right ("SELECT OPERDEFDOSTEP_PK, NAZWA FROM OPERDEFDOSTEP").
QList<ListEntry> allRights(Transaction& tr);
// The rights of the operator (qrOperdostep, with the right's name).
QList<ListEntry> grantedRights(Transaction& tr, int operKey);
// Replaces the operator's rights: "Delete from OperDostep where oper_pk=:id", then one insert per
// right. Does not commit.
void storeRights(Transaction& tr, int operKey, const QList<int>& rights);

// The active warehouses ("SELECT MAG_PK,NAZWA FROM MAG WHERE AKTYWNY=:AKTYWNY" with 'T').
QList<ListEntry> activeWarehouses(Transaction& tr);
// The warehouses of the operator (OPERMAGAZYNY), with their names and the default mark.
QList<ListEntry> grantedWarehouses(Transaction& tr, int operKey);
// Replaces the operator's warehouses; DOMYSLNY is 'T' for `defaultWarehouse` only (0: none).
// Does not commit.
void storeWarehouses(Transaction& tr, int operKey, const QList<int>& warehouses, int defaultWarehouse);

// True when the operator row is stored (visible to `tr`).
bool operatorExists(Transaction& tr, int operKey);

// Sets an operator's password (stored as its digest). Does not commit.
void setOperatorPassword(Transaction& tr, int operKey, const QString& password);

} // namespace stelmar::db

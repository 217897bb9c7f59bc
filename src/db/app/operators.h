#pragma once

#include "db/firebird/transaction.h"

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

} // namespace stelmar::db

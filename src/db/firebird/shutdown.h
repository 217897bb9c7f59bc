#pragma once

#include "db/firebird/attachment.h"

namespace stelmar::db {

// Firebird's own database shutdown, as `gfix -shut full -attach 0` and `gfix -online` do it: an
// attachment that carries the request in its parameter block.

// Full shutdown: afterwards nobody can attach (not even SYSDBA) until the database is brought
// online, and every engine closes the file. Refused by the engine when any other attachment is
// open (it waits for none): DbError "database shutdown unsuccessful". Owner or SYSDBA only.
void shutDownDatabase(const ConnectionParams& params);

// Brings a shut-down database back to normal. Throws DbError.
void bringDatabaseOnline(const ConnectionParams& params);

} // namespace stelmar::db

#pragma once

#include <QString>

namespace stelmar::db {

// The embedded Firebird engine runs in Super mode by default, which lets only one process open a
// database file. Stelmar, archiwizacja and gbak must share the embedded database, so every process
// points FIREBIRD at a private root that mirrors the system runtime with ServerMode = Classic.
//
// Must run before the first call into the Firebird client library; the client layer calls it when
// it first asks for the master interface, and the programs call it at the top of main() so that the
// gbak processes they start inherit the same environment.
//
// The root is $STELMAR_FIREBIRD_ROOT, else $XDG_CACHE_HOME/stelmar/firebird3 (~/.cache/...).
// An existing FIREBIRD variable is respected as the administrator's choice.
// Returns the root in use, or an empty string with `error` filled when it could not be prepared.
QString ensureFirebirdEnvironment(QString* error = nullptr);

// Where the private root is (or would be) prepared.
QString firebirdRuntimeRoot();

} // namespace stelmar::db

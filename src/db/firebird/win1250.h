#pragma once

#include "core/win1250.h"

namespace stelmar::db {

// The database stores text in WIN1250. These tell which characters of a text it cannot hold, so a
// form can refuse them with a clear message instead of a server error (core/win1250.h).
using stelmar::charactersOutsideWin1250;
using stelmar::fromWin1250;
using stelmar::isWin1250Encodable;
using stelmar::toWin1250;
using stelmar::win1250RefusalMessage;

} // namespace stelmar::db

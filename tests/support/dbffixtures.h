#pragma once

#include <QString>

namespace stelmar::test {

// Writes the DBF tables of the exchange tests into `folder`: tests/data/exchange/make_dbf.py run by
// Debian's /usr/bin/python3 with python3-dbf (scripts/install-deps.sh). Returns an empty text when
// they are there, else what went wrong.
QString makeDbfFixtures(const QString& folder);

} // namespace stelmar::test

#pragma once

#include "db/firebird/attachment.h"

#include <QString>

class QObject;
class QProcess;

namespace stelmar::test {

// A database `path` on the test server (STELMAR_TEST_SERVER, its password from
// STELMAR_TEST_SERVER_PASSWORD).
db::ConnectionParams serverParams(const QString& path);

// Starts this test executable again as a worker: `variable`=`value` in its environment tells its
// main() what to do instead of running the tests. Returns the started process (owned by `parent`).
QProcess* startWorker(QObject* parent, const char* variable, const QString& value);

} // namespace stelmar::test

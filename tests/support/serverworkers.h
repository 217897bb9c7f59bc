#pragma once

#include "db/firebird/attachment.h"

#include <QByteArray>
#include <QList>
#include <QPair>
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

// The lines "saved KEY NUMBER" a worker printed, as (key, number) pairs in their order.
QList<QPair<int, int>> savedLines(const QByteArray& output);

} // namespace stelmar::test

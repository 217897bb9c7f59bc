#pragma once

#include "db/firebird/attachment.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <utility>

class QObject;
class QProcess;

namespace stelmar::test {

// Whether the test script named its Firebird server (STELMAR_TEST_SERVER and its folder
// STELMAR_TEST_SERVER_DIR).
bool testServerGiven();

// In a test slot: without a server the test is skipped (failed when the test script said it
// started one, STELMAR_REQUIRE_SERVER).
#define STELMAR_SKIP_WITHOUT_TEST_SERVER()                                                                   \
    if (!stelmar::test::testServerGiven()) {                                                                 \
        if (qEnvironmentVariableIsSet("STELMAR_REQUIRE_SERVER"))                                             \
            QFAIL("the test script started a Firebird server but did not say where");                        \
        QSKIP("no Firebird server: run through scripts/test.sh, which starts one on 127.0.0.1");             \
    }

// A database `path` on the test server (STELMAR_TEST_SERVER, its password from
// STELMAR_TEST_SERVER_PASSWORD).
db::ConnectionParams serverParams(const QString& path);

// Starts this test executable again as a worker: `variable`=`value` in its environment tells its
// main() what to do instead of running the tests. Returns the started process (owned by `parent`).
QProcess* startWorker(QObject* parent, const char* variable, const QString& value);

// A worker's loop: `count` saves (0: until it is killed) on an attachment of its own to `path` on
// the test server, each made and committed by `saveOne`, which returns (key, number); each printed
// as "saved KEY NUMBER" once committed. A failure is printed on stderr: exit code 1, else 0.
int printSaves(const QString& path, int count,
               const std::function<std::pair<int, int>(db::Attachment&)>& saveOne);

// The lines "saved KEY NUMBER" a worker printed, as (key, number) pairs in their order.
QList<QPair<int, int>> savedLines(const QByteArray& output);

} // namespace stelmar::test

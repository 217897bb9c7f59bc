#pragma once

#include "db/firebird/attachment.h"
#include "db/firebird/transaction.h"
#include "support/serverworkers.h"

#include <QTemporaryDir>
#include <QVariant>
#include <memory>
#include <optional>

namespace stelmar::test {

// A fresh embedded database at the current schema version in a temporary folder, removed with the
// object. The schema is built once per test process and copied for every further database.
class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();

    db::Attachment& attachment() { return m_att; }
    db::Transaction& transaction() { return *m_tr; }
    QString path() const { return m_path; }
    QString directory() const { return m_dir.path(); }
    db::ConnectionParams params() const;

    // A second, independent attachment to the same file (another workstation).
    db::Attachment connectAgain() const;
    // The first column of the first row of `sql` as another workstation sees it (committed work
    // only); none when the query gives no row.
    std::optional<QVariant> committedValue(const QString& sql) const;
    // Closes the transaction and the attachment (e.g. before gbak restores over the file).
    void close();

private:
    QTemporaryDir m_dir;
    QString m_path;
    db::Attachment m_att;
    std::unique_ptr<db::Transaction> m_tr;
};

// A database not created yet on the Firebird server the test script started (STELMAR_TEST_SERVER,
// STELMAR_TEST_SERVER_DIR, STELMAR_TEST_SERVER_PASSWORD): `prefix` and a unique name in its folder;
// none when there is no server.
std::optional<db::ConnectionParams> testServerDatabase(const QString& prefix);

// In a test slot: `var` becomes such a database's parameters, or the test is skipped as above.
#define STELMAR_TEST_SERVER_DATABASE(var, prefix)                                                            \
    STELMAR_SKIP_WITHOUT_TEST_SERVER();                                                                      \
    const std::optional<stelmar::db::ConnectionParams> var##OnServer =                                       \
        stelmar::test::testServerDatabase(prefix);                                                           \
    QVERIFY(var##OnServer);                                                                                  \
    stelmar::db::ConnectionParams var = *var##OnServer

// The first column of the first row of `sql` in a database of its own attachment (committed work
// only); null when there is no row.
QVariant firstValue(const db::ConnectionParams& params, const QString& sql);

// The number of the schema extension's step of that name ("pin_proby_historia"); 0 when none.
int extensionStepNumber(const QString& name);

// Takes the schema extension's objects away again, each in a commit of its own: the database is then
// as an earlier program left it at version 96 (its data kept), for tests of the extension's first
// application.
void dropSchemaExtension(db::Transaction& tr);

// A database at schema version 2, as the oldest sites have it (tests/db/upgrade/wersja2.sql, found
// through STELMAR_SOURCE_DIR), created at `path`.
db::ConnectionParams createVersion2Database(const QString& path);

} // namespace stelmar::test

/*
 * Runs short scripts of SQL and transaction steps against a test database and checks when a
 * transaction counts as having unsaved work. In the table-driven test an entry starting with # is
 * a commit or rollback, made through the link or directly on the transaction, and anything else is
 * executed as SQL. A further test keeps two transactions open on one attachment to show that their
 * work is told apart, and the last one pins the texts of the questions put to the user.
 */
#include "db/app/transactionlink.h"
#include "db/firebird/statement.h"
#include "support/testdatabase.h"

#include <QTest>

using namespace stelmar;

namespace {

// Reads a cursor to its end, so that a SELECT has really fetched its rows before the check; a
// statement without a cursor skips the loop.
void exec(db::Transaction& tr, const QString& sql)
{
    db::Statement st(tr, sql);
    st.execute();
    while (st.hasCursor() && st.next()) {
    }
}

} // namespace

class TestTransactionLink : public QObject
{
    Q_OBJECT

private slots:
    // Work counts from the last commit or rollback; reading alone is no work.
    void pendingChangesFollowTheWork_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("pending");
        const QString insert =
            "INSERT INTO RODZAJ (RODZAJ_PK, NAZWA) VALUES (GEN_ID(GEN_RODZAJ_PK, 1), 'FREZ')";
        QTest::newRow("not started") << QStringList{} << false;
        QTest::newRow("only read") << QStringList{"SELECT COUNT(*) FROM RODZAJ"} << false;
        // A generator stands outside transaction control in Firebird: a rollback does not take the
        // step back, so there is nothing to lose.
        QTest::newRow("generator only")
            << QStringList{"SELECT GEN_ID(GEN_RODZAJ_PK, 1) FROM RDB$DATABASE"} << false;
        QTest::newRow("insert") << QStringList{insert} << true;
        // The statement runs but matches no row. What counts is changed rows, not the kind of
        // statement.
        QTest::newRow("update of no row")
            << QStringList{"UPDATE RODZAJ SET NAZWA = 'X' WHERE 1 = 0"} << false;
        QTest::newRow("insert, commit retaining") << QStringList{insert, "#retain"} << false;
        // A retaining commit keeps the transaction going, so work before it must drop out of the
        // answer while work after it counts again.
        QTest::newRow("insert, commit retaining, update")
            << QStringList{insert, "#retain", "UPDATE RODZAJ SET NAZWA = 'WIERTŁO'"} << true;
        QTest::newRow("insert, rollback") << QStringList{insert, "#rollback"} << false;
        QTest::newRow("insert, commit, read")
            << QStringList{insert, "#commit", "SELECT COUNT(*) FROM RODZAJ"} << false;
        QTest::newRow("delete") << QStringList{insert, "#retain", "DELETE FROM RODZAJ"} << true;
        QTest::newRow("two commits retaining")
            << QStringList{insert, "#retain", "UPDATE RODZAJ SET NAZWA = 'A'", "#retain"} << false;
        // The first insert is already committed and the second is undone, so neither is left
        // waiting.
        QTest::newRow("commit retaining, then rollback")
            << QStringList{insert, "#retain", insert, "#rollback"} << false;
        // Committed retaining past the link: counted as pending (asked once too often, never too few).
        QTest::newRow("commit retaining past the link") << QStringList{insert, "#retain-direct"} << true;
    }

    void pendingChangesFollowTheWork()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, pending);
        test::TestDatabase tdb;
        db::Transaction& tr = tdb.transaction();
        db::TransactionLink link(tr);
        for (const QString& step : steps) {
            if (step == "#retain")
                link.commitRetaining();
            else if (step == "#retain-direct")
                tr.commitRetaining();
            else if (step == "#commit")
                link.commit();
            else if (step == "#rollback")
                link.rollback();
            else
                exec(tr, step);
        }
        QCOMPARE(link.hasPendingChanges(), pending);
        // Asking twice gives the same answer (the monitoring snapshot is not kept).
        QCOMPARE(link.hasPendingChanges(), pending);
    }

    // The check sees work done after an earlier check in the same transaction, and the work of
    // another transaction on the same attachment is not counted.
    void checkSeesLaterWorkOnly()
    {
        test::TestDatabase tdb;
        db::Transaction& tr = tdb.transaction();
        exec(tr, "SELECT COUNT(*) FROM RODZAJ");
        QVERIFY(!db::hasPendingChanges(tr));
        // Shares the attachment with tr, so an answer taken per attachment would be wrong here.
        // Declared after tdb, it is also destroyed before the attachment it uses.
        db::Transaction other(tdb.attachment());
        exec(other, "INSERT INTO RODZAJ (RODZAJ_PK, NAZWA) VALUES (GEN_ID(GEN_RODZAJ_PK, 1), 'INNY')");
        QVERIFY(!db::hasPendingChanges(tr));
        QVERIFY(db::hasPendingChanges(other));
        exec(tr, "INSERT INTO RODZAJ (RODZAJ_PK, NAZWA) VALUES (GEN_ID(GEN_RODZAJ_PK, 1), 'FREZ')");
        QVERIFY(db::hasPendingChanges(tr));
        other.rollback();
        tr.rollback();
    }

    void prompts()
    {
        test::TestDatabase tdb;
        db::TransactionLink plain(tdb.transaction());
        // A link built from the transaction alone has no question of its own; the main window's
        // texts come from static functions.
        QVERIFY(plain.cancelPrompt().isEmpty());
        QCOMPARE(db::TransactionLink::trMainCancelPrompt(),
                 QString("Czy na pewno chcesz anulować wprowadzone zmiany ???"));
        QCOMPARE(db::TransactionLink::trMainClosePrompt(), QString("Czy na pewno chcesz zakończyć ???"));
    }
};

QTEST_MAIN(TestTransactionLink)
#include "tst_transactionlink.moc"

/*
 * Checks the numbering of warehouses, the list of targets for a transfer and the deletion of a
 * warehouse together with its operator assignments. Each test works on its own test database and
 * fills the tables by plain SQL, so that the functions under test are not used to prepare their
 * own data. Results are read back in the same transaction, uncommitted changes included.
 */
#include "db/catalogue/warehouses.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "support/testdatabase.h"

#include <QTest>

using namespace stelmar;

namespace {

// Gives the first column of the first row, or -1 when there is no row, a value COUNT(*) can't
// return.
int count(db::Transaction& tr, const QString& sql)
{
    db::Statement st(tr, sql);
    st.execute();
    return st.next() ? st.value(0).toInt() : -1;
}

// Replaces the whole table. The key is ten times the number (warehouse 3 has key 30), so a
// function that confuses the two gives a visibly wrong result.
void setWarehouses(db::Transaction& tr, const QList<int>& numbers)
{
    db::Statement(tr, "DELETE FROM MAG").execute();
    for (int nr : numbers) {
        db::Statement st(tr, "INSERT INTO MAG (MAG_PK, NR, NAZWA) VALUES (:K, :NR, :N)");
        st.bind("K", nr * 10).bind("NR", nr).bind("N", QString("MAGAZYN %1").arg(nr));
        st.execute();
    }
}

} // namespace

class TestWarehouses : public QObject
{
    Q_OBJECT

private slots:
    void nextNumber_data()
    {
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<int>("next");
        QTest::newRow("empty table") << QList<int>{} << 1;
        // The next number follows the highest one and gaps stay open: after 1, 2, 7 comes 8, not
        // 3. An empty table starts at 1.
        QTest::newRow("1, 2, 7") << QList<int>{1, 2, 7} << 8;
        QTest::newRow("only 5") << QList<int>{5} << 6;
    }
    void nextNumber()
    {
        QFETCH(QList<int>, numbers);
        QFETCH(int, next);
        test::TestDatabase db;
        setWarehouses(db.transaction(), numbers);
        QCOMPARE(db::nextWarehouseNumber(db.transaction()), next);
    }

    void transferChoicesLeaveTheWarehouseOut()
    {
        test::TestDatabase db;
        setWarehouses(db.transaction(), {1, 2, 3});
        // 20 is the key of warehouse 2, not its number; the keys 10 and 30 remain, in that order.
        const auto choices = db::transferWarehouseChoices(db.transaction(), 20);
        QCOMPARE(choices.size(), 2);
        QCOMPARE(choices[0].key, 10);
        QCOMPARE(choices[1].key, 30);
        QCOMPARE(choices[1].name, QString("MAGAZYN 3"));
    }

    // The assignments go with the warehouse; a warehouse a tool card refers to stays with them.
    void deleteWithAssignments()
    {
        test::TestDatabase db;
        db::Transaction& tr = db.transaction();
        db::Statement(tr, "INSERT INTO OPER (OPER_PK, LOGIN) VALUES (5, 'ADAM')").execute();
        db::Statement(tr, "INSERT INTO MAG (MAG_PK, NR, NAZWA) VALUES (2, 2, 'B')").execute();
        db::Statement(tr, "INSERT INTO MAG (MAG_PK, NR, NAZWA) VALUES (3, 3, 'C')").execute();
        // This tool card refers to warehouse 3, which is what makes the deletion of that warehouse
        // fail below.
        db::Statement(tr, "INSERT INTO NARZ (NAZWA, INDEKS, MAG_PK) VALUES ('LUPA', 'L-1', 3)").execute();
        db::Statement(tr, "INSERT INTO OPERMAGAZYNY (OPER_PK, MAG_PK) VALUES (5, 2)").execute();
        db::Statement(tr, "INSERT INTO OPERMAGAZYNY (OPER_PK, MAG_PK) VALUES (5, 3)").execute();

        db::deleteWarehouse(tr, 2);
        QCOMPARE(count(tr, "SELECT COUNT(*) FROM MAG WHERE MAG_PK = 2"), 0);
        QCOMPARE(count(tr, "SELECT COUNT(*) FROM OPERMAGAZYNY WHERE MAG_PK = 2"), 0);

        // The refusal must leave nothing half done: the assignment is still there in the same
        // transaction, without a rollback by the caller. The commit then shows that the
        // transaction stayed usable and that one of the two assignments is left.
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::deleteWarehouse(tr, 3));
        QCOMPARE(count(tr, "SELECT COUNT(*) FROM MAG WHERE MAG_PK = 3"), 1);
        QCOMPARE(count(tr, "SELECT COUNT(*) FROM OPERMAGAZYNY WHERE MAG_PK = 3"), 1);
        tr.commit();
        QCOMPARE(count(tr, "SELECT COUNT(*) FROM OPERMAGAZYNY"), 1);
    }
};

QTEST_GUILESS_MAIN(TestWarehouses)
#include "tst_warehouses.moc"

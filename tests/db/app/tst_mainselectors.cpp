/*
 * Checks the warehouse list offered to an operator, the selection kept in it, and the list of
 * document years. The test functions each create their own TestDatabase, insert rows through its
 * transaction and query through that same transaction, so nothing is committed. For the warehouse
 * tests crib has to run before grant, because the grants refer to the warehouses and operators it
 * inserts. The results are compared as names in order and as keys, with key 0 standing for no
 * selection.
 */
#include "db/app/mainselectors.h"
#include "db/firebird/statement.h"
#include "support/testdatabase.h"

#include <QTest>

using namespace stelmar;
using namespace stelmar::db;

namespace {

void exec(Transaction& tr, const QString& sql)
{
    Statement(tr, sql).execute();
}

// Warehouses 1 (seeded) to 4; 4 is inactive. Operator 10.
void crib(Transaction& tr)
{
    exec(tr, "insert into mag (mag_pk, nazwa, aktywny, nr) values (2, 'NARZĘDZIOWNIA A', 'T', 2)");
    exec(tr, "insert into mag (mag_pk, nazwa, aktywny, nr) values (3, 'NARZĘDZIOWNIA B', 'T', 3)");
    exec(tr, "insert into mag (mag_pk, nazwa, aktywny, nr) values (4, 'STARY', 'N', 4)");
    exec(tr,
         "insert into oper (oper_pk, login, nazwisko, aktywny, poziom) values (10, 'ANNA', 'NOWAK', 'T', 1)");
    // Operator 11 only owns the foreign default in warehouses(); the lists are read for operator
    // 10.
    exec(tr,
         "insert into oper (oper_pk, login, nazwisko, aktywny, poziom) values (11, 'OLA', 'WIT', 'T', 1)");
}

// Links an operator to a warehouse; domyslny is "T" for the default one, otherwise "N". The caller
// picks pk and must not repeat it within one test.
void grant(Transaction& tr, int pk, int oper, int mag, const char* domyslny)
{
    Statement st(tr, "insert into opermagazyny (opermagazyny_pk, oper_pk, mag_pk, domyslny) "
                     "values (:pk, :oper, :mag, :d)");
    st.bind("pk", pk).bind("oper", oper).bind("mag", mag).bind("d", QString::fromLatin1(domyslny));
    st.execute();
}

// Keeps the order of the items, so a comparison checks the sorting as well as the content.
QStringList names(const WarehouseSelection& c)
{
    QStringList n;
    for (const auto& i : c.items)
        n << i.name;
    return n;
}

} // namespace

class TestMainSelectors : public QObject
{
    Q_OBJECT

private slots:
    void warehouses_data()
    {
        QTest::addColumn<QStringList>("grants"); // "mag:domyslny"
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("currentKey");
        QTest::newRow("A and B, B the default")
            << QStringList{"2:N", "3:T"} << QStringList{"NARZĘDZIOWNIA A", "NARZĘDZIOWNIA B"} << 3;
        // Granted as 3, then 2, but expected as A, then B: the order of the grants does not decide
        // the order of the list.
        QTest::newRow("no default: the first")
            << QStringList{"3:N", "2:N"} << QStringList{"NARZĘDZIOWNIA A", "NARZĘDZIOWNIA B"} << 2;
        QTest::newRow("an inactive default is not offered")
            << QStringList{"1:N", "4:T"} << QStringList{"MAGAZYN GLÓWNY"} << 1;
        QTest::newRow("no warehouse: key 0") << QStringList{} << QStringList{} << 0;
        QTest::newRow("only inactive ones: key 0") << QStringList{"4:T"} << QStringList{} << 0;
    }

    void warehouses()
    {
        QFETCH(QStringList, grants);
        QFETCH(QStringList, names);
        QFETCH(int, currentKey);
        test::TestDatabase db;
        Transaction& tr = db.transaction();
        crib(tr);
        int pk = 100;
        // "3:T" splits into warehouse 3 and flag "T". The keys start at 101 and so stay clear of
        // key 1 used below.
        for (const QString& g : grants)
            grant(tr, ++pk, 10, g.section(':', 0, 0).toInt(), g.section(':', 1).toLatin1().constData());
        // Another operator's default must not count.
        grant(tr, 1, 11, 1, "T");
        const WarehouseSelection c = operatorWarehouses(tr, 10);
        // The :: reaches the helper function, which the fetched variable names hides here.
        QCOMPARE(::names(c), names);
        QCOMPARE(c.currentKey(), currentKey);
        QCOMPARE(c.selected < 0, names.isEmpty());
    }

    void keepingTheSelectionAfterTheDictionary()
    {
        test::TestDatabase db;
        Transaction& tr = db.transaction();
        crib(tr);
        grant(tr, 1, 10, 1, "T");
        grant(tr, 2, 10, 2, "N");
        grant(tr, 3, 10, 3, "N");
        WarehouseSelection c = operatorWarehouses(tr, 10);
        QCOMPARE(c.currentKey(), 1);
        // keep takes a warehouse key, not a position in the list.
        c.keep(3);
        QCOMPARE(c.currentKey(), 3);
        // Warehouse 3 made inactive: the refilled selector falls back to the default.
        exec(tr, "update mag set aktywny = 'N' where mag_pk = 3");
        c = operatorWarehouses(tr, 10);
        c.keep(3);
        QCOMPARE(c.currentKey(), 1);
    }

    void years()
    {
        test::TestDatabase db;
        Transaction& tr = db.transaction();
        QCOMPARE(documentYears(tr), QStringList());
        int pk = 0;
        // 2024 comes twice but must be listed once, hence two years from three documents.
        for (int rok : {2024, 2025, 2024}) {
            Statement st(tr, "insert into wyd (wyd_pk, rozchod, rodzaj, data, mag_pk, rok) "
                             "values (:pk, 'N', 'P', current_date, 1, :rok)");
            st.bind("pk", ++pk).bind("rok", rok);
            st.execute();
        }
        const QStringList years = documentYears(tr);
        QCOMPARE(years.size(), 2);
        QVERIFY(years.contains("2024"));
        QVERIFY(years.contains("2025"));
        // The expected index is looked up in the list itself, so the test does not fix the order
        // of the years.
        QCOMPARE(yearIndex(years, 2025), int(years.indexOf("2025")));
        // A year without documents has no item to select.
        QCOMPARE(yearIndex(years, 2026), -1);
    }
};

QTEST_GUILESS_MAIN(TestMainSelectors)
#include "tst_mainselectors.moc"

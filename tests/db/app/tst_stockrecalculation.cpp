#include "core/decimal.h"
#include "db/app/stockrecalculation.h"
#include "db/firebird/statement.h"
#include "support/testdatabase.h"

#include <QTest>

using namespace stelmar;
using namespace stelmar::db;

class TestStockRecalculation : public QObject
{
    Q_OBJECT

private slots:
    void due_data()
    {
        QTest::addColumn<QVariant>("days");   // KONTROLA_DNI
        QTest::addColumn<int>("lastDaysAgo"); // -1: KONTROLA_DATA empty
        QTest::addColumn<int>("expected");
        const int due = int(RecalculationCheck::Due), notDue = int(RecalculationCheck::NotDue);
        QTest::newRow("never recalculated") << QVariant(1) << -1 << due;
        QTest::newRow("done today, every day") << QVariant(1) << 0 << notDue;
        QTest::newRow("done yesterday, every day") << QVariant(1) << 1 << due;
        QTest::newRow("no interval means 5: 4 days ago") << QVariant() << 4 << notDue;
        QTest::newRow("no interval means 5: 5 days ago") << QVariant() << 5 << due;
        QTest::newRow("weekly, 6 days ago") << QVariant(7) << 6 << notDue;
        QTest::newRow("weekly, 8 days ago") << QVariant(7) << 8 << due;
    }

    void due()
    {
        QFETCH(QVariant, days);
        QFETCH(int, lastDaysAgo);
        QFETCH(int, expected);
        test::TestDatabase db;
        Transaction& tr = db.transaction();
        const QDateTime now(QDate(2026, 12, 16), QTime(8, 30));
        Statement st(tr, "update konfig set kontrola_dni = :dni, kontrola_data = :data");
        st.bind("dni", days.isValid() ? days : QVariant());
        st.bind("data", lastDaysAgo < 0 ? QVariant() : QVariant(now.date().addDays(-lastDaysAgo)));
        st.execute();
        QCOMPARE(int(recalculationDue(tr, now)), expected);
    }

    void olderDatabaseIsSilentlySkipped()
    {
        test::TestDatabase db;
        Transaction& tr = db.transaction();
        Statement(tr, "alter table konfig drop kontrola_dni").execute();
        tr.commit();
        QCOMPARE(recalculationDue(tr, QDateTime::currentDateTime()), RecalculationCheck::Unavailable);
    }

    void wrongStockIsRepairedAndDateStored()
    {
        test::TestDatabase db;
        Transaction& tr = db.transaction();
        Statement(tr, "insert into narz (narz_pk, indeks, nazwa, mag_pk, narzprz_pk, stan_akt) "
                      "values (1001, 'A', 'WIERTŁO', 1, 1001, 99)")
            .execute();
        Statement(tr, "insert into narz (narz_pk, indeks, nazwa, mag_pk, narzprz_pk, stan_akt) "
                      "values (1002, 'B', 'FREZ', 1, 1002, 5)")
            .execute();
        Statement(tr, "insert into wyd (wyd_pk, rozchod, rodzaj, dokument, data, mag_pk, rok) "
                      "values (1, 'N', 'P', 1, current_date, 1, 2026)")
            .execute();
        Statement(
            tr, "insert into wydp (wydp_pk, wyd_pk, narz_pk, przychod, rozchod) values (1, 1, 1001, 10.5, 0)")
            .execute();
        Statement(
            tr, "insert into wydp (wydp_pk, wyd_pk, narz_pk, przychod, rozchod) values (2, 1, 1001, 0, 3.25)")
            .execute();
        recalculateStock(tr, QDate(2026, 12, 16));
        tr.commit();
        Statement st(tr, "select narz_pk, stan_akt from narz where narz_pk in (1001, 1002) order by narz_pk");
        st.execute();
        QVERIFY(st.next());
        QCOMPARE(st.value(1).value<Decimal>(), *Decimal::fromString(u"7.25"));
        QVERIFY(st.next());
        QVERIFY(!st.isNull(1)); // a card without lines has stock 0, not an empty value
        QCOMPARE(st.value(1).value<Decimal>(), Decimal::fromInt(0));
        Statement date(tr, "select kontrola_data from konfig");
        date.execute();
        QVERIFY(date.next());
        QCOMPARE(date.value(0).toDate(), QDate(2026, 12, 16));
        QCOMPARE(recalculationDue(tr, QDateTime(QDate(2026, 12, 16), QTime(23, 0))),
                 RecalculationCheck::NotDue);
    }
};

QTEST_GUILESS_MAIN(TestStockRecalculation)
#include "tst_stockrecalculation.moc"

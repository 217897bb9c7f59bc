#include "core/decimal.h"
#include "db/app/stockrecalculation.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "support/testdatabase.h"

#include <QTest>

using namespace stelmar;
using namespace stelmar::db;

class TestStockRecalculation : public QObject
{
    Q_OBJECT

private slots:
    // Pins both sides of the limit: the job is due once the days since the last run reach the
    // interval. With an empty interval 5 counts, so 4 days ago is not yet due and 5 days ago is.
    void due_data()
    {
        QTest::addColumn<QVariant>("days");   // KONTROLA_DNI
        QTest::addColumn<int>("lastDaysAgo"); // -1: KONTROLA_DATA empty
        QTest::addColumn<int>("expected");
        // QTest compares a value's type with its column, so the enum is cast to match the int
        // column.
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
        // A fixed moment keeps the rows independent of the clock: 6 days ago is 2026-12-10, 8 days
        // ago is 2026-12-08.
        const QDateTime now(QDate(2026, 12, 16), QTime(8, 30));
        Statement st(tr, "update konfig set kontrola_dni = :dni, kontrola_data = :data");
        st.bind("dni", days.isValid() ? days : QVariant());
        st.bind("data", lastDaysAgo < 0 ? QVariant() : QVariant(now.date().addDays(-lastDaysAgo)));
        st.execute();
        // Runs in the transaction that made the update, so it sees the new settings without a
        // commit.
        QCOMPARE(int(recalculationDue(tr, now)), expected);
    }

    void olderDatabaseIsSilentlySkipped()
    {
        test::TestDatabase db;
        Transaction& tr = db.transaction();
        Statement(tr, "alter table konfig drop kontrola_dni").execute();
        // Firebird carries out the drop at commit; before that the column would still be found.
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
        // Cards without lines before and between cards with lines, one with lines and no stock
        // stored, one already right.
        Statement(tr, "insert into narz (narz_pk, indeks, nazwa, mag_pk, narzprz_pk, stan_akt) "
                      "values (1000, 'Z', 'PIŁA', 1, 1000, -2)")
            .execute();
        Statement(tr, "insert into narz (narz_pk, indeks, nazwa, mag_pk, narzprz_pk, stan_akt) "
                      "values (1003, 'C', 'GWINTOWNIK', 1, 1003, null)")
            .execute();
        Statement(tr, "insert into narz (narz_pk, indeks, nazwa, mag_pk, narzprz_pk, stan_akt) "
                      "values (1004, 'D', 'NÓŻ', 1, 1004, 1)")
            .execute();
        Statement(tr,
                  "insert into wydp (wydp_pk, wyd_pk, narz_pk, przychod, rozchod) values (3, 1, 1003, 2, 0)")
            .execute();
        Statement(tr,
                  "insert into wydp (wydp_pk, wyd_pk, narz_pk, przychod, rozchod) values (4, 1, 1004, 1, 0)")
            .execute();
        recalculateStock(tr, QDate(2026, 12, 16));
        tr.commit();
        Statement others(tr, "select list(narz_pk || '=' || stan_akt, ' ') from (select narz_pk, stan_akt "
                             "from narz where narz_pk in (1000, 1003, 1004) order by narz_pk)");
        others.execute();
        QVERIFY(others.next());
        QCOMPARE(others.value(0).toString(), QString("1000=0.000 1003=2.000 1004=1.000"));
        others.close();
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

    // Another workstation holds a card the whole time: every try ends in a lock conflict, nothing
    // is stored, and after the last try the job says so. When it lets go, the next try succeeds.
    void retriesWhileAnotherWorkstationHoldsACard_data()
    {
        QTest::addColumn<bool>("released");
        QTest::newRow("held throughout") << false;
        QTest::newRow("released after the first try") << true;
    }

    void retriesWhileAnotherWorkstationHoldsACard()
    {
        QFETCH(bool, released);
        test::TestDatabase db;
        Transaction& tr = db.transaction();
        const int narz = int(nextGeneratorValue(tr, "GEN_NARZ_PK"));
        // One bind fills both uses of :pk. The card has stock 5 but no lines, so a successful
        // recalculation must turn it into 0.
        Statement card(tr, "insert into narz (narz_pk, indeks, nazwa, stan_akt, mag_pk, narzprz_pk) "
                           "values (:pk, 'X-1', 'WIERTŁO', 5, 1, :pk)");
        card.bind("pk", narz).execute();
        Statement date(tr, "update konfig set kontrola_data = null");
        date.execute();
        // Without this commit the second connection could not see the card, and the open insert
        // would itself stand in the way.
        tr.commit();
        Attachment other = db.connectAgain();
        Transaction holder(other);
        // Left uncommitted, this update keeps the row locked. It touches only opis, so a stock
        // other than 5 can come only from the recalculation.
        Statement hold(holder, "update narz set opis = 'ZMIENIONE' where narz_pk = :pk");
        hold.bind("pk", narz).execute();

        RecalculationRetry retry;
        retry.attempts = 3;
        retry.pauseMs = 10;
        retry.lockTimeoutSeconds = 1;
        QList<int> retried;
        // Called between tries, never after the last one: three attempts give the calls 1 and 2.
        retry.beforeRetry = [&](int attempt, const DbError& e) {
            QVERIFY(e.isLockConflict());
            retried << attempt;
            // Committing frees the card for the next try; the check prevents a second commit if
            // the callback runs again.
            if (released && holder.isActive())
                holder.commit();
        };
        if (released) {
            // The result is the number of the try that succeeded, here the second.
            QCOMPARE(recalculateStockRetrying(db.attachment(), QDate(2026, 12, 16), retry), 2);
            QCOMPARE(retried, QList<int>{1});
        } else {
            try {
                recalculateStockRetrying(db.attachment(), QDate(2026, 12, 16), retry);
                QFAIL("the recalculation did not report the conflict");
            } catch (const RecalculationBusy& e) {
                QCOMPARE(e.attempts, 3);
                QVERIFY(QString::fromUtf8(e.what()).contains("spróbuj ponownie"));
            }
            // The extra parentheses keep the macro from splitting its arguments at the comma
            // inside the braces.
            QCOMPARE(retried, (QList<int>{1, 2}));
            holder.rollback();
        }
        // Joining the card with konfig shows stock and date together: 0 with a date after success,
        // 5 with no date when every try failed.
        Statement st(
            tr, "select n.stan_akt, k.kontrola_data from narz n cross join konfig k where n.narz_pk = :pk");
        st.bind("pk", narz).execute();
        QVERIFY(st.next());
        QCOMPARE(st.value(0).value<Decimal>(), Decimal::fromInt(released ? 0 : 5));
        QCOMPARE(st.isNull(1), !released);
    }
};

QTEST_GUILESS_MAIN(TestStockRecalculation)
#include "tst_stockrecalculation.moc"

#include "core/decimal.h"
#include "db/app/stockrecalculationrunner.h"
#include "db/firebird/statement.h"
#include "support/testdatabase.h"

#include <QSignalSpy>
#include <QTest>

using namespace stelmar;
using namespace stelmar::db;
using Outcome = StockRecalculationRunner::Outcome;

namespace {

void exec(Transaction& tr, const QString& sql)
{
    Statement(tr, sql).execute();
}

// One card whose stored stock (99) disagrees with its lines (10.5 - 3.25).
void wrongStock(Transaction& tr)
{
    exec(tr, "insert into narz (narz_pk, indeks, nazwa, mag_pk, narzprz_pk, stan_akt) "
             "values (1001, 'A', 'WIERTŁO', 1, 1001, 99)");
    exec(tr, "insert into wyd (wyd_pk, rozchod, rodzaj, dokument, data, mag_pk, rok) "
             "values (1, 'N', 'P', 1, current_date, 1, 2026)");
    exec(tr, "insert into wydp (wydp_pk, wyd_pk, narz_pk, przychod, rozchod) values (1, 1, 1001, 10.5, 0)");
    exec(tr, "insert into wydp (wydp_pk, wyd_pk, narz_pk, przychod, rozchod) values (2, 1, 1001, 0, 3.25)");
    exec(tr, "update narz set stan_akt = 99 where narz_pk = 1001");
}

Decimal stock(Transaction& tr)
{
    Statement st(tr, "select stan_akt from narz where narz_pk = 1001");
    st.execute();
    return st.next() ? st.value(0).value<Decimal>() : Decimal();
}

QVariant lastDate(Transaction& tr)
{
    Statement st(tr, "select kontrola_data from konfig");
    st.execute();
    return st.next() ? st.value(0) : QVariant();
}

} // namespace

class TestStockRecalculationRunner : public QObject
{
    Q_OBJECT

private slots:
    void offTheThread_data()
    {
        QTest::addColumn<int>("lastDaysAgo"); // -1: never; -2: a database without the schedule columns
        QTest::addColumn<int>("outcome");
        QTest::newRow("due: never recalculated") << -1 << int(Outcome::Recalculated);
        QTest::newRow("due: yesterday, every day") << 1 << int(Outcome::Recalculated);
        QTest::newRow("not due: today") << 0 << int(Outcome::NotDue);
        QTest::newRow("older database: silently nothing") << -2 << int(Outcome::Unavailable);
    }

    void offTheThread()
    {
        QFETCH(int, lastDaysAgo);
        QFETCH(int, outcome);
        test::TestDatabase db;
        Transaction& tr = db.transaction();
        wrongStock(tr);
        const QDateTime now = QDateTime::currentDateTime();
        if (lastDaysAgo == -2) {
            exec(tr, "alter table konfig drop kontrola_dni");
        } else {
            Statement st(tr, "update konfig set kontrola_dni = 1, kontrola_data = :d");
            st.bind("d", lastDaysAgo < 0 ? QVariant() : QVariant(now.date().addDays(-lastDaysAgo)));
            st.execute();
        }
        tr.commit();

        StockRecalculationRunner runner(db.params());
        QSignalSpy started(&runner, &StockRecalculationRunner::recalculationStarted);
        QSignalSpy finished(&runner, &StockRecalculationRunner::finished);
        QVERIFY(runner.check(now));
        QVERIFY(runner.isRunning());
        // Never two at once.
        QVERIFY(!runner.check(now));
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(int(finished.at(0).at(0).value<Outcome>()), outcome);
        QVERIFY(!runner.isRunning());
        QVERIFY(!runner.isRecalculating());

        const bool recalculated = outcome == int(Outcome::Recalculated);
        QCOMPARE(started.count(), recalculated ? 1 : 0);
        QCOMPARE(stock(tr), recalculated ? *Decimal::fromString(u"7.25") : Decimal::fromInt(99));
        if (recalculated)
            QCOMPARE(lastDate(tr).toDate(), now.date());
        else if (lastDaysAgo == 0)
            QCOMPARE(lastDate(tr).toDate(), now.date());
        tr.commit();

        // Once done, the next activation may check again.
        QVERIFY(runner.check(now));
        QVERIFY(finished.wait(60000));
        QCOMPARE(int(finished.at(1).at(0).value<Outcome>()), recalculated ? int(Outcome::NotDue) : outcome);
    }

    void failureIsReported()
    {
        test::TestDatabase db;
        Transaction& tr = db.transaction();
        exec(tr, "update konfig set kontrola_data = null");
        tr.commit();
        // Another workstation holds the schedule row: storing the date waits, then fails.
        Attachment other = db.connectAgain();
        TransactionOptions options;
        options.lockTimeoutSeconds = 1;
        Transaction holder(other, options);
        exec(holder, "update konfig set kontrola_dni = 2");
        ConnectionParams params = db.params();
        StockRecalculationRunner runner(params);
        QSignalSpy finished(&runner, &StockRecalculationRunner::finished);
        QVERIFY(runner.check());
        QVERIFY(finished.wait(60000));
        holder.rollback();
        QCOMPARE(finished.at(0).at(0).value<Outcome>(), Outcome::Failed);
        QVERIFY(!finished.at(0).at(1).toString().isEmpty());
        QVERIFY(lastDate(tr).isNull());
    }

    void destroyedWhileRunning()
    {
        test::TestDatabase db;
        Transaction& tr = db.transaction();
        wrongStock(tr);
        exec(tr, "update konfig set kontrola_data = null");
        tr.commit();
        {
            StockRecalculationRunner runner(db.params());
            QVERIFY(runner.check());
        } // cancels and waits for the thread
        // All or nothing: either the stock was repaired and the date stored, or neither.
        const bool stored = !lastDate(tr).isNull();
        QCOMPARE(stock(tr), stored ? *Decimal::fromString(u"7.25") : Decimal::fromInt(99));
    }
};

QTEST_GUILESS_MAIN(TestStockRecalculationRunner)
#include "tst_stockrecalculationrunner.moc"

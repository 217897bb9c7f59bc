#include "core/decimal.h"
#include "db/app/stockrecalculationrunner.h"
#include "db/firebird/statement.h"
#include "support/testdatabase.h"

#include <QRegularExpression>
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

    // Statistics never computed (the cards and lines came after the indexes) are fresh after the
    // periodic recalculation. An index that cannot be refreshed (here: held by another
    // workstation) is logged and changes nothing of the recalculation.
    void statisticsRefreshed_data()
    {
        QTest::addColumn<bool>("oneIndexBusy");
        QTest::newRow("every index") << false;
        QTest::newRow("one index busy elsewhere") << true;
    }

    void statisticsRefreshed()
    {
        QFETCH(bool, oneIndexBusy);
        test::TestDatabase db;
        Transaction& tr = db.transaction();
        wrongStock(tr);
        exec(tr, "update konfig set kontrola_data = null");
        tr.commit();
        const auto selectivity = [&](const char* index) {
            Statement st(tr, "select rdb$statistics from rdb$indices where rdb$index_name = :n");
            st.bind("n", QString::fromLatin1(index));
            st.execute();
            const double value = st.next() ? st.value(0).toDouble() : -1;
            tr.commit();
            return value;
        };
        QCOMPARE(selectivity("WYDP_IDX2"), 0.0);
        QCOMPARE(selectivity("PK_WYDP"), 0.0);

        Attachment other = db.connectAgain();
        Transaction holding(other);
        if (oneIndexBusy) {
            exec(holding, "set statistics index wydp_idx2");
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("statistics of index WYDP_IDX2 not refreshed"));
        }
        StockRecalculationRunner runner(db.params());
        QSignalSpy finished(&runner, &StockRecalculationRunner::finished);
        QVERIFY(runner.check());
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.at(0).at(0).value<Outcome>(), Outcome::Recalculated);
        holding.rollback();
        QCOMPARE(stock(tr), *Decimal::fromString(u"7.25"));
        tr.commit();
        QCOMPARE(selectivity("PK_WYDP"), 0.5);                        // two lines
        QCOMPARE(selectivity("WYDP_IDX2"), oneIndexBusy ? 0.0 : 1.0); // one card
    }

    // A recalculation that fails for another reason than a conflict is reported with its error,
    // and nothing is stored.
    void failureIsReported()
    {
        test::TestDatabase db;
        Transaction& tr = db.transaction();
        wrongStock(tr);
        exec(tr, "update konfig set kontrola_data = null");
        // Whichever procedure the recalculation runs (with the lot balances, przelicz_stany_partii).
        for (const char* procedure : {"przelicz_stany", "przelicz_stany_partii"})
            exec(tr, QString("create or alter procedure %1 as declare variable x integer; "
                             "begin update narz set stan_akt = 0; x = 1 / 0; end")
                         .arg(procedure));
        tr.commit();
        StockRecalculationRunner runner(db.params());
        QSignalSpy finished(&runner, &StockRecalculationRunner::finished);
        QVERIFY(runner.check());
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.at(0).at(0).value<Outcome>(), Outcome::Failed);
        QVERIFY(!finished.at(0).at(1).toString().isEmpty());
        QVERIFY(lastDate(tr).isNull());
        QCOMPARE(stock(tr), Decimal::fromInt(99)); // rolled back
    }

    // A document posted on another workstation while the recalculation runs: its line and its stock
    // change must both survive. Here the recalculation has read the lines and waits for another card
    // (held by a third workstation) when the posting is committed; writing its sum over the posted
    // card afterwards would lose the posted quantity. Instead it gives way (Busy, nothing stored) and
    // the next check repairs the cards from all the lines.
    void documentPostedMeanwhile()
    {
        test::TestDatabase db;
        Transaction& tr = db.transaction();
        wrongStock(tr); // card 1001: stored 99, lines 7.25
        exec(tr, "insert into narz (narz_pk, indeks, nazwa, mag_pk, narzprz_pk, stan_akt) "
                 "values (1000, 'B', 'FREZ', 1, 1000, 50)");
        exec(tr, "insert into wydp (wydp_pk, wyd_pk, narz_pk, przychod, rozchod) values (4, 1, 1000, 1, 0)");
        exec(tr, "update narz set stan_akt = 50 where narz_pk = 1000");
        exec(tr, "update konfig set kontrola_data = null");
        tr.commit();

        Attachment other = db.connectAgain();
        Transaction holder(other); // keeps card 1000, which comes first, locked
        exec(holder, "update narz set stan_akt = stan_akt where narz_pk = 1000");

        StockRecalculationRunner runner(db.params());
        QSignalSpy started(&runner, &StockRecalculationRunner::recalculationStarted);
        QSignalSpy finished(&runner, &StockRecalculationRunner::finished);
        QVERIFY(runner.check());
        QVERIFY(started.wait(60000));
        QTest::qWait(300); // the lines are read; the recalculation waits for card 1000

        Transaction posting(other);
        exec(posting,
             "insert into wydp (wydp_pk, wyd_pk, narz_pk, przychod, rozchod) values (3, 1, 1001, 5, 0)");
        exec(posting, "update narz set stan_akt = stan_akt + 5 where narz_pk = 1001");
        posting.commit();
        holder.rollback();

        QVERIFY(finished.count() == 1 || finished.wait(60000));
        QCOMPARE(finished.at(0).at(0).value<Outcome>(), Outcome::Busy);
        QVERIFY(lastDate(tr).isNull());             // still due
        QCOMPARE(stock(tr), Decimal::fromInt(104)); // the posting's change kept
        tr.commit();

        QVERIFY(runner.check());
        QVERIFY(finished.wait(60000));
        QCOMPARE(finished.at(1).at(0).value<Outcome>(), Outcome::Recalculated);
        QCOMPARE(stock(tr), *Decimal::fromString(u"12.25"));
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

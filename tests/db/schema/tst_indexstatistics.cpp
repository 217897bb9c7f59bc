// Index selectivity refreshed after bulk work: every active user index once, failures logged and
// skipped, nothing assumed about the database's indexes.

#include "db/firebird/statement.h"
#include "db/schema/indexstatistics.h"
#include "support/emptydatabase.h"
#include "support/testdatabase.h"

#include <QRegularExpression>
#include <QTest>

using namespace stelmar;
using namespace stelmar::db;

namespace {

void exec(Transaction& tr, const QString& sql)
{
    Statement(tr, sql).execute();
}

double selectivity(Attachment& att, const QString& index)
{
    Transaction tr(att);
    Statement st(tr, "select rdb$statistics from rdb$indices where rdb$index_name = :n");
    st.bind("n", index);
    st.execute();
    return st.next() ? st.value(0).toDouble() : -1;
}

// Three cards with two names, written after the indexes were created: statistics still 0.
void threeCards(test::TestDatabase& db)
{
    Transaction& tr = db.transaction();
    for (int k = 1; k <= 3; ++k)
        exec(tr, QString("insert into narz (narz_pk, indeks, nazwa, mag_pk, narzprz_pk) "
                         "values (%1, 'I%1', '%2', 1, %1)")
                     .arg(k)
                     .arg(k == 3 ? "PILNIK" : "WIERTŁO"));
    tr.commit();
}

} // namespace

class TestIndexStatistics : public QObject
{
    Q_OBJECT

private slots:
    void everyActiveUserIndex()
    {
        test::TestDatabase db;
        threeCards(db);
        Attachment& att = db.attachment();
        QCOMPARE(selectivity(att, "NARZ_IDX_NAZWA"), 0.0);
        // An inactive index is left alone (SET STATISTICS would fail on it).
        exec(db.transaction(), "alter index narz_idx_nazwa inactive");
        db.transaction().commit();
        const QStringList names = userIndexNames(att);
        QVERIFY(names.contains("WYDP_IDX2"));
        QVERIFY(!names.contains("NARZ_IDX_NAZWA"));
        QVERIFY(!names.contains("RDB$INDEX_0")); // system tables' indexes are the engine's
        exec(db.transaction(), "alter index narz_idx_nazwa active");
        db.transaction().commit();

        // What the benchmarks print: indexes of empty tables do not count as stale.
        const IndexStatisticsState before = indexStatisticsState(att);
        QVERIFY(before.zero > 0);
        QVERIFY(before.text().startsWith("stale"));
        const IndexStatisticsRefresh refresh = refreshIndexStatistics(att);
        QCOMPARE(refresh.failures, QStringList());
        const IndexStatisticsState after = indexStatisticsState(att);
        QCOMPARE(after.zero, 0);
        QCOMPARE(after.indexes, before.indexes);
        QVERIFY(after.text().startsWith("fresh"));
        QCOMPARE(refresh.refreshed, userIndexNames(att).size());
        QVERIFY(!refresh.stopped);
        QCOMPARE(selectivity(att, "NARZ_IDX_NAZWA"), 0.5); // two distinct names
    }

    // Names are quoted: an index whose name needs quotes is refreshed like any other.
    void quotedIndexName()
    {
        test::TestDatabase db;
        threeCards(db);
        exec(db.transaction(), "create index \"opis \"\"nowy\"\" narz\" on narz (indeks)");
        db.transaction().commit();
        const IndexStatisticsRefresh refresh =
            refreshIndexStatistics(db.attachment(), QStringList{"opis \"nowy\" narz"});
        QCOMPARE(refresh.failures, QStringList());
        QCOMPARE(refresh.refreshed, 1);
        QVERIFY(qAbs(selectivity(db.attachment(), "opis \"nowy\" narz") - 1.0 / 3) < 1e-6);
    }

    // A failing index is logged and named; the indexes after it are still refreshed.
    void failureDoesNotStopTheOthers()
    {
        test::TestDatabase db;
        threeCards(db);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("statistics of index NIE_MA_TAKIEGO not refreshed"));
        const IndexStatisticsRefresh refresh =
            refreshIndexStatistics(db.attachment(), QStringList{"NIE_MA_TAKIEGO", "NARZ_IDX_NAZWA"});
        QCOMPARE(refresh.refreshed, 1);
        QCOMPARE(refresh.failures.size(), 1);
        QVERIFY(refresh.failures.first().startsWith("NIE_MA_TAKIEGO: "));
        QCOMPARE(selectivity(db.attachment(), "NARZ_IDX_NAZWA"), 0.5);
    }

    // Another workstation refreshing the same index holds its row: skipped after a short wait.
    void indexBusyElsewhere()
    {
        test::TestDatabase db;
        threeCards(db);
        Attachment other = db.connectAgain();
        Transaction holding(other);
        exec(holding, "set statistics index narz_idx_nazwa");
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("statistics of index NARZ_IDX_NAZWA not refreshed"));
        const IndexStatisticsRefresh refresh =
            refreshIndexStatistics(db.attachment(), QStringList{"NARZ_IDX_NAZWA", "WYDP_IDX2"});
        QCOMPARE(refresh.refreshed, 1);
        QCOMPARE(refresh.failures.size(), 1);
        holding.rollback();
    }

    void stopRequested()
    {
        test::TestDatabase db;
        int asked = 0;
        const IndexStatisticsRefresh refresh = refreshIndexStatistics(
            db.attachment(), QStringList{"NARZ_IDX_NAZWA", "WYDP_IDX2"}, [&asked] { return ++asked > 1; });
        QCOMPARE(refresh.refreshed, 1);
        QVERIFY(refresh.stopped);
    }

    // A database without any user index: nothing to do, nothing failed.
    void noUserIndex()
    {
        test::EmptyDatabase db;
        db.exec("create table t (a integer)");
        QCOMPARE(userIndexNames(db.attachment()), QStringList());
        const IndexStatisticsRefresh refresh = refreshIndexStatistics(db.attachment());
        QCOMPARE(refresh.refreshed, 0);
        QCOMPARE(refresh.failures, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestIndexStatistics)
#include "tst_indexstatistics.moc"

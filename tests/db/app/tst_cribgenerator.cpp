#include "core/decimal.h"
#include "db/app/cribgenerator.h"
#include "db/app/databasecheck.h"
#include "db/firebird/statement.h"
#include "support/testdatabase.h"

#include <QCryptographicHash>
#include <QTest>

using namespace stelmar;
using namespace stelmar::db;

namespace {

qint64 count(Transaction& tr, const QString& sql)
{
    Statement st(tr, sql);
    st.execute();
    return st.next() ? st.value(0).toLongLong() : -1;
}

// A fingerprint of every line and header, to compare two generated cribs.
QByteArray fingerprint(Transaction& tr)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    Statement st(tr, "select w.rodzaj, w.dokument, w.data, w.kont_pk, p.narz_pk, p.przychod, p.rozchod, "
                     "p.cena_zakupu, p.wydp_pk_zakup from wydp p join wyd w on w.wyd_pk = p.wyd_pk "
                     "order by p.wydp_pk");
    st.execute();
    while (st.next())
        for (int i = 0; i < st.columnCount(); ++i)
            hash.addData(st.value(i).toString().toUtf8() + '|');
    return hash.result();
}

} // namespace

class TestCribGenerator : public QObject
{
    Q_OBJECT

private slots:
    void cribIsConsistent()
    {
        test::TestDatabase db;
        const CribSummary sum = generateCrib(db.attachment(), CribSize{60, 1500, 7});
        Transaction& tr = db.transaction();
        QCOMPARE(sum.tools, 60);
        QCOMPARE(sum.lines, 1500);
        QCOMPARE(count(tr, "select count(*) from wydp"), qint64(1500));
        QCOMPARE(count(tr, "select count(*) from wyd"), sum.documents);
        QCOMPARE(count(tr, "select count(*) from narz"), qint64(60));
        QCOMPARE(count(tr, "select count(*) from mag"), qint64(sum.warehouses));
        // Real quantities were written: every card received something and most still hold some.
        QCOMPARE(count(tr, "select count(*) from wydp where przychod = 0 and rozchod = 0"), qint64(0));
        QCOMPARE(count(tr, "select count(*) from narz n where not exists (select 1 from wydp p "
                           "where p.narz_pk = n.narz_pk and p.przychod > 0)"),
                 qint64(0));
        QVERIFY(count(tr, "select count(*) from narz where stan_akt > 0") > 30);
        QVERIFY(count(tr, "select count(*) from wydp where rozchod > 0") > 300);
        // The stored stock agrees with the lines, and no card or lot went below zero.
        QCOMPARE(count(tr, "select count(*) from kontrola_stanow"), qint64(0));
        QCOMPARE(count(tr, "select count(*) from narz where stan_akt < 0"), qint64(0));
        QCOMPARE(count(tr, "select count(*) from (select wydp_pk_zakup, narz_pk from wydp group by 1, 2 "
                           "having sum(przychod - rozchod) < 0)"),
                 qint64(0));
        // Every kind of movement is there, and numbers are unique per kind, warehouse and year.
        for (const char* kind : {"P", "W", "Z", "V", "L", "Y", "MM-", "MM+", "KZ"})
            QVERIFY2(count(tr, QString("select count(*) from wyd where rodzaj = '%1'").arg(kind)) > 0, kind);
        QCOMPARE(count(tr, "select count(*) from (select rodzaj, mag_pk, rok, dokument from wyd "
                           "group by 1, 2, 3, 4 having count(*) > 1)"),
                 qint64(0));
        // Receipts open their own lots; returns give back lots that were issued to the same person.
        QCOMPARE(count(tr, "select count(*) from wydp p join wyd w on w.wyd_pk = p.wyd_pk "
                           "where w.rodzaj = 'P' and p.wydp_pk_zakup <> p.wydp_pk"),
                 qint64(0));
        QCOMPARE(count(tr, "select count(*) from wyd where extract(year from data) <> rok"), qint64(0));
        // The generators are past the keys written, so the program's next document does not collide.
        QVERIFY(nextGeneratorValue(tr, "GEN_WYDP_PK") > count(tr, "select max(wydp_pk) from wydp"));
        QVERIFY(nextGeneratorValue(tr, "GEN_WYD_PK") > count(tr, "select max(wyd_pk) from wyd"));
        // Every line carries its lot and price, the crib keeps value records, and the lot balances
        // the pickers read agree with the lines, folded to one row per lot in stock.
        QCOMPARE(count(tr, "select count(*) from wydp where wydp_pk_zakup is null or cena_zakupu is null"),
                 qint64(0));
        QCOMPARE(count(tr, "select count(*) from firmy where ewidencaja_wartosciowa = 'T'"), qint64(1));
        const QStringList faults = checkDatabase(tr);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QCOMPARE(count(tr, "select count(*) from narz_partie_stan"),
                 count(tr, "select count(*) from (select narz_pk, wydp_pk_zakup from wydp group by 1, 2 "
                           "having sum(przychod - rozchod) <> 0)"));
    }

    // A second crib on the same database goes on with its numbers and keys, and transfers move
    // a tool between its cards in two warehouses.
    void secondRunAndTransfers()
    {
        test::TestDatabase db;
        generateCrib(db.attachment(), CribSize{80, 1200, 5});
        generateCrib(db.attachment(), CribSize{80, 1200, 6, true});
        Transaction& tr = db.transaction();
        QCOMPARE(count(tr, "select count(*) from wydp"), qint64(2400));
        QCOMPARE(count(tr, "select count(*) from kontrola_stanow"), qint64(0));
        QVERIFY(count(tr, "select count(*) from narz where narzprz_pk <> narz_pk") > 0);
        // Each MM+ line lands on a card of the same tool (same first card) as its MM- line.
        QCOMPARE(count(tr, "select count(*) from wydp i join wydp o on o.wydp_pk = i.wydp_link_pk "
                           "join narz ci on ci.narz_pk = i.narz_pk join narz co on co.narz_pk = o.narz_pk "
                           "where ci.narzprz_pk <> co.narzprz_pk or ci.mag_pk = co.mag_pk "
                           "or i.wydp_pk_zakup <> o.wydp_pk_zakup"),
                 qint64(0));
        QVERIFY(count(tr, "select count(*) from wyd where rodzaj = 'MM+'") > 0);
        // Each MM- header points at its MM+ and back, as the program's save links them (so the
        // check's mirror test runs on every transfer).
        QCOMPARE(count(tr, "select count(*) from wyd o where o.rodzaj = 'MM-' and not exists (select 1 "
                           "from wyd i where i.wyd_pk = o.wyd_link_pk and i.rodzaj = 'MM+' "
                           "and i.wyd_link_pk = o.wyd_pk)"),
                 qint64(0));
        // Exchange cards: an employee, a kind of damage, one line out of one lot.
        QVERIFY(count(tr, "select count(*) from wyd where rodzaj = 'KZ'") > 0);
        QCOMPARE(count(tr,
                       "select count(*) from wyd w where w.rodzaj = 'KZ' and (w.rodzaj_zniszczenia is null "
                       "or w.kont_pk is null or w.rodzaj_dok_pk is null or (select count(*) from wydp p "
                       "where p.wyd_pk = w.wyd_pk and p.rozchod > 0 and p.przychod = 0) <> 1)"),
                 qint64(0));
        const QStringList faults = checkDatabase(tr); // MM+ lines mirror their MM- lines, lots agree
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The indexes were created on empty tables; the generated crib leaves them with true
    // selectivity, so plans made on it are the plans of a crib in use.
    void statisticsAreFresh()
    {
        test::TestDatabase db;
        generateCrib(db.attachment(), CribSize{40, 600, 3});
        Transaction& tr = db.transaction();
        Statement st(tr, "select trim(i.rdb$index_name), trim(i.rdb$relation_name), i.rdb$statistics "
                         "from rdb$indices i where coalesce(i.rdb$system_flag, 0) = 0 "
                         "and coalesce(i.rdb$index_inactive, 0) = 0");
        st.execute();
        int checked = 0;
        while (st.next()) {
            const QString index = st.value(0).toString();
            const QString table = st.value(1).toString();
            if (count(tr, QString("select count(*) from (select first 1 1 x from \"%1\")").arg(table)) == 0)
                continue; // an empty table has nothing to measure
            QVERIFY2(st.value(2).toDouble() > 0, qPrintable(index + " on " + table));
            ++checked;
        }
        QVERIFY(checked > 10);
    }

    void sameSeedSameCrib()
    {
        test::TestDatabase a, b, c;
        generateCrib(a.attachment(), CribSize{30, 400, 42});
        generateCrib(b.attachment(), CribSize{30, 400, 42});
        generateCrib(c.attachment(), CribSize{30, 400, 43});
        QCOMPARE(fingerprint(a.transaction()), fingerprint(b.transaction()));
        QVERIFY(fingerprint(a.transaction()) != fingerprint(c.transaction()));
    }

    // Small cribs leave warehouses without a single card; choosing a tool there must not crash
    // (seeds 2 and 5 did), neither on a new database nor on a second crib.
    void smallCribs_data()
    {
        QTest::addColumn<quint64>("seed");
        for (quint64 seed = 1; seed <= 8; ++seed)
            QTest::addRow("seed %llu", seed) << seed;
    }

    void smallCribs()
    {
        QFETCH(quint64, seed);
        test::TestDatabase db;
        generateCrib(db.attachment(), CribSize{10, 50, seed});
        generateCrib(db.attachment(), CribSize{10, 50, seed, true});
        Transaction& tr = db.transaction();
        QCOMPARE(count(tr, "select count(*) from narz"), qint64(20));
        QCOMPARE(count(tr, "select count(*) from wydp"), qint64(100));
        QCOMPARE(count(tr, "select count(*) from kontrola_stanow"), qint64(0));
    }

    // A database that already holds tool cards gets no second crib unless it is asked for.
    void refusesDatabaseWithTools()
    {
        test::TestDatabase db;
        generateCrib(db.attachment(), CribSize{10, 50, 1});
        try {
            generateCrib(db.attachment(), CribSize{10, 50, 2});
            QFAIL("a second crib was written");
        } catch (const CribRefused& e) {
            QCOMPARE(e.existingTools, 10);
        }
        QCOMPARE(count(db.transaction(), "select count(*) from narz"), qint64(10));
        QCOMPARE(count(db.transaction(), "select count(*) from wydp"), qint64(50));
        QCOMPARE(toolCardCount(db.attachment()), 10);
    }

    // All or nothing: a run that fails or is stopped after its first progress report (20 000 rows)
    // leaves no row of the crib behind.
    void brokenOffRunLeavesNothing_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("an error") << false;
        QTest::newRow("stopped") << true;
    }

    void brokenOffRunLeavesNothing()
    {
        QFETCH(bool, stop);
        test::TestDatabase db;
        Transaction& tr = db.transaction();
        const qint64 employees = count(tr, "select count(*) from kont");
        const qint64 places = count(tr, "select count(*) from miejsce");
        tr.commit();
        std::stop_source source;
        int reports = 0;
        auto progress = [&](qint64, qint64) {
            ++reports;
            if (stop)
                source.request_stop();
            else
                throw std::runtime_error("disk full");
        };
        if (stop)
            QVERIFY_THROWS_EXCEPTION(CribCancelled, generateCrib(db.attachment(), CribSize{500, 20000, 3},
                                                                 progress, source.get_token()));
        else
            QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                     generateCrib(db.attachment(), CribSize{500, 20000, 3}, progress));
        QCOMPARE(reports, 1);
        for (const char* table : {"narz", "wyd", "wydp"})
            QVERIFY2(count(tr, QString("select count(*) from %1").arg(table)) == 0, table);
        QCOMPARE(count(tr, "select count(*) from kont"), employees);
        QCOMPARE(count(tr, "select count(*) from miejsce"), places);
        QCOMPARE(count(tr, "select count(*) from mag"), qint64(1));
        // And a full run on the same database works afterwards.
        generateCrib(db.attachment(), CribSize{20, 200, 3});
        QCOMPARE(count(tr, "select count(*) from kontrola_stanow"), qint64(0));
    }

    void refusesTooFewLines()
    {
        test::TestDatabase db;
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, generateCrib(db.attachment(), CribSize{100, 50, 1}));
        QCOMPARE(count(db.transaction(), "select count(*) from narz"), qint64(0));
    }
};

QTEST_GUILESS_MAIN(TestCribGenerator)
#include "tst_cribgenerator.moc"

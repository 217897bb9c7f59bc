#include "db/app/databasecheck.h"
#include "db/app/stockrecalculation.h"
#include "db/documents/lotbalances.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/schema/schemaextension.h"
#include "db/schema/upgrade.h"
#include "support/linefixture.h"
#include "support/testdatabase.h"

#include <QProcess>
#include <QTest>
#include <random>

using namespace stelmar;
using namespace stelmar::db::documents;
using test::dec;
using test::LineFixture;

namespace {

// Every (tool record, lot) whose balance differs from the sum of its lines; empty when they agree.
QStringList lotDiscrepancies(db::Transaction& tr)
{
    QStringList out;
    // The check reads through the caller's transaction, so it covers that transaction's own
    // uncommitted lines as well as the committed ones.
    db::checkLotBalances(tr, out);
    return out;
}

int rowCount(db::Transaction& tr, const QString& table)
{
    // The table name is put into the text because SQL takes no placeholder for it. COUNT(*) gives
    // one row even for an empty table, so the result of next() needs no test.
    db::Statement st(tr, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    st.execute();
    st.next();
    return st.value(0).toInt();
}

// A random crib of documents written straight into WYD / WYDP: two warehouses, each tool in both
// (shared NARZPRZ_PK), receipts, issues, returns, liquidations and transfers, then changes and
// deletions of lines and headers and recalculations.
class RandomDocuments
{
public:
    // `setUp`: the warehouse and the tools (once per database).
    RandomDocuments(db::Transaction& tr, quint32 seed, bool setUp = true) : m_fx(tr), m_rng(seed)
    {
        // A second generator on the same database passes false: the warehouse and tools are
        // already committed, and adding them again would repeat their keys.
        if (!setUp)
            return;
        m_fx.addWarehouse(2, 2);
        // Tool i has key 1001 + i in warehouse 1 and 2001 + i in warehouse 2, and the second
        // record names the first as its shared key. lotOf(), tool() and transfer() rely on this
        // fixed distance of 1000, so the numbering can't change in one place alone.
        for (int i = 0; i < kTools; ++i) {
            m_fx.addTool(1001 + i, 1, QStringLiteral("NARZĘDZIE %1").arg(i));
            m_fx.addTool(2001 + i, 2, QStringLiteral("NARZĘDZIE %1").arg(i), Decimal::fromInt(10), 1001 + i);
        }
    }

    // One random step; returns what it did (for the failure message).
    QString step()
    {
        // One draw from 0 to 99 picks the action, and each bound is the running total of the
        // shares: receipts take 0-13 (14%), outgoing documents 14-29 (16%), and the failing insert
        // the last five, 95-99. Widening one share without moving the later bounds takes it from
        // the next action.
        const int r = rnd(0, 99);
        if (r < 14)
            return receipt();
        if (r < 30)
            return outgoing(rnd(0, 1) ? QStringLiteral("W") : QStringLiteral("L"));
        if (r < 40)
            return giveBack();
        if (r < 50)
            return transfer();
        if (r < 60)
            return changeQuantity();
        if (r < 66)
            return changeLot();
        if (r < 70)
            return changeTool();
        if (r < 78)
            return deleteLine();
        if (r < 82)
            return deleteHeader();
        if (r < 88)
            return updateIncomingHeader();
        if (r < 91)
            return moveHeader();
        if (r < 95) {
            // Runs in the middle of the open transaction, on whatever rows the earlier steps left,
            // and the caller's check after the step shows that folding them changed no balance.
            m_fx.exec(QStringLiteral("EXECUTE PROCEDURE PRZELICZ_STANY_PARTII"));
            return QStringLiteral("recalculation");
        }
        return failedStatement();
    }

private:
    static constexpr int kTools = 6;

    int rnd(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    int tool(int mag) { return (mag == 1 ? 1001 : 2001) + rnd(0, kTools - 1); }
    // Thousandths from 0.001 to 4.000, never zero, so that sums exercise all three decimal places.
    Decimal qty() { return Decimal(rnd(1, 4000), 3); }
    // Picks one row of a query at random, or gives a null QVariant when it has none, which callers
    // turn into "-" or a line without a lot. The callers' ORDER BY matters: without it the row at
    // a given offset could differ between runs, and a seed would no longer repeat its failure.
    QVariant randomKey(const QString& sql)
    {
        const int n = m_fx.scalar(QStringLiteral("SELECT COUNT(*) FROM (%1)").arg(sql)).toInt();
        if (n == 0)
            return {};
        // SKIP counts from 0, so for n = 3 the offsets are 0, 1 and 2 and the last row can be
        // drawn too.
        return m_fx.scalar(QStringLiteral("SELECT FIRST 1 SKIP %1 * FROM (%2)").arg(rnd(0, n - 1)).arg(sql));
    }
    // A lot of a tool record: a receipt line of the same tool in any warehouse (transfers carry it).
    QVariant lotOf(int narzPk)
    {
        // Both records of a tool share the warehouse 1 key, so 2003 is looked up as 1003 and finds
        // the receipts of either warehouse. The result is null as long as the tool has no receipt
        // line.
        return randomKey(QStringLiteral("SELECT P.WYDP_PK FROM WYDP P JOIN WYD D ON D.WYD_PK = P.WYD_PK "
                                        "JOIN NARZ N ON N.NARZ_PK = P.NARZ_PK WHERE D.RODZAJ = 'P' "
                                        "AND N.NARZPRZ_PK = %1 ORDER BY P.WYDP_PK")
                             .arg(narzPk > 2000 ? narzPk - 1000 : narzPk));
    }

    QString receipt()
    {
        const int mag = rnd(1, 2);
        const int wyd = m_fx.addHeader(QStringLiteral("P"), mag);
        const int n = rnd(1, 3);
        for (int i = 0; i < n; ++i)
            m_fx.addReceiptLine(wyd, tool(mag), qty(), Decimal(rnd(100, 90000), 2));
        return QStringLiteral("receipt %1").arg(wyd);
    }
    // Issues ('W') and liquidations ('L') differ only in the header's kind. The quantity is not
    // compared with the stock, so lots can go below zero and the balances must follow them there.
    QString outgoing(const QString& kind)
    {
        const int mag = rnd(1, 2);
        const int wyd = m_fx.addHeader(kind, mag);
        const int n = rnd(1, 3);
        for (int i = 0; i < n; ++i) {
            const int t = tool(mag);
            // One line in six gets no lot on purpose, which makes the balances cope with a null
            // lot key; a tool without receipts gives the same result.
            m_fx.addLine(wyd, t, Decimal(), qty(), rnd(0, 5) ? lotOf(t) : QVariant());
        }
        return QStringLiteral("%1 %2").arg(kind).arg(wyd);
    }
    // A return brings a quantity in on one line and may add two irregular lines, one with only
    // ROZCHOD and one with both columns. They give updateIncomingHeader() rows to delete and to
    // change.
    QString giveBack()
    {
        const int mag = rnd(1, 2);
        const int wyd = m_fx.addHeader(QStringLiteral("Z"), mag);
        const int t = tool(mag);
        m_fx.addLine(wyd, t, qty(), Decimal(), lotOf(t));
        if (rnd(0, 1)) // a line the next header update removes, and one that keeps only its receipt
            m_fx.addLine(wyd, t, Decimal(), qty(), lotOf(t));
        if (rnd(0, 1))
            m_fx.addLine(wyd, t, qty(), qty(), lotOf(t));
        return QStringLiteral("return %1").arg(wyd);
    }
    QString transfer()
    {
        const int from = rnd(1, 2);
        const int out = m_fx.addHeader(QStringLiteral("MM-"), from);
        // 3 - from is the other warehouse: 1 gives 2 and 2 gives 1.
        const int in = m_fx.addHeader(QStringLiteral("MM+"), 3 - from, QDate(2010, 3, 1), out);
        // The incoming header could name the outgoing one when it was created, but not the
        // reverse, so the second half of the link is set once both keys are known.
        m_fx.exec(QStringLiteral("UPDATE WYD SET WYD_LINK_PK = ? WHERE WYD_PK = ?"), {in, out});
        const int n = rnd(1, 2);
        for (int i = 0; i < n; ++i) {
            const int t = tool(from);
            const QVariant lot = lotOf(t);
            const Decimal q = qty();
            const int line = m_fx.addLine(out, t, Decimal(), q, lot);
            // The tool changes to its record in the other warehouse, 1003 to 2003 or back, while
            // the lot stays the same. The one lot therefore has a separate balance under each
            // record, one going down by q and the other up by q.
            m_fx.addLine(in, from == 1 ? t + 1000 : t - 1000, q, Decimal(), lot, line);
        }
        return QStringLiteral("transfer %1 -> %2").arg(out).arg(in);
    }
    QString changeQuantity()
    {
        const QVariant line = randomKey(QStringLiteral("SELECT WYDP_PK FROM WYDP ORDER BY 1"));
        if (line.isNull())
            return QStringLiteral("-");
        // Either column may be set on any kind of line, so a line can end up with both quantities,
        // and one update in five writes NULL, which has to count as zero in the sums.
        const QString column = rnd(0, 1) ? QStringLiteral("PRZYCHOD") : QStringLiteral("ROZCHOD");
        m_fx.exec(QStringLiteral("UPDATE WYDP SET %1 = ? WHERE WYDP_PK = ?").arg(column),
                  {rnd(0, 4) ? QVariant::fromValue(qty()) : QVariant(), line});
        return QStringLiteral("%1 of line %2").arg(column, line.toString());
    }
    QString changeLot()
    {
        const QVariant line = randomKey(QStringLiteral("SELECT WYDP_PK FROM WYDP ORDER BY 1"));
        if (line.isNull())
            return QStringLiteral("-");
        const int t =
            m_fx.scalar(QStringLiteral("SELECT NARZ_PK FROM WYDP WHERE WYDP_PK = ?"), {line}).toInt();
        // The quantity stays and only the lot changes, so the amount has to leave the old lot's
        // balance and arrive at the new one. One time in four the new lot is null.
        m_fx.exec(QStringLiteral("UPDATE WYDP SET WYDP_PK_ZAKUP = ? WHERE WYDP_PK = ?"),
                  {rnd(0, 3) ? lotOf(t) : QVariant(), line});
        return QStringLiteral("lot of line %1").arg(line.toString());
    }
    QString changeTool()
    {
        // The new tool may belong to either warehouse, whatever the header says, and the line
        // keeps its lot. The old quantity must come off the old record and the new quantity go to
        // the new record, both out of a single update.
        const QVariant line = randomKey(QStringLiteral("SELECT WYDP_PK FROM WYDP ORDER BY 1"));
        if (line.isNull())
            return QStringLiteral("-");
        // Tool and quantity in one statement.
        m_fx.exec(QStringLiteral("UPDATE WYDP SET NARZ_PK = ?, ROZCHOD = ? WHERE WYDP_PK = ?"),
                  {tool(rnd(1, 2)), QVariant::fromValue(qty()), line});
        return QStringLiteral("tool of line %1").arg(line.toString());
    }
    QString deleteLine()
    {
        // Draws from all lines, receipts included, so the line taken away may be the very one that
        // other lines name as their lot.
        const QVariant line = randomKey(QStringLiteral("SELECT WYDP_PK FROM WYDP ORDER BY 1"));
        if (line.isNull())
            return QStringLiteral("-");
        m_fx.exec(QStringLiteral("DELETE FROM WYDP WHERE WYDP_PK = ?"), {line});
        return QStringLiteral("delete line %1").arg(line.toString());
    }
    QString deleteHeader()
    {
        const QVariant wyd = randomKey(QStringLiteral("SELECT WYD_PK FROM WYD ORDER BY 1"));
        if (wyd.isNull())
            return QStringLiteral("-");
        // The two headers of a transfer point at each other, so the other half's link is cleared
        // before this row goes. Only one half is deleted; the other stays with its lines as an
        // ordinary document.
        m_fx.exec(QStringLiteral("UPDATE WYD SET WYD_LINK_PK = NULL WHERE WYD_LINK_PK = ?"), {wyd});
        m_fx.exec(QStringLiteral("DELETE FROM WYD WHERE WYD_PK = ?"), {wyd});
        return QStringLiteral("delete header %1").arg(wyd.toString());
    }
    QString updateIncomingHeader()
    {
        // WYD_AU0 removes the lines without PRZYCHOD and zeroes ROZCHOD on the others.
        const QVariant wyd =
            randomKey(QStringLiteral("SELECT WYD_PK FROM WYD WHERE ROZCHOD = 'N' ORDER BY 1"));
        // Only headers with ROZCHOD = 'N' are drawn; the text written to CEL is of no importance,
        // since any update of the row fires the trigger.
        if (wyd.isNull())
            return QStringLiteral("-");
        m_fx.exec(QStringLiteral("UPDATE WYD SET CEL = 'ZMIANA' WHERE WYD_PK = ?"), {wyd});
        return QStringLiteral("update incoming header %1").arg(wyd.toString());
    }
    QString moveHeader()
    {
        const QVariant wyd =
            randomKey(QStringLiteral("SELECT WYD_PK FROM WYD WHERE ROZCHOD = 'T' ORDER BY 1"));
        if (wyd.isNull())
            return QStringLiteral("-");
        // The lines keep their tool records although the header changes warehouse. Balances go by
        // tool record and lot, so they must still equal the lines afterwards.
        m_fx.exec(QStringLiteral("UPDATE WYD SET MAG_PK = 3 - MAG_PK WHERE WYD_PK = ?"), {wyd});
        return QStringLiteral("move header %1 to the other warehouse").arg(wyd.toString());
    }
    QString failedStatement()
    {
        // A statement that fails half-way (the second row breaks the key): Firebird undoes it whole,
        // balances included.
        const QVariant line = randomKey(QStringLiteral("SELECT WYDP_PK FROM WYDP ORDER BY 1"));
        if (line.isNull())
            return QStringLiteral("-");
        try {
            // GEN_ID(...) * 0 + ? gives every selected row the key of a line that already exists,
            // so the insert can't succeed. The exception is caught here and the transaction goes
            // on, which lets the caller compare the balances straight after the failure.
            m_fx.exec(QStringLiteral(
                          "INSERT INTO WYDP (WYDP_PK, WYD_PK, NARZ_PK, PRZYCHOD, ROZCHOD, WYDP_PK_ZAKUP) "
                          "SELECT GEN_ID(GEN_WYDP_PK, 1) * 0 + ?, WYD_PK, NARZ_PK, PRZYCHOD, ROZCHOD, "
                          "WYDP_PK_ZAKUP FROM WYDP"),
                      {line});
        } catch (const db::DbError&) {
            return QStringLiteral("failed insert");
        }
        return QStringLiteral("insert that should have failed");
    }

    LineFixture m_fx;
    // Every choice comes from this generator, so an added, removed or reordered draw changes all
    // later steps of a seed.
    std::mt19937 m_rng;
};

} // namespace

class TestLotBalances : public QObject
{
    Q_OBJECT

private slots:
    void balancesEqualTheLinesAfterEveryStep_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 7u, 2026u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed;
    }

    void balancesEqualTheLinesAfterEveryStep()
    {
        QFETCH(quint32, seed);
        test::TestDatabase db;
        auto& tr = db.transaction();
        RandomDocuments docs(tr, seed);
        QStringList done;
        for (int i = 0; i < 400; ++i) {
            done << docs.step();
            const QStringList faults = lotDiscrepancies(tr);
            QVERIFY2(
                faults.isEmpty(),
                qPrintable(
                    QStringLiteral("after step %1 (%2):\n%3").arg(i).arg(done.back(), faults.join(u'\n'))));
            if (i % 50 == 49) {
                // Committed and read back by another attachment: the same.
                tr.commit();
                db::Attachment other = db.connectAgain();
                db::Transaction otr(other);
                QVERIFY2(lotDiscrepancies(otr).isEmpty(), qPrintable(done.join(u'\n')));
            }
        }
        QVERIFY(done.contains(QStringLiteral("recalculation")));
        QVERIFY(done.contains(QStringLiteral("failed insert")));
        // A rolled-back transaction leaves no balance change behind.
        tr.commit();
        {
            db::Transaction lost(db.attachment());
            RandomDocuments more(lost, seed + 1000, false);
            for (int i = 0; i < 40; ++i)
                more.step();
            QVERIFY(lotDiscrepancies(lost).isEmpty());
        }
        QVERIFY(lotDiscrepancies(tr).isEmpty());
        // After the full recalculation the cards agree too, and every lot is one row.
        db::recalculateStock(tr, QDate(2010, 3, 2));
        QStringList cards;
        db::checkCardStock(tr, cards);
        QVERIFY2(cards.isEmpty(), qPrintable(cards.join(u'\n')));
        QVERIFY(lotDiscrepancies(tr).isEmpty());
        QCOMPARE(rowCount(tr, "NARZ_PARTIE_STAN"),
                 LineFixture(tr)
                     .scalar("SELECT COUNT(*) FROM (SELECT NARZ_PK, WYDP_PK_ZAKUP FROM WYDP GROUP BY 1, 2 "
                             "HAVING SUM(COALESCE(PRZYCHOD, 0) - COALESCE(ROZCHOD, 0)) <> 0)")
                     .toInt());
    }

    void twoOpenDocumentsOnOneLotDoNotWait()
    {
        test::TestDatabase db;
        int lot = 0;
        {
            LineFixture fx(db.transaction());
            fx.addTool(1001, 1, "WIERTŁO");
            lot = fx.addReceiptLine(fx.addHeader("P", 1), 1001, dec("10"));
            const int issue = fx.addHeader("W", 1);
            fx.addLine(issue, 1001, Decimal(), dec("1"), lot);
            db.transaction().commit();
        }
        const int committedLine = LineFixture(db.transaction())
                                      .scalar("SELECT MAX(WYDP_PK) FROM WYDP WHERE WYDP_PK <> ?", {lot})
                                      .toInt();
        db.transaction().commit();

        // Two workstations, each with an open document on the lot. Without waiting: any lock
        // conflict fails at once instead of waiting for the other's commit.
        db::TransactionOptions noWait;
        noWait.lockTimeoutSeconds = 0;
        db::Attachment a = db.connectAgain();
        db::Attachment b = db.connectAgain();
        db::Transaction ta(a, noWait);
        db::Transaction tb(b, noWait);
        LineFixture fa(ta);
        LineFixture fb(tb);
        const int docA = fa.addHeader("W", 1);
        const int lineA = fa.addLine(docA, 1001, Decimal(), dec("3"), lot);
        const int docB = fb.addHeader("W", 1);
        const int lineB = fb.addLine(docB, 1001, Decimal(), dec("4"), lot);
        fb.exec("UPDATE WYDP SET ROZCHOD = 5 WHERE WYDP_PK = ?", {lineB}); // edited while A is open
        fa.exec("UPDATE WYDP SET ROZCHOD = 2 WHERE WYDP_PK = ?", {lineA});
        // Each sees the committed stock and its own lines, also in the picker.
        QCOMPARE(lotBalance(ta, 1001, lot), dec("7"));
        QCOMPARE(lotBalance(tb, 1001, lot), dec("4"));
        const QList<PickerRow> pickerB = readToolPicker(tb, PickerQuery{.magPk = 1});
        QCOMPARE(pickerB.size(), 1);
        QCOMPARE(pickerB[0].stock, dec("4"));
        // A's earlier committed line changes under B's open document too (another row).
        fa.exec("UPDATE WYDP SET ROZCHOD = 2 WHERE WYDP_PK = ?", {committedLine});
        QCOMPARE(lotBalance(ta, 1001, lot), dec("6"));
        tb.commit();
        QCOMPARE(lotBalance(ta, 1001, lot), dec("1")); // read committed: B's save is seen at once
        ta.commit();

        db::Transaction check(db.attachment());
        QCOMPARE(lotBalance(check, 1001, lot), dec("1"));
        QVERIFY(lotDiscrepancies(check).isEmpty());
    }

    void recalculationBesideAnOpenDocument()
    {
        // The recalculation folds the balances while a workstation holds an unsaved document on
        // the same lot: neither waits, and the balance is right after both.
        test::TestDatabase db;
        int lot = 0;
        {
            LineFixture fx(db.transaction());
            fx.addTool(1001, 1, "WIERTŁO");
            lot = fx.addReceiptLine(fx.addHeader("P", 1), 1001, dec("10"));
            for (int i = 0; i < 5; ++i)
                fx.addLine(fx.addHeader("W", 1), 1001, Decimal(), dec("1"), lot);
            db.transaction().commit();
        }
        db::TransactionOptions noWait;
        noWait.lockTimeoutSeconds = 0;
        db::Attachment a = db.connectAgain();
        db::Transaction ta(a, noWait);
        LineFixture fa(ta);
        fa.addLine(fa.addHeader("W", 1), 1001, Decimal(), dec("2"), lot);

        db::Attachment b = db.connectAgain();
        db::RecalculationRetry once;
        once.attempts = 1;
        once.lockTimeoutSeconds = 0;
        QCOMPARE(db::recalculateStockRetrying(b, QDate(2010, 3, 2), once), 1);
        ta.commit();

        db::Transaction check(db.attachment());
        QCOMPARE(lotBalance(check, 1001, lot), dec("3"));
        QVERIFY(lotDiscrepancies(check).isEmpty());
        QCOMPARE(rowCount(check, "NARZ_PARTIE_STAN"), 2); // the folded row and A's change
    }

    void recalculationRepairsAndFolds()
    {
        // Balances that disagree with the lines, however they came about, are rebuilt by the
        // recalculation; right ones are left as they are (not rewritten).
        test::TestDatabase db;
        auto& tr = db.transaction();
        LineFixture fx(tr);
        fx.addTool(1001, 1, "WIERTŁO");
        fx.addTool(1002, 1, "FREZ");
        const int p = fx.addHeader("P", 1);
        const int lotA = fx.addReceiptLine(p, 1001, dec("10"));
        const int lotB = fx.addReceiptLine(p, 1002, dec("5"));
        const int lotC = fx.addReceiptLine(p, 1002, dec("3"));
        fx.addLine(fx.addHeader("W", 1), 1001, Decimal(), dec("4"), lotA);
        db::recalculateStock(tr, QDate(2010, 3, 2));
        QCOMPARE(rowCount(tr, "NARZ_PARTIE_STAN"), 3);
        fx.exec("UPDATE NARZ_PARTIE_STAN SET ILOSC = ILOSC WHERE NARZ_PK = 1001"); // right, kept
        fx.exec("INSERT INTO NARZ_PARTIE_STAN VALUES (1001, 999999, 2)");          // a lot without lines
        fx.exec("INSERT INTO NARZ_PARTIE_STAN VALUES (1002, NULL, -1)");           // no lot, no lines
        fx.exec("INSERT INTO NARZ_PARTIE_STAN VALUES (1002, ?, 1)", {lotB});       // a second row, wrong sum
        fx.exec("UPDATE NARZ_PARTIE_STAN SET ILOSC = 7 WHERE WYDP_PK_ZAKUP = ?", {lotC}); // one wrong row
        QCOMPARE(lotDiscrepancies(tr).size(), 4);
        db::recalculateStock(tr, QDate(2010, 3, 3));
        QVERIFY2(lotDiscrepancies(tr).isEmpty(), qPrintable(lotDiscrepancies(tr).join(u'\n')));
        QCOMPARE(rowCount(tr, "NARZ_PARTIE_STAN"), 3);
        QCOMPARE(lotBalance(tr, 1001, lotA), dec("6"));
        QCOMPARE(lotBalance(tr, 1002, lotB), dec("5"));
        QCOMPARE(lotBalance(tr, 1002, lotC), dec("3"));
        // Every line of a lot gone: its balance rows go too.
        fx.exec("DELETE FROM WYDP WHERE WYDP_PK_ZAKUP = ?", {lotA});
        db::recalculateStock(tr, QDate(2010, 3, 4));
        QCOMPARE(rowCount(tr, "NARZ_PARTIE_STAN"), 2);
        QVERIFY(lotDiscrepancies(tr).isEmpty());
    }

    void toolPickerOfAWarehouse()
    {
        test::TestDatabase db;
        LineFixture fx(db.transaction());
        fx.addWarehouse(2, 2);
        fx.addTool(1, 1, "ŁOPATA", dec("7"));
        fx.addTool(2, 1, "ADAPTER", dec("3"));
        fx.addTool(3, 1, "BRZESZCZOT", dec("5")); // no lines
        fx.addTool(4, 2, "ADAPTER", dec("3"), 2); // the other warehouse
        fx.addTool(5, 1, "CĘGI", dec("4"));
        const int p1 = fx.addHeader("P", 1, QDate(2010, 1, 5));
        const int lotA1 = fx.addReceiptLine(p1, 2, dec("2"), dec("1.50"));
        const int lotL = fx.addReceiptLine(p1, 1, dec("5"), dec("8"));
        const int p2 = fx.addHeader("P", 1, QDate(2010, 2, 5));
        const int lotA2 = fx.addReceiptLine(p2, 2, dec("4"), dec("2.25"));
        const int lotC = fx.addReceiptLine(p2, 5, dec("1"), dec("9"));
        fx.addLine(fx.addHeader("W", 1, QDate(2010, 3, 1)), 5, Decimal(), dec("1"), lotC); // CĘGI all issued
        fx.addLine(fx.addHeader("P", 2), 4, dec("9"), Decimal(), lotA1); // another warehouse's stock

        auto describe = [](const QList<PickerRow>& rows) {
            QStringList out;
            for (const PickerRow& r : rows)
                out << QStringLiteral("%1/%2 %3 %4")
                           .arg(r.nazwa, r.lot.isNull() ? QStringLiteral("-") : r.lot.toString(),
                                r.stock.toString(3), r.price.toString(2));
            return out;
        };
        auto& tr = db.transaction();
        // Value records: one row per lot in stock, in name order (Polish: C < Ć < Ł), the lot's price.
        QCOMPARE(describe(readToolPicker(tr, PickerQuery{.magPk = 1})),
                 QStringList({QStringLiteral("ADAPTER/%1 2.000 1.50").arg(lotA1),
                              QStringLiteral("ADAPTER/%1 4.000 2.25").arg(lotA2),
                              QStringLiteral("ŁOPATA/%1 5.000 8.00").arg(lotL)}));
        // Without value records: one row per record at the record's price.
        QCOMPARE(describe(readToolPicker(tr, PickerQuery{.magPk = 1, .valueRecords = false})),
                 QStringList({"ADAPTER/- 6.000 3.00", "ŁOPATA/- 5.000 7.00"}));
        // Issuing below stock allowed: the records and lots without stock too.
        QCOMPARE(
            describe(readToolPicker(tr, PickerQuery{.magPk = 1, .valueRecords = false, .includeZero = true})),
            QStringList({"ADAPTER/- 6.000 3.00", "BRZESZCZOT/- 0.000 5.00", "CĘGI/- 0.000 4.00",
                         "ŁOPATA/- 5.000 7.00"}));
        // A screenful from a name on.
        QCOMPARE(describe(readToolPicker(tr, PickerQuery{.magPk = 1, .fromName = "B", .limit = 1})),
                 QStringList({QStringLiteral("ŁOPATA/%1 5.000 8.00").arg(lotL)}));
        QCOMPARE(readToolPicker(tr, PickerQuery{.magPk = 2}).size(), 1);

        // The lots of one record, oldest first by their latest document.
        fx.addLine(fx.addHeader("W", 1, QDate(2010, 4, 1)), 2, Decimal(), dec("1"), lotA1);
        const QList<LotRow> lots = readToolLots(tr, 2);
        QCOMPARE(lots.size(), 2);
        QCOMPARE(lots[0].lot.toInt(), lotA2);
        QCOMPARE(lots[0].latestDocument, QDate(2010, 2, 5));
        QCOMPARE(lots[1].lot.toInt(), lotA1);
        QCOMPARE(lots[1].stock, dec("1"));
        QCOMPARE(lots[1].price, dec("1.5"));
        QCOMPARE(readToolLots(tr, 5).size(), 0);
        fx.addLine(fx.addHeader("W", 1, QDate(2010, 4, 1)), 5, Decimal(), dec("2"), lotC); // below stock
        QCOMPARE(readToolLots(tr, 5).size(), 0);
        QCOMPARE(readToolLots(tr, 5, true).size(), 1);
        QCOMPARE(readToolLots(tr, 5, true)[0].stock, dec("-2"));
        QCOMPARE(toolBalance(tr, 2), dec("5"));
    }

    void extensionAddedToADatabaseAlreadyAtTheCurrentVersion()
    {
        // A database at version 96 without our objects (made by an earlier program) gets them at
        // the next start or `stelmar-admin upgrade`, with the balances of the lines it holds.
        test::TestDatabase db;
        int lot = 0;
        {
            LineFixture fx(db.transaction());
            fx.addTool(1001, 1, "WIERTŁO");
            lot = fx.addReceiptLine(fx.addHeader("P", 1), 1001, dec("10"));
            fx.addLine(fx.addHeader("W", 1), 1001, Decimal(), dec("4"), lot);
            db.transaction().commit();
        }
        test::dropSchemaExtension(db.transaction());
        QCOMPARE(db::schemaExtensionVersion(db.transaction()), 0);
        db::UpgradeEntry entry;
        QCOMPARE(entry.run(db.attachment(), db.transaction()), db::UpgradeEntry::Outcome::UpToDate);
        QCOMPARE(db::schemaExtensionVersion(db.transaction()), db::kSchemaExtensionVersion);
        QCOMPARE(lotBalance(db.transaction(), 1001, lot), dec("6"));
        QVERIFY(lotDiscrepancies(db.transaction()).isEmpty());
    }
};

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestLotBalances)
#include "tst_lotbalances.moc"

#include "core/documents/documentkinds.h"
#include "db/documents/documentlines.h"
#include "db/documents/stock.h"
#include "db/firebird/statement.h"
#include "support/documentfixture.h"
#include "support/testdatabase.h"

#include <QTest>

using namespace stelmar;
using namespace stelmar::db::documents;
using test::DocumentFixture;

namespace {

const QDate kMarch(2010, 3, 1);

// "quantity@price/lot" of every line of a document in key order, lot as "own" when the line
// belongs to the lot given as `lotA`, "B" for `lotB`, "-" without a lot.
QString describeLines(DocumentFixture& f, int wydPk, int lotA = 0, int lotB = 0)
{
    db::Statement st(f.transaction(),
                     "SELECT ROZCHOD, CENA_ZAKUPU, WYDP_PK_ZAKUP FROM WYDP WHERE WYD_PK = :ID "
                     "ORDER BY WYDP_PK");
    st.bind("ID", wydPk);
    st.execute();
    QStringList out;
    while (st.next()) {
        const int lot = st.isNull(2) ? 0 : st.value(2).toInt();
        const QString lotName = lot == 0 ? "-" : lot == lotA ? "A" : lot == lotB ? "B" : QString::number(lot);
        out << QString("%1@%2/%3")
                   .arg(st.value(0).value<Decimal>().toString(0), st.value(1).value<Decimal>().toString(2),
                        lotName);
    }
    return out.join(' ');
}

} // namespace

class TestDocumentLines : public QObject
{
    Q_OBJECT

private slots:
    // Lots oldest first by the date of their latest document, each line at its lot's price.
    void allocateIssueLines_data()
    {
        QTest::addColumn<bool>("valueRecords");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("lines");
        QTest::newRow("7 of 5 + 4 by lot") << true << "7" << true << "5@2.50/A 2@3.00/B";
        QTest::newRow("whole stock by lot") << true << "9" << true << "5@2.50/A 4@3.00/B";
        QTest::newRow("one more fails, adds nothing") << true << "10" << false << "";
        QTest::newRow("within the older lot") << true << "3" << true << "3@2.50/A";
        // Its lot is the smallest line key of the record: the receipt entered first.
        QTest::newRow("without value records: one line at the record's price")
            << false << "7" << true << "7@9.99/B";
        QTest::newRow("without value records: one more fails") << false << "10" << false << "";
    }
    void allocateIssueLines()
    {
        QFETCH(bool, valueRecords);
        QFETCH(QString, quantity);
        QFETCH(bool, ok);
        QFETCH(QString, lines);
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int t = f.tool(1, "WIERTŁO", false, "9.99");
        // Entered in this order, but by date the lot of March is the older one.
        const int lotB = f.receipt(1, t, "4", "3.00", QDate(2010, 4, 1));
        const int lotA = f.receipt(1, t, "5", "2.50", QDate(2010, 3, 1));
        const int person = f.person("KOWALSKI");
        const int issue = f.draft("WYDANIE", 1, person, QDate(2010, 5, 1));
        const AllocationResult r =
            ::allocateIssueLines(tr, issue, t, 1, valueRecords, *Decimal::fromString(quantity));
        QCOMPARE(r.ok, ok);
        QCOMPARE(describeLines(f, issue, lotA, lotB), lines);
        QCOMPARE(r.lines.size(), lines.isEmpty() ? 0 : int(lines.count(' ') + 1));
    }

    // A lot's order is the date of its latest document: a lot returned to recently comes after.
    void lotOrderFollowsLatestDocument()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int t = f.tool(1, "FREZ");
        const int lotA = f.receipt(1, t, "2", "1.00", QDate(2010, 1, 1));
        const int lotB = f.receipt(1, t, "2", "2.00", QDate(2010, 2, 1));
        const int person = f.person("NOWAK");
        const int out = f.document("WYDANIE", 1, person, QDate(2010, 3, 1));
        f.line(out, t, "0", "1", "1.00", lotA);
        const int back = f.document("ZWROT", 1, person, QDate(2010, 4, 1));
        f.line(back, t, "1", "0", "1.00", lotA);
        const auto lots = lotsInStock(tr, t, 1);
        QCOMPARE(lots.size(), 2);
        QCOMPARE(*lots[0].lot, lotB);
        QCOMPARE(*lots[1].lot, lotA);
        QCOMPARE(lotStock(tr, lotA, 1), Decimal::fromInt(2));
        QCOMPARE(toolStock(tr, t), Decimal::fromInt(4));
    }

    // An issue from a lot takes the price the tool picker offered for it, its receipt line's,
    // whatever price another line of the lot carries (a return priced otherwise).
    void allocationPricesALotAsThePickerShowsIt()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int t = f.tool(1, "POGŁĘBIACZ", false, "9");
        const int lot = f.receipt(1, t, "5", "6.00", QDate(2010, 1, 1));
        const int person = f.person("NOWAK");
        const int out = f.document("WYDANIE", 1, person, QDate(2010, 2, 1));
        f.line(out, t, "0", "2", "6.00", lot);
        const int back = f.document("ZWROT", 1, person, QDate(2010, 3, 1));
        f.line(back, t, "2", "0", "4.50", lot);
        const auto lots = lotsInStock(tr, t, 1);
        QCOMPARE(lots.size(), 1);
        QCOMPARE(lots[0].price, DocumentFixture::d("6.00"));
        QCOMPARE(lots[0].stock, Decimal::fromInt(5));
        const int issue = f.draft("WYDANIE", 1, person, QDate(2010, 4, 1));
        const AllocationResult r = ::allocateIssueLines(tr, issue, t, 1, true, Decimal::fromInt(3));
        QVERIFY(r.ok);
        QCOMPARE(
            f.decimal(QStringLiteral("SELECT CENA_ZAKUPU FROM WYDP WHERE WYDP_PK = %1").arg(r.lines.first())),
            DocumentFixture::d("6.00"));
        // A record of another warehouse has no lots here.
        QVERIFY(lotsInStock(tr, t, 2).isEmpty());
    }

    // The components of an assembled tool go out through the allocation; the first one short of
    // stock stops it and keeps what the earlier components added.
    void explodeAssembledTool_data()
    {
        QTest::addColumn<QString>("stockB");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("lines");
        QTest::newRow("whole stock") << "4" << true << 2;
        QTest::newRow("one short: first component kept") << "3" << false << 1;
    }
    void explodeAssembledTool()
    {
        QFETCH(QString, stockB);
        QFETCH(bool, ok);
        QFETCH(int, lines);
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int a = f.tool(1, "OPRAWKA", false, "1");
        const int b = f.tool(1, "PŁYTKA", false, "2");
        const int set = f.tool(1, "ZESTAW");
        f.component(set, a, "2");
        f.component(set, b, "2");
        f.component(set, b, "2"); // listed twice: 4 in all
        f.receipt(1, a, "2", "1", kMarch);
        f.receipt(1, b, stockB.toLatin1(), "2", kMarch);
        const int issue = f.draft("WYDANIE", 1, f.person("KOWALSKI"), kMarch);
        for (const bool valueRecords : {false, true}) {
            db::Statement(tr, QString("DELETE FROM WYDP WHERE WYD_PK = %1").arg(issue)).execute();
            const ExplosionResult r = ::explodeAssembledTool(tr, issue, set, 1, valueRecords);
            QCOMPARE(r.ok, ok);
            QCOMPARE(r.lines.size(), lines);
            QCOMPARE(f.count(QString("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(issue)), lines);
            QCOMPARE(f.count(QString("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1 AND NARZ_PK = %2")
                                 .arg(issue)
                                 .arg(set)),
                     0);
            if (!ok)
                QCOMPARE(*r.failedComponent, b);
        }
    }

    // A tool picked as an ordinary one that turns out to be assembled goes through WYD_SKL: its
    // holding line is replaced by the components, or stays when stock is short.
    void assembledThroughProcedure()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int a = f.tool(1, "OPRAWKA");
        const int set = f.tool(1, "ZESTAW");
        f.component(set, a, "2");
        f.receipt(1, a, "3", "1", kMarch);
        const int issue = f.draft("WYDANIE", 1, f.person("KOWALSKI"), kMarch);
        const int holding = f.line(issue, set, "0", "1");
        QVERIFY(issueAssembledWithProcedure(tr, issue, set, holding) > 0);
        QCOMPARE(f.count(QString("SELECT COUNT(*) FROM WYDP WHERE WYDP_PK = %1").arg(holding)), 0);
        QCOMPARE(f.decimal(QString("SELECT SUM(ROZCHOD) FROM WYDP WHERE WYD_PK = %1 AND NARZ_PK = %2")
                               .arg(issue)
                               .arg(a)),
                 Decimal::fromInt(2));
        // One more set needs 2 but 1 is left: nothing is added, the holding line stays.
        const int second = f.line(issue, set, "0", "1");
        QCOMPARE(issueAssembledWithProcedure(tr, issue, set, second), 0);
        QCOMPARE(f.count(QString("SELECT COUNT(*) FROM WYDP WHERE WYDP_PK = %1").arg(second)), 1);
    }

    // A receipt price goes into the tool record and every line of its lot, not other lots.
    void receiptPricePropagatesToLot()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int t = f.tool(1, "SUWMIARKA", false, "1");
        const int lot = f.receipt(1, t, "5", "1.00", kMarch);
        const int other = f.receipt(1, t, "5", "1.00", kMarch);
        const int issue = f.document("WYDANIE", 1, f.person("KOWALSKI"), kMarch);
        const int issued = f.line(issue, t, "0", "2", "1.00", lot);
        const int issuedOther = f.line(issue, t, "0", "1", "1.00", other);
        setReceiptPrice(tr, lot, DocumentFixture::d("12.34"));
        QCOMPARE(f.decimal(QString("SELECT CENA FROM NARZ WHERE NARZ_PK = %1").arg(t)),
                 DocumentFixture::d("12.34"));
        QCOMPARE(f.decimal(QString("SELECT CENA_ZAKUPU FROM WYDP WHERE WYDP_PK = %1").arg(issued)),
                 DocumentFixture::d("12.34"));
        QCOMPARE(f.decimal(QString("SELECT CENA_ZAKUPU FROM WYDP WHERE WYDP_PK = %1").arg(issuedOther)),
                 DocumentFixture::d("1"));
        // A receipt line without a lot becomes its own lot first.
        const int rec = f.document("PRZYJECIE", 1, 1, kMarch);
        const int bare = f.line(rec, t, "1", "0", "0");
        setReceiptPrice(tr, bare, DocumentFixture::d("5"));
        QCOMPARE(f.value(QString("SELECT WYDP_PK_ZAKUP FROM WYDP WHERE WYDP_PK = %1").arg(bare)).toInt(),
                 bare);
        QCOMPARE(f.decimal(QString("SELECT CENA_ZAKUPU FROM WYDP WHERE WYDP_PK = %1").arg(bare)),
                 DocumentFixture::d("5"));
    }

    // Stored stock follows the lines after a recount, also for tools whose lines were deleted.
    void recountDocumentStock()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int t = f.tool(1, "KLUCZ");
        const int u = f.tool(1, "MŁOTEK");
        f.receipt(1, t, "5", "1", kMarch);
        f.receipt(1, u, "5", "1", kMarch);
        const int issue = f.document("WYDANIE", 1, f.person("KOWALSKI"), kMarch);
        f.line(issue, t, "0", "2");
        db::Statement(tr, QString("UPDATE NARZ SET STAN_AKT = 99 WHERE NARZ_PK IN (%1, %2)").arg(t).arg(u))
            .execute();
        ::recountDocumentStock(tr, issue, {u});
        QCOMPARE(f.decimal(QString("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1").arg(t)),
                 Decimal::fromInt(3));
        QCOMPARE(f.decimal(QString("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1").arg(u)),
                 Decimal::fromInt(5));
    }

    // Unique tools of a liquidation are marked liquidated in its warehouse only.
    void markUniqueToolsLiquidated()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int unique = f.tool(1, "MIKROMETR", true);
        const int plain = f.tool(1, "WKRĘT");
        f.receipt(1, unique, "1", "1", kMarch);
        f.receipt(1, plain, "10", "1", kMarch);
        const int l = f.document("LIKWIDACJA", 1, 4, kMarch);
        f.line(l, unique, "0", "1");
        f.line(l, plain, "0", "1");
        ::markUniqueToolsLiquidated(tr, l, 1);
        QCOMPARE(f.value(QString("SELECT ZLIKWIDOWANE FROM NARZ WHERE NARZ_PK = %1").arg(unique)).toString(),
                 QString("T"));
        QCOMPARE(f.value(QString("SELECT ZLIKWIDOWANE FROM NARZ WHERE NARZ_PK = %1").arg(plain)).toString(),
                 QString("N"));
    }
};

QTEST_GUILESS_MAIN(TestDocumentLines)
#include "tst_documentlines.moc"

#include "core/documents/documentkinds.h"
#include "core/documents/stockrules.h"
#include "core/exchange/collectorreadings.h"
#include "db/documents/documentsave.h"
#include "db/documents/returns.h"
#include "db/exchange/collectorimport.h"
#include "db/firebird/statement.h"
#include "support/documentfixture.h"
#include "support/testdatabase.h"

#include <QTest>
#include <memory>

using namespace stelmar;
using namespace stelmar::db::exchange;
using stelmar::exchange::ReviewRemark;
using stelmar::exchange::ReviewRow;
using stelmar::test::DocumentFixture;

namespace {

const QDate kMarch(2010, 3, 1);

QList<stelmar::exchange::ReadingGroup> readings(const char* file, QChar separator = u',')
{
    return stelmar::exchange::groupReadings(stelmar::exchange::parseReadings(QByteArray(file), separator));
}

// "BARCODE:remark:available:ticked" per row.
QStringList describe(const QList<ReviewRow>& rows)
{
    QStringList out;
    for (const ReviewRow& r : rows)
        out << QStringLiteral("%1:%2:%3:%4")
                   .arg(r.barcode, stelmar::exchange::reviewRemarkText(r.remark), r.available.toString(),
                        r.save ? QStringLiteral("x") : QStringLiteral("-"));
    return out;
}

QString refusalOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const stelmar::documents::DocumentRefused& e) {
        return e.text();
    }
    return {};
}

} // namespace

class TestCollectorImport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<DocumentFixture> m_fx;
    int m_person = 0;

    db::Transaction& tr() { return m_db->transaction(); }

    int tool(int magPk, const QString& name, const QString& barcode, const char* stock = nullptr)
    {
        const int key = m_fx->tool(magPk, name);
        db::Statement st(tr(), "UPDATE NARZ SET BARCODE = :B WHERE NARZ_PK = :K");
        st.bind("B", barcode).bind("K", key);
        st.execute();
        if (stock)
            m_fx->receipt(magPk, key, stock, "10", kMarch.addDays(-10));
        return key;
    }
    void setLiquidated(int narzPk, const QVariant& flag)
    {
        db::Statement st(tr(), "UPDATE NARZ SET ZLIKWIDOWANE = :Z WHERE NARZ_PK = :K");
        st.bind("Z", flag).bind("K", narzPk);
        st.execute();
    }
    int lines(int wydPk)
    {
        return m_fx->count(QString("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(wydPk));
    }
    Decimal issued(int wydPk, int narzPk)
    {
        return m_fx->decimal(QString("SELECT SUM(ROZCHOD) FROM WYDP WHERE WYD_PK = %1 AND NARZ_PK = %2")
                                 .arg(wydPk)
                                 .arg(narzPk));
    }
    QStringList collectorRows(int wydPk)
    {
        db::Statement st(tr(),
                         "SELECT BARCODE, ILOSC FROM IMPORT_KOLEKTOR WHERE WYD_PK = :W ORDER BY BARCODE");
        st.bind("W", wydPk);
        st.execute();
        QStringList out;
        while (st.next())
            out << st.value(0).toString() + u'=' + st.value(1).toString();
        return out;
    }
    QList<ReviewRow> review(int wydPk, const char* file, bool valueRecords = false, QChar separator = u',')
    {
        const CollectorDocument doc = collectorDocument(tr(), wydPk);
        return reviewCollectorReadings(tr(), doc, readings(file, separator), valueRecords);
    }
    CollectorApplyResult apply(int wydPk, QList<ReviewRow>& rows, bool valueRecords = false)
    {
        return applyCollectorReview(tr(), collectorDocument(tr(), wydPk), rows, valueRecords);
    }

private slots:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        m_fx = std::make_unique<DocumentFixture>(tr());
        m_person = m_fx->person("KOWALSKI JAN");
        m_fx->warehouse(2, 2);
    }
    void cleanup()
    {
        m_fx.reset();
        m_db.reset();
    }

    // "abc" and "ABC,2": one row of ABC with 3; the collector row and one line.
    void readingsOfOneCodeTogether()
    {
        const int drill = tool(1, "WIERTŁO", "ABC", "10");
        const int issue = m_fx->draft("WYDANIE", 1, m_person, kMarch);
        QList<ReviewRow> rows = review(issue, "abc\r\nABC,2\r\n");
        QCOMPARE(describe(rows), QStringList{"ABC:Do zapisu:10.000:x"});
        QCOMPARE(rows[0].readings, 2);
        QCOMPARE(rows[0].quantity, DocumentFixture::d("3"));
        QCOMPARE(rows[0].name, QStringLiteral("WIERTŁO"));
        const CollectorApplyResult r = apply(issue, rows);
        QVERIFY2(r.ok, qPrintable(r.refusal));
        QCOMPARE(r.savedRows, 1);
        QCOMPARE(issued(issue, drill), DocumentFixture::d("3"));
        QCOMPARE(collectorRows(issue), QStringList{"ABC=3"});
        // Nothing is committed: the document's OK keeps it, its Cancel throws it away.
        QCOMPARE(m_db->committedValue("SELECT COUNT(*) FROM IMPORT_KOLEKTOR")->toInt(), 0);
        QCOMPARE(
            m_db->committedValue(QString("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(issue))->toInt(),
            0);
    }

    // A unique tool returned through the collector gets its days as a row entered by hand does.
    void uniqueToolReturnGetsItsDays()
    {
        const int place = m_fx->place("HALA");
        const int gauge = m_fx->tool(1, "SUWMIARKA", true);
        db::Statement st(tr(), "UPDATE NARZ SET BARCODE = 'S1' WHERE NARZ_PK = :K");
        st.bind("K", gauge);
        st.execute();
        m_fx->receipt(1, gauge, "1", "100", kMarch.addDays(-30));
        const int out = m_fx->document("WYDANIE", 1, m_person, kMarch, place);
        m_fx->line(out, gauge, "0", "1");
        const int ret = m_fx->draft("ZWROT", 1, m_person, kMarch.addDays(10), place);
        QList<ReviewRow> rows = review(ret, "S1\r\n");
        QVERIFY(apply(ret, rows).ok);
        QCOMPARE(m_fx->value(QString("SELECT LICZBA_DNI FROM WYDP_ZWROT WHERE ZWROT_WYD_PK = %1").arg(ret))
                     .toInt(),
                 10);
    }

    // Value records: 5 read of a tool with 4 in stock is refused until lowered to 4; then the lines
    // take the oldest lot first, each at its price.
    void lowerToTheStockOldestLotFirst()
    {
        m_fx->valueRecords(true);
        const int drill = tool(1, "WIERTŁO", "W1");
        const int oldLot = m_fx->receipt(1, drill, "3", "10", kMarch.addDays(-20));
        const int newLot = m_fx->receipt(1, drill, "1", "12", kMarch.addDays(-5));
        const int issue = m_fx->draft("WYDANIE", 1, m_person, kMarch);
        QList<ReviewRow> rows = review(issue, "W1,5\r\n", true);
        QCOMPARE(describe(rows), QStringList{"W1:Za mało na stanie:4.000:-"});
        CollectorApplyResult r = apply(issue, rows, true);
        QVERIFY(!r.ok);
        QCOMPARE(lines(issue), 0);
        rows[0].quantity = DocumentFixture::d("4");
        r = apply(issue, rows, true);
        QVERIFY2(r.ok, qPrintable(r.refusal));
        db::Statement st(
            tr(), "SELECT WYDP_PK_ZAKUP, ROZCHOD, CENA_ZAKUPU FROM WYDP WHERE WYD_PK = :W ORDER BY WYDP_PK");
        st.bind("W", issue);
        st.execute();
        QStringList got;
        while (st.next())
            got << QString("%1/%2/%3")
                       .arg(st.value(0).toInt())
                       .arg(st.value(1).value<Decimal>().toString(3),
                            st.value(2).value<Decimal>().toString(2));
        QCOMPARE(got,
                 (QStringList{QString("%1/3.000/10.00").arg(oldLot), QString("%1/1.000/12.00").arg(newLot)}));
        // The document services take the lines as they are.
        db::documents::SaveRequest save;
        save.kind = stelmar::documents::findDocumentKind("WYDANIE");
        save.wydPk = issue;
        save.newDocument = true;
        save.magPk = 1;
        save.workingYear = 2010;
        save.valueRecords = true;
        QCOMPARE(refusalOf([&] { db::documents::saveDocument(tr(), save); }), QString());
    }

    // The barcode is looked for in the document's warehouse only, in upper case on both sides.
    void toolOfTheDocumentsWarehouse()
    {
        const int first = tool(1, "FREZ", "abc1", "5");
        const int second = tool(2, "FREZ", "abc1", "5");
        QVERIFY(first < second);
        const int issue = m_fx->draft("WYDANIE", 2, m_person, kMarch);
        QList<ReviewRow> rows = review(issue, "ABC1\r\n");
        QCOMPARE(describe(rows), QStringList{"ABC1:Do zapisu:5.000:x"});
        QCOMPARE(rows[0].narzPk, std::optional<int>(second));
        QVERIFY(apply(issue, rows).ok);
        QCOMPARE(issued(issue, second), DocumentFixture::d("1"));
    }

    // The smallest key among the records that are not liquidated; an empty flag is not liquidated.
    void liquidatedRecords()
    {
        const int liquidated = tool(1, "KLUCZ", "K1", "2");
        const int kept = tool(1, "KLUCZ", "K1", "2");
        setLiquidated(liquidated, "T");
        setLiquidated(kept, QVariant());
        const int gone = tool(1, "PILNIK", "P1", "2");
        setLiquidated(gone, "T");
        const int issue = m_fx->draft("WYDANIE", 1, m_person, kMarch);
        const QList<ReviewRow> rows = review(issue, "K1\r\nP1\r\nX9\r\nABCDEFGHIJKLMNOPQRSTUVWXYZ\r\n");
        QCOMPARE(describe(rows),
                 (QStringList{"K1:Do zapisu:2.000:x", "P1:Narzędzie zlikwidowane:0:-", "X9:Nieznany kod:0:-",
                              "ABCDEFGHIJKLMNOPQRSTUVWXYZ:Nieznany kod:0:-"}));
        QCOMPARE(rows[0].narzPk, std::optional<int>(kept));
    }

    // Each import adds only its own readings: the earlier ones are not issued again.
    void secondImportAddsOnlyTheNew()
    {
        const int drill = tool(1, "WIERTŁO", "A", "10");
        const int issue = m_fx->draft("WYDANIE", 1, m_person, kMarch);
        QList<ReviewRow> first = review(issue, "A,2\r\n");
        QVERIFY(apply(issue, first).ok);
        QList<ReviewRow> second = review(issue, "A\r\n");
        QCOMPARE(describe(second), QStringList{"A:Do zapisu:8.000:x"});
        QVERIFY(apply(issue, second).ok);
        QCOMPARE(issued(issue, drill), DocumentFixture::d("3"));
        QCOMPARE(collectorRows(issue), (QStringList{"A=1", "A=2"}));
    }

    // Rows above take their part of a tool; a row unticked by hand takes nothing.
    void rowsShareTheStock()
    {
        const int drill = tool(1, "WIERTŁO", "A", "5");
        const int issue = m_fx->draft("WYDANIE", 1, m_person, kMarch);
        QList<ReviewRow> rows = review(issue, "A,3\r\nX,4\r\n");
        QCOMPARE(describe(rows), (QStringList{"A:Do zapisu:5.000:x", "X:Nieznany kod:0:-"}));
        // "Narzędzie" gives the unknown code the same tool: 2 are left for it.
        const CollectorDocument doc = collectorDocument(tr(), issue);
        QVERIFY(setReviewTool(tr(), doc, rows, 1, drill, false));
        QCOMPARE(describe(rows), (QStringList{"A:Do zapisu:5.000:x", "X:Za mało na stanie:2.000:-"}));
        rows[1].quantity = DocumentFixture::d("2");
        refreshReview(tr(), doc, rows, false);
        QCOMPARE(describe(rows), (QStringList{"A:Do zapisu:5.000:x", "X:Do zapisu:2.000:x"}));
        QVERIFY(apply(issue, rows).ok);
        QCOMPARE(issued(issue, drill), DocumentFixture::d("5"));
        QCOMPARE(collectorRows(issue), (QStringList{"A=3", "X=2"}));
        // A liquidated record or one of another warehouse cannot be picked.
        const int other = tool(2, "WIERTŁO", "A", "5");
        QVERIFY(!setReviewTool(tr(), doc, rows, 1, other, false));
    }

    // A return adds to ZWRACA, never above what is outstanding.
    void returnAddsUpToWhatIsOutstanding()
    {
        const int place = m_fx->place("HALA");
        const int drill = tool(1, "WIERTŁO", "A", "10");
        const int hammer = tool(1, "MŁOTEK", "M", "10");
        tool(1, "PIŁA", "S", "10");
        const int out = m_fx->document("WYDANIE", 1, m_person, kMarch.addDays(-3), place);
        m_fx->line(out, drill, "0", "3");
        m_fx->line(out, hammer, "0", "2");
        const int ret = m_fx->draft("ZWROT", 1, m_person, kMarch, place);
        QList<ReviewRow> rows = review(ret, "A,5\r\nM\r\nS\r\n");
        QCOMPARE(describe(rows),
                 (QStringList{"A:Zwrot przekracza wypożyczoną ilość:3.000:-", "M:Do zapisu:2.000:x",
                              "S:Nie wypożyczono temu pracownikowi:0:-"}));
        rows[0].quantity = DocumentFixture::d("3");
        const CollectorApplyResult r = apply(ret, rows);
        QVERIFY2(r.ok, qPrintable(r.refusal));
        QCOMPARE(r.savedRows, 2);
        QCOMPARE(m_fx->decimal(
                     QString("SELECT SUM(ZWRACA) FROM WYDP_ZWROT WHERE ZWROT_WYD_PK = %1 AND NARZ_PK = %2")
                         .arg(ret)
                         .arg(drill)),
                 DocumentFixture::d("3"));
        // One of the hammers was being returned by hand already: one is left for the collector.
        db::Statement st(tr(), "UPDATE WYDP_ZWROT SET ZWRACA = 1 WHERE ZWROT_WYD_PK = :W AND NARZ_PK = :N");
        st.bind("W", ret).bind("N", hammer);
        st.execute();
        QList<ReviewRow> again = review(ret, "M,2\r\n");
        QCOMPARE(describe(again), QStringList{"M:Zwrot przekracza wypożyczoną ilość:1.000:-"});
        again[0].quantity = DocumentFixture::d("1");
        QVERIFY(apply(ret, again).ok);
        QCOMPARE(m_fx->decimal(
                     QString("SELECT SUM(ZWRACA) FROM WYDP_ZWROT WHERE ZWROT_WYD_PK = %1 AND NARZ_PK = %2")
                         .arg(ret)
                         .arg(hammer)),
                 DocumentFixture::d("2"));
        // The save turns the rows into return lines.
        db::documents::SaveRequest save;
        save.kind = stelmar::documents::findDocumentKind("ZWROT");
        save.wydPk = ret;
        save.newDocument = true;
        save.magPk = 1;
        save.workingYear = 2010;
        QCOMPARE(refusalOf([&] { db::documents::saveDocument(tr(), save); }), QString());
        QCOMPARE(m_fx->decimal(QString("SELECT SUM(PRZYCHOD) FROM WYDP WHERE WYD_PK = %1").arg(ret)),
                 DocumentFixture::d("5"));
    }

    // Another workstation takes the stock after the review: "Zapisz" changes nothing and the rows
    // come back with the new stock.
    void stockTakenMeanwhile()
    {
        const int drill = tool(1, "WIERTŁO", "A", "4");
        const int hammer = tool(1, "MŁOTEK", "M", "4");
        tr().commit();
        const int issue = m_fx->draft("WYDANIE", 1, m_person, kMarch);
        const int byHand = m_fx->line(issue, hammer, "0", "1"); // the document's own work before the import
        QList<ReviewRow> rows = review(issue, "M\r\nA,3\r\n");
        QCOMPARE(describe(rows), (QStringList{"M:Do zapisu:3.000:x", "A:Do zapisu:4.000:x"}));
        {
            db::Attachment other = m_db->connectAgain();
            db::Transaction otr(other);
            DocumentFixture ofx(otr);
            const int elsewhere = ofx.document("WYDANIE", 1, m_person, kMarch);
            ofx.line(elsewhere, drill, "0", "2");
            otr.commit();
        }
        const CollectorApplyResult r = apply(issue, rows);
        QVERIFY(!r.ok);
        QVERIFY2(r.refusal.contains(QStringLiteral("zmienił się w międzyczasie")), qPrintable(r.refusal));
        QCOMPARE(describe(rows), (QStringList{"M:Do zapisu:3.000:x", "A:Za mało na stanie:2.000:-"}));
        QCOMPARE(lines(issue), 1);
        QCOMPARE(m_fx->count(QString("SELECT COUNT(*) FROM WYDP WHERE WYDP_PK = %1").arg(byHand)), 1);
        QCOMPARE(collectorRows(issue), QStringList{});
    }

    // "Zapisz" decides itself what may be stored: a tool liquidated since the review is not issued.
    void liquidatedSinceTheReview()
    {
        const int drill = tool(1, "WIERTŁO", "A", "4");
        const int issue = m_fx->draft("WYDANIE", 1, m_person, kMarch);
        QList<ReviewRow> rows = review(issue, "A\r\n");
        QVERIFY(rows[0].save);
        setLiquidated(drill, "T");
        const CollectorApplyResult r = apply(issue, rows);
        QVERIFY(!r.ok);
        QCOMPARE(describe(rows), QStringList{"A:Narzędzie zlikwidowane:0:-"});
        QCOMPARE(lines(issue), 0);
        QCOMPARE(collectorRows(issue), QStringList{});
    }

    // Every kind the collector fills issues the same way.
    void issueKinds_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char* k : {"WYDANIE", "KOREKTA_ZAKUPU", "LIKWIDACJA", "ZUZYCIE"})
            QTest::newRow(k) << k;
    }
    void issueKinds()
    {
        QFETCH(QString, kind);
        const int drill = tool(1, "WIERTŁO", "A", "4");
        const int doc = m_fx->draft(kind.toLatin1().constData(), 1, m_person, kMarch);
        QList<ReviewRow> rows = review(doc, "A;2;x\r\n", false, u';');
        QVERIFY(apply(doc, rows).ok);
        QCOMPARE(issued(doc, drill), DocumentFixture::d("2"));
    }

    void documentsItDoesNotFill_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("numbered");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("receipt") << "PRZYJECIE" << false << "dopisuje się tylko do wydań";
        QTest::newRow("transfer") << "Przeniesienie" << false << "dopisuje się tylko do wydań";
        QTest::newRow("a saved return") << "ZWROT" << true << "Zwrot jest już zapisany";
        QTest::newRow("a saved issue is fine") << "WYDANIE" << true << "";
    }
    void documentsItDoesNotFill()
    {
        QFETCH(QString, kind);
        QFETCH(bool, numbered);
        QFETCH(QString, refusal);
        const QByteArray k = kind.toLatin1();
        const int doc = numbered ? m_fx->document(k.constData(), 1, m_person, kMarch)
                                 : m_fx->draft(k.constData(), 1, m_person, kMarch);
        const QString got = refusalOf([&] { collectorDocument(tr(), doc); });
        QVERIFY2(refusal.isEmpty() ? got.isEmpty() : got.contains(refusal), qPrintable(got));
        QVERIFY(refusalOf([&] { collectorDocument(tr(), 999999); }).contains(QStringLiteral("nagłówek")));
    }
};

QTEST_GUILESS_MAIN(TestCollectorImport)
#include "tst_collectorimport.moc"

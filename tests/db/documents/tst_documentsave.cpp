#include "core/documents/documentkinds.h"
#include "core/documents/issuequantity.h"
#include "core/documents/stockrules.h"
#include "db/documents/derivedocuments.h"
#include "db/documents/documentlines.h"
#include "db/documents/documentnumbering.h"
#include "db/documents/documentsave.h"
#include "db/documents/exchangecards.h"
#include "db/documents/lotbalances.h"
#include "db/documents/returns.h"
#include "db/documents/stock.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "support/documentfixture.h"
#include "support/testdatabase.h"

#include <QTest>
#include <functional>

using namespace stelmar;
using namespace stelmar::db::documents;
using stelmar::documents::DocumentRefused;
using stelmar::documents::findDocumentKind;
using test::DocumentFixture;

namespace {

// Date for drafts and receipts where the test doesn't depend on the day.
const QDate kMarch(2010, 3, 1);

// Builds the request for a save. Pass isNew as true for the first successful save of a draft and
// false for saving it again; the tests rely on that difference for kept numbers and printouts.
SaveRequest request(const char* kindName, int wydPk, bool isNew, int magPk = 1)
{
    SaveRequest r;
    r.kind = findDocumentKind(QString::fromLatin1(kindName));
    r.wydPk = wydPk;
    r.newDocument = isNew;
    r.magPk = magPk;
    r.workingYear = 2010;
    return r;
}

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The refusal a save throws, empty when it saved.
QString refusalOf(const std::function<void()>& save)
{
    try {
        save();
    } catch (const DocumentRefused& e) {
        return e.text();
    }
    return {};
}

// Puts an integer into SQL text in place of %1. The text is read as Latin-1, so names with Polish
// letters can't be written in it.
QString q(const char* sql, int a)
{
    return QString::fromLatin1(sql).arg(a);
}

// The first arg call fills %1 and the second %2. An inserted integer contains no percent sign, so
// the second call can't hit text put in by the first.
QString q(const char* sql, int a, int b)
{
    return QString::fromLatin1(sql).arg(a).arg(b);
}

} // namespace

class TestDocumentSave : public QObject
{
    Q_OBJECT

private slots:
    void documentWithoutLinesRefused()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int issue = f.draft("WYDANIE", 1, f.person("KOWALSKI"), kMarch);
        // QFAIL leaves the test function if the save goes through. An exception other than
        // DocumentRefused isn't caught here, so it can't pass for the expected refusal.
        try {
            saveDocument(tr, request("WYDANIE", issue, true));
            QFAIL("saved without lines");
        } catch (const DocumentRefused& e) {
            QCOMPARE(e.text(), QString::fromUtf8(stelmar::documents::kNoLinesRefusal));
        }
        // The refusal must come without a number being stored, or the series would have a gap once
        // the draft is abandoned.
        QVERIFY(f.value(q("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1", issue)).isNull());
    }

    // Every line of a document is checked again by the save, whatever wrote it (the screen's bar,
    // "Dodaj", the collector, a program): the first line that breaks a rule refuses the whole save
    // with its message, and nothing is numbered or changed.
    void linesCheckedAtSave_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("przychod");
        QTest::addColumn<QString>("rozchod");
        QTest::addColumn<bool>("valueRecords");
        QTest::addColumn<bool>("belowStock");
        QTest::addColumn<int>("toolCase");    // 0 the tool, 1 an assembled tool, 2 a tool of warehouse 2
        QTest::addColumn<QString>("refusal"); // start of the message; empty: saved
        const QString low = text(stelmar::documents::kIssueQuantityRefusal);
        QTest::newRow("issue within stock") << "WYDANIE"
                                            << "0"
                                            << "2" << true << false << 0 << "";
        QTest::newRow("issue of the whole stock") << "WYDANIE"
                                                  << "0"
                                                  << "4.5" << true << false << 0 << "";
        QTest::newRow("9 of a stock of 5") << "WYDANIE"
                                           << "0"
                                           << "9" << true << false << 0 << low;
        QTest::newRow("9 of 5 without value records") << "WYDANIE"
                                                      << "0"
                                                      << "9" << false << false << 0 << low;
        QTest::newRow("9 of 5, below stock allowed") << "WYDANIE"
                                                     << "0"
                                                     << "9" << true << true << 0 << "";
        QTest::newRow("consumption above stock") << "ZUZYCIE"
                                                 << "0"
                                                 << "6" << true << false << 0 << low;
        QTest::newRow("liquidation above stock") << "LIKWIDACJA"
                                                 << "0"
                                                 << "5.001" << true << false << 0 << low;
        QTest::newRow("negative issue")
            << "WYDANIE"
            << "0"
            << "-3" << true << true << 0 << text(stelmar::documents::kNegativeQuantity);
        QTest::newRow("issue of 0") << "WYDANIE"
                                    << "0"
                                    << "0" << true << false << 0 << text(stelmar::documents::kZeroQuantity);
        QTest::newRow("negative receipt")
            << "PRZYJECIE"
            << "-2"
            << "0" << true << false << 0 << text(stelmar::documents::kNegativeQuantity);
        QTest::newRow("receipt") << "PRZYJECIE"
                                 << "2.125"
                                 << "0" << true << false << 0 << "";
        QTest::newRow("assembled tool as a line")
            << "WYDANIE"
            << "0"
            << "1" << true << true << 1 << text(stelmar::documents::kAssembledLine);
        QTest::newRow("tool of another warehouse")
            << "WYDANIE"
            << "0"
            << "1" << true << true << 2 << text(stelmar::documents::kToolOfAnotherWarehouse);
    }

    void linesCheckedAtSave()
    {
        QFETCH(QString, kind);
        QFETCH(QString, przychod);
        QFETCH(QString, rozchod);
        QFETCH(bool, valueRecords);
        QFETCH(bool, belowStock);
        QFETCH(int, toolCase);
        QFETCH(QString, refusal);
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        f.warehouse(2, 2);
        const int t = f.tool(1, "WIERTŁO", false, "3");
        const int lot = f.receipt(1, t, "5", "3", kMarch);
        int lineTool = t;
        if (toolCase == 1) {
            lineTool = f.tool(1, "ZESTAW");
            f.component(lineTool, t, "1");
        } else if (toolCase == 2) {
            lineTool = f.tool(2, "WIERTŁO");
        }
        const QByteArray kindName = kind.toLatin1();
        const int doc = f.draft(kindName.constData(), 1, f.person("KOWALSKI"), kMarch);
        // A good line first: the refusal names the line that breaks the rule.
        if (kind != u"PRZYJECIE")
            f.line(doc, t, "0", "0.5", "3", lot);
        f.line(doc, lineTool, przychod.toLatin1().constData(), rozchod.toLatin1().constData(), "3",
               kind == u"PRZYJECIE" ? std::nullopt : std::optional<int>(lot));
        SaveRequest rq = request(kindName.constData(), doc, true);
        rq.valueRecords = valueRecords;
        rq.belowStockAllowed = belowStock;
        const QString got = refusalOf([&] { saveDocument(tr, rq); });
        if (refusal.isEmpty()) {
            QVERIFY2(got.isEmpty(), qPrintable(got));
            QVERIFY(!f.value(q("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1", doc)).isNull());
            return;
        }
        QVERIFY2(got.startsWith(refusal), qPrintable(got));
        QVERIFY2(got.contains(toolCase == 1 ? u"ZESTAW" : u"WIERTŁO"), qPrintable(got)); // names the tool
        QVERIFY(f.value(q("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1", doc)).isNull());
        QCOMPARE(f.count(q("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1", doc)),
                 kind == u"PRZYJECIE" ? 1 : 2);
    }

    // With value records the stock is checked per lot: a lot cannot give more than it holds even
    // when the tool has more in another lot.
    void stockCheckedPerLot()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int t = f.tool(1, "FREZ");
        const int older = f.receipt(1, t, "2", "4", kMarch);
        f.receipt(1, t, "30", "5", kMarch.addDays(3));
        const int doc = f.draft("WYDANIE", 1, f.person("NOWAK"), kMarch.addDays(5));
        f.line(doc, t, "0", "3", "4", older);
        SaveRequest rq = request("WYDANIE", doc, true);
        rq.valueRecords = true;
        QVERIFY(refusalOf([&] {
                    saveDocument(tr, rq);
                }).startsWith(text(stelmar::documents::kIssueQuantityRefusal)));
        rq.valueRecords = false; // the tool record as a whole holds 32
        QCOMPARE(refusalOf([&] { saveDocument(tr, rq); }), QString());
    }

    // A site that confirms issues: a new issue is saved only with the employee's confirmation,
    // carried in the request; the badge is stored, a PIN never is; a saved issue being corrected
    // needs none.
    void confirmationCarriedByTheRequest_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QVariant>("badge");
        QTest::newRow("badge, not confirmed") << "T"
                                              << "WYDANIE" << false << false << QVariant();
        QTest::newRow("badge, confirmed") << "T"
                                          << "WYDANIE" << true << true << QVariant("0000ABCD");
        QTest::newRow("PIN, confirmed") << "P"
                                        << "ZUZYCIE" << true << true << QVariant();
        QTest::newRow("PIN, not confirmed") << "P"
                                            << "KOREKTA_ZAKUPU" << false << false << QVariant();
        QTest::newRow("no confirmation at the site") << "N"
                                                     << "WYDANIE" << false << true << QVariant();
        QTest::newRow("liquidation is never confirmed") << "T"
                                                        << "LIKWIDACJA" << false << true << QVariant();
    }

    void confirmationCarriedByTheRequest()
    {
        QFETCH(QString, mode);
        QFETCH(QString, kind);
        QFETCH(bool, confirmed);
        QFETCH(bool, saved);
        QFETCH(QVariant, badge);
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int t = f.tool(1, "SUWMIARKA");
        const int lot = f.receipt(1, t, "5", "1", kMarch);
        const QByteArray kindName = kind.toLatin1();
        const int doc = f.draft(kindName.constData(), 1, f.person("KOWALSKI"), kMarch);
        db::Statement(tr, q("UPDATE WYD SET KARTA_MAGN = 'WPISANE' WHERE WYD_PK = %1", doc)).execute();
        f.line(doc, t, "0", "1", "1", lot);
        SaveRequest rq = request(kindName.constData(), doc, true);
        rq.authorization = stelmar::documents::authorizationMode(mode);
        if (confirmed)
            rq.confirmation = mode == u"T" ? QStringLiteral("0000ABCD") : QString();
        const QString got = refusalOf([&] { saveDocument(tr, rq); });
        QCOMPARE(got.isEmpty(), saved);
        if (!saved) {
            QCOMPARE(got, text(stelmar::documents::kConfirmationMissing));
            QVERIFY(f.value(q("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1", doc)).isNull());
            return;
        }
        const QVariant stored = f.value(q("SELECT KARTA_MAGN FROM WYD WHERE WYD_PK = %1", doc));
        if (confirmed && badge.isNull())
            QVERIFY(stored.isNull()); // a PIN is never written into the document
        else if (confirmed)
            QCOMPARE(stored.toString(), badge.toString());
        // Corrected later: OK without a new confirmation.
        SaveRequest again = request(kindName.constData(), doc, false);
        again.authorization = rq.authorization;
        QCOMPARE(refusalOf([&] { saveDocument(tr, again); }), QString());
    }

    // A header without a number is numbered by the save whatever the caller says (the screen had
    // an older document current); a saved one keeps its number.
    void headerWithoutNumberIsNumbered()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int t = f.tool(1, "PILNIK");
        const int lot = f.receipt(1, t, "5", "1", kMarch);
        const int older = f.document("WYDANIE", 1, f.person("NOWAK"), kMarch);
        f.line(older, t, "0", "1", "1", lot);
        const int doc = f.draft("WYDANIE", 1, f.person("KOWALSKI"), kMarch);
        f.line(doc, t, "0", "1", "1", lot);
        const SaveOutcome out = saveDocument(tr, request("WYDANIE", doc, false));
        QVERIFY(!out.numbering.kept);
        QCOMPARE(out.numbering.number, 2);
        QCOMPARE(f.value(q("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1", doc)).toInt(), 2);
        QCOMPARE(out.printouts.size(), 1);
        QCOMPARE(f.decimal(q("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1", t)), Decimal::fromInt(3));
    }

    // An empty return is refused like any other empty document.
    void emptyReturnRefused()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int ret = f.draft("ZWROT", 1, f.person("KOWALSKI"), kMarch);
        QCOMPARE(refusalOf([&] { saveDocument(tr, request("ZWROT", ret, true)); }),
                 text(stelmar::documents::kNoLinesRefusal));
        QVERIFY(f.value(q("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1", ret)).isNull());
    }

    // A numbered document cannot move into another year's series: a Polish refusal instead of the
    // unique number index's error, before anything is written.
    void redatingIntoAnotherYear()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int t = f.tool(1, "PILNIK");
        const int lot = f.receipt(1, t, "5", "1", kMarch);
        const int doc = f.draft("WYDANIE", 1, f.person("KOWALSKI"), kMarch);
        f.line(doc, t, "0", "1", "1", lot);
        saveDocument(tr, request("WYDANIE", doc, true));
        const int other = f.draft("WYDANIE", 1, f.person("NOWAK"), QDate(2011, 2, 1));
        f.line(other, t, "0", "1", "1", lot);
        saveDocument(tr, request("WYDANIE", other, true)); // number 1 of 2011
        const QString expected = text(stelmar::documents::kYearChangeRefusal).arg(2010).arg(2011);
        QCOMPARE(yearChangeRefusal(tr, doc, QDate(2011, 1, 5)), expected);
        QCOMPARE(yearChangeRefusal(tr, doc, QDate(2010, 12, 31)), QString());
        // Re-dated behind the screen's back: the save refuses instead of the index error.
        db::Statement(tr, q("UPDATE WYD SET DATA = '2011-01-05' WHERE WYD_PK = %1", doc)).execute();
        QCOMPARE(refusalOf([&] { saveDocument(tr, request("WYDANIE", doc, false)); }), expected);
        QCOMPARE(f.value(q("SELECT ROK FROM WYD WHERE WYD_PK = %1", doc)).toInt(), 2010);
    }

    // The MM+ of a transfer follows its MM-: it is never saved or deleted on its own. Deleting
    // the MM- deletes the MM+ in the same transaction, unless what the MM+ brought has gone out
    // of the target warehouse since.
    void transferReceiptFollowsItsSource()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        f.warehouse(2, 2);
        const int t = f.tool(1, "WIERTARKA");
        f.receipt(1, t, "5", "100", kMarch);
        const auto transfer = [&](const char* qty) {
            const int mm = f.draft("Przeniesienie", 1, -1, kMarch);
            db::Statement(tr, q("UPDATE WYD SET DOMAG_PK = 2 WHERE WYD_PK = %1", mm)).execute();
            [&] { QVERIFY(allocateIssueLines(tr, mm, t, 1, true, DocumentFixture::d(qty)).ok); }();
            const SaveOutcome out = saveDocument(tr, request("Przeniesienie", mm, true));
            return std::pair<int, int>(mm, *out.transferReceipt);
        };
        const auto [mm, plus] = transfer("2");
        const int copy =
            f.value(q("SELECT NARZ_PK FROM NARZ WHERE NARZPRZ_PK = %1 AND MAG_PK = 2", t)).toInt();
        const QString readOnly = text(stelmar::documents::kDerivedReadOnly);
        QCOMPARE(refusalOf([&] { saveDocument(tr, request("Przeniesienie", plus, false)); }), readOnly);
        QCOMPARE(refusalOf([&] { deleteDocumentWithDerived(tr, plus, false); }), readOnly);
        QCOMPARE(f.count(q("SELECT COUNT(*) FROM WYD WHERE WYD_PK = %1", plus)), 1);

        // One drill issued from the target warehouse: the MM- cannot take the two back.
        const int issue = f.draft("WYDANIE", 2, f.person("KOWALSKI"), kMarch);
        f.line(issue, copy, "0", "1", "100",
               f.value(q("SELECT WYDP_PK_ZAKUP FROM WYDP WHERE WYD_PK = %1", plus)).toInt());
        const QString movedOn = refusalOf([&] { deleteDocumentWithDerived(tr, mm, false); });
        QCOMPARE(movedOn,
                 text(stelmar::documents::kDerivedStockMovedOn).arg(documentDisplayNumber(tr, plus)));
        QCOMPARE(f.count(q("SELECT COUNT(*) FROM WYD WHERE WYD_PK IN (%1, %2)", mm, plus)), 2);

        // Without that issue both documents go, and each warehouse has its stock back.
        db::Statement(tr, q("DELETE FROM WYD WHERE WYD_PK = %1", issue)).execute();
        const QSet<int> tools = deleteDocumentWithDerived(tr, mm, false);
        QCOMPARE(tools, (QSet<int>{t, copy}));
        QCOMPARE(f.count(q("SELECT COUNT(*) FROM WYD WHERE WYD_PK IN (%1, %2)", mm, plus)), 0);
        QCOMPARE(toolBalance(tr, t), Decimal::fromInt(5));
        QCOMPARE(toolBalance(tr, copy), Decimal());
    }

    // A return that was passed on or liquidated takes the documents made from it along when it is
    // deleted; the liquidated unique tools are in stock again.
    void deletedReturnTakesItsDerivedDocuments_data()
    {
        QTest::addColumn<bool>("liquidate");
        QTest::newRow("passed on") << false;
        QTest::newRow("liquidated") << true;
    }

    void deletedReturnTakesItsDerivedDocuments()
    {
        QFETCH(bool, liquidate);
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        f.warehouse(2, 2);
        if (!liquidate)
            f.setFollowOn(1, 2);
        const int kont = f.person("KOWALSKI");
        const int t = f.tool(1, "MIKROMETR", true);
        const int lot = f.receipt(1, t, "1", "50", kMarch);
        const int issue = f.document("WYDANIE", 1, kont, kMarch);
        f.line(issue, t, "0", "1", "50", lot);
        const int ret = f.draft("ZWROT", 1, kont, kMarch.addDays(2));
        f.line(ret, t, "1", "0", "50", lot);
        SaveRequest rq = request("ZWROT", ret, true);
        rq.createLiquidation = liquidate;
        const SaveOutcome out = saveDocument(tr, rq);
        QCOMPARE(bool(out.liquidation), liquidate);
        QCOMPARE(bool(out.onward), !liquidate);
        const int before = f.count("SELECT COUNT(*) FROM WYD");
        deleteDocumentWithDerived(tr, ret, false);
        QCOMPARE(f.count("SELECT COUNT(*) FROM WYD"), before - (liquidate ? 2 : 3));
        QVERIFY(f.value(q("SELECT ZLIKWIDOWANE FROM NARZ WHERE NARZ_PK = %1", t)).toString() != u"T");
        QCOMPARE(toolBalance(tr, t), Decimal()); // with the employee again
        // Nothing is left in the follow-on warehouse.
        QCOMPARE(f.decimal("SELECT COALESCE(SUM(S.ILOSC), 0) FROM NARZ_PARTIE_STAN S JOIN NARZ N ON "
                           "N.NARZ_PK = S.NARZ_PK WHERE N.MAG_PK = 2"),
                 Decimal());
    }

    // The worn-tool card is saved through its service: employee, tool and kind of damage required,
    // the quantity above 0 and at most what the lot holds; a new card is numbered in the year of
    // its date.
    void exchangeCardRules_data()
    {
        QTest::addColumn<bool>("employee");
        QTest::addColumn<bool>("tool");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("saved") << true << true << "N"
                               << "4"
                               << "";
        QTest::newRow("no employee") << false << true << "N"
                                     << "1"
                                     << "Musisz wybrać kontrahenta!";
        QTest::newRow("no tool") << true << false << "N"
                                 << "1"
                                 << "Musisz wybrać narzędzie!";
        QTest::newRow("no kind of damage") << true << true << ""
                                           << "1"
                                           << "Musisz wybrać rodzaj zniszczenia!";
        QTest::newRow("quantity 0") << true << true << "P"
                                    << "0" << text(kExchangeCardQuantityRefusal);
        QTest::newRow("quantity -3") << true << true << "P"
                                     << "-3" << text(kExchangeCardQuantityRefusal);
        QTest::newRow("9 of 4") << true << true << "S"
                                << "9" << text(stelmar::documents::kIssueQuantityRefusal);
    }

    void exchangeCardRules()
    {
        QFETCH(bool, employee);
        QFETCH(bool, tool);
        QFETCH(QString, damage);
        QFETCH(QString, quantity);
        QFETCH(QString, refusal);
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int t = f.tool(1, "NÓŻ TOKARSKI");
        const int lot = f.receipt(1, t, "4", "12", kMarch);
        // The working year is 2010; the card is dated in 2011, where one card exists already.
        const QDate date(2011, 1, 10);
        const int earlier = f.document("WYDANIE", 1, f.person("NOWAK"), date);
        db::Statement(tr, q("UPDATE WYD SET RODZAJ = 'KZ' WHERE WYD_PK = %1", earlier)).execute();
        const int card = int(db::nextGeneratorValue(tr, "GEN_WYD_PK"));
        db::Statement head(
            tr, "INSERT INTO WYD (WYD_PK, ROZCHOD, RODZAJ, DOKUMENT, KONT_PK, DATA, TERMIN, MAG_PK, "
                "ROK, RODZAJ_DOK_PK, RODZAJ_ZNISZCZENIA) VALUES (:ID, 'T', 'KZ', :NR, :K, :D, :D, 1, "
                ":ROK, :RD, :Z)");
        head.bind("ID", card)
            .bind("NR", exchangeCardNumber(tr, 1, date, true, 1, 2010))
            .bind("K", employee ? f.person("KOWALSKI") : -1)
            .bind("D", date)
            .bind("ROK", date.year())
            .bind("RD", exchangeCardKindRow(tr))
            .bind("Z", damage.isEmpty() ? QVariant() : QVariant(damage));
        head.execute();
        ExchangeCardLine line;
        line.wydPk = card;
        line.narzPk = tool ? t : 0;
        line.quantity = *Decimal::fromString(quantity);
        line.lot = lot;
        line.price = Decimal::fromInt(12);
        const QString got = refusalOf([&] { saveExchangeCard(tr, line); });
        if (!refusal.isEmpty()) {
            QVERIFY2(got.startsWith(refusal), qPrintable(got));
            QCOMPARE(f.count(q("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1", card)), 0);
            QCOMPARE(lotBalance(tr, t, lot), Decimal::fromInt(4));
            return;
        }
        QVERIFY2(got.isEmpty(), qPrintable(got));
        QCOMPARE(f.value(q("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1", card)).toInt(), 2);
        QCOMPARE(f.value(q("SELECT ROK FROM WYD WHERE WYD_PK = %1", card)).toInt(), 2011);
        QCOMPARE(lotBalance(tr, t, lot), Decimal());
        // Corrected to more than the lot held: refused, the card keeps its 4.
        line.quantity = Decimal::fromInt(5);
        QVERIFY(refusalOf([&] {
                    saveExchangeCard(tr, line);
                }).startsWith(text(stelmar::documents::kIssueQuantityRefusal)));
        QCOMPARE(f.decimal(q("SELECT ROZCHOD FROM WYDP WHERE WYD_PK = %1", card)), Decimal::fromInt(4));
        QCOMPARE(f.value(q("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1", card)).toInt(), 2);
    }

    // Rows loaded for one party are not returned under another: the save checks what the return's
    // own party holds. "Zwróc wszystko" gives every unique tool's row its days.
    void returnRowsBelongToTheParty()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int a = f.person("ADAMSKI");
        const int b = f.person("BANAŚ");
        const int t = f.tool(1, "SUWMIARKA", true);
        const int lot = f.receipt(1, t, "1", "40", kMarch);
        f.line(f.document("WYDANIE", 1, a, kMarch), t, "0", "1", "40", lot);
        const int ret = f.draft("ZWROT", 1, a, kMarch.addDays(10));
        QCOMPARE(loadOutstandingLoans(tr, ret, a, 1, std::nullopt), 1);
        returnEverything(tr, ret);
        const QList<OutstandingLoan> rows = outstandingLoans(tr, ret);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().liczbaDni, std::optional<int>(10)); // without the cursor entering it
        db::Statement(tr, q("UPDATE WYD SET KONT_PK = %1 WHERE WYD_PK = %2", b, ret)).execute();
        QCOMPARE(refusalOf([&] { saveDocument(tr, request("ZWROT", ret, true)); }),
                 text(stelmar::documents::kReturnTooMuch));
        QCOMPARE(f.count(q("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1", ret)), 0);
        db::Statement(tr, q("UPDATE WYD SET KONT_PK = %1 WHERE WYD_PK = %2", a, ret)).execute();
        QCOMPARE(refusalOf([&] { saveDocument(tr, request("ZWROT", ret, true)); }), QString());
        QCOMPARE(f.value(q("SELECT LICZBA_DNI FROM WYDP WHERE WYD_PK = %1", ret)).toInt(), 10);
        // Thrown away for another party: nothing is left to be turned into lines.
        const int next = f.draft("ZWROT", 1, a, kMarch.addDays(11));
        loadOutstandingLoans(tr, next, a, 1, std::nullopt);
        discardOutstandingLoans(tr, next);
        QVERIFY(outstandingLoans(tr, next).isEmpty());
    }

    // A saved issue: numbered, its stock recounted, its year reported.
    void issueSaved()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int t = f.tool(1, "WIERTŁO");
        f.receipt(1, t, "5", "1", kMarch);
        // Dated 2011 although the request carries the working year 2010. The outcome below must
        // report 2011, so the year follows the date of the document.
        const int issue = f.draft("WYDANIE", 1, f.person("KOWALSKI"), QDate(2011, 1, 3));
        // Allocates 2 of the 5 pieces received, which leaves the stock of 3 expected after the
        // save.
        QVERIFY(allocateIssueLines(tr, issue, t, 1, true, Decimal::fromInt(2)).ok);
        const SaveOutcome out = saveDocument(tr, request("WYDANIE", issue, true));
        // The same Transaction object goes on being used after the commit, by the checks and by
        // the second save.
        tr.commit();
        QCOMPARE(out.numbering.number, 1);
        QCOMPARE(out.year, 2011);
        QCOMPARE(f.decimal(q("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1", t)), Decimal::fromInt(3));
        QCOMPARE(out.printouts.size(), 1);
        // Saved again: the number stays, nothing printed.
        const SaveOutcome again = saveDocument(tr, request("WYDANIE", issue, false));
        QVERIFY(again.numbering.kept);
        QCOMPARE(again.numbering.number, 1);
        QCOMPARE(f.value(q("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1", issue)).toInt(), 1);
        QVERIFY(again.printouts.isEmpty());
    }

    // A price typed on a receipt line goes into its lot at once and into the tool record at the
    // save: the record stays free for other workstations' saves while the receipt is typed.
    void receiptPriceReachesTheCardAtTheSave()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int t = f.tool(1, "SUWMIARKA", false, "1");
        tr.commit();
        const int receipt = f.draft("PRZYJECIE", 1, f.person("HURTOWNIA"), kMarch);
        const int first = f.line(receipt, t, "2", "0", "0");
        setLotPrice(tr, first, DocumentFixture::d("7.50"));
        const int second = f.line(receipt, t, "1", "0", "0");
        setLotPrice(tr, second, DocumentFixture::d("8.25"));
        {
            db::Attachment other = db.connectAgain();
            db::TransactionOptions noWait;
            noWait.lockTimeoutSeconds = 0;
            db::Transaction lockTr(other, noWait);
            db::Statement lock(
                lockTr, QStringLiteral("SELECT NARZ_PK FROM NARZ WHERE NARZ_PK = %1 WITH LOCK").arg(t));
            lock.execute();
            QVERIFY(lock.next());
            lock.close();
            lockTr.commit();
        }
        QCOMPARE(f.decimal(QStringLiteral("SELECT CENA FROM NARZ WHERE NARZ_PK = %1").arg(t)),
                 DocumentFixture::d("1"));
        saveDocument(tr, request("PRZYJECIE", receipt, true));
        tr.commit();
        QCOMPARE(f.decimal(QStringLiteral("SELECT CENA FROM NARZ WHERE NARZ_PK = %1").arg(t)),
                 DocumentFixture::d("8.25"));
        QCOMPARE(f.decimal(QStringLiteral("SELECT CENA_ZAKUPU FROM WYDP WHERE WYDP_PK = %1").arg(first)),
                 DocumentFixture::d("7.50"));
    }

    // The return lists only what the chosen person holds at each place of this warehouse.
    void placesOfAReturn()
    {
        // Five issues and one return set up a case for each reason to leave a place out: another
        // warehouse, another person, nothing outstanding.
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        f.warehouse(2, 2);
        const int t = f.tool(1, "KLUCZ");
        const int t2 = f.tool(2, "KLUCZ");
        f.receipt(1, t, "10", "1", kMarch);
        f.receipt(2, t2, "10", "1", kMarch);
        const int kowalski = f.person("KOWALSKI");
        const int nowak = f.person("NOWAK");
        const int hala = f.place("HALA A");
        const int biuro = f.place("BIURO");
        const int narzedziownia = f.place("NARZĘDZIOWNIA");
        const int zwrocone = f.place("ZWRÓCONE");
        f.line(f.document("WYDANIE", 1, kowalski, kMarch, hala), t, "0", "1");
        f.line(f.document("WYDANIE", 1, kowalski, kMarch, biuro), t, "0", "2");
        // Only the warehouse keeps this place out of the result for warehouse 1, as person and
        // outstanding quantity would qualify.
        f.line(f.document("WYDANIE", 2, kowalski, kMarch, narzedziownia), t2, "0", "1"); // other warehouse
        f.line(f.document("WYDANIE", 1, nowak, kMarch, narzedziownia), t, "0", "1");     // other person
        f.line(f.document("WYDANIE", 1, kowalski, kMarch, zwrocone), t, "0", "1");
        // One piece out and one back at the same place leaves 0 outstanding, so the place isn't
        // offered although documents mention it.
        f.line(f.document("ZWROT", 1, kowalski, kMarch, zwrocone), t, "1", "0"); // all returned
        const QList<Place> places = returnPlaces(tr, kowalski, 1);
        QStringList names;
        for (const Place& p : places)
            names << p.name;
        // The result is sorted by name: HALA A was created before BIURO but comes second.
        QCOMPARE(names, (QStringList{"BIURO", "HALA A"}));
        QCOMPARE(returnPlaces(tr, nowak, 1).size(), 1);
        // The loan of this person is in warehouse 1, so asking for warehouse 2 gives an empty
        // list.
        QCOMPARE(returnPlaces(tr, nowak, 2).size(), 0);
    }

    // "Zwróc wszystko" then OK: every outstanding row becomes a return line and nothing is left
    // for the next return.
    void returnEverythingLeavesNothing()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int t = f.tool(1, "KLUCZ");
        const int u = f.tool(1, "ŚRUBOKRĘT");
        // Three lots with different prices make it visible whether a returned piece goes back to
        // the lot it was issued from.
        const int lotT = f.receipt(1, t, "5", "2", kMarch);
        const int lotU1 = f.receipt(1, u, "1", "3", kMarch);
        const int lotU2 = f.receipt(1, u, "5", "4", kMarch);
        const int kowalski = f.person("KOWALSKI");
        const int hala = f.place("HALA");
        const int issue = f.document("WYDANIE", 1, kowalski, kMarch, hala);
        f.line(issue, t, "0", "3", "2", lotT);
        f.line(issue, u, "0", "1", "3", lotU1);
        f.line(issue, u, "0", "2", "4", lotU2);
        // Same person and tool but another place. It must not be loaded for HALA, and its piece
        // stays out when the stock is compared below.
        f.line(f.document("WYDANIE", 1, kowalski, kMarch, f.place("INNE")), t, "0", "1", "2", lotT);

        const int ret = f.draft("ZWROT", 1, kowalski, QDate(2010, 3, 2), hala);
        // One row for each issued lot at HALA: 3 pieces from lotT, 1 from lotU1 and 2 from lotU2.
        // The row count is 3, not the 6 pieces.
        QCOMPARE(loadOutstandingLoans(tr, ret, kowalski, 1, hala), 3);
        QCOMPARE(loadOutstandingLoans(tr, ret, kowalski, 1, hala), 3); // loaded once
        // Sets the returned quantities in the work rows; the lines in WYDP come into being with
        // the save that follows.
        returnEverything(tr, ret);
        const SaveOutcome out = saveDocument(tr, request("ZWROT", ret, true));
        tr.commit();
        QCOMPARE(out.numbering.number, 1);
        // A successful save empties the work rows of this return, so they can't be turned into
        // lines a second time.
        QCOMPARE(f.count(q("SELECT COUNT(*) FROM WYDP_ZWROT WHERE ZWROT_WYD_PK = %1", ret)), 0);
        QCOMPARE(f.count(q("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1", ret)), 3);
        // The tool was issued from two lots. Asking for lotU2 alone must give its 2 pieces, which
        // shows that the return line keeps the lot of the issue.
        QCOMPARE(f.decimal(q("SELECT SUM(PRZYCHOD) FROM WYDP WHERE WYD_PK = %1 AND WYDP_PK_ZAKUP = %2", ret,
                             lotU2)),
                 Decimal::fromInt(2));
        // First tool: 5 received - 3 - 1 issued + 3 returned = 4, the piece at INNE still being
        // out.
        QCOMPARE(f.decimal(q("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1", t)), Decimal::fromInt(4));
        // Second tool: 1 + 5 received - 1 - 2 issued + 3 returned = 6, so its full stock is back.
        QCOMPARE(f.decimal(q("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1", u)), Decimal::fromInt(6));

        const int next = f.draft("ZWROT", 1, kowalski, QDate(2010, 3, 3), hala);
        QCOMPARE(loadOutstandingLoans(tr, next, kowalski, 1, hala), 0);
    }

    // More than outstanding is refused on the row and again at OK.
    void returnMoreThanIssuedRefused()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int t = f.tool(1, "KLUCZ");
        const int lot = f.receipt(1, t, "5", "2", kMarch);
        const int kowalski = f.person("KOWALSKI");
        // Three pieces are outstanding, which makes 2 an allowed quantity and 4 a refused one.
        f.line(f.document("WYDANIE", 1, kowalski, kMarch, 1), t, "0", "3", "2", lot);
        const int ret = f.draft("ZWROT", 1, kowalski, kMarch, 1);
        loadOutstandingLoans(tr, ret, kowalski, 1, 1);
        const int row = outstandingLoans(tr, ret).at(0).key;
        QVERIFY(setReturnQuantity(tr, row, Decimal::fromInt(2)));
        QVERIFY(!setReturnQuantity(tr, row, Decimal::fromInt(4)));
        QCOMPARE(outstandingLoans(tr, ret).at(0).zwraca, Decimal::fromInt(2)); // keeps its value
        // Writes the quantity straight into the table, past the check in setReturnQuantity, so
        // that the separate check made by saveDocument is reached.
        db::Statement(tr, q("UPDATE WYDP_ZWROT SET ZWRACA = 4 WHERE WYDP_ZWROT_PK = %1", row)).execute();
        try {
            saveDocument(tr, request("ZWROT", ret, true));
            QFAIL("returned more than issued");
        } catch (const DocumentRefused& e) {
            QCOMPARE(e.text(), QString::fromUtf8(stelmar::documents::kReturnTooMuch));
        }
        // After the refusal the return has no lines and no number, but its work row is still
        // there, so the user can correct the quantity and try again.
        QCOMPARE(f.count(q("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1", ret)), 0);
        QCOMPARE(f.count(q("SELECT COUNT(*) FROM WYDP_ZWROT WHERE ZWROT_WYD_PK = %1", ret)), 1);
        QVERIFY(f.value(q("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1", ret)).isNull());
    }

    void distributeOverLots()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int t = f.tool(1, "KLUCZ");
        const int lotA = f.receipt(1, t, "5", "2", kMarch);
        const int lotB = f.receipt(1, t, "5", "3", kMarch);
        const int kowalski = f.person("KOWALSKI");
        const int issue = f.document("WYDANIE", 1, kowalski, kMarch, 1);
        // Two lots are out, 3 + 2 = 5 pieces in all. Returning 4 exceeds either lot alone and has
        // to be spread, while 6 can't be placed at all.
        f.line(issue, t, "0", "3", "2", lotA);
        f.line(issue, t, "0", "2", "3", lotB);
        const int ret = f.draft("ZWROT", 1, kowalski, kMarch, 1);
        loadOutstandingLoans(tr, ret, kowalski, 1, 1);
        QVERIFY(distributeReturnQuantity(tr, ret, t, Decimal::fromInt(4)));
        Decimal total;
        // Only the sum is compared. The test doesn't fix how the 4 pieces are divided between the
        // two lots.
        for (const OutstandingLoan& r : outstandingLoans(tr, ret))
            total += r.zwraca;
        QCOMPARE(total, Decimal::fromInt(4));
        QVERIFY(!distributeReturnQuantity(tr, ret, t, Decimal::fromInt(6)));
    }

    // A unique tool issued on 1 March and returned on 11 March stores 10 days; a later issue
    // before the return counts from its own date.
    void daysOfAUniqueTool_data()
    {
        // The expected days are date differences: 11 March - 1 March = 10, and 11 March - 8 March
        // = 3 when the tool was issued again.
        QTest::addColumn<bool>("reissued");
        QTest::addColumn<int>("days");
        QTest::newRow("1 March to 11 March") << false << 10;
        QTest::newRow("issued again on 8 March") << true << 3;
    }
    void daysOfAUniqueTool()
    {
        QFETCH(bool, reissued);
        QFETCH(int, days);
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int t = f.tool(1, "MIKROMETR", true);
        const int lot = f.receipt(1, t, "1", "100", QDate(2010, 2, 1));
        const int kowalski = f.person("KOWALSKI");
        f.line(f.document("WYDANIE", 1, kowalski, QDate(2010, 3, 1), 1), t, "0", "1", "100", lot);
        // The return on 5 March closes the first loan, so its days must not be added to those of
        // the second.
        if (reissued) {
            f.line(f.document("ZWROT", 1, kowalski, QDate(2010, 3, 5), 1), t, "1", "0", "100", lot);
            f.line(f.document("WYDANIE", 1, kowalski, QDate(2010, 3, 8), 1), t, "0", "1", "100", lot);
        }
        const QDate returnDate(2010, 3, 11);
        const int ret = f.draft("ZWROT", 1, kowalski, returnDate, 1);
        loadOutstandingLoans(tr, ret, kowalski, 1, 1);
        const int row = outstandingLoans(tr, ret).at(0).key;
        // The day count is checked twice: here as the result of the call, and after the save as
        // LICZBA_DNI in the stored return line.
        QCOMPARE(applyUniqueToolDays(tr, row, returnDate), std::optional<int>(days));
        returnEverything(tr, ret);
        saveDocument(tr, request("ZWROT", ret, true));
        QCOMPARE(f.value(q("SELECT LICZBA_DNI FROM WYDP WHERE WYD_PK = %1", ret)).toInt(), days);
        // Not a unique tool: no days.
        const int plain = f.tool(1, "WKRĘT");
        // The expected value is an empty optional, which is different from 0: a unique tool
        // returned on the day of issue could have 0 days.
        QCOMPARE(uniqueToolDays(tr, plain, returnDate), std::optional<int>());
    }

    // Saving a liquidation marks its unique tools liquidated.
    void liquidationMarksUniqueTools()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int unique = f.tool(1, "MIKROMETR", true);
        const int lot = f.receipt(1, unique, "1", "100", kMarch);
        // The contact key 4 is the entry named LIKWIDACJA, the same one that returnLiquidated
        // expects on a generated liquidation.
        const int l = f.draft("LIKWIDACJA", 1, 4, kMarch);
        f.line(l, unique, "0", "1", "100", lot);
        saveDocument(tr, request("LIKWIDACJA", l, true));
        QCOMPARE(f.value(q("SELECT ZLIKWIDOWANE FROM NARZ WHERE NARZ_PK = %1", unique)).toString(),
                 QString("T"));
        // The only piece received goes out with the liquidation: 1 - 1 = 0.
        QCOMPARE(f.decimal(q("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1", unique)), Decimal::fromInt(0));
    }

    // A return saved with "Utwórz dokument likwidacji": a liquidation mirrors it, its unique
    // tools are liquidated, a second save refreshes the same liquidation, and the return is not
    // passed on to the follow-on warehouse (its tools would leave the stock twice).
    void returnLiquidated_data()
    {
        // Both rows run the same setup, so the difference in the outcome comes from the
        // liquidation flag alone.
        QTest::addColumn<bool>("liquidate");
        QTest::newRow("liquidated: stays") << true;
        QTest::newRow("not liquidated: passed on") << false;
    }
    void returnLiquidated()
    {
        QFETCH(bool, liquidate);
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        f.warehouse(2, 2);
        // The follow-on warehouse is set for both rows. Without it the liquidated return would
        // have nowhere to be passed on to, and the absence of MM documents would prove nothing.
        f.setFollowOn(1, 2);
        const int t = f.tool(1, "MIKROMETR", true);
        const int lot = f.receipt(1, t, "1", "100", kMarch);
        const int kowalski = f.person("KOWALSKI");
        f.line(f.document("WYDANIE", 1, kowalski, kMarch, 1), t, "0", "1", "100", lot);
        const int ret = f.draft("ZWROT", 1, kowalski, QDate(2010, 3, 11), 1);
        loadOutstandingLoans(tr, ret, kowalski, 1, 1);
        returnEverything(tr, ret);
        SaveRequest rq = request("ZWROT", ret, true);
        rq.createLiquidation = liquidate;
        const SaveOutcome out = saveDocument(tr, rq);
        tr.commit();
        // Failures of the follow-up documents don't throw but come back as text in the outcome, so
        // both texts have to be checked explicitly.
        QVERIFY(out.liquidationError.isEmpty());
        QVERIFY(out.onwardError.isEmpty());
        // Passing on creates a pair, one MM- and one MM+, hence 2 or none.
        QCOMPARE(f.count("SELECT COUNT(*) FROM WYD WHERE RODZAJ IN ('MM-', 'MM+')"), liquidate ? 0 : 2);
        QCOMPARE(out.liquidation.has_value(), liquidate);
        QCOMPARE(out.onward.has_value(), !liquidate);
        // Records of the same tool in different warehouses share NARZPRZ_PK, so the condition on
        // MAG_PK finds the copy and not the original.
        const int copies = f.count(q("SELECT COUNT(*) FROM NARZ WHERE NARZPRZ_PK = %1 AND MAG_PK = 2", t));
        if (liquidate) {
            const int l = *out.liquidation;
            // WYD_LINK_PK of the return holds the key of its liquidation, which ties the two
            // documents together.
            QCOMPARE(f.value(q("SELECT WYD_LINK_PK FROM WYD WHERE WYD_PK = %1", ret)).toInt(), l);
            QCOMPARE(f.value(q("SELECT RODZAJ FROM WYD WHERE WYD_PK = %1", l)).toString(), QString("L"));
            QCOMPARE(f.value(q("SELECT KONT_PK FROM WYD WHERE WYD_PK = %1", l)).toInt(), 4); // "LIKWIDACJA"
            QCOMPARE(f.value(q("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1", l)).toInt(), 1);
            QCOMPARE(f.decimal(q("SELECT SUM(ROZCHOD) FROM WYDP WHERE WYD_PK = %1", l)), Decimal::fromInt(1));
            QCOMPARE(f.value(q("SELECT ZLIKWIDOWANE FROM NARZ WHERE NARZ_PK = %1", t)).toString(),
                     QString("T"));
            // Received 1, issued 1, returned 1, liquidated 1: 1 - 1 + 1 - 1 = 0.
            QCOMPARE(f.decimal(q("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1", t)), Decimal::fromInt(0));
            QCOMPARE(copies, 0);
            QCOMPARE(out.printouts.last().kindName, QString("LIKWIDACJA"));
            // Saved again with the box: the same liquidation, refreshed, keeping its number.
            const SaveOutcome again = saveDocument(tr, [&] {
                // The first request had isNew set. This one describes the return as already saved
                // and asks for the liquidation again.
                SaveRequest r = request("ZWROT", ret, false);
                r.createLiquidation = true;
                return r;
            }());
            QCOMPARE(*again.liquidation, l);
            QCOMPARE(f.count("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'L'"), 1);
            // The refresh must replace the lines of the liquidation. If it added them there would
            // be 2 here, and the tool would leave the stock twice.
            QCOMPARE(f.count(q("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1", l)), 1);
            // Saved again without the box: still not passed on.
            const SaveOutcome plain = saveDocument(tr, request("ZWROT", ret, false));
            // The follow-on warehouse is still set and the box is off, yet the return must not be
            // passed on, as its tool has already left through the liquidation.
            QVERIFY(!plain.onward);
            QCOMPARE(f.count("SELECT COUNT(*) FROM WYD WHERE RODZAJ IN ('MM-', 'MM+')"), 0);
        } else {
            // The onward MM- takes the returned tool out of warehouse 1, the MM+ brings it into
            // a copy of its record in warehouse 2.
            QCOMPARE(copies, 1);
            const int copy =
                f.value(q("SELECT NARZ_PK FROM NARZ WHERE NARZPRZ_PK = %1 AND MAG_PK = 2", t)).toInt();
            // In warehouse 1 the count is 1 - 1 + 1 - 1 = 0, the last piece going out with the
            // MM-; the MM+ adds it to the copy.
            QCOMPARE(f.decimal(q("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1", t)), Decimal::fromInt(0));
            QCOMPARE(f.decimal(q("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1", copy)), Decimal::fromInt(1));
            // The return links to the MM- of the pair, not to the MM+, and DOMAG_PK records the
            // warehouse it was passed on to.
            QCOMPARE(f.value(q("SELECT WYD_LINK_PK FROM WYD WHERE WYD_PK = %1", ret)).toInt(),
                     out.onward->mmMinus);
            QCOMPARE(f.value(q("SELECT DOMAG_PK FROM WYD WHERE WYD_PK = %1", ret)).toInt(), 2);
            // Saved again: the same two documents, refreshed.
            const SaveOutcome again = saveDocument(tr, request("ZWROT", ret, false));
            QCOMPARE(again.onward->mmMinus, out.onward->mmMinus);
            QCOMPARE(again.onward->mmPlus, out.onward->mmPlus);
            QCOMPARE(f.count("SELECT COUNT(*) FROM WYD WHERE RODZAJ IN ('MM-', 'MM+')"), 2);
            // Still 1: had the second save added lines to the MM+ instead of refreshing them, the
            // copy would show 2.
            QCOMPARE(f.decimal(q("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1", copy)), Decimal::fromInt(1));
        }
    }

    // A transfer of a tool the target warehouse never had: the record is copied there sharing
    // NARZPRZ_PK, the MM+ brings the quantity in; a deleted MM- line takes its MM+ line with it
    // and the next save rebuilds the MM+ lines.
    void transfer()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        f.warehouse(2, 3);
        const int t = f.tool(1, "SUWMIARKA", false, "7");
        const int u = f.tool(1, "KĄTOWNIK", false, "8");
        const int lot = f.receipt(1, t, "5", "7", kMarch);
        f.receipt(1, u, "5", "8", kMarch);
        const int mm = f.draft("Przeniesienie", 1, -1, kMarch);
        // The draft call takes no target warehouse, so it is written directly. It has to be there
        // before the save, which creates the MM+ for that warehouse.
        db::Statement(tr, q("UPDATE WYD SET DOMAG_PK = 2 WHERE WYD_PK = %1", mm)).execute();
        QVERIFY(allocateIssueLines(tr, mm, t, 1, true, Decimal::fromInt(2)).ok);
        // The key of the line is kept for two later steps: comparing it with the link in the MM+
        // line, and deleting the line.
        const int first = f.value(q("SELECT MIN(WYDP_PK) FROM WYDP WHERE WYD_PK = %1", mm)).toInt();
        const SaveOutcome out = saveDocument(tr, request("Przeniesienie", mm, true));
        tr.commit();
        QVERIFY(out.transferReceipt);
        const int plus = *out.transferReceipt;
        QCOMPARE(documentDisplayNumber(tr, mm), QString("MM- 1/2010"));
        QCOMPARE(documentDisplayNumber(tr, plus), QString("MM+ 1/2010/3"));
        // The two documents point at each other through WYD_LINK_PK, and the DOMAG_PK of the MM+
        // names the source, warehouse 1.
        QCOMPARE(f.value(q("SELECT WYD_LINK_PK FROM WYD WHERE WYD_PK = %1", mm)).toInt(), plus);
        QCOMPARE(f.value(q("SELECT WYD_LINK_PK FROM WYD WHERE WYD_PK = %1", plus)).toInt(), mm);
        QCOMPARE(f.value(q("SELECT DOMAG_PK FROM WYD WHERE WYD_PK = %1", plus)).toInt(), 1);
        QCOMPARE(f.value(q("SELECT NR_ROZCHODU FROM WYD WHERE WYD_PK = %1", mm)).toString(), QString("1"));
        const int copy =
            f.value(q("SELECT NARZ_PK FROM NARZ WHERE NARZPRZ_PK = %1 AND MAG_PK = 2", t)).toInt();
        // A query without a result converts to 0, so the first condition shows that a record
        // exists in warehouse 2, the second that it isn't the original.
        QVERIFY(copy != 0 && copy != t);
        QCOMPARE(f.value(q("SELECT NAZWA FROM NARZ WHERE NARZ_PK = %1", copy)).toString(),
                 QString("SUWMIARKA"));
        QCOMPARE(f.value(q("SELECT TERMIN_KONTR FROM NARZ WHERE NARZ_PK = %1", copy)).toDate(),
                 QDate(2011, 5, 1));
        // Two of the 5 pieces moved: 2 in the copy and 5 - 2 = 3 left at the source.
        QCOMPARE(f.decimal(q("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1", copy)), Decimal::fromInt(2));
        QCOMPARE(f.decimal(q("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1", t)), Decimal::fromInt(3));
        // The MM+ line remembers the MM- line it mirrors and keeps the lot and the purchase price
        // of 7, so the origin of the pieces survives the transfer.
        QCOMPARE(f.value(q("SELECT WYDP_LINK_PK FROM WYDP WHERE WYD_PK = %1", plus)).toInt(), first);
        QCOMPARE(f.value(q("SELECT WYDP_PK_ZAKUP FROM WYDP WHERE WYD_PK = %1", plus)).toInt(), lot);
        QCOMPARE(f.decimal(q("SELECT CENA_ZAKUPU FROM WYDP WHERE WYD_PK = %1", plus)), Decimal::fromInt(7));

        // The MM- line deleted: its MM+ line goes with it.
        const QSet<int> removed = deleteLineWithMirrors(tr, first);
        // The result names both records that lost a line. They must be handed to the next save as
        // removedTools, because no line of the transfer mentions them any more and their stock
        // still has to be recounted.
        QCOMPARE(removed, (QSet<int>{t, copy}));
        QCOMPARE(f.count(q("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1", plus)), 0);
        // Another line and a second save: the same MM+ with rebuilt lines, same number.
        QVERIFY(allocateIssueLines(tr, mm, u, 1, true, Decimal::fromInt(1)).ok);
        SaveRequest again = request("Przeniesienie", mm, false);
        again.removedTools = removed;
        const SaveOutcome second = saveDocument(tr, again);
        tr.commit();
        QCOMPARE(*second.transferReceipt, plus);
        QCOMPARE(documentDisplayNumber(tr, plus), QString("MM+ 1/2010/3"));
        // The rebuilt MM+ has one line, for the second tool alone; the deleted line must not come
        // back.
        QCOMPARE(f.count(q("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1", plus)), 1);
        const int copyU =
            f.value(q("SELECT NARZ_PK FROM NARZ WHERE NARZPRZ_PK = %1 AND MAG_PK = 2", u)).toInt();
        QCOMPARE(f.decimal(q("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1", copyU)), Decimal::fromInt(1));
        // The removed tools are recounted as well: the copy drops from 2 to 0 and the original
        // returns from 3 to 5.
        QCOMPARE(f.decimal(q("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1", copy)), Decimal::fromInt(0));
        QCOMPARE(f.decimal(q("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1", t)), Decimal::fromInt(5));
        // A second transfer of the same tool finds the copy instead of making another.
        const int mm2 = f.draft("Przeniesienie", 1, -1, kMarch);
        db::Statement(tr, q("UPDATE WYD SET DOMAG_PK = 2 WHERE WYD_PK = %1", mm2)).execute();
        QVERIFY(allocateIssueLines(tr, mm2, u, 1, true, Decimal::fromInt(1)).ok);
        saveDocument(tr, request("Przeniesienie", mm2, true));
        // One record in warehouse 2 after two transfers, holding 1 + 1 = 2 pieces.
        QCOMPARE(f.count(q("SELECT COUNT(*) FROM NARZ WHERE NARZPRZ_PK = %1 AND MAG_PK = 2", u)), 1);
        QCOMPARE(f.decimal(q("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1", copyU)), Decimal::fromInt(2));
    }

    // A line of a return passed on takes its onward MM- line and that one's MM+ line with it.
    void deletedReturnLineTakesItsOnwardLines()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        f.warehouse(2, 2);
        f.setFollowOn(1, 2);
        const int t = f.tool(1, "KLUCZ");
        const int lot = f.receipt(1, t, "5", "1", kMarch);
        // A second tool keeps a line on the return (a return without lines is not saved).
        const int other = f.tool(1, "PILNIK");
        const int otherLot = f.receipt(1, other, "5", "1", kMarch);
        const int kowalski = f.person("KOWALSKI");
        const int issue = f.document("WYDANIE", 1, kowalski, kMarch, 1);
        f.line(issue, t, "0", "2", "1", lot);
        f.line(issue, other, "0", "1", "1", otherLot);
        const int ret = f.draft("ZWROT", 1, kowalski, kMarch, 1);
        loadOutstandingLoans(tr, ret, kowalski, 1, 1);
        returnEverything(tr, ret);
        const SaveOutcome out = saveDocument(tr, request("ZWROT", ret, true));
        QVERIFY(out.onward);
        const int copy =
            f.value(q("SELECT NARZ_PK FROM NARZ WHERE NARZPRZ_PK = %1 AND MAG_PK = 2", t)).toInt();
        QCOMPARE(f.decimal(q("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1", copy)), Decimal::fromInt(2));
        const int line =
            f.value(q("SELECT WYDP_PK FROM WYDP WHERE WYD_PK = %1 AND NARZ_PK = %2", ret, t)).toInt();
        QCOMPARE(deleteLineWithMirrors(tr, line), (QSet<int>{t, copy}));
        QCOMPARE(f.count(q("SELECT COUNT(*) FROM WYDP WHERE WYD_PK IN (%1, %2) AND NARZ_PK IN (%3, %4)",
                           out.onward->mmMinus, out.onward->mmPlus)
                             .arg(t)
                             .arg(copy)),
                 0);
        SaveRequest again = request("ZWROT", ret, false);
        again.removedTools = {t, copy};
        saveDocument(tr, again);
        QCOMPARE(f.decimal(q("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1", t)), Decimal::fromInt(3));
        QCOMPARE(f.decimal(q("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1", copy)), Decimal::fromInt(0));
    }

    // A failed onward transfer or liquidation is undone on its own; the return stays saved.
    void failedFollowUpsKeepTheReturn()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int t = f.tool(1, "KLUCZ");
        const int lot = f.receipt(1, t, "5", "1", kMarch);
        const int kowalski = f.person("KOWALSKI");
        f.line(f.document("WYDANIE", 1, kowalski, kMarch, 1), t, "0", "2", "1", lot);
        // The fixture offers setFollowOn for a valid warehouse. Here the key is written directly,
        // to make the onward step fail after the return itself has been saved.
        db::Statement(tr, "UPDATE MAG SET MAG_PRZENIESIENIE_PK = 99 WHERE MAG_PK = 1")
            .execute(); // no such warehouse
        const int ret = f.draft("ZWROT", 1, kowalski, kMarch, 1);
        loadOutstandingLoans(tr, ret, kowalski, 1, 1);
        returnEverything(tr, ret);
        const SaveOutcome out = saveDocument(tr, request("ZWROT", ret, true));
        QVERIFY(!out.onward);
        // The failure is reported in the outcome instead of being thrown, and the number 1 shows
        // that the return was still completed.
        QVERIFY(!out.onwardError.isEmpty());
        QCOMPARE(out.numbering.number, 1);
        QCOMPARE(f.count("SELECT COUNT(*) FROM WYD WHERE RODZAJ IN ('MM-', 'MM+')"), 0);
        QVERIFY(f.value(q("SELECT WYD_LINK_PK FROM WYD WHERE WYD_PK = %1", ret)).isNull());
        // The return counts in full, 5 - 2 + 2 = 5, so nothing of the failed transfer remains in
        // the stock.
        QCOMPARE(f.decimal(q("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1", t)), Decimal::fromInt(5));

        // Passed on, then saved with "Utwórz dokument likwidacji": the tools are in the other
        // warehouse, so the liquidation fails with its message and the transfer stays.
        f.warehouse(2, 2);
        f.setFollowOn(1, 2);
        // Saving the return again, now with a valid follow-on warehouse, makes up for the transfer
        // that failed the first time.
        const SaveOutcome passed = saveDocument(tr, request("ZWROT", ret, false));
        QVERIFY(passed.onward);
        SaveRequest liquidate = request("ZWROT", ret, false);
        liquidate.createLiquidation = true;
        const SaveOutcome refused = saveDocument(tr, liquidate);
        QCOMPARE(refused.liquidationError, QString::fromUtf8(stelmar::documents::kLiquidationFailed));
        QCOMPARE(f.count("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'L'"), 0);
        // The link still leads to the MM-. A liquidation undone halfway could have left it empty
        // or pointing at a document that no longer exists.
        QCOMPARE(f.value(q("SELECT WYD_LINK_PK FROM WYD WHERE WYD_PK = %1", ret)).toInt(),
                 passed.onward->mmMinus);
        QCOMPARE(f.value(q("SELECT RODZAJ FROM WYD WHERE WYD_PK = %1", passed.onward->mmMinus)).toString(),
                 QString("MM-"));
    }

    // A database error in a transfer step undoes the whole save: no number, no MM+, the lines as
    // they were, and the transaction still usable.
    void transferErrorUndoesTheSave()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int t = f.tool(1, "SUWMIARKA");
        f.receipt(1, t, "5", "7", kMarch);
        const int mm = f.draft("Przeniesienie", 1, -1, kMarch);
        db::Statement(tr, q("UPDATE WYD SET DOMAG_PK = 99 WHERE WYD_PK = %1", mm))
            .execute(); // no such warehouse
        QVERIFY(allocateIssueLines(tr, mm, t, 1, true, Decimal::fromInt(2)).ok);
        // Counted before the save so that a leftover MM+ header would show up as one more row.
        const int before = f.count("SELECT COUNT(*) FROM WYD");
        // For a transfer the MM+ is part of the document itself, so its failure is thrown, unlike
        // the follow-ups of a return, which are reported in the outcome.
        QVERIFY_THROWS_EXCEPTION(db::DbError, saveDocument(tr, request("Przeniesienie", mm, true)));
        QVERIFY(f.value(q("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1", mm)).isNull());
        QCOMPARE(f.count("SELECT COUNT(*) FROM WYD"), before);
        // The one row is the tool itself, which carries its own key in NARZPRZ_PK. A copy left
        // behind by the failed save would make it 2.
        QCOMPARE(f.count(q("SELECT COUNT(*) FROM NARZ WHERE NARZPRZ_PK = %1", t)), 1);
        QCOMPARE(f.count(q("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1", mm)), 1);
        // Corrected, it saves.
        f.warehouse(2, 2);
        db::Statement(tr, q("UPDATE WYD SET DOMAG_PK = 2 WHERE WYD_PK = %1", mm)).execute();
        // Still a new document for the request, because the failed save stored no number. It runs
        // in the same transaction as the failure, which shows that the error left it usable.
        QVERIFY(saveDocument(tr, request("Przeniesienie", mm, true)).transferReceipt);
        tr.commit();
    }

    // OT numbers for fixed assets, ON numbers for the rest, only on a tool's first issue.
    void handOverNumbers()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int fixed = f.tool(1, "WIERTARKA", false, "1", f.group(true));
        const int other = f.tool(1, "KOMBINERKI", false, "1", f.group(false));
        const int again = f.tool(1, "PIŁA", false, "1", f.group(true));
        f.receipt(1, fixed, "1", "1", kMarch);
        f.receipt(1, other, "1", "1", kMarch);
        // Two pieces, as this tool is issued twice: once on the earlier document and once on the
        // one being saved.
        f.receipt(1, again, "2", "1", kMarch);
        const int kowalski = f.person("KOWALSKI");
        const int earlier = f.document("WYDANIE", 1, kowalski, kMarch);
        const int earlierLine = f.line(earlier, again, "0", "1");
        // Gives the earlier issue the OT number 7, so the next one has to be 8 and the tool counts
        // as already handed over.
        db::Statement(tr, q("UPDATE WYDP SET NR_OT = 7 WHERE WYDP_PK = %1", earlierLine)).execute();
        const int issue = f.draft("WYDANIE", 1, kowalski, kMarch);
        const int lf = f.line(issue, fixed, "0", "1");
        const int lo = f.line(issue, other, "0", "1");
        const int la = f.line(issue, again, "0", "1");
        SaveRequest rq = request("WYDANIE", issue, true);
        rq.otForms = true;
        const SaveOutcome out = saveDocument(tr, rq);
        // Two of the three lines get a number, one OT and one ON; the tool issued before gets
        // neither.
        QCOMPARE(out.otOnLines, 2);
        QCOMPARE(out.printouts.size(), 2);
        // Continues the OT series after the highest number present, 7 + 1 = 8.
        QCOMPARE(f.value(q("SELECT NR_OT FROM WYDP WHERE WYDP_PK = %1", lf)).toInt(), 8);
        QVERIFY(f.value(q("SELECT NR_ON FROM WYDP WHERE WYDP_PK = %1", lf)).isNull());
        // The ON numbers form a series of their own, which starts at 1 regardless of the OT
        // numbers in use.
        QCOMPARE(f.value(q("SELECT NR_ON FROM WYDP WHERE WYDP_PK = %1", lo)).toInt(), 1);
        QVERIFY(f.value(q("SELECT NR_OT FROM WYDP WHERE WYDP_PK = %1", la)).isNull());
    }
};

// Runs the tests without a GUI application. The moc file has to be included because the class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDocumentSave)
#include "tst_documentsave.moc"

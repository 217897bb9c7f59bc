#include "core/documents/issuequantity.h"
#include "core/documents/stockrules.h"
#include "core/invoicing/invoicerules.h"
#include "db/app/cribgenerator.h"
#include "db/app/databasecheck.h"
#include "db/documents/lotbalances.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/invoicing/invoicenumbering.h"
#include "db/invoicing/invoices.h"
#include "db/schema/schemaextension.h"
#include "support/invoicefixture.h"
#include "support/testdatabase.h"

#include <QTest>

using namespace stelmar;
namespace inv = stelmar::db::invoicing;
using test::InvoiceFixture;

namespace {

const QDate kDay(2026, 3, 14);

Decimal dec(const char* text)
{
    return InvoiceFixture::d(text);
}

void exec(db::Transaction& tr, const QString& sql)
{
    db::Statement(tr, sql).execute();
}

// The refusal text of a save, empty when it saved.
template <class F> QString refusalOf(F&& save)
{
    try {
        save();
    } catch (const stelmar::invoicing::InvoiceRefused& e) {
        return e.text();
    } catch (const stelmar::invoicing::AmountOutOfRange& e) {
        return e.text();
    }
    return {};
}

} // namespace

class TestInvoices : public QObject
{
    Q_OBJECT

private slots:
    // A sales invoice of two lines: its movement document of kind FV numbered as the invoice,
    // one line per invoice line taking the quantity out of its lot, totals stored, stock recounted.
    void salesInvoiceWritesItsDocument()
    {
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        const int a = fx.tool(1, "FREZ PALCOWY");
        const int b = fx.tool(1, "WIERTŁO KRĘTE", 1);
        const int lotA = fx.stock(1, a, "10");
        const int lotB = fx.stock(1, b, "10");
        const int buyer = fx.buyer("ZAKŁAD MECHANICZNY");
        const auto out = fx.sales(1, buyer, kDay, {{a, "3", "10", "10", lotA}, {b, "2", "50", "0", lotB}});
        QCOMPARE(out.number, 1);
        QCOMPARE(out.faktura, QStringLiteral("1/FV/2026"));
        QVERIFY(out.wydPk > 0);
        QCOMPARE(
            fx.value(
                  QString("SELECT TRIM(RODZAJ) || ' ' || DOKUMENT || ' ' || ROK || ' ' || KONT_PK FROM WYD "
                          "WHERE WYD_PK = %1")
                      .arg(out.wydPk))
                .toString(),
            QString("FV 1 2026 %1").arg(buyer));
        QCOMPARE(fx.count(QString("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(out.wydPk)), 2);
        QCOMPARE(fx.count(QString("SELECT COUNT(*) FROM FA_PO P JOIN WYDP W ON W.WYDP_PK = P.WYDP_PK "
                                  "WHERE P.FA_PK = %1 AND W.ROZCHOD = P.ROZCHOD AND W.WYDP_PK_ZAKUP = "
                                  "P.WYDP_PK_ZAKUP AND W.WYD_PK = %2")
                              .arg(out.faPk)
                              .arg(out.wydPk)),
                 2);
        QCOMPARE(fx.decimal(QString("SELECT NETTO FROM FA_FA WHERE FA_PK = %1").arg(out.faPk)), dec("127"));
        QCOMPARE(fx.decimal(QString("SELECT VAT FROM FA_FA WHERE FA_PK = %1").arg(out.faPk)), dec("12.94"));
        QCOMPARE(fx.decimal(QString("SELECT BRUTTO FROM FA_FA WHERE FA_PK = %1").arg(out.faPk)),
                 dec("139.94"));
        QCOMPARE(fx.decimal(QString("SELECT NETTOA FROM FA_FA WHERE FA_PK = %1").arg(out.faPk)), dec("27"));
        QCOMPARE(fx.decimal(QString("SELECT VATB FROM FA_FA WHERE FA_PK = %1").arg(out.faPk)), dec("7"));
        QCOMPARE(fx.decimal(QString("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1").arg(a)), dec("7"));
        QCOMPARE(db::documents::lotBalance(db.transaction(), b, lotB), dec("8"));
        const QStringList faults = db::checkDatabase(db.transaction());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // The invoices' schema step runs again over its own objects (a step interrupted half-way is
    // taken up from its beginning): a line that has its rate keeps it, a line stored before the
    // step (no rate) takes its tool's rate as it is now.
    void schemaStepRunsAgain()
    {
        test::TestDatabase db;
        db::Transaction& tr = db.transaction();
        InvoiceFixture fx(tr);
        const int a = fx.tool(1, "FREZ PALCOWY");
        const int lot = fx.stock(1, a, "10");
        const int buyer = fx.buyer("ZAKŁAD MECHANICZNY");
        const auto kept = fx.sales(1, buyer, kDay, {{a, "1", "10", "0", lot}});
        const auto older = fx.sales(1, buyer, kDay, {{a, "1", "10", "0", lot}});
        exec(tr,
             QString("UPDATE FA_PO SET VAT_STAWKA = NULL, VAT_NAZWA = NULL, VAT_KOD = NULL, VAT_ZWOLNIONA "
                     "= NULL WHERE FA_PK = %1")
                 .arg(older.faPk));
        exec(tr, "UPDATE STAWKI_VAT SET STAWKA = 23, NAZWA = '23' WHERE STAWKI_VAT_PK = 2");
        exec(tr, QString("UPDATE WERSJA_ROZSZERZENIA SET NR_WERSJI = %1")
                     .arg(test::extensionStepNumber("faktury") - 1));
        tr.commit();
        for (int run = 0; run < 2; ++run) {
            QCOMPARE(db::applySchemaExtension(db.attachment()), db::kSchemaExtensionVersion);
            QCOMPARE(fx.decimal(QString("SELECT VAT_STAWKA FROM FA_PO WHERE FA_PK = %1").arg(kept.faPk)),
                     dec("22"));
            QCOMPARE(fx.decimal(QString("SELECT VAT_STAWKA FROM FA_PO WHERE FA_PK = %1").arg(older.faPk)),
                     dec("23"));
            tr.commit();
            exec(tr, QString("UPDATE WERSJA_ROZSZERZENIA SET NR_WERSJI = %1")
                         .arg(test::extensionStepNumber("faktury") - 1));
            tr.commit();
        }
    }

    void numbering_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("warehouseNr");
        QTest::addColumn<QString>("prefix"); // RODZAJ_DOK.CO of FV; "-" deletes the row
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first of 2005") << 0 << 1 << "FV" << QDate(2005, 3, 14) << "1/FV/2005";
        QTest::newRow("month form") << 1 << 1 << "FV" << QDate(2005, 11, 5) << "1/11/2005";
        QTest::newRow("no FV row") << 0 << 1 << "-" << QDate(2005, 3, 14) << "1/FA/2005";
        QTest::newRow("empty prefix") << 0 << 1 << "" << QDate(2005, 3, 14) << "1/FA/2005";
        QTest::newRow("warehouse number 3") << 0 << 3 << "FV" << QDate(2005, 3, 14) << "1/FV/2005/3";
        QTest::newRow("lower case prefix") << 0 << 1 << "fv" << QDate(2005, 3, 14) << "1/FV/2005";
    }
    void numbering()
    {
        QFETCH(int, form);
        QFETCH(int, warehouseNr);
        QFETCH(QString, prefix);
        QFETCH(QDate, date);
        QFETCH(QString, expected);
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        exec(db.transaction(), QString("UPDATE MAG SET NR = %1 WHERE MAG_PK = 1").arg(warehouseNr));
        if (prefix == u"-")
            exec(db.transaction(), "DELETE FROM RODZAJ_DOK WHERE RODZAJ = 'FV'");
        else
            exec(db.transaction(),
                 QString("UPDATE RODZAJ_DOK SET CO = '%1' WHERE RODZAJ = 'FV'").arg(prefix));
        const int tool = fx.tool(1, "NÓŻ TOKARSKI");
        const int lot = fx.stock(1, tool, "5");
        const int faPk = fx.salesDraft(1, fx.buyer("NABYWCA"), date, {{tool, "1", "10", "0", lot}});
        const auto out = fx.saveSales(faPk, 1, form);
        QCOMPARE(out.faktura, expected);
        QCOMPARE(
            fx.value(QString("SELECT FAKTURA FROM FA_FA WHERE FA_PK = %1").arg(faPk)).toString().trimmed(),
            expected);
        QCOMPARE(fx.value(QString("SELECT ROK FROM FA_FA WHERE FA_PK = %1").arg(faPk)).toInt(), date.year());
    }

    // Each type has its series per warehouse and year; a correction series "1/FAK/..." without a row.
    void seriesPerTypeWarehouseAndYear()
    {
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        fx.documents().warehouse(2, 2);
        exec(db.transaction(), "DELETE FROM RODZAJ_DOK WHERE RODZAJ = 'FVK'");
        const int t1 = fx.tool(1, "FREZ");
        const int t2 = fx.tool(2, "FREZ");
        const int lot1 = fx.stock(1, t1, "100");
        const int lot2 = fx.stock(2, t2, "100");
        const int buyer = fx.buyer("NABYWCA");
        QCOMPARE(fx.sales(1, buyer, kDay, {{t1, "1", "1", "0", lot1}}).faktura, QStringLiteral("1/FV/2026"));
        const auto second = fx.sales(1, buyer, kDay, {{t1, "1", "1", "0", lot1}});
        QCOMPARE(second.faktura, QStringLiteral("2/FV/2026"));
        QCOMPARE(fx.sales(2, buyer, kDay, {{t2, "1", "1", "0", lot2}}).faktura,
                 QStringLiteral("1/FV/2026/2"));
        QCOMPARE(fx.sales(1, buyer, QDate(2027, 1, 4), {{t1, "1", "1", "0", lot1}}).faktura,
                 QStringLiteral("1/FV/2027"));
        QCOMPARE(fx.correct(second.faPk, "I", {"0"}, QDate(2026, 4, 1)).faktura,
                 QStringLiteral("1/FAK/2026"));
        // The movement documents carry the same numbers in their own series.
        QCOMPARE(fx.count("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'FV' AND MAG_PK = 1 AND ROK = 2026"), 2);
        QCOMPARE(fx.count("SELECT MAX(DOKUMENT) FROM WYD WHERE RODZAJ = 'FVK'"), 1);
    }

    // A rental invoice draws from the sales series and steps over the highest correction number.
    void rentalNumberStepsOverCorrections()
    {
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        const int t = fx.tool(1, "RUSZTOWANIE");
        const int lot = fx.stock(1, t, "100");
        const int buyer = fx.buyer("NABYWCA");
        const auto fv = fx.sales(1, buyer, kDay, {{t, "10", "1", "0", lot}}); // 1/FV
        fx.correct(fv.faPk, "I", {"9"});                                      // 1/FVK
        fx.correct(fv.faPk, "I", {"8"});                                      // 2/FVK
        fx.correct(fv.faPk, "I", {"7"});                                      // 3/FVK
        const int rentalDoc = fx.documents().document("WYNAJEM", 1, buyer, kDay);
        const int contract = fx.documents().contract(rentalDoc);
        const int list = fx.documents().priceList("DOBA", fx.documents().rentalUnit("DZIEŃ"));
        const int faPk = fx.rentalDraft(1, buyer, kDay, rentalDoc, contract);
        inv::InvoiceLineValues line;
        line.faPk = faPk;
        line.narzPk = t;
        line.quantity = dec("2");
        line.price = dec("10");
        line.rentalUnits = dec("3");
        line.najemCenyPk = list;
        inv::insertInvoiceLine(db.transaction(), line);
        inv::InvoiceSaveRequest rq;
        rq.mode = inv::InvoiceMode::Rental;
        rq.faPk = faPk;
        rq.magPk = 1;
        const auto out = inv::saveInvoice(db.transaction(), rq);
        QCOMPARE(out.number, 4);
        QCOMPARE(out.faktura, QStringLiteral("4/FV/2026"));
        QCOMPARE(out.wydPk, 0);
        QCOMPARE(fx.value(QString("SELECT WYD_PK FROM FA_FA WHERE FA_PK = %1").arg(faPk)).toInt(), rentalDoc);
        // 10.00 x 3 days x 2 at 22 %: 60.00 and 73.20; no movement document of its own.
        QCOMPARE(fx.decimal(QString("SELECT NETTO FROM FA_FA WHERE FA_PK = %1").arg(faPk)), dec("60"));
        QCOMPARE(fx.decimal(QString("SELECT BRUTTO FROM FA_FA WHERE FA_PK = %1").arg(faPk)), dec("73.2"));
        QCOMPARE(fx.count("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'FV'"), 1);
        // The next sales invoice goes on after the rental one.
        QCOMPARE(fx.sales(1, buyer, kDay, {{t, "1", "1", "0", lot}}).number, 5);
    }

    void tooLongNumberIsRefused()
    {
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        exec(db.transaction(), "UPDATE RODZAJ_DOK SET CO = 'FAKTURAVAT' WHERE RODZAJ = 'FV'");
        exec(db.transaction(), "UPDATE MAG SET NR = 2 WHERE MAG_PK = 1");
        const int t = fx.tool(1, "FREZ");
        const int lot = fx.stock(1, t, "10");
        const int buyer = fx.buyer("NABYWCA");
        QCOMPARE(fx.sales(1, buyer, kDay, {{t, "1", "10", "0", lot}}).faktura,
                 QStringLiteral("1/FAKTURAVAT/2026/2"));
        // The series has reached 99 ("99/FAKTURAVAT/2026/2": 20 characters, the most FAKTURA holds).
        exec(db.transaction(), "INSERT INTO FA_FA (FA_TYPDOK_PK, NR, FAKTURA, ROK, MAG_PK, ZAKSIEGOWANE) "
                               "VALUES (1, 99, '99/FAKTURAVAT/2026/2', 2026, 1, 'N')");
        // The next, "100/FAKTURAVAT/2026/2", has 21: refused, nothing of it written.
        const int next = fx.salesDraft(1, buyer, kDay, {{t, "1", "10", "0", lot}});
        const int documentsBefore = fx.count("SELECT COUNT(*) FROM WYD");
        const QString refusal = refusalOf([&] { fx.saveSales(next); });
        QVERIFY2(refusal.contains(QStringLiteral("100/FAKTURAVAT/2026/2")), qPrintable(refusal));
        QCOMPARE(fx.count("SELECT COUNT(*) FROM WYD"), documentsBefore);
        QVERIFY(fx.value(QString("SELECT NR FROM FA_FA WHERE FA_PK = %1").arg(next)).toInt() < 0);
        QCOMPARE(fx.decimal(QString("SELECT BRUTTO FROM FA_FA WHERE FA_PK = %1").arg(next)), Decimal());
        QVERIFY(fx.value(QString("SELECT WYD_PK FROM FA_FA WHERE FA_PK = %1").arg(next)).isNull());
        QCOMPARE(fx.decimal(QString("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1").arg(t)), dec("9"));
    }

    // The refusals before anything is written, in the order the screen asks them.
    void salesRefusals_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no lines") << "lines" << QString::fromUtf8(stelmar::invoicing::kNoLinesRefusal);
        QTest::newRow("no buyer") << "buyer" << QString::fromUtf8(stelmar::invoicing::kNoBuyerRefusal);
        QTest::newRow("no payment") << "payment" << QString::fromUtf8(stelmar::invoicing::kNoPaymentRefusal);
        QTest::newRow("below stock") << "stock"
                                     << QString::fromUtf8(stelmar::documents::kIssueQuantityRefusal);
        QTest::newRow("rate code G") << "G" << QStringLiteral("kodach A do F");
        QTest::newRow("negative price") << "price" << QStringLiteral("Cena zbytu nie może być ujemna");
        QTest::newRow("discount over 100")
            << "discount" << QStringLiteral("Bonifikata musi być między 0 a 100");
        QTest::newRow("amount beyond the columns") << "amount" << QStringLiteral("przekracza zakres");
        QTest::newRow("tool of another warehouse")
            << "warehouse" << QString::fromUtf8(stelmar::documents::kToolOfAnotherWarehouse);
    }
    void salesRefusals()
    {
        QFETCH(QString, what);
        QFETCH(QString, refusal);
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        fx.documents().warehouse(2, 2);
        const int t = fx.tool(1, "FREZ");
        const int lot = fx.stock(1, t, "5");
        const int buyer = fx.buyer("NABYWCA");
        QList<InvoiceFixture::Line> lines = {{t, "2", "10", "0", lot}};
        if (what == u"lines")
            lines.clear();
        if (what == u"stock")
            lines = {{t, "6", "10", "0", lot}};
        if (what == u"G") {
            exec(db.transaction(), "UPDATE STAWKI_VAT SET KOD_STAWKI = 'G' WHERE STAWKI_VAT_PK = 2");
        }
        if (what == u"price")
            lines = {{t, "1", "-1", "0", lot}};
        if (what == u"discount")
            lines = {{t, "1", "10", "100.5", lot}};
        if (what == u"amount") {
            const int big = fx.tool(1, "PRASA");
            exec(db.transaction(), "UPDATE FIRMY SET WYDAJ_PONIZEJ_STANOW = 'T'");
            lines = {{big, "9999999.999", "99999999.9999", "0", std::nullopt}};
        }
        if (what == u"warehouse") {
            const int other = fx.tool(2, "FREZ");
            lines = {{other, "1", "10", "0", fx.stock(2, other, "5")}};
        }
        const int faPk = fx.salesDraft(1, what == u"buyer" ? 0 : buyer, kDay, lines,
                                       what == u"payment" ? std::nullopt : std::optional<int>(1));
        const int documents = fx.count("SELECT COUNT(*) FROM WYD");
        const int movementLines = fx.count("SELECT COUNT(*) FROM WYDP");
        const QString text = refusalOf([&] { fx.saveSales(faPk); });
        QVERIFY2(text.contains(refusal), qPrintable(text));
        QCOMPARE(fx.count("SELECT COUNT(*) FROM WYD"), documents);
        QCOMPARE(fx.count("SELECT COUNT(*) FROM WYDP"), movementLines);
        QVERIFY(fx.value(QString("SELECT NR FROM FA_FA WHERE FA_PK = %1").arg(faPk)).toInt() < 0);
        QCOMPARE(fx.decimal(QString("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1").arg(t)), dec("5"));
    }

    void correctionRefusals_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("refusal");
        // In the order of the checks: the invoice, then the kind, then the payment method.
        QTest::newRow("everything") << "invoice kind payment"
                                    << QString::fromUtf8(stelmar::invoicing::kNoCorrectedInvoiceRefusal);
        QTest::newRow("kind and payment")
            << "kind payment" << QString::fromUtf8(stelmar::invoicing::kNoCorrectionKindRefusal);
        QTest::newRow("payment") << "payment" << QString::fromUtf8(stelmar::invoicing::kNoPaymentRefusal);
        QTest::newRow("nothing changed")
            << "" << QString::fromUtf8(stelmar::invoicing::kEmptyCorrectionRefusal);
    }
    void correctionRefusals()
    {
        QFETCH(QString, missing);
        QFETCH(QString, refusal);
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        const int t = fx.tool(1, "FREZ");
        const int lot = fx.stock(1, t, "5");
        const auto fv = fx.sales(1, fx.buyer("NABYWCA"), kDay, {{t, "2", "10", "0", lot}});
        const int faPk = fx.correctionDraft(fv.faPk, "I", kDay);
        if (missing.contains(u"invoice"))
            exec(db.transaction(), QString("UPDATE FA_FA SET KOREKTA_PK = NULL WHERE FA_PK = %1").arg(faPk));
        if (missing.contains(u"kind"))
            exec(db.transaction(),
                 QString("UPDATE FA_FA SET KOREKTA_RODZAJ = NULL WHERE FA_PK = %1").arg(faPk));
        if (missing.contains(u"payment"))
            exec(db.transaction(),
                 QString("UPDATE FA_FA SET SPOSOB_ZAP_PK = NULL WHERE FA_PK = %1").arg(faPk));
        const QString text = refusalOf([&] { fx.saveCorrection(faPk, fv.faPk, "I", {nullptr}); });
        QCOMPARE(text, refusal);
        QCOMPARE(fx.count("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'FVK'"), 0);
        QCOMPARE(fx.count(QString("SELECT COUNT(*) FROM FA_PO WHERE FA_PK = %1").arg(faPk)), 0);
    }

    // A correction dated before its invoice would bring the goods back before they were sold (and
    // put the correction into an earlier register): refused, nothing written. The same day and
    // later are taken.
    void correctionNotBeforeItsInvoice_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("refused");
        QTest::newRow("the day before") << -1 << true;
        QTest::newRow("the year before") << -103 << true;
        QTest::newRow("the same day") << 0 << false;
        QTest::newRow("the day after") << 1 << false;
    }
    void correctionNotBeforeItsInvoice()
    {
        QFETCH(int, days);
        QFETCH(bool, refused);
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        const int t = fx.tool(1, "FREZ");
        const int lot = fx.stock(1, t, "5");
        const auto fv = fx.sales(1, fx.buyer("NABYWCA"), kDay, {{t, "2", "10", "0", lot}});
        const int faPk = fx.correctionDraft(fv.faPk, "I", kDay.addDays(days));
        const QString text = refusalOf([&] { fx.saveCorrection(faPk, fv.faPk, "I", {"1"}); });
        if (refused) {
            QCOMPARE(text, QStringLiteral("Data korekty nie może być wcześniejsza niż data faktury "
                                          "korygowanej (1/FV/2026 z dnia 2026.03.14)."));
            QCOMPARE(fx.count("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'FVK'"), 0);
            QCOMPARE(fx.count(QString("SELECT COUNT(*) FROM FA_PO WHERE FA_PK = %1").arg(faPk)), 0);
            QCOMPARE(db::documents::lotBalance(db.transaction(), t, lot), dec("3"));
        } else {
            QCOMPARE(text, QString());
            QCOMPARE(db::documents::lotBalance(db.transaction(), t, lot), dec("4"));
        }
    }

    // 10 x 5.00 at 22 % corrected to 8: one line of 8 taking 2 back into the lot, the totals the
    // difference, the stock back; a second correction sees 8 as "Było".
    void quantityCorrection()
    {
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        const int t = fx.tool(1, "SUWMIARKA");
        const int lot = fx.stock(1, t, "20");
        const auto fv = fx.sales(1, fx.buyer("NABYWCA"), kDay, {{t, "10", "5", "0", lot}});
        QCOMPARE(db::documents::lotBalance(db.transaction(), t, lot), dec("10"));
        const auto k = fx.correct(fv.faPk, "I", {"8"});
        const QString where = QString(" WHERE FA_PK = %1").arg(k.faPk);
        QCOMPARE(fx.decimal("SELECT NETTO FROM FA_FA" + where), dec("-10"));
        QCOMPARE(fx.decimal("SELECT VAT FROM FA_FA" + where), dec("-2.2"));
        QCOMPARE(fx.decimal("SELECT BRUTTO FROM FA_FA" + where), dec("-12.2"));
        QCOMPARE(fx.decimal("SELECT NETTOA FROM FA_FA" + where), dec("-10"));
        QCOMPARE(fx.count("SELECT COUNT(*) FROM FA_PO" + where), 1);
        QCOMPARE(fx.decimal("SELECT ROZCHOD FROM FA_PO" + where), dec("8"));
        QCOMPARE(fx.decimal("SELECT PRZYCHOD FROM FA_PO" + where), dec("2"));
        QCOMPARE(fx.value("SELECT WYDP_PK_ZAKUP FROM FA_PO" + where).toInt(), lot);
        QCOMPARE(fx.value("SELECT KOREKTA_PO_PK FROM FA_PO" + where).toInt(),
                 fx.value(QString("SELECT PO_PK FROM FA_PO WHERE FA_PK = %1").arg(fv.faPk)).toInt());
        QCOMPARE(fx.value(QString("SELECT TRIM(RODZAJ) || DOKUMENT FROM WYD WHERE WYD_PK = %1").arg(k.wydPk))
                     .toString(),
                 QStringLiteral("FVK1"));
        QCOMPARE(fx.decimal(QString("SELECT PRZYCHOD FROM WYDP WHERE WYD_PK = %1").arg(k.wydPk)), dec("2"));
        QCOMPARE(db::documents::lotBalance(db.transaction(), t, lot), dec("12"));
        QCOMPARE(fx.decimal(QString("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1").arg(t)), dec("12"));

        // "Było" is the line as it stands, and a price correction uses the quantity as it stands.
        const auto records =
            inv::correctionRecords(db.transaction(), fv.faPk, stelmar::invoicing::CorrectionKind::Quantity);
        QCOMPARE(records.first().bylo, dec("8"));
        const auto price = fx.correct(fv.faPk, "C", {"4.5"});
        QCOMPARE(fx.decimal(QString("SELECT NETTO FROM FA_FA WHERE FA_PK = %1").arg(price.faPk)), dec("-4"));
        QCOMPARE(fx.decimal(QString("SELECT ROZCHOD FROM FA_PO WHERE FA_PK = %1").arg(price.faPk)), dec("8"));
        QCOMPARE(fx.decimal(QString("SELECT PRZYCHOD FROM FA_PO WHERE FA_PK = %1").arg(price.faPk)),
                 dec("0"));
        QCOMPARE(fx.count(QString("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(price.wydPk)), 0);
        // Invoice plus corrections: the invoice as it stands (8 x 4.50).
        QCOMPARE(
            fx.decimal(
                QString("SELECT SUM(NETTO) FROM FA_FA WHERE FA_PK = %1 OR KOREKTA_PK = %1").arg(fv.faPk)),
            dec("36"));
        QCOMPARE(
            fx.decimal(
                QString("SELECT SUM(BRUTTO) FROM FA_FA WHERE FA_PK = %1 OR KOREKTA_PK = %1").arg(fv.faPk)),
            dec("43.92"));
        const QStringList faults = db::checkDatabase(db.transaction());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // A correction made against a list read before another correction of the invoice was saved
    // would take the same pieces back twice: refused.
    void staleCorrectionIsRefused()
    {
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        const int t = fx.tool(1, "FREZ");
        const int lot = fx.stock(1, t, "20");
        const auto fv = fx.sales(1, fx.buyer("NABYWCA"), kDay, {{t, "10", "5", "0", lot}});
        const int first = fx.correctionDraft(fv.faPk, "I", kDay);
        QList<stelmar::invoicing::TWartosc> stale =
            inv::correctionRecords(db.transaction(), fv.faPk, stelmar::invoicing::CorrectionKind::Quantity);
        fx.saveCorrection(first, fv.faPk, "I", {"8"});
        const int second = fx.correctionDraft(fv.faPk, "I", kDay);
        stale.first().jest = dec("8");
        inv::InvoiceSaveRequest rq;
        rq.mode = inv::InvoiceMode::Correction;
        rq.faPk = second;
        rq.magPk = 1;
        rq.correction = stale;
        QCOMPARE(refusalOf([&] { inv::saveInvoice(db.transaction(), rq); }),
                 QString::fromUtf8(stelmar::invoicing::kCorrectedInvoiceChanged));
        QCOMPARE(db::documents::lotBalance(db.transaction(), t, lot), dec("12"));
    }

    // What an invoice locks, and what each lock says.
    void locks()
    {
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        const int t = fx.tool(1, "FREZ");
        const int lot = fx.stock(1, t, "50");
        const int buyer = fx.buyer("NABYWCA");
        const auto fv = fx.sales(1, buyer, kDay, {{t, "10", "5", "0", lot}});
        QVERIFY(inv::invoiceLockReason(db.transaction(), fv.faPk).isEmpty());
        const auto k1 = fx.correct(fv.faPk, "I", {"8"});
        const QString corrected = inv::invoiceLockReason(db.transaction(), fv.faPk);
        QVERIFY2(corrected.contains(QStringLiteral("skorygowana")) && corrected.contains(k1.faktura),
                 qPrintable(corrected));
        QVERIFY(inv::invoiceLockReason(db.transaction(), k1.faPk).isEmpty()); // the last correction
        const auto k2 = fx.correct(fv.faPk, "I", {"7"});
        const QString followed = inv::invoiceLockReason(db.transaction(), k1.faPk);
        QVERIFY2(followed.contains(k2.faktura), qPrintable(followed));
        QVERIFY(inv::invoiceLockReason(db.transaction(), k2.faPk).isEmpty());
        // Locked: neither saved again nor deleted; the message names why.
        QCOMPARE(refusalOf([&] { fx.saveSales(fv.faPk); }), corrected);
        QCOMPARE(refusalOf([&] { inv::deleteInvoice(db.transaction(), fv.faPk, false, true); }), corrected);
        QCOMPARE(refusalOf([&] { inv::deleteInvoice(db.transaction(), k1.faPk, false, true); }), followed);
        // Posted to the accounts.
        const auto other = fx.sales(1, buyer, kDay, {{t, "1", "5", "0", lot}});
        exec(db.transaction(),
             QString("UPDATE FA_FA SET ZAKSIEGOWANE = 'T' WHERE FA_PK = %1").arg(other.faPk));
        const QString booked = inv::invoiceLockReason(db.transaction(), other.faPk);
        QVERIFY2(booked.contains(QStringLiteral("zaksięgowana")), qPrintable(booked));
        QCOMPARE(refusalOf([&] { inv::deleteInvoice(db.transaction(), other.faPk, false, true); }), booked);
        // The movement documents of invoices change only through them.
        QVERIFY(!inv::movementDocumentLockReason(db.transaction(), fv.wydPk).isEmpty());
        QVERIFY(!inv::movementDocumentLockReason(db.transaction(), k1.wydPk).isEmpty());
        const int receipt = fx.value(QString("SELECT WYD_PK FROM WYDP WHERE WYDP_PK = %1").arg(lot)).toInt();
        QVERIFY(inv::movementDocumentLockReason(db.transaction(), receipt).isEmpty());
    }

    // A billed rental line changes only through its invoice (the check for the document editor).
    void rentalLineLock()
    {
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        const int t = fx.tool(1, "RUSZTOWANIE");
        const int lot = fx.stock(1, t, "10");
        const int buyer = fx.buyer("NABYWCA");
        const int rentalDoc = fx.documents().document("WYNAJEM", 1, buyer, kDay);
        const int billed = fx.documents().line(rentalDoc, t, "0", "2", "0", lot);
        const int unbilled = fx.documents().line(rentalDoc, t, "0", "1", "0", lot);
        const int contract = fx.documents().contract(rentalDoc);
        const int list = fx.documents().priceList("DOBA", fx.documents().rentalUnit("DZIEŃ"));
        const int faPk = fx.rentalDraft(1, buyer, kDay, rentalDoc, contract);
        inv::InvoiceLineValues line;
        line.faPk = faPk;
        line.narzPk = t;
        line.quantity = dec("2");
        line.price = dec("10");
        line.najemCenyPk = list;
        line.wydpPk = billed;
        inv::insertInvoiceLine(db.transaction(), line);
        QVERIFY(inv::rentalLineLockedByInvoice(db.transaction(), billed)
                    .contains(QStringLiteral("w przygotowaniu")));
        inv::InvoiceSaveRequest rq;
        rq.mode = inv::InvoiceMode::Rental;
        rq.faPk = faPk;
        rq.magPk = 1;
        const auto out = inv::saveInvoice(db.transaction(), rq);
        const QString lock = inv::rentalLineLockedByInvoice(db.transaction(), billed);
        QVERIFY2(lock.contains(out.faktura), qPrintable(lock));
        QVERIFY(inv::rentalLineLockedByInvoice(db.transaction(), unbilled).isEmpty());
    }

    // A change of a rate in the rates table does not change an issued invoice: its lines keep 22 %.
    void rateChangeLeavesIssuedInvoices()
    {
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        const int t = fx.tool(1, "FREZ");
        const int lot = fx.stock(1, t, "10");
        const int buyer = fx.buyer("NABYWCA");
        const auto fv = fx.sales(1, buyer, kDay, {{t, "1", "100", "0", lot}});
        exec(db.transaction(), "UPDATE STAWKI_VAT SET STAWKA = 23, NAZWA = '23' WHERE STAWKI_VAT_PK = 2");
        const auto lines = inv::invoiceLines(db.transaction(), fv.faPk);
        QCOMPARE(lines.first().values.rate.percent, dec("22"));
        QCOMPARE(lines.first().values.rate.name, QStringLiteral("22"));
        // Saved again (the buyer's date of sale changed): still 22 %.
        exec(db.transaction(),
             QString("UPDATE FA_FA SET DATA_SPRZEDAZY = '2026-03-10' WHERE FA_PK = %1").arg(fv.faPk));
        fx.saveSales(fv.faPk);
        QCOMPARE(fx.decimal(QString("SELECT VAT FROM FA_FA WHERE FA_PK = %1").arg(fv.faPk)), dec("22"));
        // A new invoice takes 23 %.
        const auto next = fx.sales(1, buyer, kDay, {{t, "1", "100", "0", lot}});
        QCOMPARE(fx.decimal(QString("SELECT VAT FROM FA_FA WHERE FA_PK = %1").arg(next.faPk)), dec("23"));
    }

    // A saved sales invoice edited: its number is kept, its movement lines follow its lines in
    // place, the stock follows.
    void editedInvoiceKeepsItsNumber()
    {
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        const int t = fx.tool(1, "FREZ");
        const int u = fx.tool(1, "GWINTOWNIK");
        const int lotT = fx.stock(1, t, "10");
        const int lotU = fx.stock(1, u, "10");
        const int buyer = fx.buyer("NABYWCA");
        fx.sales(1, buyer, kDay, {{t, "1", "1", "0", lotT}});
        const auto fv = fx.sales(1, buyer, kDay, {{t, "2", "10", "0", lotT}, {u, "3", "10", "0", lotU}});
        const QString where = QString(" WHERE FA_PK = %1").arg(fv.faPk);
        const int firstLine = fx.value("SELECT MIN(PO_PK) FROM FA_PO" + where).toInt();
        const int firstMovement =
            fx.value(QString("SELECT WYDP_PK FROM FA_PO WHERE PO_PK = %1").arg(firstLine)).toInt();
        exec(db.transaction(), QString("UPDATE FA_PO SET ROZCHOD = 4 WHERE PO_PK = %1").arg(firstLine));
        exec(db.transaction(), "DELETE FROM FA_PO WHERE FA_PK = " + QString::number(fv.faPk) +
                                   " AND NARZ_PK = " + QString::number(u));
        const auto again = fx.saveSales(fv.faPk);
        QVERIFY(!again.newInvoice);
        QCOMPARE(again.number, 2);
        QCOMPARE(fx.value("SELECT FAKTURA FROM FA_FA" + where).toString().trimmed(),
                 QStringLiteral("2/FV/2026"));
        QCOMPARE(fx.count(QString("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(fv.wydPk)), 1);
        QCOMPARE(fx.decimal(QString("SELECT ROZCHOD FROM WYDP WHERE WYDP_PK = %1").arg(firstMovement)),
                 dec("4"));
        QCOMPARE(fx.decimal(QString("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1").arg(t)), dec("5"));
        QCOMPARE(fx.decimal(QString("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1").arg(u)), dec("10"));
        QCOMPARE(fx.decimal("SELECT NETTO FROM FA_FA" + where), dec("40"));
        // Its date may not leave the year of its number.
        exec(db.transaction(), "UPDATE FA_FA SET DATA_FAKTURY = '2027-01-02'" + where);
        QVERIFY(refusalOf([&] { fx.saveSales(fv.faPk); }).contains(QStringLiteral("2027")));
        const QStringList faults = db::checkDatabase(db.transaction());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // Only the last invoice of a series may go (no gap); it takes its lines, its document and
    // their stock with it.
    void deleting()
    {
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        const int t = fx.tool(1, "FREZ");
        const int lot = fx.stock(1, t, "10");
        const int buyer = fx.buyer("NABYWCA");
        const auto first = fx.sales(1, buyer, kDay, {{t, "1", "1", "0", lot}});
        const auto last = fx.sales(1, buyer, kDay, {{t, "2", "1", "0", lot}});
        QVERIFY(refusalOf([&] {
                    inv::deleteInvoice(db.transaction(), first.faPk, false, true);
                }).contains(QStringLiteral("luk")));
        inv::deleteInvoice(db.transaction(), last.faPk, false, true);
        QCOMPARE(fx.count(QString("SELECT COUNT(*) FROM FA_FA WHERE FA_PK = %1").arg(last.faPk)), 0);
        QCOMPARE(fx.count(QString("SELECT COUNT(*) FROM FA_PO WHERE FA_PK = %1").arg(last.faPk)), 0);
        QCOMPARE(fx.count(QString("SELECT COUNT(*) FROM WYD WHERE WYD_PK = %1").arg(last.wydPk)), 0);
        QCOMPARE(fx.decimal(QString("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1").arg(t)), dec("9"));
        // The number is free again.
        QCOMPARE(fx.sales(1, buyer, kDay, {{t, "1", "1", "0", lot}}).number, 2);
        const QStringList faults = db::checkDatabase(db.transaction());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // A correction whose goods went out again cannot be deleted: its goods would leave twice.
    void deletingACorrectionNeedsItsGoods()
    {
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        const int t = fx.tool(1, "FREZ");
        const int lot = fx.stock(1, t, "10");
        const int buyer = fx.buyer("NABYWCA");
        const auto fv = fx.sales(1, buyer, kDay, {{t, "10", "5", "0", lot}});
        const auto k = fx.correct(fv.faPk, "I", {"6"}); // 4 back
        fx.sales(1, buyer, kDay, {{t, "3", "5", "0", lot}});
        QVERIFY(refusalOf([&] {
                    inv::deleteInvoice(db.transaction(), k.faPk, false, true);
                }).contains(QStringLiteral("został już wydany")));
        QCOMPARE(db::documents::lotBalance(db.transaction(), t, lot), dec("1"));
        // With issuing below stock allowed it goes, and the lot is below zero.
        inv::deleteInvoice(db.transaction(), k.faPk, true, true);
        QCOMPARE(db::documents::lotBalance(db.transaction(), t, lot), dec("-3"));
        QVERIFY(inv::invoiceLockReason(db.transaction(), fv.faPk).isEmpty());
    }

    // The database check reads what the invoices store against their lines and documents.
    void checkFindsBrokenInvoices_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("found");
        QTest::newRow("total") << "UPDATE FA_FA SET NETTO = NETTO + 0.0001 WHERE FA_PK = :FV"
                               << "sumy niezgodne z pozycjami (NETTO";
        QTest::newRow("per code") << "UPDATE FA_FA SET VATA = 0 WHERE FA_PK = :FV"
                                  << "VATA";
        QTest::newRow("correction total") << "UPDATE FA_FA SET BRUTTO = 0 WHERE FA_PK = :K"
                                          << "z korektami: sumy niezgodne";
        QTest::newRow("document number") << "UPDATE WYD SET DOKUMENT = 7 WHERE WYD_PK = :WYD"
                                         << "nie nosi jej numeru";
        QTest::newRow("movement quantity") << "UPDATE WYDP SET ROZCHOD = 1 WHERE WYD_PK = :WYD"
                                           << "nie ma zgodnej pozycji dokumentu";
        QTest::newRow("rate lost") << "UPDATE FA_PO SET VAT_KOD = NULL WHERE FA_PK = :FV"
                                   << "bez zapisanej stawki";
    }
    void checkFindsBrokenInvoices()
    {
        QFETCH(QString, damage);
        QFETCH(QString, found);
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        const int t = fx.tool(1, "FREZ");
        const int lot = fx.stock(1, t, "50");
        const auto fv = fx.sales(1, fx.buyer("NABYWCA"), kDay, {{t, "10", "5", "0", lot}});
        const auto k = fx.correct(fv.faPk, "I", {"8"});
        QVERIFY(db::checkDatabase(db.transaction()).isEmpty());
        exec(db.transaction(), QString(damage)
                                   .replace(":FV", QString::number(fv.faPk))
                                   .replace(":K", QString::number(k.faPk))
                                   .replace(":WYD", QString::number(fv.wydPk)));
        const QStringList faults = db::checkDatabase(db.transaction());
        QVERIFY2(faults.join(u'\n').contains(found), qPrintable(faults.join(u'\n')));
    }

    // `stelmar-admin generate --invoices`: sales invoices and corrections over the warehouses and
    // years of the crib, made through the services: numbers without a gap in every series, the
    // database check clean.
    void generatedCribHoldsWholeInvoices()
    {
        test::TestDatabase db;
        db.transaction().commit();
        db::CribSize size;
        size.tools = 300;
        size.lines = 4000;
        size.seed = 5;
        size.invoices = 200;
        const db::CribSummary sum = db::generateCrib(db.attachment(), size);
        QVERIFY2(sum.invoices > 180, qPrintable(QString::number(sum.invoices)));
        QVERIFY(sum.corrections > 0);
        db::Transaction tr(db.attachment());
        InvoiceFixture fx(tr);
        QCOMPARE(fx.count("SELECT COUNT(*) FROM FA_FA WHERE FA_TYPDOK_PK = 1"), sum.invoices);
        QCOMPARE(fx.count("SELECT COUNT(*) FROM FA_FA WHERE FA_TYPDOK_PK = 2"), sum.corrections);
        QVERIFY(fx.count("SELECT COUNT(DISTINCT ROK) FROM FA_FA") >= 2);
        QVERIFY(fx.count("SELECT COUNT(DISTINCT MAG_PK) FROM FA_FA") >= 2);
        // Every series 1..N.
        QCOMPARE(
            fx.count("SELECT COUNT(*) FROM (SELECT MAG_PK, FA_TYPDOK_PK, ROK FROM FA_FA GROUP BY 1, 2, 3 "
                     "HAVING COUNT(*) <> MAX(NR) OR MIN(NR) <> 1)"),
            0);
        const QStringList faults = db::checkDatabase(tr);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    void availableForATypedLine()
    {
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        const int t = fx.tool(1, "FREZ");
        const int lot = fx.stock(1, t, "10");
        const int buyer = fx.buyer("NABYWCA");
        const int faPk = fx.salesDraft(1, buyer, kDay, {{t, "3", "1", "0", lot}});
        QCOMPARE(inv::availableForLine(db.transaction(), faPk, std::nullopt, t, lot, true), dec("7"));
        const auto saved = fx.saveSales(faPk);
        // Saved: its own movement line counts as available to its lines.
        const int line =
            fx.value(QString("SELECT PO_PK FROM FA_PO WHERE FA_PK = %1").arg(saved.faPk)).toInt();
        QCOMPARE(inv::availableForLine(db.transaction(), faPk, line, t, lot, true), dec("10"));
        QCOMPARE(inv::availableForLine(db.transaction(), faPk, std::nullopt, t, lot, true), dec("7"));
    }
};

QTEST_GUILESS_MAIN(TestInvoices)
#include "tst_invoices.moc"

// Rental invoices on a real database: the opening from a saved rental document (lines from its
// lines, header from the document and its contract), the rental totals stored, the number, the
// rebuilt lines keeping each tool's discount and description, the write-back of lines and header,
// the stock check of the pieces and the printout.

#include "core/documents/issuequantity.h"
#include "core/documents/stockrules.h"
#include "core/format.h"
#include "core/invoicing/invoicerules.h"
#include "db/documents/derivedocuments.h"
#include "db/documents/documentlines.h"
#include "db/firebird/statement.h"
#include "db/invoicing/invoices.h"
#include "db/invoicing/rentalinvoices.h"
#include "print/invoicing/invoiceprints.h"
#include "print/reportrenderer.h"
#include "support/pdftext.h"
#include "support/rentalfixture.h"
#include "support/testdatabase.h"

#include <QTemporaryDir>
#include <QTest>

using namespace stelmar;
using test::DocumentFixture;
using test::RentalFixture;
namespace inv = db::invoicing;

namespace {

Decimal d(const char* t)
{
    return DocumentFixture::d(t);
}

void exec(db::Transaction& tr, const QString& sql)
{
    db::Statement(tr, sql).execute();
}

QVariant scalar(db::Transaction& tr, const QString& sql)
{
    db::Statement st(tr, sql);
    st.execute();
    return st.next() ? st.value(0) : QVariant();
}

Decimal decimal(db::Transaction& tr, const QString& sql)
{
    const QVariant v = scalar(tr, sql);
    return v.isNull() ? Decimal() : v.value<Decimal>();
}

// A price list of a day at 23 % ("A") and the party that rents.
std::pair<int, int> priced(RentalFixture& f)
{
    const int rate = f.rate("23", QStringLiteral("A"));
    return {f.priceList(QStringLiteral("DOBOWY"), f.unit(QStringLiteral("DOBA")), rate),
            f.f.person(QStringLiteral("BUDEX"))};
}

// The contract's payment method, which the invoice takes over (a rental saved without one is
// refused at the invoice's OK with "Musisz wybrać sposób zapłaty!").
int paid(db::Transaction& tr, int wydPk)
{
    exec(tr, QString("UPDATE NAJEM_UMOWY SET SPOSOB_ZAP_PK = 1 WHERE WYD_PK = %1").arg(wydPk));
    return wydPk;
}

inv::RentalInvoiceOpening open(db::Transaction& tr, int wydPk, bool newInvoice = false)
{
    inv::RentalInvoiceRequest rq;
    rq.wydPk = wydPk;
    rq.newInvoice = newInvoice;
    rq.magPk = 1;
    rq.today = QDate::currentDate();
    return inv::openRentalInvoice(tr, rq);
}

inv::InvoiceSaveOutcome save(db::Transaction& tr, int faPk, bool belowStock = false)
{
    inv::InvoiceSaveRequest rq;
    rq.mode = inv::InvoiceMode::Rental;
    rq.faPk = faPk;
    rq.magPk = 1;
    rq.belowStockAllowed = belowStock;
    return inv::saveInvoice(tr, rq);
}

// The refusal text of a deletion, empty when it went through.
template <class F> QString refusalOf(F&& run)
{
    try {
        run();
    } catch (const stelmar::documents::DocumentRefused& e) {
        return e.text();
    }
    return {};
}

} // namespace

class TestRentalInvoices : public QObject
{
    Q_OBJECT

private slots:
    // The rental charge of each line, rounded per line, NETTO, VAT and BRUTTO as stored, the FV
    // number, and the printout with its rental columns and the contract.
    void invoiceOfARentalDocument_data()
    {
        QTest::addColumn<QList<QStringList>>("lines"); // pieces, days, price
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("netto");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("brutto");
        QTest::addColumn<QString>("nettoA"); // the group, unrounded
        QTest::newRow("2 x 3 days x 10.00 + 1 x 5 x 4.00, 23 %")
            << QList<QStringList>{{"2", "3", "10"}, {"1", "5", "4"}} << QStringList{"60", "20"} << "80"
            << "18.4"
            << "98.4"
            << "80";
        QTest::newRow("12.50 a day, 4 days, 2 pcs, 23 %")
            << QList<QStringList>{{"2", "4", "12.5"}} << QStringList{"100"} << "100"
            << "23"
            << "123"
            << "100";
        QTest::newRow("rounded per line: 1 x 1 x 0.333 twice")
            << QList<QStringList>{{"1", "1", "0.333"}, {"1", "1", "0.333"}} << QStringList{"0.33", "0.33"}
            << "0.66"
            << "0.1532"
            << "0.82"
            << "0.666";
    }
    void invoiceOfARentalDocument()
    {
        QFETCH(QList<QStringList>, lines);
        QFETCH(QStringList, values);
        QFETCH(QString, netto);
        QFETCH(QString, vat);
        QFETCH(QString, brutto);
        QFETCH(QString, nettoA);
        test::TestDatabase db;
        db::Transaction& tr = db.transaction();
        RentalFixture f(tr);
        const auto [list, party] = priced(f);
        QList<RentalFixture::Line> rentalLines;
        QByteArrayList texts; // the fixture keeps pointers
        for (const QStringList& l : lines)
            texts << l[0].toLatin1() << l[1].toLatin1() << l[2].toLatin1();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const int tool = f.tool(QStringLiteral("RUSZTOWANIE %1").arg(i + 1));
            rentalLines.append(RentalFixture::Line{tool, texts[3 * i].constData(),
                                                   texts[3 * i + 1].constData(), texts[3 * i + 2].constData(),
                                                   list});
        }
        const int wydPk = paid(tr, f.rental(party, rentalLines));
        tr.commit();

        const inv::RentalInvoiceOpening opening = open(tr, wydPk);
        QVERIFY(opening.newInvoice);
        QCOMPARE(opening.lines, int(lines.size()));
        QCOMPARE(scalar(tr, QString("SELECT KONT_PK FROM FA_FA WHERE FA_PK = %1").arg(opening.faPk)).toInt(),
                 party);
        QCOMPARE(scalar(tr, QString("SELECT WYD_PK FROM FA_FA WHERE FA_PK = %1").arg(opening.faPk)).toInt(),
                 wydPk);
        QVERIFY(!scalar(tr, QString("SELECT NAJEM_UMOWY_PK FROM FA_FA WHERE FA_PK = %1").arg(opening.faPk))
                     .isNull());
        const auto out = save(tr, opening.faPk);
        tr.commit();
        QCOMPARE(out.faktura, QString("1/FV/%1").arg(QDate::currentDate().year()));
        QCOMPARE(out.number, 1);
        db::Statement st(tr,
                         QString("SELECT P.CENA_ZBYTU, P.BONIFIKATA, P.NAJEM_ILOSC, P.ROZCHOD, P.VAT_STAWKA "
                                 "FROM FA_PO P WHERE P.FA_PK = %1 ORDER BY P.PO_PK")
                             .arg(opening.faPk));
        st.execute();
        QList<Decimal> lineValues;
        while (st.next()) {
            invoicing::InvoiceLine l;
            l.price = st.value(0).value<Decimal>();
            l.discount = st.value(1).value<Decimal>();
            l.rentalUnits = st.value(2).value<Decimal>();
            l.quantity = st.value(3).value<Decimal>();
            lineValues << invoicing::shownAmount(invoicing::rentalLineValue(l));
        }
        st.close();
        QCOMPARE(lineValues.size(), values.size());
        for (qsizetype i = 0; i < values.size(); ++i)
            QCOMPARE(lineValues[i], d(values[i].toLatin1().constData()));
        const QString where = QString(" FROM FA_FA WHERE FA_PK = %1").arg(opening.faPk);
        QCOMPARE(decimal(tr, "SELECT NETTO" + where), d(netto.toLatin1().constData()));
        QCOMPARE(decimal(tr, "SELECT VAT" + where), d(vat.toLatin1().constData()));
        QCOMPARE(decimal(tr, "SELECT BRUTTO" + where), d(brutto.toLatin1().constData()));
        QCOMPARE(decimal(tr, "SELECT NETTOA" + where), d(nettoA.toLatin1().constData()));
        // The rental moved the stock; the invoice writes no movement document of its own.
        QCOMPARE(scalar(tr, "SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'FV'").toInt(), 0);

        // The printout: the rental columns and the contract as "number/UW/year".
        const QString contract =
            QString("%1/UW/%2")
                .arg(scalar(tr, QString("SELECT NUMER_UMOWY FROM NAJEM_UMOWY WHERE WYD_PK = %1").arg(wydPk))
                         .toInt())
                .arg(scalar(tr, QString("SELECT ROK FROM WYD WHERE WYD_PK = %1").arg(wydPk)).toInt());
        QTemporaryDir dir;
        const auto report = print::renderInvoice(tr, opening.faPk, test::printedCompany(), dir.path());
        const QString pdf = dir.filePath(QStringLiteral("faktura.pdf"));
        report->writePdf(pdf);
        const QString text = test::pdfText(pdf).simplified();
        QVERIFY2(text.contains(QStringLiteral("Do umowy najmu: ") + contract), qPrintable(text));
        // The column titles wrap in their cells: their words.
        for (const char* word : {"Okres", "najmu", "sztuk", "wynajmu", "Stawka"})
            QVERIFY2(text.contains(QString::fromUtf8(word)), qPrintable(text));
        // Each line: its rental time with the list's unit, pieces, price, value and rate.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString row =
                QStringLiteral("%1 DOBA %2 ").arg(lines[i][1], lines[i][0]) +
                formatNumber(invoicing::shownDiscountedPrice(d(texts[3 * i + 2].constData()), Decimal()),
                             u"#,##0.00") +
                u' ' + formatNumber(d(values[i].toLatin1().constData()), u"#,##0.00") +
                QStringLiteral(" 23,00 %");
            QVERIFY2(text.contains(row), qPrintable(row));
        }
        QVERIFY(text.contains(QStringLiteral("Do zapłaty: ") +
                              QString(brutto == u"98.4"  ? "98,40"
                                      : brutto == u"123" ? "123,00"
                                                         : "0,82") +
                              QStringLiteral(" zł")));
        QVERIFY(!text.contains(QStringLiteral("Nr zamówienia")));
    }

    // Invoicing the document again rebuilds the lines from it: each tool keeps the discount and
    // description it had on the invoice, a tool new on the document starts without them; the
    // invoice keeps its key and number. "Nowa Faktura" starts another invoice from scratch.
    // A rental billed on a numbered invoice is not deleted (it took the invoice along, leaving a
    // gap in the series); one with an invoice still being made goes with its draft.
    void invoicedRentalIsKept()
    {
        test::TestDatabase db;
        db::Transaction& tr = db.transaction();
        RentalFixture f(tr);
        const auto [list, party] = priced(f);
        const int a = f.tool(QStringLiteral("WIERTARKA"));
        const int billed = paid(tr, f.rental(party, {{a, "1", "2", "10", list}}));
        const auto saved = save(tr, open(tr, billed).faPk);
        const QString refusal =
            refusalOf([&] { db::documents::deleteDocumentWithDerived(tr, billed, true); });
        QCOMPARE(refusal, QString::fromUtf8(stelmar::documents::kInvoicedRentalKept).arg(saved.faktura));
        QCOMPARE(scalar(tr, QString("SELECT COUNT(*) FROM FA_FA WHERE WYD_PK = %1").arg(billed)).toInt(), 1);
        QCOMPARE(scalar(tr, QString("SELECT COUNT(*) FROM WYD WHERE WYD_PK = %1").arg(billed)).toInt(), 1);

        const int drafted = paid(tr, f.rental(party, {{a, "1", "1", "10", list}}));
        open(tr, drafted);
        db::documents::deleteDocumentWithDerived(tr, drafted, true);
        QCOMPARE(scalar(tr, QString("SELECT COUNT(*) FROM FA_FA WHERE WYD_PK = %1").arg(drafted)).toInt(), 0);
        QCOMPARE(scalar(tr, QString("SELECT COUNT(*) FROM WYD WHERE WYD_PK = %1").arg(drafted)).toInt(), 0);
    }

    // A rental line without a price list (its tool's rate): billed for its rental time, which the
    // save leaves on the document (it was billed as one day and wrote 1 back).
    void lineWithoutPriceList()
    {
        test::TestDatabase db;
        db::Transaction& tr = db.transaction();
        RentalFixture f(tr);
        const auto [list, party] = priced(f);
        Q_UNUSED(list);
        const int a = f.tool(QStringLiteral("WIERTARKA"));
        exec(tr, QString("UPDATE NARZ SET STAWKI_VAT_PK = 2 WHERE NARZ_PK = %1").arg(a)); // 22 %
        const int wydPk = paid(tr, f.rental(party, {{a, "2", "3", "10", std::nullopt}}));
        const auto saved = save(tr, open(tr, wydPk).faPk);
        QCOMPARE(decimal(tr, QString("SELECT NETTO FROM FA_FA WHERE FA_PK = %1").arg(saved.faPk)), d("60"));
        QCOMPARE(decimal(tr, QString("SELECT BRUTTO FROM FA_FA WHERE FA_PK = %1").arg(saved.faPk)),
                 d("73.2"));
        QCOMPARE(decimal(tr, QString("SELECT NAJEM_ILOSC FROM WYDP WHERE WYD_PK = %1").arg(wydPk)), d("3"));
    }

    // A document line billed on a numbered invoice is not deleted (the invoice would bill a line
    // the document no longer has and could not be saved again); an unbilled one is.
    void billedLineIsKept()
    {
        test::TestDatabase db;
        db::Transaction& tr = db.transaction();
        RentalFixture f(tr);
        const auto [list, party] = priced(f);
        const int a = f.tool(QStringLiteral("WIERTARKA"));
        const int b = f.tool(QStringLiteral("SZLIFIERKA"));
        const int wydPk = paid(tr, f.rental(party, {{a, "1", "2", "10", list}}));
        const auto saved = save(tr, open(tr, wydPk).faPk);
        const int billed =
            scalar(tr, QString("SELECT WYDP_PK FROM WYDP WHERE WYD_PK = %1").arg(wydPk)).toInt();
        const int later = f.f.line(wydPk, b, "0", "1");
        const QString refusal = refusalOf([&] { db::documents::deleteLineWithMirrors(tr, billed); });
        QCOMPARE(refusal, QString::fromUtf8(stelmar::documents::kInvoicedLineKept).arg(saved.faktura));
        QCOMPARE(scalar(tr, QString("SELECT COUNT(*) FROM WYDP WHERE WYDP_PK = %1").arg(billed)).toInt(), 1);
        QVERIFY(refusalOf([&] { db::documents::deleteLineWithMirrors(tr, later); }).isEmpty());
        QCOMPARE(scalar(tr, QString("SELECT COUNT(*) FROM WYDP WHERE WYDP_PK = %1").arg(later)).toInt(), 0);
    }

    // "Fakturuj" again on a numbered invoice rebuilds its lines: without the right to change saved
    // documents it is refused before anything changes (the lines were rebuilt while the stored
    // totals stayed), and an invoice of another warehouse is refused too.
    void reinvoicingNeedsTheRight()
    {
        test::TestDatabase db;
        db::Transaction& tr = db.transaction();
        RentalFixture f(tr);
        const auto [list, party] = priced(f);
        const int a = f.tool(QStringLiteral("WIERTARKA"));
        const int wydPk = paid(tr, f.rental(party, {{a, "1", "2", "10", list}}));
        const auto saved = save(tr, open(tr, wydPk).faPk);
        exec(tr, QString("UPDATE WYDP SET NAJEM_ILOSC = 8 WHERE WYD_PK = %1").arg(wydPk));
        const auto refusalWith = [&](bool right, int magPk) {
            inv::RentalInvoiceRequest rq;
            rq.wydPk = wydPk;
            rq.magPk = magPk;
            rq.today = QDate::currentDate();
            rq.mayChangeIssued = right;
            try {
                inv::openRentalInvoice(tr, rq);
            } catch (const stelmar::invoicing::InvoiceRefused& e) {
                return e.text();
            }
            return QString();
        };
        QVERIFY(
            refusalWith(false, 1).startsWith(QString("Faktura %1 jest już wystawiona").arg(saved.faktura)));
        QVERIFY(refusalWith(true, 2).contains(QStringLiteral("innego magazynu")));
        QCOMPARE(decimal(tr, QString("SELECT NAJEM_ILOSC FROM FA_PO WHERE FA_PK = %1").arg(saved.faPk)),
                 d("2"));
        QCOMPARE(refusalWith(true, 1), QString());
        QCOMPARE(decimal(tr, QString("SELECT NAJEM_ILOSC FROM FA_PO WHERE FA_PK = %1").arg(saved.faPk)),
                 d("8"));
    }

    void reinvoicingKeepsDiscountsAndDescriptions()
    {
        test::TestDatabase db;
        db::Transaction& tr = db.transaction();
        RentalFixture f(tr);
        const auto [list, party] = priced(f);
        const int a = f.tool(QStringLiteral("WIERTARKA"));
        const int b = f.tool(QStringLiteral("SZLIFIERKA"));
        const int wydPk = paid(tr, f.rental(party, {{a, "1", "2", "10", list}, {b, "1", "2", "20", list}}));
        const int first = open(tr, wydPk).faPk;
        exec(tr, QString("UPDATE FA_PO SET BONIFIKATA = 10, OPIS_TOWARU = 'z wiertłami' WHERE FA_PK = %1 AND "
                         "NARZ_PK = %2")
                     .arg(first)
                     .arg(a));
        exec(tr, QString("UPDATE FA_PO SET BONIFIKATA = 5, OPIS_TOWARU = 'tarcza 125' WHERE FA_PK = %1 AND "
                         "NARZ_PK = %2")
                     .arg(first)
                     .arg(b));
        const auto saved = save(tr, first);
        // Meanwhile one more tool on the document, and a changed rental time.
        const int c = f.tool(QStringLiteral("MŁOT"));
        const int line = f.f.line(wydPk, c, "0", "1");
        exec(
            tr,
            QString("UPDATE WYDP SET NAJEM_ILOSC = 3, NAJEM_CENA = 30, NAJEM_CENY_PK = %1 WHERE WYDP_PK = %2")
                .arg(list)
                .arg(line));
        exec(tr,
             QString("UPDATE WYDP SET NAJEM_ILOSC = 4 WHERE WYD_PK = %1 AND NARZ_PK = %2").arg(wydPk).arg(a));
        tr.commit();

        const inv::RentalInvoiceOpening again = open(tr, wydPk);
        QVERIFY(!again.newInvoice);
        QCOMPARE(again.faPk, first);
        QCOMPARE(again.lines, 3);
        const auto kept = [&](int tool, const char* column) {
            return scalar(tr, QString("SELECT %1 FROM FA_PO WHERE FA_PK = %2 AND NARZ_PK = %3")
                                  .arg(QLatin1String(column))
                                  .arg(first)
                                  .arg(tool));
        };
        QCOMPARE(kept(a, "BONIFIKATA").value<Decimal>(), d("10"));
        QCOMPARE(kept(a, "OPIS_TOWARU").toString(), QStringLiteral("z wiertłami"));
        QCOMPARE(kept(a, "NAJEM_ILOSC").value<Decimal>(), d("4")); // rebuilt from the document
        QCOMPARE(kept(b, "BONIFIKATA").value<Decimal>(), d("5"));
        QCOMPARE(kept(b, "OPIS_TOWARU").toString(), QStringLiteral("tarcza 125"));
        QCOMPARE(kept(c, "BONIFIKATA").value<Decimal>(), d("0"));
        QVERIFY(kept(c, "OPIS_TOWARU").toString().isEmpty());
        QCOMPARE(scalar(tr, QString("SELECT COUNT(*) FROM FA_PO WHERE FA_PK = %1").arg(first)).toInt(), 3);
        const auto resaved = save(tr, first);
        QCOMPARE(resaved.faktura, saved.faktura); // a saved invoice keeps its number
        QVERIFY(!resaved.newInvoice);
        // 10 x 4 x 0.9 + 20 x 2 x 0.95 + 30 x 3 = 36 + 38 + 90.
        QCOMPARE(decimal(tr, QString("SELECT NETTO FROM FA_FA WHERE FA_PK = %1").arg(first)), d("164"));
        tr.commit();

        const inv::RentalInvoiceOpening another = open(tr, wydPk, true);
        QVERIFY(another.newInvoice);
        QVERIFY(another.faPk != first);
        QCOMPARE(decimal(tr, QString("SELECT MAX(BONIFIKATA) FROM FA_PO WHERE FA_PK = %1").arg(another.faPk)),
                 d("0"));
        tr.rollback();
    }

    // What the invoice stores goes back to the document: each line's "Ilość dni", price and pieces
    // to its WYDP line; payment method and due date to the contract, the buyer to the document.
    void writeBack_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("check");
        QTest::newRow("Ilość dni") << "P.NAJEM_ILOSC"
                                   << "7"
                                   << "SELECT NAJEM_ILOSC FROM WYDP WHERE WYDP_PK = %1";
        QTest::newRow("Cena wynajmu") << "P.CENA_ZBYTU"
                                      << "11.5"
                                      << "SELECT NAJEM_CENA FROM WYDP WHERE WYDP_PK = %1";
        QTest::newRow("Ilość") << "P.ROZCHOD"
                               << "3"
                               << "SELECT ROZCHOD FROM WYDP WHERE WYDP_PK = %1";
    }
    void writeBack()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, check);
        test::TestDatabase db;
        db::Transaction& tr = db.transaction();
        RentalFixture f(tr);
        const auto [list, party] = priced(f);
        const int other = f.f.person(QStringLiteral("KOWALSKI"));
        const int tool = f.tool(QStringLiteral("WIERTARKA"), "10");
        const int wydPk = f.rental(party, {{tool, "2", "3", "10", list}});
        exec(tr, "INSERT INTO FA_SPOSOB_ZAP (SPOSOB_ZAP_PK, NAZWA) VALUES (77, 'PRZELEW 30 DNI')");
        paid(tr, wydPk);
        tr.commit();
        const int faPk = open(tr, wydPk).faPk;
        QCOMPARE(scalar(tr, QString("SELECT SPOSOB_ZAP_PK FROM FA_FA WHERE FA_PK = %1").arg(faPk)).toInt(),
                 1);
        const int wydpPk =
            scalar(tr, QString("SELECT WYDP_PK FROM FA_PO WHERE FA_PK = %1").arg(faPk)).toInt();
        const QString bare = column.mid(2);
        exec(tr, QString("UPDATE FA_PO P SET %1 = %2 WHERE P.FA_PK = %3").arg(bare, value).arg(faPk));
        exec(tr,
             QString(
                 "UPDATE FA_FA SET SPOSOB_ZAP_PK = 77, TERMIN = '2027-02-01', KONT_PK = %1 WHERE FA_PK = %2")
                 .arg(other)
                 .arg(faPk));
        save(tr, faPk);
        tr.commit();
        QCOMPARE(db.committedValue(check.arg(wydpPk)).value_or(QVariant()).value<Decimal>(),
                 d(value.toLatin1().constData()));
        QCOMPARE(
            db.committedValue(QString("SELECT SPOSOB_ZAP_PK FROM NAJEM_UMOWY WHERE WYD_PK = %1").arg(wydPk))
                .value_or(QVariant())
                .toInt(),
            77);
        QCOMPARE(db.committedValue(QString("SELECT TERMIN_ZAP FROM NAJEM_UMOWY WHERE WYD_PK = %1").arg(wydPk))
                     .value_or(QVariant())
                     .toDate(),
                 QDate(2027, 2, 1));
        QCOMPARE(db.committedValue(QString("SELECT KONT_PK FROM WYD WHERE WYD_PK = %1").arg(wydPk))
                     .value_or(QVariant())
                     .toInt(),
                 other);
        // The stored stock follows the pieces on the document (10 received, 2 or 3 rented).
        const int pieces = bare == u"ROZCHOD" ? value.toInt() : 2;
        QCOMPARE(db.committedValue(
                       QString("SELECT CAST(STAN_AKT AS INTEGER) FROM NARZ WHERE NARZ_PK = %1").arg(tool))
                     .value_or(QVariant())
                     .toInt(),
                 10 - pieces);
    }

    // The pieces of an invoice line rewrite the rental document's ROZCHOD: the documents' check of
    // an issue quantity applies (the line's own pieces count as available), and the save refuses
    // more than the stock; the stock is recounted. Issuing below stock allowed: no check.
    void piecesWithinStock_data()
    {
        QTest::addColumn<QString>("pieces");
        QTest::addColumn<bool>("belowStock");
        QTest::addColumn<bool>("refused");
        QTest::newRow("all the stock") << "5" << false << false;
        QTest::newRow("one more than the stock") << "6" << false << true;
        QTest::newRow("fewer") << "1" << false << false;
        QTest::newRow("more, below stock allowed") << "8" << true << false;
    }
    void piecesWithinStock()
    {
        QFETCH(QString, pieces);
        QFETCH(bool, belowStock);
        QFETCH(bool, refused);
        test::TestDatabase db;
        db::Transaction& tr = db.transaction();
        RentalFixture f(tr);
        const auto [list, party] = priced(f);
        const int tool = f.tool(QStringLiteral("WIERTARKA"), "5");
        const int wydPk = paid(tr, f.rental(party, {{tool, "2", "3", "10", list}})); // 3 left
        tr.commit();
        const int faPk = open(tr, wydPk).faPk;
        const QVariant wydpPk = scalar(tr, QString("SELECT WYDP_PK FROM FA_PO WHERE FA_PK = %1").arg(faPk));
        const Decimal wanted = d(pieces.toLatin1().constData());
        const QString early = inv::rentalQuantityRefusal(tr, wydpPk, tool, wanted, false);
        QCOMPARE(!early.isEmpty(), wanted > d("5"));
        if (!early.isEmpty())
            QVERIFY2(early.startsWith(QString::fromUtf8(documents::kIssueQuantityRefusal)) &&
                         early.contains(QStringLiteral("WIERTARKA")) &&
                         early.contains(QStringLiteral("5.000")),
                     qPrintable(early));
        exec(tr, QString("UPDATE FA_PO SET ROZCHOD = %1, ILOSC = %1 WHERE FA_PK = %2").arg(pieces).arg(faPk));
        QString refusal;
        try {
            save(tr, faPk, belowStock);
        } catch (const invoicing::InvoiceRefused& e) {
            refusal = e.text();
        }
        QCOMPARE(!refusal.isEmpty(), refused);
        if (refused) {
            QVERIFY2(refusal.startsWith(QString::fromUtf8(documents::kIssueQuantityRefusal)),
                     qPrintable(refusal));
            // Nothing of the save is left: the document keeps its pieces, the invoice its number 0.
            QCOMPARE(decimal(tr, QString("SELECT ROZCHOD FROM WYDP WHERE WYDP_PK = %1").arg(wydpPk.toInt())),
                     d("2"));
            QVERIFY(scalar(tr, QString("SELECT NR FROM FA_FA WHERE FA_PK = %1").arg(faPk)).toInt() <= 0);
            return;
        }
        tr.commit();
        QCOMPARE(decimal(tr, QString("SELECT ROZCHOD FROM WYDP WHERE WYDP_PK = %1").arg(wydpPk.toInt())),
                 wanted);
        QCOMPARE(decimal(tr, QString("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = %1").arg(tool)),
                 d("5") - wanted);
    }

    // Openings refused with a Polish reason, nothing written: not a rental, a rental not saved,
    // a line whose tool has no rate and no price list (no rate to bill it with).
    void openingRefused()
    {
        test::TestDatabase db;
        db::Transaction& tr = db.transaction();
        RentalFixture f(tr);
        const int party = f.f.person(QStringLiteral("BUDEX"));
        const int tool = f.tool(QStringLiteral("WIERTARKA"));
        exec(tr, QString("UPDATE NARZ SET STAWKI_VAT_PK = NULL WHERE NARZ_PK = %1").arg(tool));
        const int issue = f.f.draft("WYDANIE", 1, party, QDate(2026, 3, 2));
        const int draft = f.rental(party, {{tool, "1", "1", "10", std::nullopt}}, false);
        const int saved = f.rental(party, {{tool, "1", "1", "10", std::nullopt}});
        tr.commit();
        const int before = scalar(tr, "SELECT COUNT(*) FROM FA_FA").toInt();
        const auto refusalOf = [&](int wydPk) {
            try {
                open(tr, wydPk);
            } catch (const invoicing::InvoiceRefused& e) {
                return e.text();
            }
            return QString();
        };
        QCOMPARE(refusalOf(issue), QStringLiteral("Fakturę wynajmu wystawia się tylko do umowy wynajmu."));
        QVERIFY(refusalOf(draft).startsWith(QStringLiteral("Fakturę wystawia się tylko do zapisanej umowy")));
        const QString noRate = refusalOf(saved);
        QVERIFY2(noRate.startsWith(QString::fromUtf8(invoicing::kNoRateRefusal)) &&
                     noRate.contains("WIERTARKA"),
                 qPrintable(noRate));
        QCOMPARE(scalar(tr, "SELECT COUNT(*) FROM FA_FA").toInt(), before);
        QCOMPARE(scalar(tr, "SELECT COUNT(*) FROM FA_PO").toInt(), 0);
    }
};

QTEST_MAIN(TestRentalInvoices)
#include "tst_rentalinvoices.moc"

#include "core/documents/documentforms.h"
#include "core/documents/documentkinds.h"
#include "db/documents/documentlines.h"
#include "db/documents/documentnumbering.h"
#include "db/documents/documentprintdata.h"
#include "db/documents/documentsave.h"
#include "db/firebird/statement.h"
#include "print/documents/documentprints.h"
#include "print/reportrenderer.h"
#include "support/documentfixture.h"
#include "support/pdftext.h"
#include "support/testdatabase.h"

#include <QTemporaryDir>
#include <QTest>

using namespace stelmar;
using namespace stelmar::db::documents;
using stelmar::documents::findDocumentKind;
using stelmar::print::DocumentPrintOutput;
using test::DocumentFixture;

namespace {

// The date shared by the documents here. Its year must match workingYear in request, as the
// expected numbers contain 2010.
const QDate kMarch(2010, 3, 1);

CompanyBlock company()
{
    return test::printedCompany();
}

// Blanks are compared collapsed: the PDF's text keeps the layout's columns, not typed blanks.
QString pdfText(const QString& pdf)
{
    // Each run of blanks or line breaks becomes a single blank. An expected text with two blanks,
    // such as "Rw  1/2010", must therefore pass through simplified() too before it is searched
    // for.
    return test::pdfText(pdf).simplified();
}

// The text of a form printed to a PDF file.
QString formText(db::Transaction& tr, int wydPk, const QString& kind, const DocumentPrintSettings& settings)
{
    // The folder goes away on return, so the text has to be read before that.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("f.pdf"));
    print::renderDocumentForm(tr, wydPk, kind, settings, company())->writePdf(pdf);
    return pdfText(pdf);
}

// Puts a number in place of %1. The text is read as UTF-8 because some statements contain Polish
// letters.
QString q(const char* sql, int a)
{
    return QString::fromUtf8(sql).arg(a);
}

SaveRequest request(const char* kindName, int wydPk, bool otForms = false)
{
    SaveRequest r;
    r.kind = findDocumentKind(QString::fromLatin1(kindName));
    r.wydPk = wydPk;
    // Every request built here saves a new document in warehouse 1, so the drafts passed to it
    // must belong there.
    r.newDocument = true;
    r.magPk = 1;
    r.workingYear = 2010;
    r.otForms = otForms;
    return r;
}

// A saved document of a kind with one line of a tool in stock, its party KOWALSKI JAN.
struct Crib
{
    explicit Crib(db::Transaction& tr) : f(tr)
    {
        tool = f.tool(1, QStringLiteral("WIERTŁO"), false, "12.5");
        // The form prints these as "WIERTŁO FI 5 +0,015": name, description and the deviation with
        // its sign and a decimal comma.
        db::Statement(
            tr,
            q("UPDATE NARZ SET OPIS = 'FI 5', JM = 'szt', ODCHYLKA_DOLNA = 0.015 WHERE NARZ_PK = %1", tool))
            .execute();
        // Puts 50 pieces at 12.5 in stock, so that later issues have something to draw on. This
        // receipt also uses up the number PZ 1/2010, so the next one in a test is PZ 2/2010.
        f.receipt(1, tool, "50", "12.5", kMarch);
        person = f.person(QStringLiteral("KOWALSKI JAN"));
    }
    // Creates a document of the kind with one line and returns its key, which the tests use as
    // WYD_PK. The kind must be one that findDocumentKind knows, as the result is used without a
    // check.
    int document(const char* kind, const char* quantity = "4")
    {
        const auto* k = findDocumentKind(QString::fromLatin1(kind));
        const int id = f.document(kind, 1, person, kMarch);
        // A line has separate quantities for in and out. The kind decides which one is filled, and
        // the other is 0.
        if (k->isOutgoing())
            f.line(id, tool, "0", quantity, "12.5");
        else
            f.line(id, tool, quantity, "0", "12.5");
        return id;
    }
    // Public so that tests can add tools, receipts and lines of their own. It works in the
    // caller's transaction, and Crib itself never commits.
    DocumentFixture f;
    int tool = 0;
    int person = 0;
};

} // namespace

class TestDocumentPrints : public QObject
{
    Q_OBJECT

private slots:
    void labels_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("issuing");
        QTest::addColumn<QString>("receiving");
        QTest::newRow("issue") << "WYDANIE"
                               << "Wydał"
                               << "Odebrał";
        // A return reverses the roles: the issuing side takes the goods in and the receiving side
        // gives them back.
        QTest::newRow("return") << "ZWROT"
                                << "Przyjął"
                                << "Zwrócił";
        QTest::newRow("receipt") << "PRZYJECIE"
                                 << "Przyjął"
                                 << "Przyjął";
        // This kind is written with small letters, unlike the others here, and the same spelling
        // is used wherever a transfer is created or printed below.
        QTest::newRow("transfer") << "Przeniesienie"
                                  << "Wydał"
                                  << "Przyjął";
        QTest::newRow("consumption") << "ZUZYCIE"
                                     << "Wydał"
                                     << "Przyjął";
        QTest::newRow("reservation") << "REZERWACJA"
                                     << "Przyjął"
                                     << "Zamówił";
        QTest::newRow("purchase correction") << "KOREKTA_ZAKUPU"
                                             << "Przyjął"
                                             << "Odebrał";
    }
    void labels()
    {
        QFETCH(QString, kind);
        QFETCH(QString, issuing);
        QFETCH(QString, receiving);
        QCOMPARE(stelmar::documents::issuingSideLabel(kind), issuing);
        QCOMPARE(stelmar::documents::receivingSideLabel(kind), receiving);
    }

    void rules()
    {
        using namespace stelmar::documents;
        // A deadline equal to the document's date means no deadline, just like an empty date. Only
        // a different one is printed as a date.
        QCOMPARE(returnDeadlineText(kMarch, kMarch), QString("bezterminowo"));
        QCOMPARE(returnDeadlineText(kMarch, QDate()), QString("bezterminowo"));
        QCOMPARE(returnDeadlineText(kMarch, QDate(2010, 4, 2)), QString("2010.04.02"));
        QVERIFY(palletLayoutFor("PHU Hobrin Trade sp. z o.o."));
        // Letter case counts: the name has to contain "Hobrin Trade" exactly.
        QVERIFY(!palletLayoutFor("HOBRIN TRADE"));
        // The fraction is cut off, not rounded: 7.999 gives 7, and -2.5 gives -2 and not -3.
        QCOMPARE(wholeQuantity(*Decimal::fromString(u"7.999")), 7);
        QCOMPARE(wholeQuantity(*Decimal::fromString(u"-2.5")), -2);
        // Blanks around the number are ignored, and a text that isn't a number counts as 0 instead
        // of being an error.
        QCOMPARE(wholeNumberOf(" 12 "), 12);
        QCOMPARE(wholeNumberOf(""), 0);
        QCOMPARE(wholeNumberOf("abc"), 0);
    }

    // What each kind's movement document shows and hides.
    void movementDocument_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        // The fullest row: no deadline was set, so "bezterminowo" appears, while prices,
        // incidental cost and pallets stay hidden under the default settings.
        QTest::newRow("issue") << "WYDANIE"
                               << QStringList{"Wydanie z magazynu",  "Rw  1/2010",
                                              "Termin zwrotu",       "bezterminowo",
                                              "Wydał: Nowak  Adam",  "Odebrał dnia 2010.03.01: KOWALSKI JAN",
                                              "WIERTŁO FI 5 +0,015", "Komentarz",
                                              "Strona 1 / 1",        "Kirvano - ewidencja narzędzi"}
                               << QStringList{"Cena netto", "Razem dokument", "koszt uboczny", "Ilość palet"};
        QTest::newRow("return") << "ZWROT" << QStringList{"Pw  1/2010", "Zwrócił dnia", "KOWALSKI JAN"}
                                << QStringList{"Termin zwrotu", "bezterminowo"};
        // The number is 2 because Crib has already made a receipt. The person is stored on the
        // document as well, but must not appear after the date on this form.
        QTest::newRow("receipt") << "PRZYJECIE" << QStringList{"PZ  2/2010", "Przyjął dnia 2010.03.01"}
                                 << QStringList{"Termin zwrotu", "dnia 2010.03.01: KOWALSKI"};
        QTest::newRow("consumption") << "ZUZYCIE" << QStringList{"RwZ  1/2010", "Komentarz", "Przyjął dnia"}
                                     << QStringList{"Termin zwrotu"};
        QTest::newRow("reservation") << "REZERWACJA" << QStringList{"Re  1/2010", "Zamówił dnia"}
                                     << QStringList{"Termin zwrotu"};
        QTest::newRow("purchase correction")
            << "KOREKTA_ZAKUPU" << QStringList{"PZK  1/2010", "Odebrał dnia"} << QStringList{"Termin zwrotu"};
    }
    void movementDocument()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        // The slot runs once per row, so each kind gets a fresh database and the numbers don't
        // depend on the order of rows.
        test::TestDatabase db;
        Crib crib(db.transaction());
        // The temporary byte array lives until the end of this statement, long enough for
        // document, which uses the pointer only during the call.
        const int id = crib.document(kind.toLatin1().constData());
        DocumentPrintSettings settings;
        settings.currentOperator = QStringLiteral("Nowak  Adam");
        const QString text = formText(db.transaction(), id, kind, settings);
        // On failure the whole text of the form is shown, since a missing piece often turns out to
        // be a differently worded one.
        for (const QString& s : shown)
            QVERIFY2(text.contains(s.simplified()), qPrintable(s + " missing in:\n" + text));
        for (const QString& s : hidden)
            QVERIFY2(!text.contains(s.simplified()), qPrintable(s + " shown in:\n" + text));
    }

    // A deadline after the date is printed; prices and the total only with "Drukować ceny"; the
    // incidental cost only when not 0; the footer line hidden by UKRYJ_STOPKE.
    void switches()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        Crib crib(tr);
        const int issue = crib.document("WYDANIE", "4");
        // The deadline and the purpose are written straight into the row, as Crib's documents have
        // neither.
        db::Statement(tr,
                      q("UPDATE WYD SET TERMIN = '2010-04-02', CEL = 'NA BUDOWĘ' WHERE WYD_PK = %1", issue))
            .execute();
        DocumentPrintSettings settings;
        QString text = formText(tr, issue, "WYDANIE", settings);
        QVERIFY(text.contains("2010.04.02"));
        QVERIFY(!text.contains("bezterminowo"));
        QVERIFY(text.contains("NA BUDOWĘ"));
        QVERIFY(!text.contains("12,50 zł"));

        // The same settings object is used to the end of the test, so prices stay on in the checks
        // that follow.
        settings.prices = true;
        text = formText(tr, issue, "WYDANIE", settings);
        QVERIFY(text.contains("Cena netto"));
        QVERIFY(text.contains("12,50 zł"));
        // 4 pieces at 12.50 make 50.00.
        QVERIFY2(text.contains("Razem dokument 50,00 zł netto"), qPrintable(text));

        settings.hideFooter = true;
        text = formText(tr, issue, "WYDANIE", settings);
        QVERIFY(!text.contains("Kirvano - ewidencja narzędzi"));
        // Only the line with the program's name is hidden; the page number must remain.
        QVERIFY(text.contains("Strona 1 / 1"));

        const int receipt = crib.document("PRZYJECIE", "3");
        // The cost isn't 0 here, so it must appear on the form.
        db::Statement(tr, q("UPDATE WYD SET KOSZT_UBOCZNY = 7.25 WHERE WYD_PK = %1", receipt)).execute();
        text = formText(tr, receipt, "PRZYJECIE", settings);
        QVERIFY2(text.contains("koszt uboczny 7,25 zł"), qPrintable(text));
    }

    // The pallet layout: pallets as "quantity x NR_DKJ", pieces from INDEKS_GMM (0 when empty), no
    // prices and no receiver line.
    void palletLayout()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        Crib crib(tr);
        // A second tool with NR_DKJ but without INDEKS_GMM, to cover a line whose number of pieces
        // per pallet is unknown.
        const int other = crib.f.tool(1, QStringLiteral("KLUCZ"), false, "3");
        db::Statement(tr, q("UPDATE NARZ SET INDEKS_GMM = '24', NR_DKJ = '2' WHERE NARZ_PK = %1", crib.tool))
            .execute();
        db::Statement(tr, q("UPDATE NARZ SET NR_DKJ = '3' WHERE NARZ_PK = %1", other)).execute();
        crib.f.receipt(1, other, "10", "3", kMarch);
        // A fraction on purpose: only the whole part counts as pallets, so 5.5 gives 5.
        const int issue = crib.document("WYDANIE", "5.5");
        crib.f.line(issue, other, "0", "4", "3");
        DocumentPrintSettings settings;
        // Switched on to show that the pallet layout leaves prices out even when they are asked
        // for.
        settings.prices = true;
        settings.palletLayout = true;
        const QString text = formText(tr, issue, "WYDANIE", settings);
        QVERIFY(text.contains("Ilość palet"));
        QVERIFY(text.contains("Ilość sztuk"));
        // The spacing between columns in the PDF text isn't fixed, so blanks are removed and
        // neighbouring cells run together. The pallets "5 x 2" and the pieces 5 × 24 = 120 become
        // "5x2120".
        const QString packed = QString(text).remove(u' ');
        QVERIFY2(packed.contains("5x2120"), qPrintable(text)); // "5 x 2" pallets, 120 pieces
        QVERIFY(text.contains("Na palecie: 24 szt."));
        // The second line in the same way: pallets "4 x 3" followed by 0 pieces.
        QVERIFY(packed.contains("4x30"));
        QVERIFY(text.contains("Razem palet: 22")); // 5 × 2 + 4 × 3
        QVERIFY(!text.contains("Cena netto"));
        QVERIFY(!text.contains("Razem dokument"));
        // The colon ties the check to the receiver line; the bare name isn't forbidden elsewhere
        // on the form.
        QVERIFY(!text.contains(": KOWALSKI JAN"));
        // Reads the values behind the form, where each column can be checked alone without the
        // run-together text.
        const ReportData data = documentFormData(tr, issue, "WYDANIE", settings);
        const auto lines = data.lists.value("pozycje");
        QCOMPARE(lines.size(), 2);
        // The lines come in the order in which they were added: first Crib's tool, then the second
        // one.
        QCOMPARE(lines[0].values.value("ILOSC_PALET").toString(), QString("5 x 2"));
        QCOMPARE(lines[1].values.value("ILOSC_SZTUK").toLongLong(), 0); // no INDEKS_GMM
    }

    // Many lines: the form runs over two pages, numbered "Strona 1 / 2" and "Strona 2 / 2".
    void pageNumbers()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        Crib crib(tr);
        const int issue = crib.document("WYDANIE", "1");
        // Together with Crib's own line this makes 46 lines of one piece, still within the 50 in
        // stock.
        for (int i = 0; i < 45; ++i)
            crib.f.line(issue, crib.tool, "0", "1", "12.5");
        const QString text = formText(tr, issue, "WYDANIE", DocumentPrintSettings());
        QVERIFY2(text.contains("Strona 1 / 2"), qPrintable(text));
        QVERIFY(text.contains("Strona 2 / 2"));
        QVERIFY(!text.contains("Strona 3"));
    }

    // An issue saved with the hand-over forms on: three first issues of fixed assets get three OT
    // forms numbered in a row; a reprint prints the same numbers and gives none; an issue saved
    // with the forms off prints none on reprint.
    void otForms()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        // The group of fixed assets; only tools placed in it are expected to get an OT form.
        const int fixed = f.group(true);
        QList<int> tools;
        for (const char* name : {"TOKARKA", "FREZARKA", "WIERTARKA"}) {
            tools << f.tool(1, QString::fromLatin1(name), false, "1000", fixed);
            // Each tool has a receipt of its own, so the tool at place i belongs to PZ i/2010,
            // which its OT form must quote.
            f.receipt(1, tools.last(), "1", "1000", kMarch);
        }
        const int person = f.person("KOWALSKI JAN");
        const int issue = f.draft("WYDANIE", 1, person, kMarch);
        // Lines are added in the order of the list, and the OT numbers are expected in that order
        // too.
        for (int t : tools)
            QVERIFY(allocateIssueLines(tr, issue, t, 1, true, Decimal::fromInt(1)).ok);
        // Saving with the forms on is what gives the lines their OT numbers; printing only reads
        // them.
        const SaveOutcome out = saveDocument(tr, request("WYDANIE", issue, true));
        tr.commit();
        QCOMPARE(out.otOnLines, 3);

        DocumentPrintSettings settings;
        settings.otForms = true;
        QTemporaryDir dir;
        const auto printed =
            print::printSaveOutcome(tr, out, settings, company(), DocumentPrintOutput::pdf(dir.path()));
        QVERIFY2(printed.ok(), qPrintable(printed.error));
        // The document itself and three OT forms.
        QCOMPARE(printed.forms, 4);
        QCOMPARE(printed.pdfFiles.size(), 4);
        // Files carry a running number. The document comes first, so the OT forms are at places 1
        // to 3 of the list, which the loop below relies on.
        QVERIFY(printed.pdfFiles[0].endsWith("01-dokument.pdf"));
        const QStringList names{"TOKARKA", "FREZARKA", "WIERTARKA"};
        for (int i = 1; i <= 3; ++i) {
            const QString text = pdfText(printed.pdfFiles[i]);
            QVERIFY2(text.contains(QString("OT nr %1/OT/2010").arg(i)), qPrintable(text));
            QVERIFY(text.contains(names[i - 1]));
            QVERIFY(text.contains("Przekazanie środka trwałego do eksploatacji"));
            // The OT form quotes the issue in another order than the document's own heading, where
            // it would be "Rw  1/2010".
            QVERIFY(text.contains("1/Rw/2010"));
            QVERIFY(text.contains("PZ " + QString::number(i) + "/2010")); // its receipt
            QVERIFY(text.contains("1 000,00 zł"));
        }

        // "Drukuj" later: the same numbers, nothing renumbered.
        const auto reprint = print::printDocument(tr, issue, "WYDANIE", settings, company(),
                                                  DocumentPrintOutput::pdf(dir.path()));
        QVERIFY(reprint.ok());
        QCOMPARE(reprint.forms, 4);
        // The folder already holds files 01 to 04, so numbering goes on at 05 and the first print
        // isn't overwritten.
        QVERIFY(reprint.pdfFiles[0].endsWith("05-dokument.pdf"));
        for (int i = 1; i <= 3; ++i)
            QVERIFY(pdfText(reprint.pdfFiles[i]).contains(QString("OT nr %1/OT/2010").arg(i)));
        // Still 3: had the reprint given new numbers, the highest would have grown.
        QCOMPARE(f.count(q("SELECT MAX(NR_OT) FROM WYDP WHERE WYD_PK = %1", issue)), 3);

        // Without DrukowacOT at print time only the document.
        settings.otForms = false;
        QCOMPARE(print::printDocument(tr, issue, "WYDANIE", settings, company(),
                                      DocumentPrintOutput::pdf(dir.path()))
                     .forms,
                 1);

        // An issue of a fixed asset saved with the forms off: no numbers, no OT form on reprint.
        const int fourth = f.tool(1, "SZLIFIERKA", false, "10", fixed);
        f.receipt(1, fourth, "1", "10", kMarch);
        const int plain = f.draft("WYDANIE", 1, person, kMarch);
        QVERIFY(allocateIssueLines(tr, plain, fourth, 1, true, Decimal::fromInt(1)).ok);
        // Saved with the forms off, so this line gets no OT number although the tool is a fixed
        // asset.
        saveDocument(tr, request("WYDANIE", plain, false));
        tr.commit();
        // The switch alone isn't enough on a reprint: without a number stored at saving, only the
        // document is printed.
        settings.otForms = true;
        QCOMPARE(print::printDocument(tr, plain, "WYDANIE", settings, company(),
                                      DocumentPrintOutput::pdf(dir.path()))
                     .forms,
                 1);
    }

    // A transfer printed from its MM+ side: the MM+ prefix, and the MM- number as the outside number.
    void transferReceiptSide()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        // The target warehouse, set as DOMAG_PK below. Its second value, 3, is the one that ends
        // the number MM+ 1/2010/3.
        f.warehouse(2, 3);
        const int t = f.tool(1, "SUWMIARKA", false, "7");
        f.receipt(1, t, "5", "7", kMarch);
        // A transfer has no person, hence -1.
        const int mm = f.draft("Przeniesienie", 1, -1, kMarch);
        // The target has to be set before saving, because saveDocument creates the receiving
        // document for it.
        db::Statement(tr, q("UPDATE WYD SET DOMAG_PK = 2 WHERE WYD_PK = %1", mm)).execute();
        QVERIFY(allocateIssueLines(tr, mm, t, 1, true, Decimal::fromInt(2)).ok);
        const SaveOutcome out = saveDocument(tr, request("Przeniesienie", mm));
        tr.commit();
        // Must be checked before the value is taken out below: it is the key of the receiving
        // document, which exists only for a saved transfer.
        QVERIFY(out.transferReceipt);

        const QString plus = formText(tr, *out.transferReceipt, "Przeniesienie", DocumentPrintSettings());
        QVERIFY2(plus.contains("MM+ 1/2010/3"), qPrintable(plus));
        QVERIFY(plus.contains("MM- 1/2010"));
        QVERIFY(plus.contains("Przesunięcie międzymagazynowe"));
        QVERIFY(plus.contains("SUWMIARKA"));
        const ReportData plusData =
            documentFormData(tr, *out.transferReceipt, "Przeniesienie", DocumentPrintSettings());
        // LinkDok holds the number of the other side, so the two papers can be matched.
        QCOMPARE(plusData.values.value("LinkDok").toString(), QString("MM- 1/2010"));
        // The receiving side shows the quantity moved as a plain positive 2.
        QCOMPARE(plusData.lists.value("pozycje").at(0).values.value("ILOSC").value<Decimal>(),
                 Decimal::fromInt(2));

        // The issuing side is printed from its own key and quotes the MM+ number in return.
        const QString minus = formText(tr, mm, "Przeniesienie", DocumentPrintSettings());
        QVERIFY(minus.contains("MM- 1/2010"));
        QVERIFY(minus.contains("MM+ 1/2010/3"));
        QVERIFY(minus.contains("Wydał"));
    }

    void liquidationProtocol()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        Crib crib(tr);
        const int id = crib.document("LIKWIDACJA", "2");
        // The protocol takes its reason, its own outside number and the incidental cost from these
        // fields.
        db::Statement(
            tr, q("UPDATE WYD SET CEL = 'ZUŻYTE', NR_PRZYCHODU = 'LT-7', KOSZT_UBOCZNY = 3 WHERE WYD_PK = %1",
                  id))
            .execute();
        // Prices are printed here even with the default settings, unlike on a movement document. 2
        // pieces at 12.50 make 25.00, and the incidental cost of 3.00 is not part of that total.
        const QString text = formText(tr, id, "LIKWIDACJA", DocumentPrintSettings());
        for (const char* s : {"Likwidacja", "LT  1/2010", "Rodzaj likwidacji", "LT-7", "12,50 zł",
                              "Razem 25,00 zł", "ZUŻYTE", "Komisja likwidacyjna w składzie:", "5. ....",
                              "Zatwierdzam:", "koszt uboczny 3,00 zł", "Strona 1 / 1"})
            QVERIFY2(text.contains(QString::fromUtf8(s).simplified()),
                     qPrintable(QString::fromUtf8(s) + "\n" + text));
    }

    void rentalContract()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        Crib crib(tr);
        const int id = crib.f.draft("WYNAJEM", 1, crib.person, kMarch);
        // The key of this table is spelled NAJEM_JADN_PK, while NAJEM_CENY names its column
        // NAJEM_JEDN_PK; statements must keep both spellings. The rows for unit, tax rate and
        // price list go in before the ones that use their key 901.
        db::Statement(tr, "INSERT INTO NAJEM_JEDN (NAJEM_JADN_PK, NAZWA) VALUES (901, 'DOBA')").execute();
        db::Statement(
            tr,
            "INSERT INTO STAWKI_VAT (STAWKI_VAT_PK, STAWKA, ZWOLNIONA, NAZWA) VALUES (901, 23, 'N', '23%')")
            .execute();
        db::Statement(tr, "INSERT INTO NAJEM_CENY (NAJEM_CENY_PK, NAJEM_JEDN_PK, NAZWA, STAWKA_VAT, "
                          "KOD_STAWKI, STAWKA_VAT_PK) "
                          "VALUES (901, 901, 'DOBOWA', 23, 'A', 901)")
            .execute();
        db::Statement(
            tr, QString::fromUtf8("INSERT INTO FA_SPOSOB_ZAP (SPOSOB_ZAP_PK, NAZWA) VALUES (901, 'GOTÓWKA')"))
            .execute();
        // The person collecting is written "JAN KOWALSKI" and the customer "KOWALSKI JAN", so each
        // can be found on the contract separately.
        db::Statement(
            tr, q("INSERT INTO NAJEM_UMOWY (NAJEM_UMOWY_PK, WYD_PK, KAUCJA, ODEBRAL, SPOSOB_ZAP_PK, UWAGI) "
                  "VALUES (901, %1, 150, 'JAN KOWALSKI', 901, 'ZWROT CZYSTY')",
                  id))
            .execute();
        const int line = crib.f.line(id, crib.tool, "0", "2", "12.5");
        // 2 pieces × 3 days × 10 gives 60.00 net, 23% tax is 13.80, and the gross value is 73.80.
        // The deposit of 150 stays out of these sums.
        db::Statement(
            tr, q("UPDATE WYDP SET NAJEM_ILOSC = 3, NAJEM_CENA = 10, NAJEM_CENY_PK = 901 WHERE WYDP_PK = %1",
                  line))
            .execute();
        // Saved only now, when the line and the contract data are in place; the contract's number
        // is expected after this step.
        saveDocument(tr, request("WYNAJEM", id));
        DocumentPrintSettings settings;
        // A different name from the one in company(), so finding it proves that the operator comes
        // from the settings.
        settings.currentOperator = QStringLiteral("Wiśniewska  Anna");
        const QString text = formText(tr, id, "WYNAJEM", settings);
        for (const char* s :
             {"Umowa wynajmu nr  1/UW/2010", "Wynajmujący:", "Najemca:", "KOWALSKI JAN",
              "do dnia: bezterminowo", "Kaucja zwrotna:", "150,00 zł", "GOTÓWKA", "JAN KOWALSKI",
              "ZWROT CZYSTY", "3 DOBA", "Wartość netto:", "60,00", "Podatek VAT:", "13,80",
              "Wartość brutto:", "73,80", "Wiśniewska  Anna", "Strona 1 / 1"})
            QVERIFY2(text.contains(QString::fromUtf8(s).simplified()),
                     qPrintable(QString::fromUtf8(s) + "\n" + text));
    }

    // A failing template or a missing document ends the print with its error, no exception.
    void failureReported()
    {
        test::TestDatabase db;
        QTemporaryDir dir;
        // No document has this key. The error must come back in the result, with no forms counted
        // and no files listed, as an exception would escape and fail the test.
        const auto result = print::printDocument(db.transaction(), 987654, "WYDANIE", DocumentPrintSettings(),
                                                 company(), DocumentPrintOutput::pdf(dir.path()));
        QVERIFY(!result.ok());
        QCOMPARE(result.forms, 0);
        QVERIFY(result.pdfFiles.isEmpty());
    }
};

QTEST_MAIN(TestDocumentPrints)
#include "tst_documentprints.moc"

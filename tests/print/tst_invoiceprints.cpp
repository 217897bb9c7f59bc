#include "db/firebird/statement.h"
#include "db/invoicing/invoiceprintdata.h"
#include "print/invoicing/invoiceprints.h"
#include "print/reportrenderer.h"
#include "support/invoicefixture.h"
#include "support/pdftext.h"
#include "support/testdatabase.h"
#include "support/xlsxcells.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace stelmar;
namespace inv = stelmar::db::invoicing;
using test::InvoiceFixture;

namespace {

const QDate kDay(2026, 3, 14);

CompanyBlock company()
{
    return test::printedCompany();
}

void exec(db::Transaction& tr, const QString& sql)
{
    db::Statement(tr, sql).execute();
}

Decimal dec(const char* text)
{
    return InvoiceFixture::d(text);
}

} // namespace

class TestInvoicePrints : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // The printed text, blanks collapsed (the PDF keeps the layout's columns).
    QString printed(db::Transaction& tr, int faPk, const QString& workingDirectory = QString(),
                    int* pages = nullptr)
    {
        const QString pdf = m_dir.filePath(QStringLiteral("f%1.pdf").arg(faPk));
        const auto report = print::renderInvoice(
            tr, faPk, company(), workingDirectory.isEmpty() ? m_dir.path() : workingDirectory);
        report->writePdf(pdf);
        // STELMAR_PRINT_DIR keeps the printouts for a look.
        if (const QString keep = qEnvironmentVariable("STELMAR_PRINT_DIR"); !keep.isEmpty())
            QFile::copy(pdf, QDir(keep).filePath(
                                 QStringLiteral("%1-%2.pdf").arg(QTest::currentTestFunction()).arg(faPk)));
        if (pages)
            *pages = report->pageCount();
        return test::pdfText(pdf).simplified();
    }

    int imagesIn(const QString& pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        p.waitForFinished();
        return int(QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size()) - 2;
    }

private slots:
    void salesInvoice()
    {
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        exec(db.transaction(), "UPDATE RODZAJ_DOK SET NAPIS_POD = 'Towar pozostaje własnością sprzedawcy do "
                               "zapłaty.' WHERE RODZAJ = 'FV'");
        const int frez = fx.tool(1, "FREZ PALCOWY");
        const int klucz = fx.tool(1, "KLUCZ", 3); // exempt
        const int lot = fx.stock(1, frez, "10");
        const int lot2 = fx.stock(1, klucz, "10");
        const auto fv = fx.sales(1, fx.buyer("ZAKŁAD MECHANICZNY"), kDay,
                                 {{frez, "3", "10", "10", lot}, {klucz, "1", "5", "0", lot2}});
        int pages = 0;
        const QString text = printed(db.transaction(), fv.faPk, {}, &pages);
        // Two copies, each whole.
        QCOMPARE(text.count(QStringLiteral("FAKTURA VAT 1/FV/2026")), 2);
        QCOMPARE(text.count(QStringLiteral("ORYGINAŁ/KOPIA/DUPLIKAT")), 2);
        QCOMPARE(pages, 2);
        for (const char* expected :
             {"Łódź, dnia 2026.03.14", "Sprzedawca:", "Zakłady Mechaniczne Łódź", "NIP 725-000-00-00",
              "Nabywca:", "ZAKŁAD MECHANICZNY", "30-001 Kraków", "NIP 677-000-11-22",
              "Sposób zapłaty: Przelew",
              // 10.00 at 10 %: 9,00 a piece, 27,00 net, 22 %, 32,94 gross; the exempt rate prints "ZW".
              "FREZ PALCOWY szt 3 9,00 27,00 22% 32,94", "KLUCZ szt 1 5,00 5,00 ZW 5,00",
              "27,00 22% 5,94 32,94", "5,00 ZW 0,00 5,00", "32,00 Razem 5,94 37,94", "Do zapłaty: 37,94 zł",
              "Słownie złotych: trzydzieści siedem złotych dziewięćdziesiąt cztery grosze",
              "Towar pozostaje własnością sprzedawcy do zapłaty.",
              "Podpis osoby upoważnionej do wystawienia faktury VAT",
              "Podpis osoby upoważnionej do odbioru faktury VAT", "Kirvano - ewidencja narzędzi", "Strona 2"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        QVERIFY(!text.contains(QStringLiteral("ZW%")));
        QVERIFY(!text.contains(QStringLiteral("akcyzowy")));
        // Excise.
        exec(db.transaction(), QString("UPDATE FA_FA SET KWOTA_AKCYZY = 1.5 WHERE FA_PK = %1").arg(fv.faPk));
        QVERIFY(
            printed(db.transaction(), fv.faPk).contains(QStringLiteral("W tym podatek akcyzowy: 1,50 zł")));
    }

    // A stored 1.0050 prints 1,01 in the line, in the rate table, under "Razem" and in words.
    void storedValueToGrosze()
    {
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        const int t = fx.tool(1, "PODKŁADKA", 4); // 0 %
        const int lot = fx.stock(1, t, "10");
        const auto fv = fx.sales(1, fx.buyer("NABYWCA"), kDay, {{t, "0.5", "2.0099", "0", lot}}); // 1.00495
        QCOMPARE(fx.decimal(QString("SELECT NETTO FROM FA_FA WHERE FA_PK = %1").arg(fv.faPk)), dec("1.005"));
        const QString text = printed(db.transaction(), fv.faPk);
        QVERIFY2(text.contains(QStringLiteral("PODKŁADKA szt 0,5 2,01 1,01 0% 1,01")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("1,01 Razem 0,00 1,01")));
        QVERIFY(text.contains(QStringLiteral("Do zapłaty: 1,01 zł")));
        QVERIFY(text.contains(QStringLiteral("Słownie złotych: jeden złoty jeden grosz")));
        const auto rows =
            inv::invoiceRegister(db.transaction(), inv::RegisterFilter{kDay, kDay, 0, {}, 1, false});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().netto, dec("1.01"));
    }

    // A reprint after the rate table changed 22 to 23 still prints 22 %.
    void reprintKeepsTheRate()
    {
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        const int t = fx.tool(1, "FREZ");
        const int lot = fx.stock(1, t, "10");
        const auto fv = fx.sales(1, fx.buyer("NABYWCA"), kDay, {{t, "1", "100", "0", lot}});
        exec(db.transaction(), "UPDATE STAWKI_VAT SET STAWKA = 23, NAZWA = '23' WHERE STAWKI_VAT_PK = 2");
        const QString text = printed(db.transaction(), fv.faPk);
        QVERIFY(text.contains(QStringLiteral("100,00 22% 22,00 122,00")));
        QVERIFY(!text.contains(QStringLiteral("23%")));
    }

    void correctionInvoice()
    {
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        const int t = fx.tool(1, "SUWMIARKA");
        const int lot = fx.stock(1, t, "20");
        const auto fv = fx.sales(1, fx.buyer("NABYWCA"), kDay, {{t, "10", "5", "0", lot}});
        const auto k = fx.correct(fv.faPk, "I", {"8"});
        const QString text = printed(db.transaction(), k.faPk);
        for (const char* expected :
             {"FAKTURA KORYGUJĄCA VAT 1/FVK/2026", "ORGINAŁ/KOPIA/DUPLIKAT",
              "do faktury 1/FV/2026 z dnia 2026.03.14", "Tytuł korekty faktury: korekta ilościowa",
              "Było na fakturze:", "SUWMIARKA szt 10 5,00 50,00 22% 61,00",
              "Powinno być:", "SUWMIARKA szt 8 5,00 40,00 22% 48,80", "Przed korektą 50,00 11,00 61,00",
              "Po korekcie 40,00 8,80 48,80", "Zmiana -10,00 -2,20 -12,20",
              "Kwota zmiany wartości bez vat: -10,00", "Słownie złotych: minus dziesięć złotych zero groszy",
              "Kwota zmniejszenia vat należnego: -2,20",
              "Słownie złotych: minus dwa złote dwadzieścia groszy"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        QCOMPARE(text.count(QStringLiteral("FAKTURA KORYGUJĄCA VAT 1/FVK/2026")), 2);
        // The second correction: "Było" as the first left it, before and after from the stored totals.
        const auto k2 = fx.correct(fv.faPk, "C", {"4.5"});
        const QString second = printed(db.transaction(), k2.faPk);
        for (const char* expected :
             {"Tytuł korekty faktury: korekta cenowa", "SUWMIARKA szt 8 5,00 40,00 22% 48,80",
              "SUWMIARKA szt 8 4,50 36,00 22% 43,92", "Przed korektą 40,00 8,80 48,80",
              "Po korekcie 36,00 7,92 43,92", "Kwota zmiany wartości bez vat: -4,00"})
            QVERIFY2(second.contains(QString::fromUtf8(expected)), expected);
        // The first one printed again still shows what it changed.
        QVERIFY(printed(db.transaction(), k.faPk).contains(QStringLiteral("Po korekcie 40,00 8,80 48,80")));
    }

    // "logo.bmp" of the working folder at the head; none without the file, and no error.
    void logo()
    {
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        const int t = fx.tool(1, "FREZ");
        const auto fv = fx.sales(1, fx.buyer("NABYWCA"), kDay, {{t, "1", "1", "0", fx.stock(1, t, "5")}});
        QTemporaryDir with;
        QImage image(240, 100, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        QVERIFY(image.save(QDir(with.path()).filePath(QStringLiteral("logo.bmp")), "BMP"));
        const QString pdfWith = m_dir.filePath(QStringLiteral("z-logo.pdf"));
        print::renderInvoice(db.transaction(), fv.faPk, company(), with.path())->writePdf(pdfWith);
        QCOMPARE(imagesIn(pdfWith), 2); // one per copy
        QTemporaryDir without;
        const QString pdfWithout = m_dir.filePath(QStringLiteral("bez-logo.pdf"));
        print::renderInvoice(db.transaction(), fv.faPk, company(), without.path())->writePdf(pdfWithout);
        QCOMPARE(imagesIn(pdfWithout), 0);
        // A file that is no image is no logo either.
        QTemporaryDir broken;
        QFile junk(QDir(broken.path()).filePath(QStringLiteral("logo.bmp")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a bitmap");
        junk.close();
        print::renderInvoice(db.transaction(), fv.faPk, company(), broken.path())->writePdf(pdfWithout);
        QCOMPARE(imagesIn(pdfWithout), 0);
    }

    void registerChoices_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("allWarehouses");
        QTest::addColumn<bool>("party");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("all of warehouse 1")
            << 0 << false << false << QStringList{"1/FV/2026", "2/FV/2026", "1/FVK/2026", "3/FV/2026"};
        QTest::newRow("sales and rental")
            << 1 << false << false << QStringList{"1/FV/2026", "2/FV/2026", "3/FV/2026"};
        QTest::newRow("corrections only") << 2 << false << false << QStringList{"1/FVK/2026"};
        QTest::newRow("all warehouses")
            << 0 << true << false
            << QStringList{"1/FV/2026", "1/FV/2026/2", "2/FV/2026", "1/FVK/2026", "3/FV/2026"};
        QTest::newRow("one party") << 0 << true << true << QStringList{"1/FV/2026/2", "2/FV/2026"};
    }
    void registerChoices()
    {
        QFETCH(int, kind);
        QFETCH(bool, allWarehouses);
        QFETCH(bool, party);
        QFETCH(QStringList, numbers);
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        fx.documents().warehouse(2, 2);
        const int t = fx.tool(1, "FREZ");
        const int t2 = fx.tool(2, "FREZ");
        const int lot = fx.stock(1, t, "100");
        const int lot2 = fx.stock(2, t2, "100");
        const int a = fx.buyer("ALFA");
        const int b = fx.buyer("BETA");
        const auto first = fx.sales(1, a, kDay, {{t, "2", "10", "0", lot}});
        fx.sales(1, b, kDay, {{t, "1", "10", "0", lot}});
        fx.sales(2, b, kDay, {{t2, "1", "7", "0", lot2}});
        fx.correct(first.faPk, "I", {"1"}, kDay.addDays(1));
        fx.sales(1, a, kDay.addDays(2), {{t, "1", "1", "0", lot}});
        fx.sales(1, a, kDay.addDays(40), {{t, "1", "1", "0", lot}}); // after the period
        inv::RegisterFilter f{kDay, kDay.addDays(30), kind, party ? QVariant(b) : QVariant(),
                              1,    allWarehouses};
        QStringList got;
        for (const inv::RegisterRow& r : inv::invoiceRegister(db.transaction(), f))
            got << r.faktura;
        QCOMPARE(got, numbers);
    }

    // The printout: each row as its invoice prints it, "Razem:" the sum of the printed rows; and the
    // same rows in the spreadsheet, amounts as numbers with two decimals.
    void registerPrintoutAndSpreadsheet()
    {
        test::TestDatabase db;
        InvoiceFixture fx(db.transaction());
        const int t = fx.tool(1, "PODKŁADKA", 4);
        const int lot = fx.stock(1, t, "100");
        const int a = fx.buyer("ALFA");
        // Three invoices of 1.0050 each and a correction taking one back: printed 1,01 three times
        // and -1,01, so "Razem:" 2,02 (the stored sum 2.0100 alone would print 2,01).
        const auto f1 = fx.sales(1, a, kDay, {{t, "0.5", "2.0099", "0", lot}});
        fx.sales(1, a, kDay, {{t, "0.5", "2.0099", "0", lot}});
        fx.sales(1, a, kDay, {{t, "0.5", "2.0099", "0", lot}});
        fx.correct(f1.faPk, "I", {"0"}, kDay);
        const inv::RegisterFilter f{kDay, kDay, 0, {}, 1, false};
        const auto rows = inv::invoiceRegister(db.transaction(), f);
        QCOMPARE(rows.size(), 4);
        const QString pdf = m_dir.filePath(QStringLiteral("rejestr.pdf"));
        print::renderInvoiceRegister(rows, f, QStringLiteral("Wszystkie"), QStringLiteral("Wszyscy"),
                                     QStringLiteral("MAGAZYN GŁÓWNY"), company())
            ->writePdf(pdf);
        const QString text = test::pdfText(pdf).simplified();
        for (const char* expected :
             {"Rejestr faktur: Wszystkie", "za okres od 2026.03.14 do 2026.03.14",
              "Rodzaj dokumentu Wszystkie", "Kontrahent Wszyscy", "Magazyn MAGAZYN GŁÓWNY",
              "1 2026.03.14 1/FV/2026 ALFA 1,01 0,00 1,01", "3 2026.03.14 3/FV/2026 ALFA 1,01 0,00 1,01",
              "4 2026.03.14 1/FVK/2026 ALFA -1,01 0,00 -1,01", "Razem: 2,02 0,00 2,02", "Koniec tabulogramu.",
              "drukował Nowak Adam", "Strona 1"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);

        const QString xlsx = m_dir.filePath(QStringLiteral("Rejestr.xlsx"));
        print::exportInvoiceRegister(xlsx, rows);
        const QList<QStringList> cells = test::xlsxCells(xlsx, m_dir.path());
        QCOMPARE(cells.size(), 5);
        QCOMPARE(cells[0], inv::registerTitles());
        QCOMPARE(cells[1], (QStringList{"1", "2026.03.14", "1/FV/2026", "ALFA", "1.01", "0.00", "1.01"}));
        QCOMPARE(cells[4], (QStringList{"4", "2026.03.14", "1/FVK/2026", "ALFA", "-1.01", "0.00", "-1.01"}));
    }

    // A year's register: long numbers, a long name, totals of ten digits. The number and the date keep to one
    // line each (when the totals widened their columns the numbers broke after "FV/", every row
    // took two lines and the year's register came out on twice its pages).
    void registerRowsKeepToOneLine()
    {
        QList<inv::RegisterRow> rows;
        for (int i = 0; i < 60; ++i)
            rows.append({kDay, QStringLiteral("%1/FV/2026/3").arg(30000 + i),
                         QStringLiteral("ODLEWNIA %1").arg(i), dec("99999999.99"), dec("22999999.99"),
                         dec("122999999.98")});
        rows[45].kontrahent =
            QStringLiteral("PRZEDSIĘBIORSTWO USŁUG TECHNICZNYCH I HANDLU NARZĘDZIAMI SKRAWAJĄCYMI");
        const inv::RegisterFilter f{kDay, kDay, 0, {}, 1, true};
        const QString pdf = m_dir.filePath(QStringLiteral("dlugi.pdf"));
        print::renderInvoiceRegister(rows, f, QStringLiteral("Wszystkie"), QStringLiteral("Wszyscy"),
                                     QStringLiteral("Wszystkie magazyny"), company())
            ->writePdf(pdf);
        const QString text = test::pdfText(pdf).simplified();
        QVERIFY(text.contains(QStringLiteral("Razem: 5 999 999 999,40 1 379 999 999,40 7 379 999 998,80")));
        for (int i : {0, 31, 59})
            QVERIFY2(text.contains(QStringLiteral("%1 2026.03.14 %2/FV/2026/3 ODLEWNIA %3 ")
                                       .arg(i + 1)
                                       .arg(30000 + i)
                                       .arg(i)),
                     qPrintable(QString::number(i)));
    }

    // A period without invoices prints an empty table with sums of zero.
    void emptyRegister()
    {
        const inv::RegisterFilter f{kDay, kDay, 2, {}, 1, true};
        const QString pdf = m_dir.filePath(QStringLiteral("pusty.pdf"));
        print::renderInvoiceRegister({}, f, QStringLiteral("Korekty faktur VAT"), QStringLiteral("Wszyscy"),
                                     QStringLiteral("Wszystkie magazyny"), company())
            ->writePdf(pdf);
        const QString text = test::pdfText(pdf).simplified();
        QVERIFY(text.contains(QStringLiteral("Razem: 0,00 0,00 0,00")));
        QVERIFY(text.contains(QStringLiteral("Magazyn Wszystkie magazyny")));
    }
};

QTEST_MAIN(TestInvoicePrints)
#include "tst_invoiceprints.moc"

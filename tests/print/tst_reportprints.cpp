// Every registered report printed from a crib filled through the document services: its PDF read
// back with pdftotext, its .xlsx with LibreOffice, its chart, and stelmar-admin report writing the
// same file as the preview's "Zapisz XLSX".
#include "core/reportchart.h"
#include "db/firebird/statement.h"
#include "db/inspections/inspectionreports.h"
#include "db/invoicing/invoiceprintdata.h"
#include "db/reports/reportregistry.h"
#include "print/invoicing/invoiceprints.h"
#include "print/reportrenderer.h"
#include "print/reports/reportprints.h"
#include "support/inspectionfixture.h"
#include "support/invoicefixture.h"
#include "support/pdftext.h"
#include "support/reportfixture.h"
#include "support/testdatabase.h"
#include "support/xlsxreadback.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace stelmar;
using namespace stelmar::db::reports;
using test::ReportFixture;

namespace {

const QDate kToday(2024, 6, 30);

CompanyBlock company()
{
    CompanyBlock c;
    c.nazwa1 = QStringLiteral("Zakład Narzędziowy Łódź");
    c.miasto = QStringLiteral("Łódź");
    c.operNazwisko = QStringLiteral("Kowalski  Jan");
    return c;
}

// A small crib where every report has rows: names with Polish letters, an apostrophe and markup.
struct Crib
{
    int tool = 0;
    int unique = 0;
    int person = 0;
    int order = 0;
};

Crib fill(ReportFixture& f, int extraTools = 0)
{
    Crib c;
    const int kind = f.kind(QStringLiteral("WIERTŁA"));
    const int group = f.group(QStringLiteral("NARZĘDZIA SKRAWAJĄCE"));
    c.tool = f.card(QStringLiteral("Wiertło O'Brien <b>&"), QStringLiteral("W-1"), kind, group);
    c.unique = f.card(QStringLiteral("SUWMIARKA ŻÓŁTA"), QStringLiteral("S-1"), kind, group, true);
    c.person = f.person(QStringLiteral("Zażółć O'Connor"));
    const int hala = f.place(QStringLiteral("HALA GŁÓWNA"));
    f.receive(c.tool, "20", "12.5", QDate(2024, 6, 1));
    f.receive(c.unique, "2", "250", QDate(2024, 6, 1));
    const int lot = f.lastLot;
    f.issue("WYDANIE", c.person, hala, c.tool, "2.5", QDate(2024, 6, 10), QDate(2024, 6, 20));
    f.issue("WYDANIE", c.person, hala, c.unique, "1", QDate(2024, 6, 10), QDate(2024, 6, 15));
    const int ret = f.giveBack(c.person, hala, c.tool, "1", QDate(2024, 6, 12));
    db::Statement days(f.transaction(),
                       QStringLiteral("UPDATE WYDP SET LICZBA_DNI = 7 WHERE WYD_PK = %1").arg(ret));
    days.execute();
    const int consumption = f.issue("ZUZYCIE", c.person, std::nullopt, c.tool, "1", QDate(2024, 6, 14));
    c.order = int(db::nextGeneratorValue(f.transaction(), "GEN_ZLECENIE_PK"));
    db::Statement order(f.transaction(),
                        "INSERT INTO ZLECENIE (ZLECENIE_PK, ZLECENIE, NAZWA, STATUS, FIRMY_ID) VALUES "
                        "(:K, 'Z/1', 'Remont O''Brien', 'A', 1)");
    order.bind("K", c.order);
    order.execute();
    f.setHeader(consumption, QStringLiteral("ZLECENIE_PK = %1").arg(c.order));
    f.setCard(c.unique, QStringLiteral("TERMIN_KONTR = '2024-06-15'"));
    f.exchangeCard(c.person, c.unique, lot, "1", QDate(2024, 6, 20), "N", QStringLiteral("K/1"));
    for (int i = 0; i < extraTools; ++i) {
        const int t = f.card(QStringLiteral("Frez Zażółć %1").arg(i),
                             QStringLiteral("F-%1").arg(i, 4, 10, QLatin1Char('0')), kind, group);
        f.receive(t, "3", "1.25", QDate(2024, 6, 2));
    }
    return c;
}

QVariantMap parametersFor(const ReportDefinition& report, db::Transaction& tr, const ReportContext& context,
                          const QStringList& assignments = {})
{
    QString error;
    const QVariantMap values = parseParameters(report, tr, context, assignments, &error);
    if (!error.isEmpty())
        qFatal("%s", qPrintable(error));
    return values;
}

// What each report's printout must show besides its rows.
struct Expectation
{
    const char* name;
    QStringList assignments;
    QString title;
    QString rowText;
};

QList<Expectation> expectations()
{
    return {
        {"stany",
         {QStringLiteral("ceny=T")},
         QStringLiteral("Stany narzędzi na dzień 2024.06.30"),
         QStringLiteral("Wiertło O'Brien <b>&")},
        {"stany-minimalne",
         {},
         QStringLiteral("Za niskie stany minimalne dnia 2024.06.30"),
         QStringLiteral("Wiertło O'Brien <b>&")},
        {"stany-iso",
         {QStringLiteral("obejmuje=1")},
         QStringLiteral("Narzędzia przewidziane do kontroli technicznej"),
         QStringLiteral("Zażółć O'Connor")},
        {"stany-wg-celow",
         {},
         QStringLiteral("Narzędzia wg celu wypożyczenia"),
         QStringLiteral("Wiertło O'Brien <b>&")},
        {"stany-harmonogram",
         {QStringLiteral("obejmuje=1")},
         QStringLiteral("Harmonogram kontroli narzędzi za rok 2024"),
         QStringLiteral("SUWMIARKA ŻÓŁTA")},
        {"stany-info",
         {},
         QStringLiteral("Informacje o wypożyczonych narzędziach"),
         QStringLiteral("Zażółć O'Connor")},
        {"rejestr-dokumentow",
         {QStringLiteral("od_dnia=2024.06.01")},
         QStringLiteral("Rejestr dokumentów"),
         QStringLiteral("Zażółć O'Connor")},
        {"rejestr-dokumentow-szczegolowy",
         {QStringLiteral("od_dnia=2024.06.01")},
         QStringLiteral("Szczegółowy rejestr dokumentów"),
         QStringLiteral("Wiertło O'Brien <b>&")},
        {"obrot-narzedziami",
         {},
         QStringLiteral("Obrót narzędziami za okres od 2024.05.31 do 2024.06.30"),
         QStringLiteral("Wiertło O'Brien <b>&")},
        {"terminy-zwrotow",
         {},
         QStringLiteral("Terminy zwrotów wypożyczonych narzędzi"),
         QStringLiteral("Zażółć O'Connor")},
        {"narzedzia-przeterminowane",
         {},
         QStringLiteral("Rejestr narzędzi przeterminowanych"),
         QStringLiteral("SUWMIARKA ŻÓŁTA")},
        {"przebieg-narzedzi",
         {},
         QStringLiteral("Przebieg/zużycie narzędzi unikatowych"),
         QStringLiteral("Wiertło O'Brien <b>&")},
        {"zuzycie-zlecenia",
         {QStringLiteral("zlecenie=Z/1")},
         QStringLiteral("Raport porównujący - raport zużycia"),
         QStringLiteral("Remont O'Brien")},
        {"koszty-zlecen",
         {QStringLiteral("od_dnia=2024.06.01")},
         QStringLiteral("Zestawienie kosztów zleceń"),
         QStringLiteral("Remont O'Brien")},
        {"karty-zwrotu",
         {QStringLiteral("od_dnia=2024.06.01")},
         QStringLiteral("Zestawienie kart zwrotu w okresie od 2024.06.01 do 2024.06.30"),
         QStringLiteral("Zażółć O'Connor")},
        {"karty-zwrotu-zbiorczo",
         {QStringLiteral("od_dnia=2024.06.01")},
         QStringLiteral("Zestawienie zbiorcze zwrotu w okresie od 2024.06.01 do 2024.06.30"),
         QStringLiteral("Zażółć O'Connor")},
    };
}

QString squeezed(QString text)
{
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

} // namespace

class TestReportPrints : public QObject
{
    Q_OBJECT

private slots:
    void everyReportPrints_data()
    {
        QTest::addColumn<int>("index");
        const QList<Expectation> all = expectations();
        for (int i = 0; i < all.size(); ++i)
            QTest::newRow(all[i].name) << i;
    }

    // Its title, a row with the names as typed (Polish letters, an apostrophe, markup characters),
    // "Koniec tabulogramu." and the page footer.
    void everyReportPrints()
    {
        QFETCH(int, index);
        const Expectation e = expectations()[index];
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        f.setCard(fill(f).tool, QStringLiteral("STAN_MINIM = 30"));
        const ReportDefinition* report = findReport(QString::fromLatin1(e.name));
        QVERIFY(report);
        const ReportContext context = f.context(kToday);
        ReportData data = gatherReport(*report, db.transaction(), context,
                                       parametersFor(*report, db.transaction(), context, e.assignments));
        data.set(QStringLiteral("data_wydruku"), kToday);
        const auto rendered = print::renderReport(*report, std::move(data), company());
        const QString pdf = m_dir.filePath(QString::fromLatin1(e.name) + QStringLiteral(".pdf"));
        rendered->writePdf(pdf);
        const QString text = squeezed(test::pdfText(pdf));
        QVERIFY2(text.contains(e.title), qPrintable(text));
        QVERIFY2(text.contains(e.rowText), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Koniec tabulogramu.")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Data wydruku 2024.06.30 drukował Kowalski Jan")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Zakład Narzędziowy Łódź")), qPrintable(text));
    }

    // The invoice register from the registry (stelmar-admin report rejestr-faktur) prints what its
    // dialog prints for the same choices: the same rows, captions and "Razem:".
    void invoiceRegisterFromTheRegistry()
    {
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        test::InvoiceFixture fx(db.transaction());
        const int t = fx.tool(1, "PODKŁADKA", 4);
        const int lot = fx.stock(1, t, "100");
        const int alfa = fx.buyer("ALFA O'NEIL");
        const auto fv = fx.sales(1, alfa, kToday, {{t, "2", "10.005", "0", lot}});
        fx.sales(1, fx.buyer("BETA"), kToday.addDays(-40), {{t, "1", "3", "0", lot}});
        fx.correct(fv.faPk, "I", {"1"});
        const ReportDefinition* report = findReport(QStringLiteral("rejestr-faktur"));
        QVERIFY(report);
        const ReportContext context = f.context(kToday);
        ReportData data = gatherReport(
            *report, db.transaction(), context,
            parametersFor(*report, db.transaction(), context,
                          {QStringLiteral("od_dnia=2024.06.01"), QStringLiteral("rodzaj_dokumentu=0")}));
        data.set(QStringLiteral("data_wydruku"), kToday);
        const QString fromRegistry = m_dir.filePath(QStringLiteral("rejestr-faktur.pdf"));
        print::renderReport(*report, std::move(data), company())->writePdf(fromRegistry);

        db::invoicing::RegisterFilter filter;
        filter.from = QDate(2024, 6, 1);
        filter.to = kToday;
        filter.magPk = f.magPk;
        const QString fromDialog = m_dir.filePath(QStringLiteral("rejestr-dialog.pdf"));
        auto dialog = print::renderInvoiceRegister(
            db::invoicing::invoiceRegister(db.transaction(), filter), filter, QStringLiteral("Wszystkie"),
            QStringLiteral("Wszyscy"), QStringLiteral("MAGAZYN GŁÓWNY"), company());
        dialog->writePdf(fromDialog);
        const QRegularExpression printedOn(QStringLiteral("Data wydruku \\S+"));
        const QString text = squeezed(test::pdfText(fromRegistry)).replace(printedOn, QString());
        QCOMPARE(text, squeezed(test::pdfText(fromDialog)).replace(printedOn, QString()));
        QVERIFY2(text.contains(QStringLiteral("ALFA O'NEIL")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("BETA")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Razem:")), qPrintable(text));
    }

    // The inspections' reports run from the registry as their own dialogs run them: the same rows
    // as the service called with the dialog's filter, the captions of the chosen kind, the footer
    // line left out when UKRYJ_STOPKE asks so.
    void inspectionReportsFromTheRegistry()
    {
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        test::InspectionFixture inspections(db.transaction());
        const int kind = f.kind(QStringLiteral("POMIAROWE"));
        const int testGroup =
            inspections.group(QStringLiteral("G"), {{QStringLiteral("Stan"), QStringLiteral("ok")}});
        const int gauge =
            inspections.tool(1, QStringLiteral("P'1"), QStringLiteral("PRZYMIAR ŻÓŁTY"), testGroup, 12);
        const int other =
            inspections.tool(1, QStringLiteral("Q-1"), QStringLiteral("SUWMIARKA"), testGroup, 12);
        f.setCard(gauge, QStringLiteral("RODZAJ_PK = %1").arg(kind));
        inspections.inspect(gauge, QDate(2024, 6, 5), QDate(2024, 7, 5), "12.50");
        inspections.inspect(other, QDate(2024, 6, 6), QDate(2024, 7, 6), "7.25");
        const int person = f.person(QStringLiteral("Zażółć O'Connor"));
        for (const int tool : {gauge, other}) {
            f.receive(tool, "1", "100", QDate(2024, 6, 1));
            f.issue("WYDANIE", person, std::nullopt, tool, "1", QDate(2024, 6, 10));
        }
        ReportContext context = f.context(kToday);
        context.hideFooter = true;

        const ReportDefinition* costs = findReport(QStringLiteral("koszty-przegladow"));
        QVERIFY(costs);
        ReportData data = gatherReport(
            *costs, db.transaction(), context,
            parametersFor(*costs, db.transaction(), context,
                          {QStringLiteral("od_dnia=2024.06.01"), QStringLiteral("rodzaj=POMIAROWE")}));
        db::inspections::CostReportFilter filter;
        filter.from = QDate(2024, 6, 1);
        filter.to = kToday;
        filter.rodzajPk = kind;
        const ReportData direct = db::inspections::inspectionCostReportData(db.transaction(), filter);
        QCOMPARE(data.lists.value(QStringLiteral("przeglady")).size(), 1);
        QCOMPARE(data.lists.value(QStringLiteral("przeglady"))[0].values,
                 direct.lists.value(QStringLiteral("przeglady"))[0].values);
        QCOMPARE(data.values.value(QStringLiteral("rodzaj")).toString(), QStringLiteral("POMIAROWE"));
        data.set(QStringLiteral("data_wydruku"), kToday);
        const QString pdf = m_dir.filePath(QStringLiteral("koszty-przegladow.pdf"));
        print::renderReport(*costs, std::move(data), company())->writePdf(pdf);
        const QString text = squeezed(test::pdfText(pdf));
        QVERIFY2(text.contains(QStringLiteral("Rodzaj narzędzia POMIAROWE")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Razem: 12,50 zł")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Kirvano - ewidencja")), qPrintable(text)); // the footer line

        const ReportDefinition* recall = findReport(QStringLiteral("przyrzady-do-wezwania"));
        QVERIFY(recall);
        const auto holders = [&](const QStringList& assignments) {
            QStringList indexes;
            const ReportData d = gatherReport(*recall, db.transaction(), context,
                                              parametersFor(*recall, db.transaction(), context, assignments));
            for (const ReportRecord& r : d.lists.value(QStringLiteral("przyrzady")))
                indexes << r.values.value(QStringLiteral("INDEKS")).toString() + u'/' +
                               r.values.value(QStringLiteral("OSOBA")).toString();
            return indexes;
        };
        // 5 July is 5 days after the day, 6 July 6: "dni" draws the line.
        QCOMPARE(holders({}),
                 (QStringList{QStringLiteral("P'1/Zażółć O'Connor"), QStringLiteral("Q-1/Zażółć O'Connor")}));
        QCOMPARE(holders({QStringLiteral("dni=5")}), QStringList{QStringLiteral("P'1/Zażółć O'Connor")});
        QCOMPARE(holders({QStringLiteral("indeks=Q")}), QStringList{QStringLiteral("Q-1/Zażółć O'Connor")});
    }

    // Two pages: "Strona 1 / 2" and "Strona 2 / 2"; the chart is one more page whose total is the
    // report's "Razem:"; an empty selection prints the empty table with a total of 0.
    void pagesChartAndEmpty()
    {
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        fill(f, 60);
        const ReportDefinition& report = *findReport(QStringLiteral("stany"));
        const ReportContext context = f.context(kToday);
        const auto render = [&](const QStringList& assignments) {
            ReportData data = gatherReport(report, db.transaction(), context,
                                           parametersFor(report, db.transaction(), context, assignments));
            return print::renderReport(report, std::move(data), company());
        };
        const auto withPrices = render({QStringLiteral("ceny=T")});
        const QString pdf = m_dir.filePath(QStringLiteral("stany-strony.pdf"));
        withPrices->writePdf(pdf);
        const QStringList pages = test::pdfText(pdf).split(u'\f', Qt::SkipEmptyParts);
        QCOMPARE(pages.size(), withPrices->pageCount());
        QCOMPARE(withPrices->pageCount(), 3); // two of rows, the chart
        QVERIFY(squeezed(pages[0]).contains(QStringLiteral("Strona 1 / 3")));
        QVERIFY(squeezed(pages[2]).contains(QStringLiteral("Strona 3 / 3")));
        const QRegularExpression total(QStringLiteral("Razem: ([0-9 ,]+) zł"));
        const QRegularExpressionMatch printed = total.match(squeezed(pages[1]));
        QVERIFY2(printed.hasMatch(), qPrintable(pages[1]));
        QVERIFY2(
            squeezed(pages[2]).contains(QStringLiteral("Razem Wartość: ") + printed.captured(1).trimmed()),
            qPrintable(pages[2]));
        QCOMPARE(withPrices->chart()->total(0),
                 withPrices->data().values.value(QStringLiteral("razem")).value<Decimal>());

        const auto empty = render({QStringLiteral("ceny=T"), QStringLiteral("indeks=NIE-MA-TAKIEGO")});
        const QString emptyPdf = m_dir.filePath(QStringLiteral("stany-puste.pdf"));
        empty->writePdf(emptyPdf);
        const QString text = squeezed(test::pdfText(emptyPdf));
        QVERIFY2(text.contains(QStringLiteral("Razem: 0,00 zł")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Lp. Indeks Nazwa Opis j.m. Stan Cena Wartość")),
                 qPrintable(text));
    }

    // The detailed register as one flat sheet (the document's columns repeated before each line),
    // numbers as numbers; the turnover's chart on its own sheet with the report's sums.
    void xlsxFlatAndChart()
    {
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        fill(f);
        const ReportContext context = f.context(kToday);
        const ReportDefinition& detailed = *findReport(QStringLiteral("rejestr-dokumentow-szczegolowy"));
        ReportData data = gatherReport(
            detailed, db.transaction(), context,
            parametersFor(detailed, db.transaction(), context, {QStringLiteral("od_dnia=2024.06.01")}));
        const auto rendered = print::renderReport(detailed, std::move(data), company());
        const QString xlsx = m_dir.filePath(QStringLiteral("rejestr.xlsx"));
        rendered->writeXlsx(xlsx);
        const test::ReadSheet sheet = test::readXlsx(xlsx, m_dir.path()).value(QStringLiteral("Raport"));
        int heading = -1;
        for (int i = 0; i < sheet.size(); ++i)
            if (test::cellTexts(sheet[i]).startsWith(QStringLiteral("Lp.")))
                heading = i;
        QVERIFY(heading >= 0);
        QCOMPARE(
            test::cellTexts(sheet[heading]),
            QStringList({QStringLiteral("Lp."), QStringLiteral("Data"), QStringLiteral("Numer dokumentu"),
                         QStringLiteral("Dokument dodatkowy"), QStringLiteral("Nazwisko/Kontrahnet"),
                         QStringLiteral("Wart."), QStringLiteral("Koszt ubocz."), QStringLiteral("Komentarz"),
                         QStringLiteral("Indeks"), QStringLiteral("Nazwa"), QStringLiteral("Opis"),
                         QStringLiteral("Ilość"), QStringLiteral("Cena")}));
        // The first receipt (20 × 12,50 of the drill): its line under the document's own columns.
        const QList<test::ReadCell> first = sheet[heading + 1];
        QCOMPARE(first[2].value, QStringLiteral("PZ 1/2024"));
        QCOMPARE(first[5].text, false);
        QCOMPARE(first[5].value, QStringLiteral("250"));
        QCOMPARE(first[8].value, QStringLiteral("W-1"));
        QCOMPARE(first[11].text, false);

        const ReportDefinition& turnover = *findReport(QStringLiteral("obrot-narzedziami"));
        ReportData turnoverData = gatherReport(turnover, db.transaction(), context,
                                               parametersFor(turnover, db.transaction(), context));
        const auto turnoverReport = print::renderReport(turnover, std::move(turnoverData), company());
        const QString turnoverXlsx = m_dir.filePath(QStringLiteral("obrot.xlsx"));
        turnoverReport->writeXlsx(turnoverXlsx);
        QVERIFY(test::zipEntries(turnoverXlsx).contains(QStringLiteral("xl/charts/chart1.xml")));
        const test::ReadSheet chart =
            test::readXlsx(turnoverXlsx, m_dir.path()).value(QStringLiteral("Wykres"));
        double out = 0;
        for (int i = 1; i < chart.size(); ++i)
            out += chart[i][1].value.toDouble();
        QCOMPARE(
            out,
            turnoverReport->data().values.value(QStringLiteral("razem_rozchod")).value<Decimal>().toDouble());
    }

    // stelmar-admin report writes the same .xlsx, byte for byte, as the preview's "Zapisz XLSX" for
    // the same fields; a refused period is a message and no file.
    void commandLineWritesTheSameFile()
    {
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        fill(f);
        db.transaction().commit();
        const QString admin = qEnvironmentVariable("STELMAR_BIN_DIR") + QStringLiteral("/stelmar-admin");
        const QString cli = m_dir.filePath(QStringLiteral("cli.xlsx"));
        const QStringList params = {QStringLiteral("--param"), QStringLiteral("ceny=T"),
                                    QStringLiteral("--param"), QStringLiteral("na_dzien=2024.06.30")};
        QProcess p;
        p.start(admin, QStringList{QStringLiteral("report"), db.path(), QStringLiteral("stany")} + params +
                           QStringList{QStringLiteral("--out"), cli});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());

        const ReportDefinition& report = *findReport(QStringLiteral("stany"));
        ReportContext context = f.context(QDate::currentDate());
        context.warehouseName = f.value(QStringLiteral("SELECT NAZWA FROM MAG WHERE MAG_PK = 1")).toString();
        ReportData data =
            gatherReport(report, db.transaction(), context,
                         parametersFor(report, db.transaction(), context,
                                       {QStringLiteral("ceny=T"), QStringLiteral("na_dzien=2024.06.30")}));
        const auto rendered = print::renderReport(report, std::move(data), company());
        const QString preview = m_dir.filePath(QStringLiteral("podglad.xlsx"));
        rendered->writeXlsx(preview);
        QFile a(cli);
        QFile b(preview);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QVERIFY(a.readAll() == b.readAll());

        QProcess refused;
        refused.start(admin, {QStringLiteral("report"), db.path(), QStringLiteral("obrot-narzedziami"),
                              QStringLiteral("--param"), QStringLiteral("od_dnia=2024.07.01"),
                              QStringLiteral("--param"), QStringLiteral("do_dnia=2024.06.01"),
                              QStringLiteral("--out"), m_dir.filePath("nie.pdf")});
        QVERIFY(refused.waitForFinished(120000));
        QCOMPARE(refused.exitCode(), 1);
        QVERIFY(QString::fromUtf8(refused.readAllStandardError())
                    .contains(QStringLiteral("jest późniejsza niż")));
        QVERIFY(!QFile::exists(m_dir.filePath("nie.pdf")));

        QProcess list;
        list.start(admin, {QStringLiteral("report"), QStringLiteral("--list")});
        QVERIFY(list.waitForFinished(60000));
        const QString names = QString::fromUtf8(list.readAllStandardOutput());
        for (const ReportDefinition& d : reportDefinitions())
            QVERIFY2(names.contains(d.name + QStringLiteral(" - ")), qPrintable(d.name));
    }

private:
    QTemporaryDir m_dir;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestReportPrints test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportprints.moc"

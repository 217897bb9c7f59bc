#include "core/decimal.h"
#include "core/reportchart.h"
#include "print/reportrenderer.h"
#include "print/reportsheet.h"
#include "support/pdftext.h"
#include "support/xlsxreadback.h"

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace stelmar;
using namespace stelmar::print;
using test::ReadCell;

namespace {

Decimal d(const char* text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

CompanyBlock company()
{
    CompanyBlock c;
    c.nazwa1 = QStringLiteral("Fabryka Narzędzi");
    c.operNazwisko = QStringLiteral("Kowalski  Jan");
    return c;
}

// A printout as the reports write them: a title, the filter captions, a table with a heading and a
// total row, a signature block left out of the sheet.
ReportTemplate listTemplate()
{
    return ReportTemplate::fromText(
        QStringLiteral(
            "<header><p>{{nazwa1}}</p></header>"
            "<p class=\"tytul\">Stany narzędzi na dzień {{na_dzien}}</p>"
            "<table><tr><td>Rodzaj narzędzia </td><td>{{rodzaj}}</td></tr>"
            "<tr><td>Magazyn </td><td>{{magazyn}}</td></tr></table>"
            "<table width=\"100%\" border=\"0.5\" cellspacing=\"0\">"
            "<thead><tr><th>Lp.</th><th>Indeks</th><th>Nazwa</th><th>Stan</th><th>Cena</th><th>Data</th></"
            "tr></thead>"
            "{{#wiersze}}<tr><td>{{@index}}</td><td>{{INDEKS}}</td><td>{{NAZWA}} {{OPIS}}</td>"
            "<td>{{STAN|#,##0.###}}</td><td>{{CENA|0.00}} zł</td><td>{{DATA}}</td></tr>{{/wiersze}}"
            "<tr><td colspan=\"4\">Razem:</td><td>{{razem|#,##0.00}} zł</td><td></td></tr>"
            "</table>"
            "<p data-xlsx=\"skip\">Koniec tabulogramu.</p>"
            "<footer><p>Strona [PAGE#] / [TOTALPAGES]</p></footer>"),
        QStringLiteral("stany.html"));
}

ReportData listData()
{
    ReportData data;
    data.set(QStringLiteral("na_dzien"), QDate(2024, 3, 5));
    data.set(QStringLiteral("rodzaj"), QStringLiteral("Wszystko"));
    data.set(QStringLiteral("magazyn"), QStringLiteral("MAGAZYN GŁÓWNY"));
    const auto row = [&](const char* index, const QString& name, const char* stock, const char* price,
                         const QDate& date) {
        data.list(QStringLiteral("wiersze"))
            .append(ReportRecord()
                        .set(QStringLiteral("INDEKS"), QString::fromLatin1(index))
                        .set(QStringLiteral("NAZWA"), name)
                        .set(QStringLiteral("OPIS"), QStringLiteral("fi 10"))
                        .set(QStringLiteral("STAN"), QVariant::fromValue(d(stock)))
                        .set(QStringLiteral("CENA"), QVariant::fromValue(d(price)))
                        .set(QStringLiteral("DATA"), date));
    };
    row("0012", QStringLiteral("Wiertło \"Ż\" & <b>"), "2.5", "12.5", QDate(2024, 1, 31));
    row("A-7", QStringLiteral("Frez O'Brien"), "10", "0.1", QDate(2023, 12, 1));
    data.set(QStringLiteral("razem"), QVariant::fromValue(d("12.6")));
    return data;
}

ReportChart chartOf(const QStringList& categories, const QList<Decimal>& values)
{
    ReportChart chart;
    chart.kind = ReportChart::Kind::Bars;
    chart.title = QStringLiteral("Wartość stanu wg grup");
    chart.categoryTitle = QStringLiteral("Grupa");
    chart.valueTitle = QStringLiteral("Wartość");
    chart.categories = categories;
    chart.series = {ReportChartSeries{QStringLiteral("Wartość"), values}};
    return chart;
}

QStringList texts(const SheetRow& row)
{
    QStringList out;
    for (const SheetCell& cell : row.cells)
        out << formatValue(cell.value);
    return out;
}

} // namespace

class TestReportSheet : public QObject
{
    Q_OBJECT

private slots:
    void numberFormats_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("format");
        QTest::newRow("money") << "#,##0.00"
                               << "1234.5"
                               << "#,##0.00";
        QTest::newRow("optional decimals used") << "#,##0.###"
                                                << "2.5"
                                                << "#,##0.0";
        QTest::newRow("optional decimals of a whole number") << "#,##0.###"
                                                             << "2"
                                                             << "#,##0";
        QTest::newRow("three decimals of three") << "0.###"
                                                 << "2.125"
                                                 << "0.000";
        QTest::newRow("zero printed empty") << "#,###"
                                            << "0"
                                            << "#,###";
        QTest::newRow("unit in the picture") << "#,##0.00 zł"
                                             << "5"
                                             << "#,##0.00\" zł\"";
        QTest::newRow("fixed decimals of a whole number") << "0.000"
                                                          << "7"
                                                          << "0.000";
    }
    void numberFormats()
    {
        QFETCH(QString, picture);
        QFETCH(QString, value);
        QFETCH(QString, format);
        QCOMPARE(excelNumberFormat(picture, *Decimal::fromString(value)), format);
    }

    // The sheet holds what the printout prints: the title, the captions, the heading, every row with
    // its values typed, the total; never the page header or footer or a skipped block.
    void sheetOfAPrintout()
    {
        const ReportSheet sheet = buildReportSheet(listTemplate(), listData());
        QList<QStringList> rows;
        for (const SheetRow& row : sheet.rows)
            rows << texts(row);
        const QList<QStringList> expected = {
            {QStringLiteral("Stany narzędzi na dzień"), QStringLiteral("2024.03.05")},
            {},
            {QStringLiteral("Rodzaj narzędzia"), QStringLiteral("Wszystko")},
            {QStringLiteral("Magazyn"), QStringLiteral("MAGAZYN GŁÓWNY")},
            {},
            {QStringLiteral("Lp."), QStringLiteral("Indeks"), QStringLiteral("Nazwa"), QStringLiteral("Stan"),
             QStringLiteral("Cena"), QStringLiteral("Data")},
            {QStringLiteral("1"), QStringLiteral("0012"), QStringLiteral("Wiertło \"Ż\" & <b> fi 10"),
             QStringLiteral("2,5"), QStringLiteral("12,5"), QStringLiteral("2024.01.31")},
            {QStringLiteral("2"), QStringLiteral("A-7"), QStringLiteral("Frez O'Brien fi 10"),
             QStringLiteral("10"), QStringLiteral("0,1"), QStringLiteral("2023.12.01")},
            {QStringLiteral("Razem:"), QStringLiteral("12,6"), QString()},
        };
        QCOMPARE(rows, expected);
        QVERIFY(sheet.rows[5].heading);
        QCOMPARE(sheet.frozenRows, 6);
        const SheetRow& first = sheet.rows[6];
        QCOMPARE(first.cells[0].value.metaType(), QMetaType::fromType<qint64>());
        QCOMPARE(first.cells[3].value.value<Decimal>(), d("2.5"));
        QCOMPARE(first.cells[3].numberFormat, QStringLiteral("#,##0.0"));
        QCOMPARE(first.cells[4].numberFormat, QStringLiteral("0.00\" zł\""));
        QCOMPARE(first.cells[5].value.toDate(), QDate(2024, 1, 31));
        QCOMPARE(sheet.rows[8].cells[0].span, 4);
    }

    // Master-detail: each line a row with its document's cells in front, a document without lines
    // a row of its own, the two headings side by side, a total under the column it totals.
    void masterDetailFlat()
    {
        const ReportTemplate tmpl = ReportTemplate::fromText(
            QStringLiteral(
                "<table><thead><tr data-xlsx=\"master\"><th>Data</th><th>Dokument</th><th>Wartość</th></tr>"
                "<tr data-xlsx=\"detail\"><th "
                "data-xlsx=\"skip\"></th><th>Indeks</th><th>Ilość</th></tr></thead>"
                "{{#dok}}<tr data-xlsx=\"master\"><td>{{DATA}}</td><td>{{NR}}</td><td>{{W|0.00}}</td></tr>"
                "{{#poz}}<tr data-xlsx=\"detail\"><td "
                "data-xlsx=\"skip\"></td><td>{{I}}</td><td>{{Q}}</td></tr>{{/poz}}"
                "<tr><td colspan=\"2\">Razem {{NR}}:</td><td>{{S|0.###}}</td></tr>"
                "{{/dok}}</table>"),
            QStringLiteral("rejestr.html"));
        ReportData data;
        ReportRecord a;
        a.set(QStringLiteral("DATA"), QDate(2024, 3, 1))
            .set(QStringLiteral("NR"), QStringLiteral("Rw 1/2024"))
            .set(QStringLiteral("W"), QVariant::fromValue(d("10")))
            .set(QStringLiteral("S"), QVariant::fromValue(d("5")));
        a.list(QStringLiteral("poz"))
            .append(ReportRecord()
                        .set(QStringLiteral("I"), QStringLiteral("X1"))
                        .set(QStringLiteral("Q"), QVariant::fromValue(d("2"))));
        a.list(QStringLiteral("poz"))
            .append(ReportRecord()
                        .set(QStringLiteral("I"), QStringLiteral("X2"))
                        .set(QStringLiteral("Q"), QVariant::fromValue(d("3"))));
        ReportRecord b;
        b.set(QStringLiteral("DATA"), QDate(2024, 3, 2))
            .set(QStringLiteral("NR"), QStringLiteral("Rw 2/2024"))
            .set(QStringLiteral("W"), QVariant())
            .set(QStringLiteral("S"), QVariant::fromValue(d("0")));
        b.list(QStringLiteral("poz"));
        data.list(QStringLiteral("dok")) << a << b;
        const ReportSheet sheet = buildReportSheet(tmpl, data);
        QList<QStringList> rows;
        for (const SheetRow& row : sheet.rows)
            rows << texts(row);
        const QList<QStringList> expected = {
            {QStringLiteral("Data"), QStringLiteral("Dokument"), QStringLiteral("Wartość"),
             QStringLiteral("Indeks"), QStringLiteral("Ilość")},
            {QStringLiteral("2024.03.01"), QStringLiteral("Rw 1/2024"), QStringLiteral("10"),
             QStringLiteral("X1"), QStringLiteral("2")},
            {QStringLiteral("2024.03.01"), QStringLiteral("Rw 1/2024"), QStringLiteral("10"),
             QStringLiteral("X2"), QStringLiteral("3")},
            {QStringLiteral("Razem Rw 1/2024:"), QStringLiteral("5")},
            {QStringLiteral("2024.03.02"), QStringLiteral("Rw 2/2024"), QString()},
            {QStringLiteral("Razem Rw 2/2024:"), QStringLiteral("0")},
        };
        QCOMPARE(rows, expected);
        // A total stands under the detail's column it totals ("Ilość", the fifth), after the
        // master's three columns: its caption spans the master's and the detail's first.
        QCOMPARE(sheet.rows[3].cells[0].span, 4);
        QVERIFY(sheet.rows[0].heading);
    }

    // LibreOffice reads numbers as numbers, dates as dates and text (leading zeros, quotes, markup
    // characters) as text; two writes on one day are the same file.
    void xlsxReadsBack()
    {
        RenderedReport report(listTemplate(), listData(), company());
        const QString xlsx = m_dir.filePath(QStringLiteral("stany.xlsx"));
        report.writeXlsx(xlsx);
        const auto sheets = test::readXlsx(xlsx, m_dir.path());
        QVERIFY(sheets.contains(QStringLiteral("Raport")));
        const test::ReadSheet rows = sheets.value(QStringLiteral("Raport"));
        QVERIFY(rows.size() >= 9);
        QCOMPARE(test::cellTexts(rows[6]),
                 QStringList({QStringLiteral("1"), QStringLiteral("0012"),
                              QStringLiteral("Wiertło \"Ż\" & <b> fi 10"), QStringLiteral("2.5"),
                              QStringLiteral("12.5"), QStringLiteral("01/31/2024")})); // a date, raw
        QCOMPARE(rows[6][5].text, false);
        QCOMPARE(rows[6][0].text, false);
        QCOMPARE(rows[6][1].text, true); // "0012" keeps its zeros
        QCOMPARE(rows[6][3].text, false);
        QCOMPARE(rows[6][4].text, false);
        QCOMPARE(test::cellTexts(rows[8]), QStringList({QStringLiteral("Razem:"), QString(), QString(),
                                                        QString(), QStringLiteral("12.6")}));
        QCOMPARE(rows[8][4].text, false);

        QThread::sleep(1);
        const QString again = m_dir.filePath(QStringLiteral("stany2.xlsx"));
        report.writeXlsx(again);
        QFile a(xlsx);
        QFile b(again);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QVERIFY(a.readAll() == b.readAll());
    }

    // A chart: one more PDF page with the series' totals, a native chart on a second sheet whose
    // values are the chart's, and the same sums.
    void chartPageAndSheet()
    {
        ReportData data = listData();
        const QList<Decimal> values = {d("1500.25"), d("300"), d("12.5")};
        setReportChart(
            data, chartOf({QStringLiteral("WIERTŁA"), QStringLiteral("FREZY"), QStringLiteral("Pozostałe")},
                          values));
        RenderedReport with(listTemplate(), data, company());
        RenderedReport without(listTemplate(), listData(), company());
        QCOMPARE(with.pageCount(), without.pageCount() + 1);
        const QString pdf = m_dir.filePath(QStringLiteral("wykres.pdf"));
        with.writePdf(pdf);
        const QStringList pages = test::pdfText(pdf).split(u'\f');
        QVERIFY(pages.value(with.pageCount() - 1).contains(QStringLiteral("Razem Wartość: 1 812,75")));
        QVERIFY(pages.value(with.pageCount() - 1)
                    .contains(QStringLiteral("Strona %1 / %1").arg(with.pageCount())));

        const QString xlsx = m_dir.filePath(QStringLiteral("wykres.xlsx"));
        with.writeXlsx(xlsx);
        const QStringList entries = test::zipEntries(xlsx);
        QVERIFY2(entries.contains(QStringLiteral("xl/charts/chart1.xml")), qPrintable(entries.join(u' ')));
        const test::ReadSheet chartSheet = test::readXlsx(xlsx, m_dir.path()).value(QStringLiteral("Wykres"));
        QCOMPARE(chartSheet.size(), 4);
        double sum = 0;
        for (int i = 1; i < chartSheet.size(); ++i) {
            QCOMPARE(chartSheet[i][1].text, false);
            sum += chartSheet[i][1].value.toDouble();
        }
        QCOMPARE(sum, 1812.75);
    }

private:
    QTemporaryDir m_dir;
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestReportSheet test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportsheet.moc"

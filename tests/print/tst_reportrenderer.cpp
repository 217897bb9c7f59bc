#include "core/decimal.h"
#include "print/barcode.h"
#include "print/printerror.h"
#include "print/reportpreview.h"
#include "print/reportrenderer.h"
#include "support/keyboard.h"
#include "ui/base/printoutprogress.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using stelmar::CompanyBlock;
using stelmar::Decimal;
using stelmar::ReportData;
using stelmar::ReportRecord;
using namespace stelmar::print;

namespace {

// A Qt resource path, so the template must be built into the test binary as a resource; nothing is
// read from the source tree at run time.
const QString kListTemplate = QStringLiteral(":/print/templates/zestawienie.html");

// Runs an external program to its end and returns its standard output. A missing program, a start
// that fails, more than 60 seconds of running or a non-zero exit code ends the whole test program
// through qFatal, so callers need not check for failure.
QString run(const QString& program, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        qFatal("%s is missing (scripts/install-deps.sh installs it)", qPrintable(program));
    QProcess process;
    process.start(path, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
    // The output is decoded as UTF-8, which the comparisons with Polish letters depend on.
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of every page of a PDF file, in page order.
QStringList pdfPages(const QString& pdf)
{
    // The "-" sends the text to standard output and -layout keeps table cells side by side on one
    // line, which the header patterns rely on. Non-breaking spaces become plain blanks, so that
    // expected strings can be typed with ordinary ones.
    QStringList pages =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
            .replace(QChar(0x00A0), u' ')
            .split(u'\f');
    // pdftotext ends each page with a form feed, so three pages split into four pieces, the last
    // one empty. Just that one piece is dropped; a blank page before it still counts.
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The name in operNazwisko holds two blanks on purpose: it exercises the keeping of repeated
// blanks, and tests that look for it match with \s+.
CompanyBlock company()
{
    CompanyBlock c;
    c.nazwa1 = QStringLiteral("Fabryka Narzędzi Łódź");
    c.nazwa2 = QStringLiteral("Narzędziownia");
    c.miasto = QStringLiteral("Łódź");
    c.kodPocztowy = QStringLiteral("90-001");
    c.ulica = QStringLiteral("Źródłowa 5");
    c.nip = QStringLiteral("725-000-00-00");
    c.operNazwisko = QStringLiteral("Kowalski  Jan");
    return c;
}

// A list with `rows` rows under four columns; rows 1 and 2 carry markup characters in their names.
ReportData listData(int rows)
{
    // The subtitle is set to a null string rather than left out, because a template that names an
    // unset variable is refused.
    ReportData data;
    data.set(QStringLiteral("tytul"), QStringLiteral("Zażółć gęślą jaźń"));
    data.set(QStringLiteral("podtytul"), QString());
    data.set(QStringLiteral("data_wydruku"), QDate(2024, 3, 5));
    // These titles are data, not template text: the list template builds its header from them, so
    // each row below must have four cells in the same order.
    for (const char* title : {"Indeks", "Nazwa narzędzia", "Ilość", "Cena"})
        data.list(QStringLiteral("kolumny"))
            .append(ReportRecord().set(QStringLiteral("nazwa"), QString::fromUtf8(title)));
    // Rows count from 1 in the printed text while i counts from 0, hence the i + 1 in names and
    // codes.
    for (int i = 0; i < rows; ++i) {
        QString name = QStringLiteral("Wiertło ŻĄĆ %1").arg(i + 1);
        if (i == 0)
            name = QStringLiteral("<b>pogrubione</b>");
        else if (i == 1)
            name = QStringLiteral("Frez & wiertło [PAGE#]");
        ReportRecord row;
        // Adds one cell to the row of the current pass; the order of the calls below is the order
        // of the columns.
        const auto cell = [&row](const QVariant& value, const char* align) {
            row.list(QStringLiteral("komorki"))
                .append(ReportRecord()
                            .set(QStringLiteral("wartosc"), value)
                            .set(QStringLiteral("wyrownanie"), QString::fromLatin1(align)));
        };
        // Padding to five digits keeps codes from being prefixes of one another: IDX-00001 is not
        // found inside IDX-00010, as IDX-1 would be inside IDX-10.
        cell(QStringLiteral("IDX-%1").arg(i + 1, 5, 10, QChar(u'0')), "left");
        cell(name, "left");
        // Decimal takes the unscaled number and the count of decimal places: the first row has
        // 1000 * 1 + 500 = 1500 with 3 places, printed as 1,500. The price in the next cell is
        // 123456 with 2 places, printed as 1234,56.
        cell(QVariant::fromValue(Decimal(1000 * (i + 1) + 500, 3)), "right");
        cell(QVariant::fromValue(Decimal(123456 + i, 2)), "right");
        data.list(QStringLiteral("wiersze")).append(row);
    }
    return data;
}

} // namespace

class TestReportRenderer : public QObject
{
    Q_OBJECT

private slots:
    void threePagesRepeatHeaderAndNumberPages();
    void templateErrors_data();
    void templateErrors();
    void layoutProgress();
    void printoutProgressWindow();
    void sharedParts_data();
    void sharedParts();
    void valuesAndPictures();
    void fillEscapesValues_data();
    void fillEscapesValues();
    void labelPageWithBarcode();
    void findText();
    void previewFindsAndSaves();
    void rowsStayWhole_data();
    void rowsStayWhole();
    void rowTallerThanAPage();
    void firstRowTakesTheTableAlong();
    void wordsAndNumbersStayWhole();
    void noLigatures();
    void barcodeTextNotStretched();
    void previewFitsTheScreen();
    void toolPrintoutsFitThePage_data();
    void toolPrintoutsFitThePage();

private:
    // Lives as long as the test object and is removed with its files afterwards. Tests with
    // several data rows write the same file name again on each run, so a file must be read back
    // before the next run.
    QTemporaryDir m_dir;
};

// Uses a report of exactly three pages, so that there is a first, a middle and a last page to
// compare. The names are counted with a blank after the number, since "Wiertło ŻĄĆ 3" alone would
// also match row 30.
void TestReportRenderer::threePagesRepeatHeaderAndNumberPages()
{
    const ReportTemplate tmpl = ReportTemplate::load(kListTemplate);
    int rows = 40;
    std::unique_ptr<RenderedReport> report;
    // Grows the list by five rows at a time, from 45, until it takes three pages, so the test does
    // not depend on how many rows the fonts of a machine let on a page. The small step keeps the
    // count from jumping from two pages to four.
    do {
        rows += 5;
        report = std::make_unique<RenderedReport>(tmpl, listData(rows), company());
    } while (report->pageCount() < 3);
    QCOMPARE(report->pageCount(), 3);

    const QString pdf = m_dir.filePath(QStringLiteral("lista.pdf"));
    report->writePdf(pdf);
    const QStringList pages = pdfPages(pdf);
    QCOMPARE(pages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString& page = pages[i];
        // "Lp." is not among the titles in the data; it comes from the template, so the pattern
        // checks both sources of the header.
        QVERIFY2(page.contains(QRegularExpression(
                     QStringLiteral("Lp\\.\\s+Indeks\\s+Nazwa narzędzia\\s+Ilość\\s+Cena"))),
                 qPrintable(QStringLiteral("page %1 lacks the table header:\n%2").arg(i + 1).arg(page)));
        QVERIFY2(page.contains(QStringLiteral("Strona %1 / 3").arg(i + 1)), qPrintable(page));
        QVERIFY(page.contains(QStringLiteral("Fabryka Narzędzi Łódź")));
    }
    // The title belongs to the start of the report, so unlike the table header it must not be
    // repeated on later pages.
    QCOMPARE(pages.join(QString()).count(QStringLiteral("Zażółć gęślą jaźń")), 1);
    QVERIFY(pages[0].contains(QStringLiteral("<b>pogrubione</b>")));
    QVERIFY(pages[0].contains(QStringLiteral("Frez & wiertło [PAGE#]")));
    QVERIFY(pages[0].contains(QStringLiteral("90-001 Łódź")));
    QVERIFY(pages[0].contains(QStringLiteral("NIP 725-000-00-00")));
    QVERIFY(pages[0].contains(QStringLiteral("2024.03.05")));
    QVERIFY(pages[0].contains(QStringLiteral("Wiertło ŻĄĆ 3")));
    QVERIFY(pages[2].contains(QStringLiteral("Wiertło ŻĄĆ %1").arg(rows)));
    QVERIFY(pages[2].contains(QRegularExpression(QStringLiteral("Opracował: Kowalski\\s+Jan"))));
    QVERIFY(pages[0].contains(QStringLiteral("1,500")));
    QVERIFY(pages[0].contains(QStringLiteral("1234,56")));
    // Every row printed once: rows are not cut at page ends nor printed twice.
    for (int i = 3; i <= rows; ++i)
        QCOMPARE(pages.join(QString()).count(QStringLiteral("Wiertło ŻĄĆ %1 ").arg(i)), 1);
}

// Each row pairs a faulty template with a fragment of the expected message, so the rest of the
// wording can change without breaking the test. Names other than "brak" exist in the data, which
// keeps the fault under test the only one.
void TestReportRenderer::templateErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown variable") << "<p>{{brak}}</p>"
                                      << "nieznanej zmiennej „brak”";
    QTest::newRow("unknown list") << "{{#brak}}x{{/brak}}"
                                  << "nieznanej zmiennej „brak”";
    QTest::newRow("unclosed list") << "{{#wiersze}}<p>x</p>"
                                   << "nie została zamknięta";
    QTest::newRow("wrong close") << "{{#wiersze}}x{{/kolumny}}"
                                 << "nie zamyka";
    QTest::newRow("unclosed tag") << "<p>{{tytul</p>"
                                  << "niezamknięty znacznik";
    QTest::newRow("bad page size") << "<meta name=\"page-size\" content=\"B7\"><p>x</p>"
                                   << "nieznany rozmiar";
    // This tag lacks the two sizes that end a full barcode tag. The next row gives them, so that
    // there the kind of code is what gets refused.
    QTest::newRow("bad barcode tag") << "{{barcode code128b tytul}}"
                                     << "kod kreskowy";
    QTest::newRow("unknown symbology") << "{{barcode qr tytul 10 10}}"
                                       << "nieznany rodzaj kodu";
}

// Parsing and rendering share one try block, so it does not matter which of the two notices the
// fault. Reaching QFAIL means that neither threw.
void TestReportRenderer::templateErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, message);
    try {
        RenderedReport report(ReportTemplate::fromText(text, QStringLiteral("test.html")), listData(1),
                              company());
        QFAIL("the template was accepted");
    } catch (const PrintError& e) {
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        // The message must carry the name given to fromText, so that a user can tell which
        // template is at fault.
        QVERIFY(e.message().contains(QStringLiteral("test.html")));
    }
}

// A printout's layout reports each page with the items laid out so far; a "stop" ends it with
// PrintError kLayoutStopped; the scope ends with its block.
void TestReportRenderer::layoutProgress()
{
    const ReportTemplate tmpl = ReportTemplate::load(kListTemplate);
    QList<std::pair<int, int>> calls;
    int pages = 0;
    {
        const LayoutProgressScope scope([&calls](int done, int total) {
            calls.append({done, total});
            return true;
        });
        pages = RenderedReport(tmpl, listData(300), company()).pageCount();
    }
    QCOMPARE(calls.size(), pages);
    for (int i = 1; i < calls.size(); ++i)
        QVERIFY(calls[i].first > calls[i - 1].first);
    QCOMPARE(calls.last().first, calls.last().second);
    RenderedReport(tmpl, listData(300), company()); // no scope: nothing reported
    QCOMPARE(calls.size(), pages);

    const LayoutProgressScope stop([](int, int) { return false; });
    try {
        RenderedReport report(tmpl, listData(300), company());
        QFAIL("the layout went on");
    } catch (const PrintError& e) {
        QCOMPARE(e.message(), QString::fromUtf8(kLayoutStopped));
    }
}

// A long printout shows "Przygotowanie wydruku…" over its window; "Przerwij" stops it.
void TestReportRenderer::printoutProgressWindow()
{
    const ReportTemplate tmpl = ReportTemplate::load(kListTemplate);
    QWidget owner;
    owner.show();
    bool shown = false;
    QTimer press;
    press.setInterval(5);
    connect(&press, &QTimer::timeout, &owner, [&] {
        if (auto* window = owner.findChild<QProgressDialog*>(QStringLiteral("frmPrzygotowanieWydruku"));
            window && window->isVisible()) {
            shown = true;
            QCOMPARE(window->labelText(), QStringLiteral("Przygotowanie wydruku…"));
            if (window->value() > 0)
                stelmar::test::screenshot(window, QStringLiteral("przygotowanie-wydruku.png"));
            window->cancel();
        }
    });
    press.start();
    try {
        const stelmar::ui::PrintoutProgress progress(&owner, 0);
        RenderedReport report(tmpl, listData(6000), company());
        QFAIL("the layout was not stopped");
    } catch (const PrintError& e) {
        QCOMPARE(e.message(), QString::fromUtf8(kLayoutStopped));
    }
    QVERIFY(shown);
    QVERIFY(!owner.findChild<QProgressDialog*>(QStringLiteral("frmPrzygotowanieWydruku")));
}

// "{{> part}}" takes "_part.html" of the template's folder, which may include others; a part that
// is missing or includes itself is refused with the template's name.
void TestReportRenderer::sharedParts_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("parts within parts") << "<p>[{{> czesc}}]</p>" << QString();
    QTest::newRow("missing part") << "<p>{{> brak}}</p>"
                                  << "część „brak”, której nie ma";
    QTest::newRow("a part including itself") << "<p>{{>petla}}</p>"
                                             << "bez końca";
}

void TestReportRenderer::sharedParts()
{
    QFETCH(QString, body);
    QFETCH(QString, message);
    const QString folder = m_dir.filePath(QStringLiteral("czesci"));
    QDir().mkpath(folder);
    const auto write = [&](const QString& name, const QString& text) {
        QFile f(QDir(folder).filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    };
    write(QStringLiteral("_czesc.html"), QStringLiteral("<b>{{> wnetrze}}</b>"));
    write(QStringLiteral("_wnetrze.html"), QStringLiteral("część wspólna {{tytul}}\n"));
    write(QStringLiteral("_petla.html"), QStringLiteral("x{{> petla}}"));
    write(QStringLiteral("raport.html"), body);
    try {
        RenderedReport report(ReportTemplate::load(QDir(folder).filePath(QStringLiteral("raport.html"))),
                              listData(1), company());
        QVERIFY2(message.isEmpty(), "the template was accepted");
        QCOMPARE(report.findText(QStringLiteral("część wspólna")), 0);
    } catch (const PrintError& e) {
        QVERIFY2(!message.isEmpty(), qPrintable(e.message()));
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        QVERIFY(e.message().contains(QStringLiteral("raport.html")));
    }
}

// Checks number pictures, dates, conditions and where a name is looked up. Pictures are written
// with comma and point, but the output has blanks between thousands and a decimal comma: 123456789
// with 2 places under #,##0.00 prints as 1 234 567,89, and 1500 with 3 places under #0.### prints
// as 1,5.
void TestReportRenderer::valuesAndPictures()
{
    const ReportTemplate tmpl = ReportTemplate::fromText(
        QStringLiteral(
            "<p>A={{ilosc|#,###}};B={{kwota|#,##0.00}};C={{cena|#0.00}};D={{data}};E={{zero|#,###}};"
            "F={{brak}};G={{#flaga}}tak{{/flaga}}{{^flaga}}nie{{/flaga}};H={{nazwa1}};"
            "I={{oper_nazwisko}};J={{ilosc2|#0.###}}</p>"),
        QStringLiteral("wartosci.html"));
    ReportData data;
    // A zero under #,### prints as nothing, and so does a name set to a null value; a name never
    // set is an error instead. The report data wins over the company block: both give
    // oper_nazwisko and Nowak is printed, while nazwa1, set only in the block, is taken from
    // there.
    data.set(QStringLiteral("ilosc"), qint64(1234567))
        .set(QStringLiteral("kwota"), QVariant::fromValue(Decimal(123456789, 2)))
        .set(QStringLiteral("cena"), QVariant::fromValue(Decimal(5, 0)))
        .set(QStringLiteral("data"), QDate(2005, 11, 5))
        .set(QStringLiteral("zero"), QVariant::fromValue(Decimal(0, 3)))
        .set(QStringLiteral("brak"), QVariant())
        .set(QStringLiteral("flaga"), false)
        .set(QStringLiteral("oper_nazwisko"), QStringLiteral("Nowak  Anna"))
        .set(QStringLiteral("ilosc2"), QVariant::fromValue(Decimal(1500, 3)));
    RenderedReport report(tmpl, data, company());
    const QString pdf = m_dir.filePath(QStringLiteral("wartosci.pdf"));
    report.writePdf(pdf);
    // simplified() turns line wraps and repeated blanks into single blanks, so the expected text
    // holds wherever the paragraph wraps.
    const QString text = pdfPages(pdf).join(QString()).simplified();
    QVERIFY2(text.contains(QStringLiteral("A=1 234 567;B=1 234 567,89;C=5,00;D=2005.11.05;E=;F=;G=nie;"
                                          "H=Fabryka Narzędzi Łódź;I=Nowak Anna;J=1,5")),
             qPrintable(text));
}

// Only the template is markup: a value prints as typed, blanks and line breaks included.
void TestReportRenderer::fillEscapesValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("markup");
    QTest::newRow("tag") << "<b>x</b>"
                         << "&lt;b&gt;x&lt;/b&gt;";
    QTest::newRow("ampersand") << "A & B"
                               << "A &amp; B";
    QTest::newRow("quote") << "ø \"10\""
                           << "ø &quot;10&quot;";
    // A value that looks like a tag must come out unchanged: inserted text is not scanned for tags
    // again.
    QTest::newRow("template tag") << "{{nazwa1}}"
                                  << "{{nazwa1}}";
    // HTML shows a run of plain blanks as one, so the second blank is written as a non-breaking
    // one.
    QTest::newRow("two blanks") << "Kowalski  Jan"
                                << "Kowalski &nbsp;Jan";
    QTest::newRow("line break") << "a\nb"
                                << "a<br>b";
}

// Looks at the filled markup before any layout, which shows exactly which characters were escaped.
// The td tags of the template itself must stay as they are.
void TestReportRenderer::fillEscapesValues()
{
    QFETCH(QString, value);
    QFETCH(QString, markup);
    const TemplatePart part = TemplatePart::parse(QStringLiteral("<td>{{v}}</td>"), QStringLiteral("t"));
    ReportRecord data;
    data.set(QStringLiteral("v"), value);
    QCOMPARE(part.fill(data, {}), QStringLiteral("<td>%1</td>").arg(markup));
}

// Goes all the way from the template to a scanner's reading of the printed bars, on a page size
// given in millimetres.
void TestReportRenderer::labelPageWithBarcode()
{
    const ReportTemplate tmpl = ReportTemplate::fromText(
        QStringLiteral(
            "<meta name=\"page-size\" content=\"50x30\"><meta name=\"page-margins\" content=\"2 2 2 2\">"
            "<p style=\"font-size:6pt\">{{NAZWA}}</p><p>{{barcode Code128B BARCODE 44 16}}</p>"),
        QStringLiteral("etykieta.html"));
    ReportData data;
    data.set(QStringLiteral("NAZWA"), QStringLiteral("Frez ø10 Łuk"));
    data.set(QStringLiteral("BARCODE"), QStringLiteral("0000012345"));
    RenderedReport report(tmpl, data, company());
    QCOMPARE(report.pageCount(), 1);
    const QString pdf = m_dir.filePath(QStringLiteral("etykieta.pdf"));
    report.writePdf(pdf);

    // pdfinfo reports points of 1/72 inch, so 50 mm shows as about 141.7 and 141.7 * 25.4 / 72
    // comes back to 50. Rounding to whole millimetres absorbs the small differences.
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(info);
    QVERIFY2(size.hasMatch(), qPrintable(info));
    QCOMPARE(qRound(size.captured(1).toDouble() * 25.4 / 72), 50);
    QCOMPARE(qRound(size.captured(2).toDouble() * 25.4 / 72), 30);

    // The printed label, rasterised as a printer would, reads back.
    const QString png = m_dir.filePath(QStringLiteral("etykieta"));
    // With -singlefile pdftoppm adds just ".png" to the name it is given, without a page number,
    // which is why the name passed has no ending and the next step appends it.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                     QStringLiteral("-singlefile"), pdf, png});
    const QString decoded =
        run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png + QStringLiteral(".png")});
    // zbarimg puts the kind of code before the content. The zeros at the front must survive, so
    // the value has to be handled as text and not as a number.
    QCOMPARE(decoded.trimmed(), QStringLiteral("CODE-128:0000012345"));
}

// Page numbers are counted from 0 here and -1 means not found. The optional second argument is the
// page to start from, and the search does not go round to the beginning: IDX-00001 is on page 0
// and is not found from page 1 on.
void TestReportRenderer::findText()
{
    const ReportTemplate tmpl = ReportTemplate::load(kListTemplate);
    RenderedReport report(tmpl, listData(150), company());
    QVERIFY(report.pageCount() >= 3);
    QCOMPARE(report.findText(QStringLiteral("wiertło żąć 1 ")), -1); // "1 " is not on a line of its own
    QCOMPARE(report.findText(QStringLiteral("IDX-00001")), 0);
    const int last = report.findText(QStringLiteral("IDX-00150"));
    QCOMPARE(last, report.pageCount() - 1);
    QCOMPARE(report.findText(QStringLiteral("IDX-00001"), 1), -1);
    QCOMPARE(report.findText(QStringLiteral("nie ma takiego tekstu")), -1);
}

// The preview counts pages from 1 while findText counts from 0, so a hit on the last page makes
// currentPage() equal to pageCount().
void TestReportRenderer::previewFindsAndSaves()
{
    auto report =
        std::make_shared<const RenderedReport>(ReportTemplate::load(kListTemplate), listData(150), company());
    ReportPreview preview(report);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QCOMPARE(preview.currentPage(), 1);
    QVERIFY(preview.findNext(QStringLiteral("IDX-00150")));
    QCOMPARE(preview.currentPage(), report->pageCount());
    // The search stands on the last page by now, so finding IDX-00002 on page 1 shows that the
    // preview, unlike findText, goes on from the beginning.
    QVERIFY(preview.findNext(QStringLiteral("IDX-00002")));
    QCOMPARE(preview.currentPage(), 1);
    QVERIFY(!preview.findNext(QStringLiteral("nie ma takiego tekstu")));
    const QString pdf = m_dir.filePath(QStringLiteral("podglad.pdf"));
    // Page 1 is on display at this point; the saved file must hold the whole report all the same.
    preview.saveAsPdf(pdf);
    QCOMPARE(pdfPages(pdf).size(), report->pageCount());
}

// Rows whose name wraps over three lines, after `filler` short paragraphs: wherever a page ends, every
// row is printed whole on one page (the row moves to the next page under the repeated header).
void TestReportRenderer::rowsStayWhole_data()
{
    QTest::addColumn<int>("filler");
    // Runs with 0, 3, 6, 9 and 12 paragraphs. Each count pushes the table further down, so the
    // page ends fall at different places within the rows.
    for (int filler = 0; filler <= 12; filler += 3)
        QTest::addRow("%d paragraphs before the table", filler) << filler;
}

namespace {

// The small page and the narrow name column make names wrap, so that rows are several lines high
// and a page end can fall inside one. Both lists must exist in the data, even if empty.
ReportTemplate wrappingRowsTemplate()
{
    return ReportTemplate::fromText(
        QStringLiteral(
            "<meta name=\"page-size\" content=\"A5\">"
            "{{#akapity}}<p>Akapit {{@index}}</p>{{/akapity}}"
            "<table width=\"100%\" border=\"0.5\" cellspacing=\"0\" cellpadding=\"3\">"
            "<thead><tr><th width=\"10%\">Lp.</th><th width=\"30%\">Nazwa</th>"
            "<th width=\"60%\">Uwagi</th></tr></thead>"
            "{{#wiersze}}<tr><td>{{@index}}</td><td>{{NAZWA}}</td><td>{{UWAGI}}</td></tr>{{/wiersze}}"
            "</table>"),
        QStringLiteral("wiersze.html"));
}

// Builds `filler` empty paragraph records and `rows` rows. Each name starts with POCZĄTEK-n and
// ends with KONIEC-n, so a test can find the page on which a row begins and the one on which it
// ends. With wordsPerName 4 a name has six words, with 0 just the two markers.
ReportData wrappingRows(int filler, int rows, int wordsPerName)
{
    ReportData data;
    // Asks for the list without adding to it, so that it exists when filler is 0; otherwise the
    // template would fail on an unknown variable.
    data.list(QStringLiteral("akapity"));
    for (int i = 0; i < filler; ++i)
        data.list(QStringLiteral("akapity")).append(ReportRecord());
    for (int i = 1; i <= rows; ++i) {
        QStringList words{QStringLiteral("POCZĄTEK-%1").arg(i)};
        for (int w = 0; w < wordsPerName; ++w)
            words << QStringLiteral("wiertło");
        words << QStringLiteral("KONIEC-%1").arg(i);
        data.list(QStringLiteral("wiersze"))
            .append(ReportRecord()
                        .set(QStringLiteral("NAZWA"), words.join(u' '))
                        .set(QStringLiteral("UWAGI"), QStringLiteral("uwagi %1").arg(i)));
    }
    return data;
}

} // namespace

void TestReportRenderer::rowsStayWhole()
{
    QFETCH(int, filler);
    const int rows = 40;
    RenderedReport report(wrappingRowsTemplate(), wrappingRows(filler, rows, 4), company());
    QVERIFY(report.pageCount() >= 3);
    // Asks the layout itself for split rows first; the markers in the PDF text then confirm it
    // independently of what the report says about itself.
    QCOMPARE(report.splitTableRows(), QList<RenderedReport::SplitRow>());
    const QString pdf = m_dir.filePath(QStringLiteral("wiersze.pdf"));
    report.writePdf(pdf);
    const QStringList pages = pdfPages(pdf);
    QCOMPARE(pages.size(), report.pageCount());
    for (int i = 1; i <= rows; ++i) {
        int first = -1;
        int last = -1;
        for (int p = 0; p < pages.size(); ++p) {
            // The \b after the number keeps POCZĄTEK-1 from matching POCZĄTEK-12.
            if (pages[p].contains(QRegularExpression(QStringLiteral("POCZĄTEK-%1\\b").arg(i))))
                first = p;
            if (pages[p].contains(QRegularExpression(QStringLiteral("KONIEC-%1\\b").arg(i))))
                last = p;
        }
        // A row missing from the PDF leaves both numbers at -1, which are equal, so first >= 0 is
        // needed as well.
        QVERIFY2(first >= 0 && first == last,
                 qPrintable(QStringLiteral("row %1 starts on page %2 and ends on page %3")
                                .arg(i)
                                .arg(first + 1)
                                .arg(last + 1)));
    }
    for (const QString& page : pages)
        QVERIFY2(page.contains(QRegularExpression(QStringLiteral("Lp\\.\\s+Nazwa\\s+Uwagi"))),
                 qPrintable(page));
}

// A table that begins at the foot of a page with a row that does not fit there: the whole table,
// header included, starts on the next page, wherever the page ends.
void TestReportRenderer::firstRowTakesTheTableAlong()
{
    // Counts the runs in which the table header landed on a later page than the last paragraph.
    // Without the final check the test could pass although no table ever began at the foot of a
    // page.
    int moved = 0;
    // Going up one paragraph at a time moves the start of the table across the page end in small
    // steps, whatever the line height. The search for the last paragraph relies on {{@index}}
    // counting from 1, so that "Akapit 20" is the last of 20.
    for (int filler = 20; filler <= 45; ++filler) {
        RenderedReport report(wrappingRowsTemplate(), wrappingRows(filler, 2, 4), company());
        QVERIFY2(report.splitTableRows().isEmpty(), qPrintable(QStringLiteral("%1 paragraphs").arg(filler)));
        if (report.findText(QStringLiteral("Nazwa")) >
            report.findText(QStringLiteral("Akapit %1").arg(filler)))
            ++moved;
    }
    QVERIFY(moved > 0); // the case was met
}

// A row taller than a page cannot be kept whole: it is broken, and the layout still ends.
void TestReportRenderer::rowTallerThanAPage()
{
    // The rows start out short, with the two markers as their names, and then the second one gets
    // 400 words. Exactly one split row is expected, so the tall row must not cause its neighbours
    // to be broken too.
    ReportData data = wrappingRows(0, 3, 0);
    QStringList words;
    for (int w = 0; w < 400; ++w)
        words << QStringLiteral("wiertło");
    data.list(QStringLiteral("wiersze"))[1].set(QStringLiteral("NAZWA"), words.join(u' '));
    RenderedReport report(wrappingRowsTemplate(), data, company());
    QVERIFY(report.pageCount() >= 2);
    QCOMPARE(report.splitTableRows().size(), 1);
    QCOMPARE(report.splitTableRows().first().row, 2); // the header is row 0
}

// Numbers and words are never broken inside when the column can hold them; a word wider than its
// column is broken rather than pushing the table past the page edge.
void TestReportRenderer::wordsAndNumbersStayWhole()
{
    // Three columns are declared at just 10% of the width and get seven-digit numbers and long
    // title words, so the declared widths alone would be tight while the first column has room to
    // spare.
    const ReportTemplate tmpl = ReportTemplate::fromText(
        QStringLiteral("<meta name=\"page-size\" content=\"A4\">"
                       "<table width=\"100%\" border=\"0.5\" cellspacing=\"0\" cellpadding=\"3\">"
                       "<thead><tr><th width=\"70%\">Nazwa</th><th width=\"10%\">Ilość do zamówienia</th>"
                       "<th width=\"10%\">Stan</th><th width=\"10%\">Uwagi</th></tr></thead>"
                       "<tr><td>{{NAZWA}}</td><td align=\"right\">{{ILOSC|#,###}}</td>"
                       "<td align=\"right\">{{STAN|#,###}}</td><td>{{UWAGI}}</td></tr></table>"),
        QStringLiteral("liczby.html"));
    ReportData data;
    data.set(QStringLiteral("NAZWA"), QStringLiteral("Frez"));
    data.set(QStringLiteral("ILOSC"), QVariant::fromValue(Decimal::fromInt(1234567)));
    data.set(QStringLiteral("STAN"), QVariant::fromValue(Decimal::fromInt(7654321)));
    data.set(QStringLiteral("UWAGI"), QStringLiteral("do wydziału"));
    RenderedReport report(tmpl, data, company());
    QVERIFY(report.fitsPageWidth());
    const QString pdf = m_dir.filePath(QStringLiteral("liczby.pdf"));
    report.writePdf(pdf);
    const QString text = pdfPages(pdf).join(QString());
    // A number or word broken inside would end up on two lines of the extracted text and not be
    // found as one piece.
    for (const char* whole : {"1 234 567", "7 654 321", "zamówienia", "wydziału"})
        QVERIFY2(text.contains(QString::fromUtf8(whole)), qPrintable(QString::fromUtf8(whole) + "\n" + text));

    // The same data with one long word makes a second report. Only the width is checked here,
    // since breaking this word is allowed.
    data.set(QStringLiteral("UWAGI"), QStringLiteral("NARZĘDZIOWNIA-CENTRALNA-WYDZIAŁU-MECHANICZNEGO-NR-1"));
    RenderedReport narrow(tmpl, data, company());
    QVERIFY(narrow.fitsPageWidth());
}

// "fi" stays two letters in the PDF (no "ﬁ" ligature), so a search for it finds it.
void TestReportRenderer::noLigatures()
{
    // The name is put in a paragraph and in a header cell, which Qt sets in bold, so both the
    // normal and the bold font are checked; hence the count of 2 at the end.
    const ReportTemplate tmpl =
        ReportTemplate::fromText(QStringLiteral("<meta name=\"page-size\" content=\"A5\"><p>{{NAZWA}}</p>"
                                                "<table><tr><th>{{NAZWA}}</th></tr></table>"),
                                 QStringLiteral("ligatury.html"));
    ReportData data;
    data.set(QStringLiteral("NAZWA"), QStringLiteral("Profil fi 10 fińskiej firmy"));
    RenderedReport report(tmpl, data, company());
    const QString pdf = m_dir.filePath(QStringLiteral("ligatury.pdf"));
    report.writePdf(pdf);
    const QString text = pdfPages(pdf).join(QString());
    QVERIFY2(!text.contains(QChar(0xFB01)), qPrintable(text));
    QCOMPARE(text.count(QStringLiteral("Profil fi 10 fińskiej firmy")), 2);
}

// The human-readable text under a code drawn three times wider than it is is as wide as under the
// code drawn at its own proportions: only the bars stretch.
void TestReportRenderer::barcodeTextNotStretched()
{
    const Barcode code = Barcode::encode(Symbology::Code128B, QStringLiteral("0000012345"));
    // The dark pixels under the bars (rows where bars cover a third of the width or more).
    const auto textBox = [&](const QSize& size) {
        const QImage image = code.toImage(size);
        const auto dark = [&](int x, int y) { return qGray(image.pixel(x, y)) < 128; };
        // Ends up as the first row below the last one that counts as bars. In an image 300 pixels
        // wide a row needs 100 dark pixels for that; rows of text must stay under this share to be
        // told apart from bars.
        int barsEnd = 0;
        for (int y = 0; y < image.height(); ++y) {
            int count = 0;
            for (int x = 0; x < image.width(); ++x)
                count += dark(x, y) ? 1 : 0;
            if (count * 3 >= image.width())
                barsEnd = y + 1;
        }
        // Starts as a null rectangle and grows to enclose each dark pixel under the bars. It stays
        // empty if there is no text, which the check on the plain drawing catches.
        QRect box;
        for (int y = barsEnd; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (dark(x, y))
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    // Four pixels for each unit of the code's own size, so this image has the natural proportions;
    // the second one is three times as wide at the same height.
    const QSize natural(qRound(code.size().width() * 4), qRound(code.size().height() * 4));
    const QRect plain = textBox(natural);
    const QRect wide = textBox(QSize(natural.width() * 3, natural.height()));
    QVERIFY(!plain.isEmpty());
    // Allows a tenth of the width: text 120 pixels wide may differ by 12, while stretched text
    // would be about 360 wide.
    QVERIFY2(qAbs(wide.width() - plain.width()) <= plain.width() / 10,
             qPrintable(QStringLiteral("%1 against %2").arg(wide.width()).arg(plain.width())));
    QVERIFY(qAbs(wide.height() - plain.height()) <= 2);
    // The text must also stay centred under the wide code, so its centre is compared with the
    // middle of the wide image.
    QVERIFY(qAbs(wide.center().x() - natural.width() * 3 / 2) <= 3 + plain.width() / 10);
}

// The preview is never larger than the screen's available area (a 1366 x 768 laptop).
void TestReportRenderer::previewFitsTheScreen()
{
    auto report =
        std::make_shared<RenderedReport>(ReportTemplate::load(kListTemplate), listData(5), company());
    ReportPreview preview(report);
    preview.show();
    // The window must be on screen before it is measured, because the frame and title bar that
    // frameGeometry() includes are added by the window system.
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    const QRect available = preview.screen()->availableGeometry();
    QVERIFY2(available.contains(preview.frameGeometry()),
             qPrintable(QStringLiteral("%1x%2 at %3,%4 on %5x%6")
                            .arg(preview.frameGeometry().width())
                            .arg(preview.frameGeometry().height())
                            .arg(preview.x())
                            .arg(preview.y())
                            .arg(available.width())
                            .arg(available.height())));
}

// The demand and the tool list with large numbers, long remarks and their long column titles: the
// table stays within the page ("Uwagi" used to run past its right edge), numbers and titles whole.
void TestReportRenderer::toolPrintoutsFitThePage_data()
{
    // The second column lists pieces of text that must be found unbroken in the PDF. They differ
    // between the rows because the two templates print different columns.
    QTest::addColumn<QString>("templatePath");
    QTest::addColumn<QStringList>("whole");
    QTest::newRow("demand") << ":/print/templates/zapotrzebowanie.html"
                            << QStringList{"zamówienia", "Potrzeby", "magaz.", "1 234 567", "7 654 321",
                                           "98 765",     "wydziału", "nocną",  "2024.03.05"};
    QTest::newRow("tool list") << ":/print/templates/lista_narzedziowa.html"
                               << QStringList{"1 234 567", "98 765", "wydziału", "nocną"};
}

void TestReportRenderer::toolPrintoutsFitThePage()
{
    QFETCH(QString, templatePath);
    QFETCH(QStringList, whole);
    ReportData data;
    // One set of data serves both templates, so it must hold each name that either of them uses; a
    // name left out would make rendering fail.
    for (const char* name : {"NR", "OPIS", "NR_ETZ", "ZLECENIE", "NR_PROGRAMU", "NR_RYSUNKU", "NR_KARTY",
                             "OBRABIARKA", "NAZWA", "UWAGI"})
        data.set(QString::fromLatin1(name), QStringLiteral("ZAP-12345/2024"));
    data.set(QStringLiteral("DATA"), QDate(2024, 3, 5));
    data.set(QStringLiteral("TERMIN"), QDate(2024, 4, 5));
    data.set(QStringLiteral("data_wydruku"), QDate(2024, 3, 5));
    ReportRecord line;
    line.set(QStringLiteral("NAZWA_INDEKS"),
             QStringLiteral("WIERTŁO KRĘTE FI 12,5 HSS-E DŁUGIE  WK-125-HSSE"));
    line.set(QStringLiteral("NAZWA"), QStringLiteral("WIERTŁO KRĘTE FI 12,5 HSS-E DŁUGIE"));
    line.set(QStringLiteral("OPIS"), QStringLiteral("chwyt walcowy"));
    line.set(QStringLiteral("JM"), QStringLiteral("kpl."));
    line.set(QStringLiteral("ILOSC"), QVariant::fromValue(Decimal::fromInt(1234567)));
    line.set(QStringLiteral("ZAPAS"), QVariant::fromValue(Decimal::fromInt(98765)));
    line.set(QStringLiteral("POTRZEBY"), QVariant::fromValue(Decimal::fromInt(98765)));
    line.set(QStringLiteral("STAN_AKT"), QVariant::fromValue(Decimal::fromInt(7654321)));
    line.set(QStringLiteral("UWAGI"), QStringLiteral("do wydziału W2 na zmianę nocną"));
    data.list(QStringLiteral("pozycje")).append(line);
    // The same line is given twice: directly in the list pozycje, and one level deeper in
    // narzedzia under a heading.
    ReportRecord heading;
    heading.set(QStringLiteral("NAGLOWEK"), QStringLiteral("Wiercenie"));
    heading.list(QStringLiteral("narzedzia")).append(line);
    data.list(QStringLiteral("naglowki")).append(heading);

    RenderedReport report(ReportTemplate::load(templatePath), data, company());
    QVERIFY(report.fitsPageWidth());
    // The preview places what is painted at the page rectangle of its printer: that must be the
    // paper itself, as the pages are painted margins included.
    QPrinter printer(QPrinter::HighResolution);
    // Printing to a file needs no real printer. The rectangles are compared after print(), so they
    // show the page setup as that call leaves it.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_dir.filePath(QStringLiteral("drukarka.pdf")));
    report.print(printer);
    QCOMPARE(printer.pageRect(QPrinter::Millimeter), printer.paperRect(QPrinter::Millimeter));
    const QString pdf = m_dir.filePath(QStringLiteral("narzedzia.pdf"));
    report.writePdf(pdf);
    // Keeps a copy for looking at by hand when the variable is set. Its value is put straight
    // before the template's name, so a directory needs a slash at its end; QFile::copy does not
    // overwrite a file that already exists.
    if (qEnvironmentVariableIsSet("STELMAR_KEEP_PDF"))
        QFile::copy(pdf,
                    qEnvironmentVariable("STELMAR_KEEP_PDF") + QFileInfo(templatePath).baseName() + ".pdf");
    const QString text = pdfPages(pdf).join(QString());
    for (const QString& expected : whole)
        QVERIFY2(text.contains(expected), qPrintable(expected + "\n" + text));
}

// Creates the application object that fonts and the preview window need, then runs the slots. The
// .moc file is included below because the class with Q_OBJECT is declared in a source file and not
// in a header.
QTEST_MAIN(TestReportRenderer)
#include "tst_reportrenderer.moc"

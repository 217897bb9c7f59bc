/*
 * Tests the spreadsheet export by writing a workbook with exportXlsx, letting LibreOffice convert
 * it to CSV and comparing the parsed cells with the expected text. readBack runs the conversion
 * and passes its output to parseCsv, so the result rests on another program's reading of the file.
 * Two further tests do without LibreOffice: one expects a PrintError for a path that cannot be
 * written, the other runs a table of proposed file names through proposedXlsxName.
 */
#include "core/decimal.h"
#include "print/printerror.h"
#include "print/xlsxexport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using stelmar::Decimal;
using namespace stelmar::print;

class TestXlsxExport : public QObject
{
    Q_OBJECT

private slots:
    void readsBackInLibreOffice();
    void unwritableFileIsRefused();
    void proposedName_data();
    void proposedName();

private:
    // The cells of the sheet as LibreOffice reads it (converted to CSV: UTF-8, values as shown).
    QList<QStringList> readBack(const QString& xlsx);

    // Holds the workbook, the LibreOffice profile and the converted CSV, and goes away with the
    // test object.
    QTemporaryDir m_dir;
};

namespace {

// Goes through the text once with one state, inside or outside quotes. Inside them commas and line
// breaks belong to the field; outside they end it. The input "x ""y""",z gives two fields: x "y"
// and z.
QList<QStringList> parseCsv(const QString& text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Has to be tested before the single quote below, or the first of two quotes would
            // close the field. The size check keeps a quote at the very end from reading past the
            // text.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else if (c != u'\r') {
            // A carriage return outside quotes never gets here, so CRLF ends a row just as a bare
            // LF does.
            field += c;
        }
    }
    // Keeps a last row that has no line break after it. When the text ends with a line break both
    // are empty and no blank row is added.
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

} // namespace

QList<QStringList> TestXlsxExport::readBack(const QString& xlsx)
{
    const QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (office.isEmpty())
        qFatal("libreoffice is missing (scripts/install-deps.sh installs libreoffice-calc-nogui)");
    // A profile of its own keeps the conversion apart from the user's LibreOffice settings and
    // from an instance already running.
    const QString profile = m_dir.filePath(QStringLiteral("lo-profile"));
    const QString out = m_dir.filePath(QStringLiteral("csv"));
    QProcess process;
    process.start(office, {QStringLiteral("-env:UserInstallation=file://") + profile,
                           QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                           QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"),
                           QStringLiteral("--outdir"), out, xlsx});
    // Waits up to three minutes, as the first start also has to build the new profile.
    if (!process.waitForFinished(180000))
        qFatal("libreoffice did not finish");
    // The converted file takes the workbook's base name: stany.xlsx is read back from
    // csv/stany.csv.
    QFile csv(QDir(out).filePath(QFileInfo(xlsx).completeBaseName() + QStringLiteral(".csv")));
    if (!csv.open(QIODevice::ReadOnly))
        qFatal("libreoffice wrote no CSV: %s", process.readAllStandardError().constData());
    return parseCsv(QString::fromUtf8(csv.readAll()));
}

void TestXlsxExport::readsBackInLibreOffice()
{
    const QStringList titles = {QStringLiteral("Indeks"), QStringLiteral("Nazwa narzędzia"),
                                QStringLiteral("Ilość"),  QStringLiteral("Cena"),
                                QStringLiteral("Data"),   QStringLiteral("Sztuk"),
                                QStringLiteral("Uwagi")};
    QList<QVariantList> rows;
    // Decimal takes the digits and the number of decimal places: 12500 with 3 is 12.500, 123456
    // with 2 is 1234.56. The empty QVariant must come back as an empty cell.
    rows << QVariantList{QStringLiteral("IDX-001"),
                         QStringLiteral("Wiertło ŻĄĆ \"fi 10\", <b>&"),
                         QVariant::fromValue(Decimal(12500, 3)),
                         QVariant::fromValue(Decimal(123456, 2)),
                         QDate(2024, 3, 5),
                         42,
                         QVariant()};
    rows << QVariantList{QStringLiteral("0012"),
                         QStringLiteral("Frez"),
                         QVariant::fromValue(Decimal(-3, 0)),
                         QVariant::fromValue(Decimal(5, 1)),
                         QDate(1999, 12, 31),
                         qint64(-7),
                         QStringLiteral("=1+1")};
    const QString file = m_dir.filePath(QStringLiteral("stany.xlsx"));
    exportXlsx(file, titles, rows, QStringLiteral("Stany magazynowe"));

    const QList<QStringList> cells = readBack(file);
    // The titles and two data rows. A mismatch leaves the test here, so the rows below are indexed
    // only when they exist.
    QCOMPARE(cells.size(), 3);
    QCOMPARE(cells[0], titles);
    // Text stays text (leading zeros, a formula-looking text), numbers keep their decimals, dates are
    // dates shown as the program shows them.
    QCOMPARE(cells[1], (QStringList{QStringLiteral("IDX-001"), QStringLiteral("Wiertło ŻĄĆ \"fi 10\", <b>&"),
                                    QStringLiteral("12.500"), QStringLiteral("1234.56"),
                                    QStringLiteral("2024.03.05"), QStringLiteral("42"), QString()}));
    QCOMPARE(cells[2], (QStringList{QStringLiteral("0012"), QStringLiteral("Frez"), QStringLiteral("-3"),
                                    QStringLiteral("0.5"), QStringLiteral("1999.12.31"), QStringLiteral("-7"),
                                    QStringLiteral("=1+1")}));
}

void TestXlsxExport::unwritableFileIsRefused()
{
    // The subfolder is never created, so the file cannot be opened for writing.
    const QString file = m_dir.filePath(QStringLiteral("brak-folderu/stany.xlsx"));
    try {
        exportXlsx(file, {QStringLiteral("A")}, {{1}});
        // Reached only when exportXlsx returns without throwing.
        QFAIL("an unwritable file was reported as written");
    } catch (const PrintError& e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("Nie można zapisać arkusza")),
                 qPrintable(e.message()));
    }
}

void TestXlsxExport::proposedName_data()
{
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("expected");
    QTest::newRow("xls") << "stany.xls"
                         << "stany.xlsx";
    // The x is appended to the extension as typed, so its capitals stay.
    QTest::newRow("XLS") << "Obroty.XLS"
                         << "Obroty.XLSx";
    QTest::newRow("xlsx") << "stany.xlsx"
                          << "stany.xlsx";
    QTest::newRow("none") << "rejestr"
                          << "rejestr.xlsx";
}

void TestXlsxExport::proposedName()
{
    QFETCH(QString, proposed);
    QFETCH(QString, expected);
    QCOMPARE(proposedXlsxName(proposed), expected);
}

QTEST_GUILESS_MAIN(TestXlsxExport)
#include "tst_xlsxexport.moc"

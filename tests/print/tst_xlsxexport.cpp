#include "core/decimal.h"
#include "print/printerror.h"
#include "print/xlsxexport.h"
#include "support/xlsxcells.h"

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

QList<QStringList> TestXlsxExport::readBack(const QString& xlsx)
{
    return stelmar::test::xlsxCells(xlsx, m_dir.path());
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

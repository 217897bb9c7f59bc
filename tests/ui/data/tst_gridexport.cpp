/*
 * Checks the export of a grid to an XLSX file from two sides: the table taken from the grid in
 * memory, and the finished file as a separate LibreOffice process converts it back to CSV. Before
 * each test init() builds a database with two tools, a dataset over them and a grid with one
 * hidden and one moved column, so the tests start from the same picture. Both content tests expect
 * the columns as the operator sees them, not in the order of the SELECT. The read-back needs
 * LibreOffice on the PATH and ends the whole run without it.
 */
#include "core/decimal.h"
#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"
#include "print/printerror.h"
#include "print/xlsxexport.h"
#include "support/testdatabase.h"
#include "ui/data/datagrid.h"
#include "ui/data/gridexport.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace stelmar;

class TestGridExport : public QObject
{
    Q_OBJECT

private:
    // Declared before the dataset and the grid because members are destroyed in reverse order: the
    // grid points at the dataset, and the dataset was built on this database's transaction.
    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<db::Dataset> m_tools;
    std::unique_ptr<ui::DataGrid> m_grid;
    // One directory for the whole test object, while init() rebuilds the three members above, so
    // files of different tests must not share a name.
    QTemporaryDir m_dir;

    // The sheet as LibreOffice reads it: one line of text per row, cells as shown, joined by '|'.
    QStringList readBack(const QString& xlsx)
    {
        const QString office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
        if (office.isEmpty())
            qFatal("libreoffice is missing (scripts/install-deps.sh installs libreoffice-calc-nogui)");
        const QString out = m_dir.filePath(QStringLiteral("csv"));
        QProcess process;
        // The profile lies in the temporary directory, so the run does not depend on the user's
        // own LibreOffice settings. In the filter options 124 and 34 are the character codes of
        // '|' and of the double quote.
        process.start(office, {QStringLiteral("-env:UserInstallation=file://") + m_dir.filePath("lo-profile"),
                               QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                               QStringLiteral("csv:Text - txt - csv (StarCalc):124,34,76,1"),
                               QStringLiteral("--outdir"), out, xlsx});
        if (!process.waitForFinished(180000))
            qFatal("libreoffice did not finish");
        // The converter keeps the base name and changes the suffix: narzedzia.xlsx is read back
        // from csv/narzedzia.csv.
        QFile csv(QDir(out).filePath(QFileInfo(xlsx).completeBaseName() + QStringLiteral(".csv")));
        if (!csv.open(QIODevice::ReadOnly))
            qFatal("libreoffice wrote no CSV: %s", process.readAllStandardError().constData());
        // A line break at the end of the text makes split() add an empty last entry; without the
        // loop below it would count as one more row.
        QStringList lines = QString::fromUtf8(csv.readAll()).remove(u'\r').split(u'\n');
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

private slots:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        db::Transaction& tr = m_db->transaction();
        db::Statement(tr, "INSERT INTO NARZ (NARZ_PK, NAZWA, INDEKS, STAN_AKT, TERMIN_KONTR, MAG_PK) "
                          "VALUES (1, 'WIERTŁO ŻÓŁTE', '0012', 12.5, DATE '2024-03-05', 1)")
            .execute();
        db::Statement(tr, "INSERT INTO NARZ (NARZ_PK, NAZWA, INDEKS, STAN_AKT, MAG_PK) "
                          "VALUES (2, 'FREZ \"A\", <b>', 'I-2', 0, 1)")
            .execute();
        tr.commit();
        m_tools = std::make_unique<db::Dataset>(tr);
        m_tools->setSelectSql(
            "SELECT NARZ_PK, INDEKS, NAZWA, STAN_AKT, TERMIN_KONTR FROM NARZ ORDER BY NARZ_PK");
        m_tools->setKeyColumn("NARZ_PK");
        m_grid = std::make_unique<ui::DataGrid>();
        m_grid->setDataset(m_tools.get());
        m_tools->open();
        m_grid->datasetModel()->setTitles({"Klucz", "Indeks", "Nazwa", "Stan", "Termin kontroli"});
        // The key stays in the dataset but must not reach the file, so five selected columns give
        // four titles. Hidden or not, it still counts as section 0, which makes the name section 2
        // in the move below.
        m_grid->datasetModel()->setHidden("NARZ_PK", true);
        // The operator moved the name to the front.
        m_grid->horizontalHeader()->moveSection(2, 0);
    }

    void cleanup()
    {
        m_grid.reset();
        m_tools.reset();
        m_db.reset();
    }

    // Visible columns in the order shown, with the values' own kinds.
    void visibleColumnsInOrder()
    {
        const ui::GridTable table = ui::gridTable(m_grid.get());
        QCOMPARE(table.titles, (QStringList{"Nazwa", "Indeks", "Stan", "Termin kontroli"}));
        QCOMPARE(table.rows.size(), 2);
        QCOMPARE(table.rows[0][0].toString(), QString("WIERTŁO ŻÓŁTE"));
        // 125 with one decimal place is 12.5: the table carries the number itself, not its text.
        QCOMPARE(table.rows[0][2].value<Decimal>(), Decimal(125, 1));
        QCOMPARE(table.rows[0][3].toDate(), QDate(2024, 3, 5));
        QVERIFY(table.rows[1][3].isNull());
    }

    // The file LibreOffice reads holds the header row and the cells as the grid shows them.
    void readsBackInLibreOffice()
    {
        // The proposed name must change the old suffix: narzedzia.xls goes in and a name ending in
        // .xlsx comes out.
        const QString file = m_dir.filePath(print::proposedXlsxName(QStringLiteral("narzedzia.xls")));
        QVERIFY(file.endsWith(".xlsx"));
        ui::exportGridToXlsx(m_grid.get(), file);
        // LibreOffice quotes text cells only: the index stays text, the stock a number with its
        // decimals, the date a date.
        QCOMPARE(readBack(file), (QStringList{"\"Nazwa\"|\"Indeks\"|\"Stan\"|\"Termin kontroli\"",
                                              "\"WIERTŁO ŻÓŁTE\"|\"0012\"|12.500|2024.03.05",
                                              "\"FREZ \"\"A\"\", <b>\"|\"I-2\"|0.000|"}));
    }

    void unwritableFileIsRefused()
    {
        // Nobody creates brak/folderu, so the target cannot be opened, and the failure must arrive
        // as an exception.
        QVERIFY_THROWS_EXCEPTION(print::PrintError,
                                 ui::exportGridToXlsx(m_grid.get(), m_dir.filePath("brak/folderu/x.xlsx")));
    }
};

QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"

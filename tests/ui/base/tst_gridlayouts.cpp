/*
 * Checks that a screen's grid columns keep their order and widths per operator. Layouts are first
 * captured and applied directly on bare grids, then through whole screens that save when they
 * close and restore when they are shown, each operator having a file named after the login plus
 * _okna in the session's working directory. The first visible column also decides the ordering of
 * the dataset on reopening. One database, session and directory serve all the tests; the files are
 * deleted before each, and the login has to be set before a screen is created.
 */
#include "core/app/gridlayoutfile.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "support/fakemessages.h"
#include "support/testdatabase.h"
#include "ui/base/gridlayouts.h"
#include "ui/base/tfrmmoja.h"
#include "ui/data/datagrid.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace stelmar;

namespace {

// The position in this list is also the column's logical index in grids from makeGrid, which
// widthOf and the tests rely on.
const QStringList kFields{"RODZAJ_PK", "NAZWA", "KOMENTARZ"};

// A grid whose header names its columns by field (Qt::UserRole) and shows titles.
QTableView* makeGrid(QWidget* parent, const QString& name = "grKar")
{
    auto* grid = new QTableView(parent);
    grid->setObjectName(name);
    // No rows are needed: layouts concern the header alone. Column 1, for example, carries NAZWA
    // as its field and "Tytuł 1" as its title, so a mix-up of the two would show in the
    // comparisons.
    auto* model = new QStandardItemModel(0, kFields.size(), grid);
    for (int c = 0; c < kFields.size(); ++c) {
        model->setHeaderData(c, Qt::Horizontal, kFields.at(c), Qt::UserRole);
        model->setHeaderData(c, Qt::Horizontal, QString("Tytuł %1").arg(c), Qt::DisplayRole);
    }
    grid->setModel(model);
    return grid;
}

// Walks the header from left to right by visual position and turns each into a logical index,
// because fields are looked up by logical index and moved columns differ in the two. Hidden
// columns are left out.
QStringList visibleOrder(const QTableView* grid)
{
    QStringList names;
    const QHeaderView* h = grid->horizontalHeader();
    for (int v = 0; v < h->count(); ++v)
        if (!h->isSectionHidden(h->logicalIndex(v)))
            names << ui::defaultGridFieldName(grid, h->logicalIndex(v));
    return names;
}

// Works after columns are moved, since sectionSize takes the logical index. The field must be
// spelled as in kFields; the lookup is case sensitive.
int widthOf(const QTableView* grid, const QString& field)
{
    return grid->horizontalHeader()->sectionSize(kFields.indexOf(field));
}

// A screen with one grid over the kinds of tools, ordered by the first column when it can be.
class TfrmRodzaje : public ui::TfrmMoja
{
    Q_OBJECT
public:
    TfrmRodzaje(db::Session& session) : TfrmMoja(session)
    {
        // Has to be switched on by the screen. The layout is then stored under the class name
        // without its T and the grid's object name, here frmRodzaje/grKar, so renaming either
        // would lose stored layouts.
        setStoresGridLayouts(true);
        grid = makeGrid(mainPanel());
        auto* layout = new QVBoxLayout(mainPanel());
        layout->addWidget(grid);
        dataset = new db::Dataset(transaction(), this);
        dataset->setSelectSql("SELECT RODZAJ_PK, NAZWA, KOMENTARZ FROM RODZAJ");
        dataset->setKeyColumn("RODZAJ_PK");
        // Items are numbered from 1, and the links point to them by that number: NAZWA to item 1,
        // RODZAJ_PK to item 2. KOMENTARZ is deliberately without a link, and number 0 stands for
        // the select's own order.
        dataset->setOrderingItems({"NAZWA=NAZWA;NAZWA DESC", "RODZAJ_PK=RODZAJ_PK"});
        dataset->setOrderingLinks({"NAZWA=ITEM=1", "RODZAJ_PK=ITEM=2"});
        // A plain table view knows nothing of the dataset, so the screen must be told which one to
        // order for this grid.
        setGridDataset(grid, dataset);
    }
    QTableView* grid;
    db::Dataset* dataset;
};

// The same with the program's data grid: field names and the dataset come from the grid.
class TfrmRodzajeGrid : public ui::TfrmMoja
{
    Q_OBJECT
public:
    TfrmRodzajeGrid(db::Session& session) : TfrmMoja(session)
    {
        setStoresGridLayouts(true);
        dataset = new db::Dataset(transaction(), this);
        dataset->setSelectSql("SELECT RODZAJ_PK, NAZWA, KOMENTARZ FROM RODZAJ");
        dataset->setKeyColumn("RODZAJ_PK");
        dataset->setOrderingItems({"NAZWA=NAZWA;NAZWA DESC"});
        dataset->setOrderingLinks({"NAZWA=ITEM=1"});
        // The dataset is opened before the grid receives it, and the grid is filled before the
        // screen is shown, which is when the stored layout is applied.
        dataset->open();
        grid = new ui::DataGrid(mainPanel());
        grid->setObjectName("grRodzaje");
        grid->setDataset(dataset);
        auto* layout = new QVBoxLayout(mainPanel());
        layout->addWidget(grid);
    }
    ui::DataGrid* grid;
    db::Dataset* dataset;
};

} // namespace

class TestGridLayouts : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> m_db;
    test::FakeMessages m_messages;
    std::unique_ptr<db::Session> m_session;
    QTemporaryDir m_dir;

    // The login decides which file is read and written. As the session is shared, a screen has to
    // be closed before one for another operator is opened, or it would be saved under the wrong
    // login.
    TfrmRodzaje* openScreen(const QString& login)
    {
        m_session->oper.login = login;
        auto* screen = new TfrmRodzaje(*m_session);
        screen->show();
        return screen;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_db = std::make_unique<test::TestDatabase>();
        m_session = std::make_unique<db::Session>(m_db->attachment(), m_db->transaction(), m_messages);
        m_session->workingDirectory = m_dir.path();
    }

    void cleanupTestCase()
    {
        // The session goes first because it was built on the database's attachment and
        // transaction.
        m_session.reset();
        m_db.reset();
    }

    // Runs before each test function and each data row, so no test starts with a layout left by an
    // earlier one.
    void init()
    {
        for (const QString& f : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(QDir(m_dir.path()).filePath(f));
    }

    void captureAndApply()
    {
        QWidget owner;
        QTableView* grid = makeGrid(&owner);
        grid->horizontalHeader()->resizeSection(1, 140);
        // moveSection counts in visual positions, while resizeSection and hideSection take logical
        // indexes. On an untouched header they are equal, so 1 means NAZWA in both calls.
        grid->horizontalHeader()->moveSection(1, 0);
        grid->horizontalHeader()->hideSection(2); // hidden columns are not part of the layout
        const QList<GridColumnLayout> layout = ui::captureGridLayout(grid);
        QCOMPARE(layout,
                 (QList<GridColumnLayout>{{"NAZWA", 0, 140}, {"RODZAJ_PK", 1, widthOf(grid, "RODZAJ_PK")}}));

        QTableView* fresh = makeGrid(&owner);
        // Hidden again by hand, because the layout says nothing about hidden columns.
        fresh->horizontalHeader()->hideSection(2);
        // The returned name is that of the first visible column after applying; the screens need
        // it to choose the ordering.
        QCOMPARE(ui::applyGridLayout(fresh, layout), QString("NAZWA"));
        QCOMPARE(visibleOrder(fresh), (QStringList{"NAZWA", "RODZAJ_PK"}));
        QCOMPARE(widthOf(fresh, "NAZWA"), 140);
    }

    // Stored columns the grid no longer has are ignored; columns missing from the file keep their
    // design place and width; field names match whatever their case.
    void applyToAChangedGrid()
    {
        QWidget owner;
        QTableView* grid = makeGrid(&owner);
        // Measured and not written as a number, since the default width depends on the style.
        const int designWidth = widthOf(grid, "RODZAJ_PK");
        const QList<GridColumnLayout> stored{{"USUNIETA", 0, 50}, {"komentarz", 1, 77}, {"NAZWA", 2, 120}};
        QCOMPARE(ui::applyGridLayout(grid, stored), QString("RODZAJ_PK"));
        // Traced from the design order RODZAJ_PK, NAZWA, KOMENTARZ: USUNIETA is skipped, komentarz
        // goes to place 1, NAZWA to place 2, and RODZAJ_PK, absent from the stored list, stays at
        // 0.
        QCOMPARE(visibleOrder(grid), (QStringList{"RODZAJ_PK", "KOMENTARZ", "NAZWA"}));
        QCOMPARE(widthOf(grid, "KOMENTARZ"), 77);
        QCOMPARE(widthOf(grid, "NAZWA"), 120);
        QCOMPARE(widthOf(grid, "RODZAJ_PK"), designWidth);
    }

    // Two operators keep separate layouts; the second screen of an operator gets the first's layout.
    void twoOperators()
    {
        TfrmRodzaje* adam = openScreen("ADAM");
        adam->grid->horizontalHeader()->moveSection(2, 0);
        // Index 2 is still KOMENTARZ although it now stands first, because resizing goes by
        // logical index.
        adam->grid->horizontalHeader()->resizeSection(2, 155);
        QTest::mouseClick(adam->okButton(), Qt::LeftButton);
        QVERIFY(QFile::exists(QDir(m_dir.path()).filePath("ADAM_okna")));
        QVERIFY(!QFile::exists(QDir(m_dir.path()).filePath("BEATA_okna")));

        TfrmRodzaje* beata = openScreen("BEATA");
        QCOMPARE(visibleOrder(beata->grid), kFields);
        QTest::mouseClick(beata->cancelButton(), Qt::LeftButton);
        // Cancel gives up the data but not the layout: the file is written however the screen is
        // closed.
        QVERIFY(QFile::exists(QDir(m_dir.path()).filePath("BEATA_okna")));

        TfrmRodzaje* again = openScreen("ADAM");
        QCOMPARE(visibleOrder(again->grid), (QStringList{"KOMENTARZ", "RODZAJ_PK", "NAZWA"}));
        QCOMPARE(widthOf(again->grid, "KOMENTARZ"), 155);
        again->close();

        TfrmRodzaje* beataAgain = openScreen("BEATA");
        // ADAM's moved columns must not appear here, although his screen was the last one opened
        // and closed.
        QCOMPARE(visibleOrder(beataAgain->grid), kFields);
        beataAgain->close();
    }

    void sectionSavedTwice()
    {
        TfrmRodzaje* first = openScreen("ADAM");
        first->close();
        TfrmRodzaje* second = openScreen("ADAM");
        // A changed width makes the second save differ from the first, so the check below can tell
        // which of them was kept.
        second->grid->horizontalHeader()->resizeSection(0, 33);
        second->close();
        const GridLayoutFile file = GridLayoutFile::load(QDir(m_dir.path()).filePath("ADAM_okna"));
        // A section is framed by a line with its name and one with end/ before it. One of each
        // proves that the second save replaced the section and did not append another.
        QCOMPARE(file.lines().count("frmRodzaje/grKar"), 1);
        QCOMPARE(file.lines().count("end/frmRodzaje/grKar"), 1);
        QCOMPARE(file.section("frmRodzaje", "grKar")->first(), (GridColumnLayout{"RODZAJ_PK", 0, 33}));
    }

    // A column moved to the first place orders the reopened screen by it when the dataset has an
    // ordering link for it, and by the select's own order when it has none.
    void columnMovedFirst_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("orderingItem");
        QTest::newRow("linked column") << "NAZWA" << 1;
        QTest::newRow("other linked column") << "RODZAJ_PK" << 2;
        QTest::newRow("column without a link") << "KOMENTARZ" << 0;
    }

    void columnMovedFirst()
    {
        QFETCH(QString, first);
        QFETCH(int, orderingItem);
        TfrmRodzaje* screen = openScreen("ADAM");
        QHeaderView* h = screen->grid->horizontalHeader();
        // The logical index is turned into a visual one, as moveSection needs. For RODZAJ_PK,
        // already first, it is a move from 0 to 0, and the stored order alone must still give item
        // 2.
        h->moveSection(h->visualIndex(kFields.indexOf(first)), 0);
        // Gives 0, 0 and 1 for expected items 1, 2 and 0, so the number in force at closing is
        // never the expected one. The reopened screen must derive it from the first column.
        screen->dataset->setOrderingItemNo(orderingItem == 0 ? 1 : 0); // something else before
        screen->close();

        TfrmRodzaje* again = openScreen("ADAM");
        QCOMPARE(visibleOrder(again->grid).first(), first);
        QCOMPARE(again->dataset->orderingItemNo(), orderingItem);
        again->close();
    }

    void dataGridColumnMovedFirst()
    {
        m_session->oper.login = "ADAM";
        auto* screen = new TfrmRodzajeGrid(*m_session);
        screen->show();
        QHeaderView* h = screen->grid->horizontalHeader();
        QCOMPARE(screen->grid->firstVisibleField(), QString("RODZAJ_PK"));
        h->moveSection(h->visualIndex(screen->grid->datasetModel()->columnOf("NAZWA")), 0);
        // columnOf gives the logical index, so the earlier move of NAZWA does not matter here.
        h->resizeSection(screen->grid->datasetModel()->columnOf("KOMENTARZ"), 211);
        screen->close();
        const auto stored = GridLayoutFile::load(QDir(m_dir.path()).filePath("ADAM_okna"))
                                .section("frmRodzajeGrid", "grRodzaje");
        QVERIFY(stored);
        QCOMPARE(stored->first().field, QString("NAZWA"));

        auto* again = new TfrmRodzajeGrid(*m_session);
        // Still 0 after construction and 1 after show(): the layout and the ordering that follows
        // from it are applied on showing.
        QCOMPARE(again->dataset->orderingItemNo(), 0);
        again->show();
        QCOMPARE(again->grid->firstVisibleField(), QString("NAZWA"));
        QCOMPARE(again->dataset->orderingItemNo(), 1);
        QCOMPARE(
            again->grid->horizontalHeader()->sectionSize(again->grid->datasetModel()->columnOf("KOMENTARZ")),
            211);
        again->close();
    }

    // An empty file for ADAM and none at all for NOWY must both leave the design order, without
    // failing.
    void missingOrEmptyFileRestoresNothing()
    {
        QFile empty(QDir(m_dir.path()).filePath("ADAM_okna"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        TfrmRodzaje* screen = openScreen("ADAM");
        QCOMPARE(visibleOrder(screen->grid), kFields);
        screen->close();
        TfrmRodzaje* other = openScreen("NOWY");
        QCOMPARE(visibleOrder(other->grid), kFields);
        other->close();
    }
};

QTEST_MAIN(TestGridLayouts)
#include "tst_gridlayouts.moc"

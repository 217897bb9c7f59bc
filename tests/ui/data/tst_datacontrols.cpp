#include "core/decimal.h"
#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"
#include "support/testdatabase.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/dbcontrols.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace stelmar;
using db::Dataset;
using State = db::Dataset::State;
using ui::DataColor;

namespace {

void fill(db::Transaction& tr, int count)
{
    // Adds a second warehouse for the lookup test. The tool rows below all point at MAG_PK 1,
    // which the test database already brings with it.
    db::Statement(tr, "INSERT INTO MAG (MAG_PK, NAZWA, AKTYWNY, NR) VALUES (2, 'DRUGI', 'T', 2)").execute();
    // The loop runs on the server, so a thousand rows cost one statement. The row count is written
    // into the SQL text by arg() before the statement is made.
    db::Statement(tr,
                  QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                                 "WHILE (I < %1) DO BEGIN "
                                 "INSERT INTO NARZ (NAZWA, INDEKS, MAG_PK, CENA, UNIKATOWE, TERMIN_KONTR) "
                                 "VALUES ('N' || LPAD(:I, 5, '0'), 'X' || LPAD(999 - :I, 5, '0'), 1, 12.5, "
                                 "IIF(MOD(:I, 2) = 0, 'T', 'N'), DATE '2024-05-01' + :I); "
                                 "I = I + 1; END END")
                      .arg(count))
        .execute();
    // Committed here so that a later rollback of the same transaction cannot take the test rows
    // away.
    tr.commit();
}

// The dataset comes back closed, so a test can still set prevent flags or a confirmation text
// before open(). The tests count on NARZ_PK rising in insertion order, which makes dataset row n
// the row I = n of fill().
std::unique_ptr<Dataset> tools(db::Transaction& tr)
{
    auto ds = std::make_unique<Dataset>(tr);
    ds->setSelectSql("SELECT NARZ_PK, NAZWA, INDEKS, MAG_PK, CENA, UNIKATOWE, TERMIN_KONTR, OPIS FROM NARZ "
                     "ORDER BY NARZ_PK FOR UPDATE");
    ds->setKeyColumn("NARZ_PK");
    ds->setGenerator("GEN_NARZ_PK");
    // Applies to typed values and search conditions alike: the tests below enter "wie" and "n0001"
    // and expect WIE and N0001 back.
    ds->setUpperCaseColumns({"NAZWA"});
    ds->setDefault("MAG_PK", 1);
    // Orderings are numbered from 1 in the order they are added, so NAZWA is 1 and INDEKS is 2.
    // Swapping these two lines would change the numbers that the title click test expects.
    ds->addOrdering("NAZWA");
    ds->addOrdering("INDEKS");
    return ds;
}

// Key events carrying letters QTest::keyClicks does not know.
void typePolish(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        // The key code is 0, so the control can go only by the event's text. sendEvent() delivers
        // at once and does not take ownership, which is why the events can live on the stack.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(w, &release);
    }
}

// Reads the state that the control publishes in its "dataColor" property. A widget without that
// property gives an invalid QVariant, which toInt() turns into 0, so it reads as the enumerator of
// value 0 and not as an error.
DataColor colorOf(QWidget* w)
{
    return DataColor(w->property("dataColor").toInt());
}

// The query runs in the dataset's own transaction, so a posted row is visible whether or not it
// has been committed. A column name cannot be a parameter and is put into the text, while the key
// is bound. An invalid QVariant comes back when no row has that key.
QVariant storedValue(db::Transaction& tr, const QString& column, const QVariant& key)
{
    db::Statement st(tr, QStringLiteral("SELECT %1 FROM NARZ WHERE NARZ_PK = :k").arg(column));
    st.bind("k", key).execute();
    return st.next() ? st.value(0) : QVariant();
}

} // namespace

class TestDataControls : public QObject
{
    Q_OBJECT

private slots:
    // Rows arrive in batches of 200: opening shows 200 of the 1000, and one fetchMore() makes it
    // 400. The grid in the second half is put on the same dataset and goes on from the rows
    // already fetched.
    void modelFetchesOnDemand()
    {
        test::TestDatabase tdb;
        fill(tdb.transaction(), 1000);
        auto ds = tools(tdb.transaction());
        ds->open();
        ui::DatasetModel model;
        model.setDataset(ds.get());
        QCOMPARE(model.rowCount(), 200);
        QVERIFY(model.canFetchMore({}));
        model.fetchMore({});
        QCOMPARE(model.rowCount(), 400);
        // Without a display format the price shows its four decimals with a decimal comma; "#0.00"
        // cuts that to two. columnOf() finds the column by name, so the test does not depend on
        // the order of the select list.
        QCOMPARE(model.data(model.index(0, model.columnOf("CENA"))).toString(), QString("12,5000"));
        model.setDisplayFormat("CENA", "#0.00");
        QCOMPARE(model.data(model.index(0, model.columnOf("CENA"))).toString(), QString("12,50"));
        QCOMPARE(model.data(model.index(1, model.columnOf("TERMIN_KONTR"))).toString(),
                 QString("2024.05.02"));
        model.setCheckBox("UNIKATOWE");
        // Row 0 holds T and row 1 holds N, since fill() alternates them, so one ticked and one
        // clear box are covered.
        QCOMPARE(model.data(model.index(0, model.columnOf("UNIKATOWE")), Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));
        QCOMPARE(model.data(model.index(1, model.columnOf("UNIKATOWE")), Qt::CheckStateRole).toInt(),
                 int(Qt::Unchecked));

        // A grid fetches as it is scrolled to the bottom.
        ui::DataGrid grid;
        grid.resize(400, 300);
        grid.setDataset(ds.get());
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Read only after the window is exposed, because laying out the grid may itself fetch
        // rows. Only growth after this point can be put down to scrolling.
        const int before = ds->rowCount();
        grid.scrollToBottom();
        QCoreApplication::processEvents();
        QTRY_VERIFY(ds->rowCount() > before);
        // The upper bound matters as much as the growth: reaching the bottom must fetch some more
        // rows, not the whole table.
        QVERIFY(ds->rowCount() < 1000);
    }

    // The steps build on each other: later checks start from the order left by the title clicks
    // and from the columns as already moved, so they cannot be rearranged freely.
    void gridColumnsAndTitleClicks()
    {
        test::TestDatabase tdb;
        fill(tdb.transaction(), 20);
        auto ds = tools(tdb.transaction());
        ds->open();
        ui::DataGrid grid;
        // NARZ_PK stands last and is hidden, which gives it index 3 and lets the title list below
        // stop after three entries.
        grid.datasetModel()->setColumns({"NAZWA", "INDEKS", "CENA", "NARZ_PK"});
        grid.datasetModel()->setTitles({"Nazwa", "Indeks", "Cena"});
        grid.datasetModel()->setHidden("NARZ_PK", true);
        grid.datasetModel()->setWidth("NAZWA", 150);
        grid.datasetModel()->setWidth("INDEKS", 5); // narrower than its heading
        grid.setDataset(ds.get());
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.model()->headerData(0, Qt::Horizontal).toString(), QString("Nazwa"));
        QVERIFY(grid.isColumnHidden(3));
        QCOMPARE(grid.columnWidth(0), 150);
        // The width of 5 asked for above is raised until the heading fits.
        QVERIFY(grid.columnWidth(1) >= grid.fontMetrics().horizontalAdvance(QStringLiteral("Indeks")));

        // The grid follows the dataset and moves it.
        QVERIFY(ds->moveTo(5));
        QCOMPARE(grid.currentIndex().row(), 5);
        // The opposite direction: choosing a cell in the grid has to move the dataset's current
        // row.
        grid.setCurrentIndex(grid.model()->index(7, 0));
        QCOMPARE(ds->currentRow(), 7);

        // A title click orders through the ordering links, a second one descending.
        QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(grid.horizontalHeader()->sectionViewportPosition(1) + 5, 5));
        QCOMPARE(ds->orderingItemNo(), 2);
        // Ascending INDEKS starts with the last of the 20 rows: I = 19 gives 999 - 19 = 980, hence
        // X00980. Descending starts with I = 0, hence X00999.
        QCOMPARE(grid.model()->data(grid.model()->index(0, 1)).toString(), QString("X00980"));
        QCOMPARE(grid.horizontalHeader()->sortIndicatorSection(), 1);
        QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(grid.horizontalHeader()->sectionViewportPosition(1) + 5, 5));
        // The sign carries the direction: the same ordering link 2, now descending.
        QCOMPARE(ds->orderingItemNo(), -2);
        QCOMPARE(grid.model()->data(grid.model()->index(0, 1)).toString(), QString("X00999"));
        // No ordering link: the order stays.
        QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(grid.horizontalHeader()->sectionViewportPosition(2) + 5, 5));
        QCOMPARE(ds->orderingItemNo(), -2);

        // The first column after a move chooses the order.
        grid.horizontalHeader()->moveSection(1, 0);
        // moveSection() changes visual positions only. INDEKS is still column 1 of the model
        // although it now stands first, so the first field has to be found by its visual place.
        QCOMPARE(grid.firstVisibleField(), QString("INDEKS"));
        // Drops the -2 left by the clicks, so that the 2 below can come only from
        // orderByFirstColumn().
        ds->setOrderingItemNo(0);
        grid.orderByFirstColumn();
        QCOMPARE(ds->orderingItemNo(), 2);
        // The visual order was INDEKS, NAZWA, CENA. Taking INDEKS to position 2 leaves NAZWA in
        // front, whose ordering is number 1.
        grid.horizontalHeader()->moveSection(0, 2);
        grid.orderByFirstColumn();
        QCOMPARE(ds->orderingItemNo(), 1);
    }

    void checkBoxStoresTN_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("after");
        QTest::newRow("T ticked, cleared to N") << 0 << true << "N";
        QTest::newRow("N clear, ticked to T") << 1 << false << "T";
    }

    // The click must put the letter T or N into the dataset, not a boolean, and start an edit by
    // itself. The letter is checked in the dataset before post() and in the table after it.
    void checkBoxStoresTN()
    {
        QFETCH(int, row);
        QFETCH(bool, checked);
        QFETCH(QString, after);
        test::TestDatabase tdb;
        fill(tdb.transaction(), 2);
        auto ds = tools(tdb.transaction());
        ds->open();
        ds->moveTo(row);
        ui::DbCheckBox box("Unikatowe");
        box.bind(ds.get(), "UNIKATOWE");
        box.show();
        QCOMPARE(box.isChecked(), checked);
        // The box was shown first so that it has its proper size: the click goes to the middle of
        // the widget, and a QCheckBox reacts only on its box and label.
        QTest::mouseClick(&box, Qt::LeftButton);
        QCOMPARE(ds->state(), State::Edit);
        QCOMPARE(ds->value("UNIKATOWE").toString(), after);
        QVERIFY(ds->post());
        QCOMPARE(storedValue(tdb.transaction(), "UNIKATOWE", ds->keyValue()).toString(), after);
        // Posting must leave the box in its new state and not return it to the one it was loaded
        // with.
        QCOMPARE(box.isChecked(), !checked);
    }

    // Accepted input is written year, month, day with dots. Both the "no date" row and the refused
    // rows carry an invalid QVariant as value, so it is the refused column that tells a stored
    // null from rejected text.
    void dateEdit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("value"); // invalid QVariant: refused
        QTest::addColumn<bool>("refused");
        QTest::newRow("date") << "2025.12.31" << QVariant(QDate(2025, 12, 31)) << false;
        QTest::newRow("empty is no date") << "" << QVariant() << false;
        QTest::newRow("day first") << "31.12.2025" << QVariant() << true;
        // This text has the right shape but names no real day, as February 2025 has 28 days.
        // Checking the pattern alone would let it through.
        QTest::newRow("no such day") << "2025.02.30" << QVariant() << true;
        QTest::newRow("words") << "jutro" << QVariant() << true;
    }

    // commitText() parses the text and tells whether it was accepted. A refusal emits invalidInput
    // once, with the expected pattern in its message, and leaves the dataset's old date alone.
    // Accepted text goes into the dataset and still needs post() to reach the table.
    void dateEdit()
    {
        QFETCH(QString, typed);
        QFETCH(QVariant, value);
        QFETCH(bool, refused);
        test::TestDatabase tdb;
        fill(tdb.transaction(), 1);
        auto ds = tools(tdb.transaction());
        ds->open();
        ui::DbDateEdit edit;
        edit.bind(ds.get(), "TERMIN_KONTR");
        QCOMPARE(edit.text(), QString("2024.05.01"));
        QSignalSpy invalid(&edit, &ui::DbDateEdit::invalidInput);
        edit.setText(typed);
        QCOMPARE(edit.commitText(), !refused);
        QCOMPARE(invalid.size(), refused ? 1 : 0);
        if (refused) {
            QCOMPARE(ds->value("TERMIN_KONTR"), QVariant(QDate(2024, 5, 1)));
            QCOMPARE(edit.text(), typed); // kept for correction
            QVERIFY(invalid.at(0).at(0).toString().contains("rrrr.mm.dd"));
            return;
        }
        // Removing the date counts as an edit like any other and has to reach the table as a null.
        QCOMPARE(ds->state(), State::Edit);
        QCOMPARE(ds->value("TERMIN_KONTR"), value);
        QVERIFY(ds->post());
        QCOMPARE(storedValue(tdb.transaction(), "TERMIN_KONTR", ds->keyValue()), value);
    }

    // The format governs only what is shown; the stored column carries the four decimals of CENA.
    // In a format, 0 is a place that is always shown and # one that disappears when it is not
    // needed, so 12.5 appears as 12,50 under "#0.00" and as 12,5 under "#0.###".
    void numberEdit_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // empty: refused
        QTest::addColumn<QString>("shownAfter");
        QTest::newRow("two decimals, comma") << "#0.00"
                                             << "12,50"
                                             << "7,5"
                                             << "7.5000"
                                             << "7,50";
        // A dot works as well as a comma. The third decimal is kept although the format shows two:
        // 1234.567 is stored as 1234.5670 and shown rounded as 1234,57.
        QTest::newRow("two decimals, dot typed") << "#0.00"
                                                 << "12,50"
                                                 << "1234.567"
                                                 << "1234.5670"
                                                 << "1234,57";
        QTest::newRow("up to three decimals") << "#0.###"
                                              << "12,5"
                                              << "3,125"
                                              << "3.1250"
                                              << "3,125";
        // With no decimals left the comma goes too: 2.0000 is shown as 2.
        QTest::newRow("whole number") << "#0.###"
                                      << "12,5"
                                      << "2"
                                      << "2.0000"
                                      << "2";
        // Text after the number refuses the whole input; the leading 12,5 must not be taken on its
        // own.
        QTest::newRow("not a number") << "#0.00"
                                      << "12,50"
                                      << "12,5 kg"
                                      << ""
                                      << "";
    }

    // The input goes in as key presses, so it passes through the control's own key handling before
    // commitText() parses it.
    void numberEdit()
    {
        QFETCH(QString, format);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, shownAfter);
        test::TestDatabase tdb;
        fill(tdb.transaction(), 1);
        auto ds = tools(tdb.transaction());
        ds->open();
        ui::DbNumberEdit edit;
        edit.setDisplayFormat(format);
        edit.bind(ds.get(), "CENA");
        QCOMPARE(edit.text(), shown);
        QSignalSpy invalid(&edit, &ui::DbNumberEdit::invalidInput);
        edit.setText("");
        QTest::keyClicks(&edit, typed);
        const bool ok = edit.commitText();
        QCOMPARE(ok, !stored.isEmpty());
        if (stored.isEmpty()) {
            QCOMPARE(invalid.size(), 1);
            // Decimal takes the digits and the number of decimals, so 125000 with 4 is 12.5000,
            // the price fill() gave the row: a refusal changes nothing.
            QCOMPARE(ds->value("CENA").value<Decimal>(), Decimal(125000, 4));
            return;
        }
        // The dereference relies on each non-empty stored text in the table being a valid number
        // written with a dot.
        QCOMPARE(ds->value("CENA").value<Decimal>(), *Decimal::fromString(stored));
        QVERIFY(ds->post());
        QCOMPARE(storedValue(tdb.transaction(), "CENA", ds->keyValue()).value<Decimal>().toString(), stored);
        // After post() the control shows the value through its format again, so a typed 7,5 now
        // reads 7,50.
        QCOMPARE(edit.text(), shownAfter);
    }

    // A number field reached by Tab (or Enter, which moves as Tab does) has its number selected:
    // what is typed replaces it instead of being appended to the shown "0,00".
    void numberEditTypedOverWhenTabbedInto()
    {
        test::TestDatabase tdb;
        fill(tdb.transaction(), 1);
        auto ds = tools(tdb.transaction());
        ds->open();
        QWidget window;
        auto* before = new QLineEdit(&window);
        auto* edit = new ui::DbNumberEdit(&window);
        edit->setDisplayFormat("#0.00");
        edit->bind(ds.get(), "CENA");
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(edit->selectedText(), QString("12,50"));
        QTest::keyClicks(edit, "7,25");
        QVERIFY(edit->commitText());
        QCOMPARE(ds->value("CENA").value<Decimal>(), Decimal(725, 2));
        // A click keeps the caret where it is put (nothing selected for the operator).
        before->setFocus();
        edit->setFocus(Qt::MouseFocusReason);
        QVERIFY(edit->selectedText().isEmpty());
    }

    // Takes one dataset through Browse, Edit, Insert, Search and forbidden editing, and watches
    // the colours of a writable and a read-only control on the way. Each stage starts from what
    // the one before left behind, including the renamed row.
    void lineEditUpperCaseAndColours()
    {
        test::TestDatabase tdb;
        fill(tdb.transaction(), 2);
        auto ds = tools(tdb.transaction());
        ds->open();
        QWidget form;
        auto* nazwa = new ui::DbLineEdit(&form);
        nazwa->bind(ds.get(), "NAZWA");
        auto* opis = new ui::DbLineEdit(&form);
        opis->bind(ds.get(), "OPIS");
        opis->link()->setReadOnly(true);
        form.show();
        QCOMPARE(nazwa->text(), QString("N00000"));
        QCOMPARE(colorOf(nazwa), DataColor::Normal);
        QCOMPARE(colorOf(opis), DataColor::ReadOnly);

        nazwa->clear();
        QTest::keyClicks(nazwa, "wiert");
        typePolish(nazwa, QStringLiteral("ło")); // QTest types ASCII only
        QCOMPARE(nazwa->text(), QString("WIERTŁO"));
        QCOMPARE(ds->state(), State::Edit);
        // The dataset already has the text without any commit call: this control passes on each
        // change as it is typed, and the Polish letters are turned to upper case too.
        QCOMPARE(ds->value("NAZWA").toString(), QString("WIERTŁO"));
        QCOMPARE(colorOf(nazwa), DataColor::Edit);
        QCOMPARE(ui::dataColor(DataColor::Edit), QColor(Qt::yellow));
        QVERIFY(ds->post());
        QCOMPARE(colorOf(nazwa), DataColor::Normal);

        QVERIFY(ds->insert());
        QCOMPARE(colorOf(nazwa), DataColor::Insert);
        QCOMPARE(ui::dataColor(DataColor::Insert), QColor(0, 255, 0));
        QCOMPARE(nazwa->text(), QString());
        // Gives up the new row before searching, so that no unfinished insert is carried along.
        ds->cancel();
        ds->enterSearch();
        QCOMPARE(colorOf(nazwa), DataColor::Search);
        // In Search even the control with the read-only link takes the search colour.
        QCOMPARE(colorOf(opis), DataColor::Search);
        QCOMPARE(ui::dataColor(DataColor::Search), QColor(Qt::cyan));
        QTest::keyClicks(nazwa, "wie");
        QCOMPARE(ds->value("NAZWA").toString(), QString("WIE"));
        // In Search, post() runs the search instead of writing a row. WIE matches the beginning of
        // WIERTŁO, the name posted above, and not N00001, so one of the two rows is left.
        QVERIFY(ds->post());
        QCOMPARE(ds->rowCount(), 1);

        // A dataset that forbids edits shows its controls read-only and keeps typing out.
        ds->setPreventEdit(true);
        ds->refresh();
        QCOMPARE(colorOf(nazwa), DataColor::ReadOnly);
        QCOMPARE(ui::dataColor(DataColor::ReadOnly), QColor(192, 192, 192));
        QVERIFY(nazwa->isReadOnly());
    }

    // The test never opens the list dataset itself; its rows have to be in the combo once the list
    // is set and the control bound.
    void lookupCombo()
    {
        test::TestDatabase tdb;
        fill(tdb.transaction(), 1);
        Dataset mag(tdb.transaction());
        mag.setSelectSql("SELECT MAG_PK, NAZWA FROM MAG ORDER BY NAZWA");
        auto ds = tools(tdb.transaction());
        ds->open();
        ui::DbLookupCombo combo;
        combo.setNullText("Bez magazynu");
        combo.setList(&mag, "MAG_PK", "NAZWA");
        combo.bind(ds.get(), "MAG_PK");
        // Three entries: the null text and the two warehouses.
        QCOMPARE(combo.count(), 3);
        QCOMPARE(combo.currentText(), QString("MAGAZYN GLÓWNY"));
        const int drugi = combo.findText("DRUGI");
        // Index 0 belongs to the null text and -1 would mean not found, so the check rules out
        // both.
        QVERIFY(drugi > 0);
        // QComboBox sends activated() only for a choice made by the user, so the test emits it
        // itself. Emitting does not change the current entry; the combo shows DRUGI at the end
        // because the dataset's new value came back to it.
        emit combo.activated(drugi);
        QCOMPARE(ds->state(), State::Edit);
        QCOMPARE(ds->value("MAG_PK").toInt(), 2);
        QVERIFY(ds->post());
        QCOMPARE(storedValue(tdb.transaction(), "MAG_PK", ds->keyValue()).toInt(), 2);
        QCOMPARE(combo.currentText(), QString("DRUGI"));
    }

    // fill() leaves OPIS out, so the memo starts with nothing in it. Each key press reaches the
    // dataset at once, and Return becomes a single \n in the value.
    void memo()
    {
        test::TestDatabase tdb;
        fill(tdb.transaction(), 1);
        auto ds = tools(tdb.transaction());
        ds->open();
        ui::DbMemo memo;
        memo.bind(ds.get(), "OPIS");
        memo.show();
        memo.setFocus();
        QTest::keyClicks(&memo, "pierwsza");
        QTest::keyClick(&memo, Qt::Key_Return);
        QTest::keyClicks(&memo, "druga");
        QCOMPARE(ds->value("OPIS").toString(), QString("pierwsza\ndruga"));
        // Cancelling drops the typed lines, and the memo goes back to what the row holds.
        ds->cancel();
        QCOMPARE(memo.toPlainText(), QString());
    }

    // At most one flag is set per row. The three booleans serve twice: as the expected state of
    // the buttons and, for edit and insert, as the expected result of the bar's own calls.
    void updateBarFollowsStateAndFlags_data()
    {
        QTest::addColumn<QString>("prevent");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("insert");
        QTest::addColumn<bool>("remove");
        QTest::newRow("nothing prevented") << "" << true << true << true;
        QTest::newRow("insert prevented") << "insert" << true << false << true;
        QTest::newRow("edit prevented") << "edit" << false << true << true;
        QTest::newRow("delete prevented") << "delete" << true << true << false;
    }

    // The buttons are checked in three stages: closed, browsing and editing. In the closed stage
    // they must be off whatever the flags say.
    void updateBarFollowsStateAndFlags()
    {
        QFETCH(QString, prevent);
        QFETCH(bool, edit);
        QFETCH(bool, insert);
        QFETCH(bool, remove);
        test::TestDatabase tdb;
        fill(tdb.transaction(), 3);
        auto ds = tools(tdb.transaction());
        ds->setPreventInsert(prevent == "insert");
        ds->setPreventEdit(prevent == "edit");
        ds->setPreventDelete(prevent == "delete");
        ui::UpdateBar bar;
        bar.setDataset(ds.get());
        // Closed: nothing to do.
        for (auto b :
             {ui::UpdateBar::Edit, ui::UpdateBar::Insert, ui::UpdateBar::Delete, ui::UpdateBar::Post})
            QVERIFY(!bar.action(b)->isEnabled());
        ds->open();
        QCOMPARE(bar.action(ui::UpdateBar::Edit)->isEnabled(), edit);
        QCOMPARE(bar.action(ui::UpdateBar::Insert)->isEnabled(), insert);
        QCOMPARE(bar.action(ui::UpdateBar::Delete)->isEnabled(), remove);
        QVERIFY(!bar.action(ui::UpdateBar::Post)->isEnabled());
        QVERIFY(!bar.action(ui::UpdateBar::Cancel)->isEnabled());
        QVERIFY(bar.action(ui::UpdateBar::Refresh)->isEnabled());
        QCOMPARE(bar.edit(), edit);
        // During an edit the bar turns round: Post and Cancel are on, while actions that would
        // leave or replace the row are off. If editing is prevented, edit() has returned false and
        // there is nothing to cancel.
        if (edit) {
            for (auto b :
                 {ui::UpdateBar::Edit, ui::UpdateBar::Insert, ui::UpdateBar::Delete, ui::UpdateBar::Refresh})
                QVERIFY(!bar.action(b)->isEnabled());
            QVERIFY(bar.action(ui::UpdateBar::Post)->isEnabled());
            bar.action(ui::UpdateBar::Cancel)->trigger();
            QCOMPARE(ds->state(), State::Browse);
        }
        QCOMPARE(bar.insert(), insert);
        // Also runs when insert() was refused, where cancel() has nothing to undo and must leave
        // the dataset in Browse.
        bar.cancel();
        QCOMPARE(ds->state(), State::Browse);
    }

    // The last row asks no question, so its answer of false must have no effect and the row is
    // deleted all the same.
    void updateBarDelete_data()
    {
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("OK deletes") << "Czy na pewno chcesz usunąć te dane ???" << true << true << true;
        QTest::newRow("Cancel keeps") << "Czy na pewno chcesz usunąć te dane ???" << false << true << false;
        QTest::newRow("no question") << "" << false << false << true;
    }

    // The handler takes the place of a dialog. It records the control's colour while the question
    // is open, because that is the only time the Delete colour can be seen: by the time remove()
    // returns, the control is Normal again, whatever the answer.
    void updateBarDelete()
    {
        QFETCH(QString, confirmation);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        QFETCH(bool, deleted);
        test::TestDatabase tdb;
        fill(tdb.transaction(), 3);
        auto ds = tools(tdb.transaction());
        ds->setDeleteConfirmation(confirmation);
        ds->open();
        ui::DbLineEdit nazwa;
        nazwa.bind(ds.get(), "NAZWA");
        ui::UpdateBar bar;
        bar.setDataset(ds.get());
        QStringList questions;
        DataColor colorWhileAsking = DataColor::Normal;
        bar.setConfirmHandler([&](const QString& text) {
            questions << text;
            colorWhileAsking = colorOf(&nazwa);
            return answer;
        });
        QCOMPARE(bar.remove(), deleted);
        QCOMPARE(questions.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(questions.first(), confirmation);
            QCOMPARE(colorWhileAsking, DataColor::Delete);
            QCOMPARE(ui::dataColor(DataColor::Delete), QColor(Qt::red));
        }
        QCOMPARE(colorOf(&nazwa), DataColor::Normal);
        QCOMPARE(ds->rowCount(), deleted ? 2 : 3);
    }

    // The new row repeats the key of an existing one, so the database refuses it. The error must
    // reach the handler once, and the dataset must stay in Insert with the entered values, so that
    // the user can correct them and post again.
    void updateBarShowsFailedPost()
    {
        test::TestDatabase tdb;
        fill(tdb.transaction(), 1);
        Dataset ds(tdb.transaction());
        ds.setSelectSql("SELECT MAG_PK, NAZWA, NR FROM MAG");
        // No generator is set here, unlike in tools(), so the test supplies the key itself.
        ds.setKeyColumn("MAG_PK");
        ds.open();
        ui::UpdateBar bar;
        bar.setDataset(&ds);
        QStringList errors;
        bar.setErrorHandler([&](const QString& e) { errors << e; });
        QVERIFY(bar.insert());
        ds.setValue("MAG_PK", 1); // already there
        ds.setValue("NR", 9);
        QVERIFY(!bar.post());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(ds.state(), State::Insert);
        QCOMPARE(ds.value("NR").toInt(), 9);
    }

    // Follows a search from start to end: search() opens it, a value set in the dataset becomes
    // the condition, and apply() runs it. Only then can the matches be counted.
    void searchBarAndCount()
    {
        test::TestDatabase tdb;
        fill(tdb.transaction(), 30);
        auto ds = tools(tdb.transaction());
        ds->open();
        QMainWindow window;
        ui::SearchBar bar;
        bar.setDataset(ds.get());
        bar.setStatusBar(window.statusBar());
        QVERIFY(bar.action(ui::SearchBar::Search)->isEnabled());
        QVERIFY(!bar.action(ui::SearchBar::Apply)->isEnabled());
        bar.search();
        QCOMPARE(ds->state(), State::Search);
        QVERIFY(bar.action(ui::SearchBar::Apply)->isEnabled());
        QVERIFY(!bar.action(ui::SearchBar::Count)->isEnabled());
        ds->setValue("NAZWA", QString("n0001"));
        QVERIFY(bar.apply());
        // The condition is matched in upper case against the beginning of the name: N0001 fits
        // N00010 to N00019, which is 10 of the 30 rows.
        QCOMPARE(bar.count(), 10);
        QCOMPARE(window.statusBar()->currentMessage(), QString(" Znaleziono pozycji:  10"));
        // clear() lifts the condition, so all 30 rows count again, but the bar still remembers it
        // and recall() can put it back.
        bar.clear();
        QCOMPARE(bar.count(), 30);
        bar.recall();
        QCOMPARE(ds->value("NAZWA").toString(), QString("N0001"));
    }

    // The buttons follow the dataset's position: closed, on the first of three rows, on the last,
    // in the middle and finally in an edit.
    void navigationBar()
    {
        test::TestDatabase tdb;
        fill(tdb.transaction(), 3);
        auto ds = tools(tdb.transaction());
        ui::NavigationBar bar;
        bar.setDataset(ds.get());
        QVERIFY(!bar.action(ui::NavigationBar::Next)->isEnabled());
        ds->open();
        QVERIFY(!bar.action(ui::NavigationBar::First)->isEnabled());
        QVERIFY(!bar.action(ui::NavigationBar::Prior)->isEnabled());
        QVERIFY(bar.action(ui::NavigationBar::Next)->isEnabled());
        bar.action(ui::NavigationBar::Last)->trigger();
        QCOMPARE(ds->currentRow(), 2);
        // Row 2 is the last of three, so there is nothing to go on to.
        QVERIFY(!bar.action(ui::NavigationBar::Next)->isEnabled());
        bar.action(ui::NavigationBar::Prior)->trigger();
        QCOMPARE(ds->currentRow(), 1);
        QVERIFY(ds->edit());
        QVERIFY(!bar.action(ui::NavigationBar::First)->isEnabled()); // no moving away from an edit
    }
};

// Makes a main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestDataControls)
#include "tst_datacontrols.moc"

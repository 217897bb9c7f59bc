/*
 * Drives the dictionary picker, the registry form in picker mode and the drop-down search of an
 * edit without a modal run: the screens are shown directly, keys are sent with QTest, and results
 * are read from the widgets and datasets. The fixture builds a new database, three tools, a
 * session and a working directory before a test and takes the session and database down
 * afterwards. The picker and the drop-down read through the fixture's transaction, while the
 * registry's own list uses the registry's transaction, so the tools and kinds must be committed
 * first.
 */
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"
#include "support/fakemessages.h"
#include "support/testdatabase.h"
#include "ui/base/tdictionary.h"
#include "ui/base/tfastsearch.h"
#include "ui/base/tfrmsl.h"
#include "ui/data/datagrid.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace stelmar;
using State = db::Dataset::State;

// The screen that calls the pickers.
class TfrmCaller : public ui::TfrmMoja
{
    Q_OBJECT
public:
    using TfrmMoja::TfrmMoja;
};

namespace {

// Entry i belongs to names[i] in addTools(). The codes share their first eleven digits, so only
// the last two tell the tools apart.
const char* const kBarcodes[] = {"5901234000011", "5901234000028", "5901234000035"};

// The RODZAJ keys are fixed because registryPickWritesBack() checks them by number: the tools
// start with 20 and the pick changes one to 30.
void addTools(db::Transaction& tr)
{
    db::Statement(tr, "INSERT INTO RODZAJ (RODZAJ_PK, NAZWA) VALUES (10, 'FREZY')").execute();
    db::Statement(tr, "INSERT INTO RODZAJ (RODZAJ_PK, NAZWA) VALUES (20, 'WIERTŁA')").execute();
    db::Statement(tr, "INSERT INTO RODZAJ (RODZAJ_PK, NAZWA) VALUES (30, 'SPRAWDZIANY')").execute();
    const char* const names[] = {"WIERTŁO 5", "FREZ 10", "LUPA"};
    for (int i = 0; i < 3; ++i) {
        db::Statement st(tr, "INSERT INTO NARZ (NAZWA, INDEKS, BARCODE, MAG_PK, RODZAJ_PK) "
                             "VALUES (:n, :i, :b, 1, 20)");
        // The names hold letters outside Latin-1 such as Ł, hence fromUtf8; the barcodes are plain
        // digits.
        st.bind("n", QString::fromUtf8(names[i]))
            .bind("i", QString("I-%1").arg(i))
            .bind("b", QString::fromLatin1(kBarcodes[i]));
        st.execute();
    }
    // Without the commit, a dataset on another transaction would not see these rows.
    tr.commit();
}

// Lets deleteLater() of closed screens run.
void flushDeletes()
{
    // A deferred delete normally waits for control to return to an event loop, which does not
    // happen inside a test function, so the events are delivered by hand; nullptr means for all
    // receivers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestPickers : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> m_db;
    test::FakeMessages m_messages;
    std::unique_ptr<db::Session> m_session;
    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    // Qt Test calls this before each test function. The session is built on the database's
    // attachment and transaction, so the database comes first.
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        addTools(m_db->transaction());
        // The messages object outlives a single test, so old entries would spoil the count()
        // checks.
        m_messages.clear();
        m_session = std::make_unique<db::Session>(m_db->attachment(), m_db->transaction(), m_messages);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_session->workingDirectory = m_dir->path();
        m_session->oper.login = "ADAM";
    }

    // Closed screens go first, while the session they were given still exists; then the session,
    // and last the database it works on. The directory stays until the next init() replaces it.
    void cleanup()
    {
        flushDeletes();
        m_session.reset();
        m_db.reset();
    }

    // A barcode picker: Enter picks nothing while "Nie odnaleziono" shows (on show and after a failed
    // search); Up/Down after a failed search clear the edit and the label; the exact barcode is
    // found and picked.
    void barcodePicker()
    {
        db::Dataset tools(m_db->transaction());
        tools.setSelectSql("SELECT BARCODE, NAZWA, NARZ_PK FROM NARZ ORDER BY NARZ_PK");
        tools.setKeyColumn("NARZ_PK");
        auto* screen = new ui::TfrmDictonary(*m_session, "dsNarz_TfrmCaller");
        // Becomes null if the screen deletes itself after closing, so the delete at the end either
        // frees it or does nothing.
        QPointer<ui::TfrmDictonary> guard(screen);
        // -1 is neither Rejected (0) nor Accepted (1), so it means the screen has not finished.
        int result = -1;
        connect(screen, &QDialog::finished, this, [&result](int r) { result = r; });
        auto* list = screen->list();
        list->setDataset(&tools);
        screen->show();
        QLineEdit* edit = list->filterEdit();
        QCOMPARE(list->statusLabel()->text(), ui::DictionaryList::notFoundText);
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(result, -1);
        QTest::keyClicks(edit, "5909999999999");
        QCOMPARE(list->statusLabel()->text(), QString("Nie odnaleziono"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(result, -1);
        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(edit->text(), QString());
        QCOMPARE(list->statusLabel()->text(), QString());
        QCOMPARE(tools.currentRow(), 1); // the first row, then the next one
        QTest::keyClicks(edit, kBarcodes[2]);
        QCOMPARE(list->statusLabel()->text(), QString());
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(tools.value("BARCODE").toString(), QString(kBarcodes[2]));
        QCOMPARE(m_messages.count(), 0); // a barcode not found is no error box
        flushDeletes();
        delete guard.data();
    }

    // Filter mode lists the rows whose search expression contains the text; search mode on a name
    // locates the nearest row.
    void filterAndSearchModes()
    {
        db::Dataset tools(m_db->transaction());
        tools.setSelectSql("SELECT NAZWA, NARZ_PK FROM NARZ ORDER BY NARZ_PK");
        tools.setKeyColumn("NARZ_PK");
        tools.addOrdering("NAZWA");
        // The query sorts by key; the link ties the NAZWA column to ordering item 1, which
        // prepare() then selects.
        tools.setOrderingLinks({"NAZWA=ITEM=1"});
        ui::TfrmDictonary screen(*m_session, "dsNarz_test");
        screen.list()->setDataset(&tools);
        screen.list()->prepare();
        QCOMPARE(tools.orderingItemNo(), 1);
        QLineEdit* edit = screen.list()->filterEdit();
        QTest::keyClicks(edit, "lu");
        QCOMPARE(edit->text(), QString("LU"));
        QCOMPARE(tools.value("NAZWA").toString(), QString("LUPA"));
        screen.list()->filterOption()->setChecked(true);
        // "EZ" stands inside FREZ 10 and not at its start, so a match shows that the filter looks
        // for contained text.
        edit->setText("EZ");
        tools.fetchAll();
        QCOMPARE(tools.rowCount(), 1);
        QCOMPARE(tools.value("NAZWA").toString(), QString("FREZ 10"));
        edit->clear();
        tools.fetchAll();
        QCOMPARE(tools.rowCount(), 3);
    }

    // The registry in picker mode follows the caller's key; OK writes the key and the described
    // column into the caller's row.
    void registryPickWritesBack()
    {
        db::Dataset narz(m_db->transaction());
        narz.setSelectSql("SELECT N.NARZ_PK, N.NAZWA, N.RODZAJ_PK, "
                          "(SELECT R.NAZWA FROM RODZAJ R WHERE R.RODZAJ_PK = N.RODZAJ_PK) AS RODZAJ_NAZWA "
                          "FROM NARZ N ORDER BY N.NARZ_PK FOR UPDATE");
        narz.setKeyColumn("NARZ_PK");
        narz.open();

        auto* registry = new ui::TfrmSl(*m_session);
        auto* rodzaj = new db::Dataset(registry->transaction(), registry);
        rodzaj->setSelectSql("SELECT RODZAJ_PK, NAZWA FROM RODZAJ ORDER BY NAZWA");
        rodzaj->setKeyColumn("RODZAJ_PK");
        registry->setRegistry(rodzaj);
        // Grants every right except 12, which blocks deleting and leaves inserting allowed.
        registry->applyRights([](int right) { return right != 12; });
        QVERIFY(rodzaj->preventDelete());
        QVERIFY(!rodzaj->preventInsert());
        registry->slownik = true;
        registry->KeySource = &narz;
        // The left side is the registry's column, the right side the caller's. The link serves
        // both ways: show() finds the caller's 20, ok() writes back the picked 30.
        registry->KeyLinks = QStringList{"RODZAJ.RODZAJ_PK=NARZ.RODZAJ_PK"};
        registry->KeyDescLinks = QStringList{"RODZAJ.NAZWA=RODZAJ_NAZWA"};
        registry->show();
        QCOMPARE(registry->windowTitle(), QString("Kartoteka"));
        // Sorted by name the kinds run 10, 30, 20, so key 20 is the last row and cannot be current
        // merely by being first.
        QCOMPARE(rodzaj->value("RODZAJ_PK").toInt(), 20); // follows the caller's row
        QVERIFY(rodzaj->locate("NAZWA", "SPR"));
        registry->ok();
        // ok() only puts the caller's row into edit with the new values; posting it is left to the
        // caller.
        QCOMPARE(narz.state(), State::Edit);
        QCOMPARE(narz.value("RODZAJ_PK").toInt(), 30);
        QCOMPARE(narz.value("RODZAJ_NAZWA").toString(), QString("SPRAWDZIANY"));
        QVERIFY(narz.post());
        QCOMPARE(m_messages.count(), 0);
    }

    // The drop-down list of an edit: narrowing as typed, Down into the list, Enter takes the entry,
    // Esc empties the edit and SelectedText; nothing while suspended.
    void fastSearch()
    {
        QWidget window;
        auto* edit = new QLineEdit(&window);
        edit->setGeometry(10, 10, 200, 22);
        auto* fs = new ui::TFastSearch(&window);
        db::Dataset names(m_db->transaction());
        names.setSelectSql("SELECT NAZWA, NARZ_PK FROM NARZ ORDER BY NARZ_PK");
        fs->IB_DataSet = &names;
        fs->FieldName = "NAZWA";
        fs->KeyFieldName = "NARZ_PK";
        fs->setEdit(edit);
        // Activating loads the entries, so the dataset, field names and edit are set before it.
        fs->setActive(true);
        QCOMPARE(fs->entries().size(), 3);
        window.show();
        QCOMPARE(fs->x(), edit->x());
        QCOMPARE(fs->width(), edit->width());
        QCOMPARE(fs->button(2)->x(), 25);

        QTest::keyClicks(edit, "wie");
        QVERIFY(fs->isListShown());
        QCOMPARE(fs->count(), 1);
        QTest::keyClick(edit, Qt::Key_Down);
        QCOMPARE(fs->currentRow(), 0);
        // Down has moved the selection into the list, so Enter goes to the list and not to the
        // edit.
        QTest::keyClick(fs, Qt::Key_Return);
        QCOMPARE(edit->text(), QString::fromUtf8("WIERTŁO 5"));
        QCOMPARE(fs->SelectedText, QString::fromUtf8("WIERTŁO 5"));
        QVERIFY(!fs->isListShown());
        QCOMPARE(fs->keyAt(0), names.value(0, "NARZ_PK").toInt());

        QTest::keyClick(edit, Qt::Key_Escape);
        QCOMPARE(edit->text(), QString());
        QCOMPARE(fs->SelectedText, QString());

        // Typing "f" would otherwise leave only FREZ 10, so a count of 3 shows that the list
        // ignored it.
        fs->Suspended = true;
        QTest::keyClicks(edit, "f");
        QVERIFY(!fs->isListShown());
        QCOMPARE(fs->count(), 3); // not narrowed
    }
};

QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"

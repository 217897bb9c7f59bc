// The document screen through its widgets: rights, the header's checks, the lines with the picker
// over the lot balances, OK through the save and the close box discarding, one save per kind
// checked in the database, and an issue of three tools made with the keyboard and a scanner.

#include "core/documents/issuequantity.h"
#include "core/documents/stockrules.h"
#include "core/employees/pin.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/documents/editordatasets.h"
#include "db/firebird/statement.h"
#include "support/documentfixture.h"
#include "support/fakemessages.h"
#include "support/pdftext.h"
#include "support/testdatabase.h"
#include "support/testoperators.h"
#include "ui/base/tdictionary.h"
#include "ui/catalogue/dictionaries.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/dbcontrols.h"
#include "ui/documents/documentlinescontroller.h"
#include "ui/documents/documentscreenlinks.h"
#include "ui/documents/tfrmwyd.h"
#include "ui/employees/tfrmautoryzacjapin.h"
#include "ui/employees/tfrmkarkont.h"
#include "ui/exchange/tfrmodczytykolektora.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

using namespace stelmar;
using State = db::Dataset::State;
using Answer = Messages::Answer;

namespace {

// The third flag decides how the screen opens: false starts a new document at once, true shows the
// list of saved ones. The second is the edit right, as the double click test shows by switching
// it.
const DocumentAccess kFull{true, true, false, {}};

// With STELMAR_SCREENSHOT_DIR set (under xvfb-run) the screen is saved there to be looked at.
void screenshot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("STELMAR_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    // Lets pending layout and paint events run first, so that the picture shows the current state
    // of the widgets.
    QCoreApplication::processEvents();
    w->grab().save(dir + QLatin1Char('/') + name);
}

} // namespace

class TestTfrmWyd : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<db::Session> m_session;
    std::unique_ptr<QTemporaryDir> m_dir;
    test::FakeMessages m_messages;
    int m_person = 0;
    int m_drill = 0;            // stock 10 at 5,00
    int m_mill = 0;             // stock 2 at 8,00
    int m_gauge = 0;            // stock 4, unique
    QPointer<QWidget> m_screen; // where the operator keys go
    int m_keys = 0;             // keystrokes of the operator
    int m_scanned = 0;          // characters typed by the scanner
    int m_partyPickers = 0;     // employee pickers opened
    QString m_lastNotFound;     // the picker's status when a scanned code was not found

    // The screen works in this same transaction and may roll it back. Fixture data therefore has
    // to be committed before a screen opens, or it would be undone along with the screen's own
    // work.
    db::Transaction& tr() { return m_db->transaction(); }

    // Stores an operator with these rights and makes it the session's operator. The session must
    // already exist, because its key and login are written here; init() calls this after creating
    // it.
    void grant(const QList<int>& rights)
    {
        test::TestOperator op;
        op.login = QStringLiteral("ADAM");
        op.password = QStringLiteral("x");
        const int key = test::addOperator(tr(), op);
        test::grantRights(tr(), key, rights);
        tr().commit();
        m_session->oper.key = key;
        m_session->oper.login = op.login;
    }

    // Reads committed data, not the screen's pending work. No value gives -1, so a missing row can
    // be told from a count or a number of 0.
    int committed(const QString& sql)
    {
        const auto v = m_db->committedValue(sql);
        return v ? v->toInt() : -1;
    }

    QString committedText(const QString& sql)
    {
        const auto v = m_db->committedValue(sql);
        return v ? v->toString() : QStringLiteral("<none>");
    }

    // Opens a screen that starts a new document unless `access` says otherwise. The caller does
    // not delete it: tests hold it in a QPointer, because after OK or close it may be hidden or
    // already gone.
    ui::TfrmWyd* open(const char* kind, const DocumentAccess& access = kFull)
    {
        auto* screen = new ui::TfrmWyd(*m_session, QString::fromLatin1(kind), access);
        screen->show();
        screen->activateWindow();
        // The focus checks need an active window, so this waits for it. The result is not tested
        // here; a window that stays inactive shows up later in the checks of the focus.
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(screen);
        m_screen = screen;
        return screen;
    }

    // The operator's key, sent where the focus is.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        ++m_keys;
        // Asks the screen for its focus widget, so the key goes where the operator's key would go,
        // and a wrong focus makes the test fail instead of being covered up.
        QWidget* target = m_screen->focusWidget();
        QVERIFY(target);
        QTest::keyClick(target, k, mods);
    }
    void type(const QString& text)
    {
        // One keystroke per character, so "KOW" counts as 3.
        m_keys += int(text.size());
        QTest::keyClicks(m_screen->focusWidget(), text);
    }

    // The list of a tool picker: the only one, or the first (ordinary tools) of the two-list one.
    static ui::DictionaryList* toolList(ui::TfrmMoja* dialog, int number = 1)
    {
        // The dialog with two lists numbers them from 1 while its tabs count from 0, hence the
        // subtraction. The tab is turned to first, so that the list about to get keys is the one
        // on view.
        if (auto* two = qobject_cast<ui::TfrmDictonaryExt*>(dialog)) {
            two->tabs()->setCurrentIndex(number - 1);
            return two->list(number);
        }
        return static_cast<ui::TfrmDictonary*>(dialog)->list();
    }

    // The tool picker answered as a scanner does: the code typed into the filter and Enter; a key
    // of 0 cancels the picker.
    void scanWhenPicked(ui::TfrmWyd* screen, const QString& code)
    {
        screen->toolPicker()->aboutToShow = [this, code](ui::TfrmMoja* picker) {
            QTimer::singleShot(0, picker, [this, picker, code] {
                if (code.isEmpty()) {
                    picker->cancel();
                    return;
                }
                ui::DictionaryList* list = toolList(picker);
                QLineEdit* filter = list->filterEdit();
                QTest::keyClicks(filter, code);
                m_scanned += int(code.size()) + 1;
                QTest::keyClick(filter, Qt::Key_Return);
                if (picker->isVisible()) {
                    m_lastNotFound = list->statusLabel()->text();
                    qWarning("picker: code %s not picked (%s), rows %d", qPrintable(code),
                             qPrintable(list->statusLabel()->text()), list->dataset()->rowCount());
                    picker->cancel(); // the code was not found
                }
            });
        };
    }

    // Chooses a party the way the test needs it, through the name field.
    void typeParty(ui::TfrmWyd* screen, const QString& name)
    {
        // Enter makes the field look the name up. The beginning of the name is enough here, since
        // the tests type KOWALSKI for KOWALSKI JAN.
        screen->partyEdit()->setFocus();
        QTest::keyClicks(screen->partyEdit(), name);
        QTest::keyClick(screen->partyEdit(), Qt::Key_Return);
    }

    // Adds a line of `quantity` of the tool whose barcode is `code`.
    bool addLine(ui::TfrmWyd* screen, int narzPk, const char* quantity)
    {
        // The picker is answered by barcode, so this covers the scanner's way into a line. The
        // return value says that a quantity was typed, not that it was accepted: quantityCheck()
        // gets true for a quantity that is refused.
        scanWhenPicked(screen, QStringLiteral("B%1").arg(narzPk));
        if (!screen->addLine())
            return false;
        // Types into whatever editor has the focus after picking. On an issue that is the
        // quantity; on a rental the line is already posted and the focus stands on the rental
        // time, so the number goes there.
        auto* q = qobject_cast<QLineEdit*>(screen->focusWidget());
        if (!q)
            return false;
        // The editor may already hold a value; selecting it makes the typed number replace it.
        q->selectAll();
        QTest::keyClicks(q, QString::fromLatin1(quantity));
        QTest::keyClick(q, Qt::Key_Return);
        return true;
    }

    // The barcode of a fixture tool is B and its key: key 7 gives "B7".
    QString code(int narzPk) { return QStringLiteral("B%1").arg(narzPk); }

    // Another operator holding these rights becomes the session's.
    void operatorWith(const char* login, const QList<int>& rights)
    {
        // Unlike grant(), this takes a login, so the new operator stands beside the one from
        // init(). The tests call it before open(), so that the screen starts with the rights of
        // the new operator.
        test::TestOperator op;
        op.login = QString::fromLatin1(login);
        op.password = QStringLiteral("x");
        const int key = test::addOperator(tr(), op);
        test::grantRights(tr(), key, rights);
        tr().commit();
        m_session->oper.key = key;
        m_session->oper.login = op.login;
    }

    // The party picker answered with the test's employee.
    void pickPerson(ui::TfrmWyd* screen)
    {
        // Set before pickParty(), which opens the picker. The timer then selects the person by key
        // and confirms, and pickParty() must report success.
        screen->partyPicker()->aboutToShow = [this](ui::TfrmMoja* dialog) {
            QTimer::singleShot(0, dialog, [this, dialog] {
                auto* picker = static_cast<ui::TfrmDictonary*>(dialog);
                QVERIFY(picker->list()->dataset()->locateKey(m_person));
                picker->ok();
            });
        };
        QVERIFY(screen->pickParty());
    }

    // Another workstation's statement, committed at once.
    void elsewhere(const QString& sql)
    {
        // Uses a second connection with a transaction of its own, so the change reaches the screen
        // as a stranger's commit and does not depend on what the screen later commits or rolls
        // back.
        db::Attachment other = m_db->connectAgain();
        db::Transaction t(other);
        db::Statement(t, sql).execute();
        t.commit();
    }

    // Numbered documents of a kind with one line each; returns the last one.
    int savedDocuments(const char* kind, int count)
    {
        test::DocumentFixture f(tr());
        int id = 0;
        for (int i = 0; i < count; ++i) {
            // The dates run up to yesterday: with a count of 3 they lie 3, 2 and 1 days back. The
            // last document is the latest one, and no date falls after today's.
            id = f.document(kind, 1, m_person, QDate::currentDate().addDays(-count + i), 1);
            // One piece of the drill issued; readOnlyAfterCancel() relies on this quantity of 1.
            f.line(id, m_drill, "0", "1", "5");
        }
        tr().commit();
        return id;
    }

    // The controls a read-only document hides; the names the screen has for the kind.
    static QStringList editingButtons()
    {
        // One list for the different kinds. A screen may have no button of a given name, so
        // callers must test the pointer they get.
        return {"btnSlKont",    "btnKarKont",     "btnOdbiorca",  "btnNarz",    "btnDodaj",
                "btnDodajNarz", "btnNowaFaktura", "btnCreateWyd", "btnFaktura", "btnPozycje"};
    }

    // Not hidden by the screen (whether its page is the one turned to or not).
    static bool shown(QWidget* w) { return w->isVisibleTo(w->parentWidget()); }

    void moveMouseOver(QWidget* w)
    {
        // Goes to a corner first: if the pointer already stood on the widget, a move there would
        // not count as entering it and no hover would happen.
        QTest::mouseMove(m_screen, QPoint(1, 1));
        QTest::mouseMove(w);
        QCoreApplication::processEvents();
    }

    // "Anuluj" at the end of a test: the question about unsaved work answered "Tak".
    void discard(ui::TfrmWyd* screen)
    {
        if (screen->hasUnsavedWork())
            m_messages.answer(Answer::Yes);
        screen->cancel();
    }

    static Decimal dec(const db::Dataset* ds, const char* column)
    {
        // Reads the current row, so callers must place the dataset on the line they mean first.
        return ds->value(QString::fromLatin1(column)).value<Decimal>();
    }

private slots:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        test::DocumentFixture f(tr());
        m_drill = f.tool(1, QStringLiteral("WIERTŁO FI 5"), false, "5");
        m_mill = f.tool(1, QStringLiteral("FREZ PALCOWY"), false, "8");
        m_gauge = f.tool(1, QStringLiteral("SPRAWDZIAN"), true, "100");
        // A month back, so the receipts lie before the documents that the tests date a few days
        // ago.
        const QDate past = QDate::currentDate().addDays(-30);
        // The stocks that later numbers start from: 10 drills, 2 mills, 4 gauges. The mill's 2 is
        // the limit quantityCheck() runs into, and the drill's 10 is the base for the stock after
        // a save.
        f.receipt(1, m_drill, "10", "5", past);
        f.receipt(1, m_mill, "2", "8", past);
        f.receipt(1, m_gauge, "4", "100", past);
        m_person = f.person(QStringLiteral("KOWALSKI JAN"));
        // Gives the employee the badge that badge() reads. authorizationWithPin() replaces it with
        // the digest of a PIN in the same column.
        db::Statement(
            tr(), QStringLiteral("UPDATE KONT SET KARTA_MAGN = 'CARD01' WHERE KONT_PK = %1").arg(m_person))
            .execute();
        tr().commit();
        m_messages.clear();
        m_session = std::make_unique<db::Session>(m_db->attachment(), tr(), m_messages);
        m_dir = std::make_unique<QTemporaryDir>();
        m_session->workingDirectory = m_dir->path();
        m_session->warehouseKey = 1;
        m_session->year = QDate::currentDate().year();
        // Parameters of the usual setup. The tests that need another one change it before they
        // open a screen, as authorizationWithPin() does with AUTORYZACJA.
        m_session->parameters.insert(QStringLiteral("EWIDENCAJA_WARTOSCIOWA"), QStringLiteral("T"));
        m_session->parameters.insert(QStringLiteral("WYDAJ_PONIZEJ_STANOW"), QStringLiteral("N"));
        m_session->parameters.insert(QStringLiteral("AUTORYZACJA"), QStringLiteral("N"));
        // Has to follow the creation of the session, because the operator is written into it. The
        // rights are the ordinary set; tests about missing rights switch to another operator.
        grant({7, 8, 9, 14, 15, 16, 19, 20, 21, 22, 23, 24});
        // The counters belong to one test; keyboardAndScanner() compares the sum, so leftovers
        // would spoil it.
        m_keys = 0;
        m_scanned = 0;
    }

    void cleanup()
    {
        // Screens waiting for deferred deletion go first, while the session and the database they
        // use still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_session.reset();
        m_db.reset();
    }

    // Without the issuing right the list is shown and no document is started.
    void noIssuingRightListOnly()
    {
        QPointer<ui::TfrmWyd> screen = open("WYDANIE", DocumentAccess{true, false, true, {}});
        QVERIFY(!screen->newDocumentKey().isValid());
        QCOMPARE(screen->pages()->currentWidget(), screen->page(QStringLiteral("tsPrzegladanie")));
        QVERIFY(screen->datasets().qrWyd->state() != State::Insert);
        discard(screen);
        QCOMPARE(committed("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'W'"), 0);
    }

    // Without the edit right a saved document is only read: its editing controls are hidden.
    void noEditRightControlsHidden()
    {
        {
            test::DocumentFixture f(tr());
            const int saved = f.document("WYDANIE", 1, m_person, QDate::currentDate());
            f.line(saved, m_drill, "0", "1", "5");
            tr().commit();
        }
        test::TestOperator op;
        op.login = QStringLiteral("EWA");
        op.password = QStringLiteral("x");
        const int key = test::addOperator(tr(), op);
        test::grantRights(tr(), key, {9});
        tr().commit();
        m_session->oper.key = key;
        QPointer<ui::TfrmWyd> screen = open("WYDANIE", DocumentAccess{true, false, true, {}});
        QVERIFY(!screen->mayEdit());
        QVERIFY(!screen->datasets().qrWyd->isEmpty());
        QVERIFY(!shown(screen->button(QStringLiteral("btnSlKont"))));
        QVERIFY(!shown(screen->button(QStringLiteral("btnPozycje"))));
        for (const QString& name : editingButtons())
            if (QPushButton* b = screen->button(name))
                QVERIFY2(!shown(b), qPrintable(name));
        QVERIFY(!shown(screen->updateBar()));
        QVERIFY(!screen->button(QStringLiteral("btnKolektor"))->isEnabled());
        QVERIFY(!screen->datasets().qrWyd->canEdit());
        screen->pages()->setCurrentIndex(3);
        QVERIFY(!screen->button(QStringLiteral("btnDodaj"))->isVisibleTo(screen));
        QVERIFY(!screen->datasets().qrWydP->canEdit());
        QVERIFY(!screen->datasets().qrWydP->canDelete());
        discard(screen);
    }

    // The search button turns to the header, lets the number be typed as a criterion and enables
    // "Drukuj"; the search counts what it found; any update-bar action makes the number read-only
    // again and shows the number of headers.
    void searchHeaders_data()
    {
        QTest::addColumn<QString>("criterion");
        QTest::addColumn<int>("found");
        QTest::newRow("one number") << "2" << 1;
        QTest::newRow("numbers above 1") << ">1" << 2;
        QTest::newRow("no such number") << "7" << 0;
    }
    void searchHeaders()
    {
        QFETCH(QString, criterion);
        QFETCH(int, found);
        savedDocuments("WYDANIE", 3);
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        ui::UpdateBar* ub = screen->updateBar();
        ui::SearchBar* sb = screen->searchBar();
        auto* number = qobject_cast<QLineEdit*>(screen->control(QStringLiteral("DOKUMENT")));
        QVERIFY(number->isReadOnly());
        // The new document is given up first: searching needs a browsed list.
        ub->action(ui::UpdateBar::Cancel)->trigger();
        QCOMPARE(screen->statusBar()->currentMessage(), QStringLiteral(" pozycji:  3"));
        screen->pages()->setCurrentIndex(0);
        QVERIFY(sb->action(ui::SearchBar::Search)->isEnabled());
        sb->action(ui::SearchBar::Search)->trigger();
        QCOMPARE(screen->pages()->currentWidget(), screen->page(QStringLiteral("tsDane")));
        QCOMPARE(screen->datasets().qrWyd->state(), State::Search);
        QVERIFY(screen->button(QStringLiteral("btnDrukuj"))->isEnabled());
        QVERIFY(!number->isReadOnly());
        QCOMPARE(screen->focusWidget(), number);
        QTest::keyClicks(number, criterion); // applied without Enter: the typed text still counts
        sb->action(ui::SearchBar::Apply)->trigger();
        QCOMPARE(screen->datasets().qrWyd->state(), State::Browse);
        screen->datasets().qrWyd->fetchAll();
        QCOMPARE(screen->datasets().qrWyd->rowCount(), found);
        QCOMPARE(screen->statusBar()->currentMessage(),
                 QStringLiteral(" Znaleziono pozycji:  %1").arg(found));
        QVERIFY(sb->action(ui::SearchBar::Search)->isEnabled());
        screenshot(screen, QStringLiteral("tfrmwyd-search-%1.png").arg(found));
        // A further search, left by the update bar's Cancel.
        sb->action(ui::SearchBar::Search)->trigger();
        QVERIFY(!number->isReadOnly());
        ub->action(ui::UpdateBar::Cancel)->trigger();
        QCOMPARE(screen->datasets().qrWyd->state(), State::Browse);
        QVERIFY(number->isReadOnly());
        QCOMPARE(number->focusPolicy(), Qt::NoFocus);
        QCOMPARE(screen->statusBar()->currentMessage(), QStringLiteral(" pozycji:  %1").arg(found));
        // A later search through the recalled criteria keeps the number read-only until the
        // search button is pressed again.
        sb->action(ui::SearchBar::Recall)->trigger();
        QCOMPARE(screen->datasets().qrWyd->state(), State::Search);
        QVERIFY(number->isReadOnly());
        ub->action(ui::UpdateBar::Cancel)->trigger();
        if (found > 0) {
            ub->action(ui::UpdateBar::Edit)->trigger();
            QCOMPARE(screen->datasets().qrWyd->state(), State::Edit);
            QVERIFY(number->isReadOnly());
            ub->action(ui::UpdateBar::Cancel)->trigger();
            QCOMPARE(screen->statusBar()->currentMessage(), QStringLiteral(" pozycji:  %1").arg(found));
        }
        QCOMPARE(m_messages.count(), 0);
        discard(screen);
    }

    // A double click on a browsed row edits it on the header page, only for those who may edit.
    void doubleClickOnList_data()
    {
        QTest::addColumn<bool>("mayEdit");
        QTest::newRow("edit right") << true;
        QTest::newRow("no edit right") << false;
    }
    void doubleClickOnList()
    {
        QFETCH(bool, mayEdit);
        savedDocuments("WYDANIE", 2);
        if (!mayEdit)
            operatorWith("EWA", {9});
        QPointer<ui::TfrmWyd> screen = open("WYDANIE", DocumentAccess{true, mayEdit, true, {}});
        QCOMPARE(screen->mayEdit(), mayEdit);
        QCOMPARE(screen->pages()->currentWidget(), screen->page(QStringLiteral("tsPrzegladanie")));
        ui::DataGrid* grid = screen->headerGrid();
        int column = 0;
        while (grid->isColumnHidden(column))
            ++column;
        const QRect cell = grid->visualRect(grid->model()->index(0, column));
        // A real double click: a press and release, then the second press and its release.
        QSignalSpy spy(grid, &QAbstractItemView::doubleClicked);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCOMPARE(spy.count(), 1);
        QCOMPARE(screen->datasets().qrWyd->currentRow(), 0);
        if (mayEdit) {
            QCOMPARE(screen->datasets().qrWyd->state(), State::Edit);
            QCOMPARE(screen->pages()->currentWidget(), screen->page(QStringLiteral("tsDane")));
        } else {
            QCOMPARE(screen->datasets().qrWyd->state(), State::Browse);
            QCOMPARE(screen->pages()->currentWidget(), screen->page(QStringLiteral("tsPrzegladanie")));
        }
        discard(screen);
    }

    // Without the kind's edit right, Cancel of the new header on the update bar shows the saved
    // document read-only: its editing controls are hidden, what was pending is undone and typing
    // into a line starts no edit. Nobody edits a saved reservation or purchase correction.
    void readOnlyAfterCancel_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("editRight");
        QTest::newRow("issue") << "WYDANIE" << false;
        QTest::newRow("rental") << "WYNAJEM" << false;
        QTest::newRow("purchase correction, every right") << "KOREKTA_ZAKUPU" << true;
        QTest::newRow("reservation, every right") << "REZERWACJA" << true;
    }
    void readOnlyAfterCancel()
    {
        QFETCH(QString, kind);
        QFETCH(bool, editRight);
        const int saved = savedDocuments(kind.toLatin1().constData(), 1);
        if (!editRight)
            operatorWith("EWA", {7, 9});
        QPointer<ui::TfrmWyd> screen =
            open(kind.toLatin1().constData(), DocumentAccess{true, false, false, {}});
        QVERIFY(!screen->mayEdit());
        QVERIFY(screen->newDocumentKey().isValid());
        QVERIFY(shown(screen->updateBar()));
        QVERIFY(shown(screen->button(QStringLiteral("btnSlKont"))));
        // Work pending in the transaction on the saved document.
        db::Statement(tr(), QStringLiteral("UPDATE WYD SET CEL = 'ZMIANA' WHERE WYD_PK = %1").arg(saved))
            .execute();
        screen->updateBar()->action(ui::UpdateBar::Cancel)->trigger();
        QCOMPARE(screen->datasets().qrWyd->keyValue().toInt(), saved);
        QVERIFY(test::DocumentFixture(tr())
                    .value(QStringLiteral("SELECT CEL FROM WYD WHERE WYD_PK = %1").arg(saved))
                    .isNull());
        QVERIFY(!shown(screen->updateBar()));
        for (const QString& name : editingButtons())
            if (QPushButton* b = screen->button(name))
                QVERIFY2(!shown(b) || name == u"btnCreateWyd", qPrintable(name));
        QVERIFY(!screen->button(QStringLiteral("btnKolektor"))->isEnabled());
        QVERIFY(!screen->datasets().qrWyd->canEdit());
        // Typing into a line starts no edit.
        QVERIFY(screen->goToPage(3));
        auto* quantity = qobject_cast<QLineEdit*>(screen->control(QStringLiteral("ROZCHOD")));
        QVERIFY(quantity->isReadOnly());
        quantity->setFocus();
        QTest::keyClicks(quantity, QStringLiteral("5"));
        QCOMPARE(screen->datasets().qrWydP->state(), State::Browse);
        QCOMPARE(screen->datasets().qrWydP->value(QStringLiteral("ROZCHOD")).value<Decimal>(),
                 Decimal::fromInt(1));
        discard(screen);
    }

    // Browsing the list without the edit right undoes what is pending and hides the editing
    // controls of saved documents; the operator's own new document stays and is saved with OK.
    void readOnlyOnList()
    {
        const int saved = savedDocuments("WYDANIE", 1);
        operatorWith("EWA", {9});
        QPointer<ui::TfrmWyd> screen = open("WYDANIE", DocumentAccess{true, false, false, {}});
        db::Dataset* h = screen->datasets().qrWyd;
        typeParty(screen, QStringLiteral("KOWALSKI"));
        QVERIFY(addLine(screen, m_drill, "2"));
        // Kept for the rest of the test, which moves between this document and the saved one by
        // key.
        const int mine = screen->newDocumentKey().toInt();
        screen->pages()->setCurrentIndex(0);
        QCOMPARE(screen->pages()->currentWidget(), screen->page(QStringLiteral("tsPrzegladanie")));
        QCOMPARE(h->keyValue().toInt(), mine);
        QVERIFY(shown(screen->button(QStringLiteral("btnSlKont"))));
        // Moving the current row is enough to change the controls: hidden on the saved document,
        // shown again on the operator's own.
        QVERIFY(h->locateKey(saved));
        QVERIFY(!shown(screen->button(QStringLiteral("btnSlKont"))));
        QVERIFY(!shown(screen->button(QStringLiteral("btnPozycje"))));
        QVERIFY(!shown(screen->updateBar()));
        // The list is left and shown again: the new document is still there.
        screen->pages()->setCurrentIndex(1);
        screen->pages()->setCurrentIndex(0);
        // Counted in the shared transaction. Showing the list normally undoes pending work for
        // this operator, and here that would have destroyed the unsaved line.
        QCOMPARE(test::DocumentFixture(tr()).count(
                     QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(mine)),
                 1);
        QVERIFY(h->locateKey(mine));
        QVERIFY(shown(screen->button(QStringLiteral("btnPozycje"))));
        QVERIFY(shown(screen->updateBar()));
        screen->ok();
        // After a successful OK the screen may be deleted or just hidden, and the QPointer allows
        // both to be checked. The messages are printed if the save was refused.
        QVERIFY2(!screen || !screen->isVisible(), qPrintable(m_messages.texts().join(u'|')));
        // The saved document has number 1, so the operator's own one becomes 2.
        QCOMPARE(committed(QStringLiteral("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1").arg(mine)), 2);
    }

    // Without a new document, showing the list undoes what is pending in the transaction.
    void readOnlyListUndoesPendingWork()
    {
        const int saved = savedDocuments("WYDANIE", 1);
        operatorWith("EWA", {9});
        QPointer<ui::TfrmWyd> screen = open("WYDANIE", DocumentAccess{true, false, true, {}});
        QCOMPARE(screen->pages()->currentWidget(), screen->page(QStringLiteral("tsPrzegladanie")));
        db::Statement(tr(), QStringLiteral("DELETE FROM WYDP WHERE WYD_PK = %1").arg(saved)).execute();
        screen->pages()->setCurrentIndex(1);
        screen->pages()->setCurrentIndex(0);
        QCOMPARE(test::DocumentFixture(tr()).count(
                     QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(saved)),
                 1);
        QCOMPARE(screen->datasets().qrWyd->keyValue().toInt(), saved);
        discard(screen);
    }

    // A button the mouse moves over takes the focus: the party name being left is looked up first.
    // A quantity being typed keeps the focus and its line stays unposted.
    void focusOnHover()
    {
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        QPushButton* lines = screen->button(QStringLiteral("btnPozycje"));
        screen->partyEdit()->setFocus();
        QTest::keyClicks(screen->partyEdit(), QStringLiteral("KOW"));
        moveMouseOver(lines);
        QCOMPARE(screen->focusWidget(), lines);
        QCOMPARE(screen->datasets().qrWyd->value(QStringLiteral("KONT_PK")).toInt(), m_person);
        QTest::mouseClick(lines, Qt::LeftButton);
        QCOMPARE(screen->pages()->currentWidget(), screen->page(QStringLiteral("tsPozycje")));
        QCOMPARE(m_messages.count(), 0);

        scanWhenPicked(screen, code(m_drill));
        QVERIFY(screen->addLine());
        auto* quantity = qobject_cast<QLineEdit*>(screen->control(QStringLiteral("ROZCHOD")));
        QCOMPARE(screen->focusWidget(), quantity);
        quantity->selectAll();
        QTest::keyClicks(quantity, QStringLiteral("2"));
        moveMouseOver(screen->button(QStringLiteral("btnDodaj")));
        QCOMPARE(screen->focusWidget(), quantity);
        QCOMPARE(screen->datasets().qrWydP->state(), State::Edit); // posted with 1 when picked
        moveMouseOver(screen->okButton());
        QCOMPARE(screen->focusWidget(), quantity);
        QTest::keyClick(quantity, Qt::Key_Return);
        QCOMPARE(screen->datasets().qrWydP->state(), State::Browse);
        QCOMPARE(screen->focusWidget(), screen->button(QStringLiteral("btnDodaj")));
        moveMouseOver(screen->okButton());
        QCOMPARE(screen->focusWidget(), screen->okButton());
        discard(screen);
    }

    // "Kartoteka" opens the real employee registry; the person current at its OK becomes the party.
    void partyFromEmployeeRegistry()
    {
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        bool shown = false;
        QTimer::singleShot(0, this, [this, &shown] {
            auto* registry = qobject_cast<ui::TfrmKarKont1*>(QApplication::activeModalWidget());
            if (!registry)
                return;
            shown = registry->qrKar->locateKey(m_person);
            registry->ok();
        });
        QVERIFY(screen->openEmployeeRegistry());
        QVERIFY(shown);
        QCOMPARE(screen->datasets().qrWyd->value(QStringLiteral("KONT_PK")).toInt(), m_person);
        QCOMPARE(screen->partyEdit()->text(), QStringLiteral("KOWALSKI JAN"));
        discard(screen);
    }

    // "Kartoteka" as the program opens it gets the site's code entry: with PINs "wprowadź kod"
    // asks for the PIN (it said "Wprowadzanie kodu PIN nie jest dostępne." before), and the person
    // still becomes the party.
    void employeeRegistryWithTheSiteEntry()
    {
        m_session->parameters.insert(QStringLiteral("AUTORYZACJA"), QStringLiteral("P"));
        m_session->oper.level = 0;
        test::grantRights(tr(), m_session->oper.key, {1, 2, 3}); // the register's own rights
        tr().commit();
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        ui::attachDocumentScreen(*screen, print::DocumentPrintOutput::pdf(m_dir->path()));
        bool pinAsked = false;
        QString stored;
        QTimer::singleShot(0, this, [&] {
            auto* registry = qobject_cast<ui::TfrmKarKont1*>(QApplication::activeModalWidget());
            if (!registry)
                return;
            QVERIFY(registry->qrKar->locateKey(m_person));
            registry->turnTo(registry->dataPage());
            QTimer::singleShot(0, this, [&] {
                auto* dialog = qobject_cast<ui::TfrmAutoryzacjaPin*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                pinAsked = true;
                QTest::keyClicks(dialog->edPin(), QStringLiteral("7788"));
                QTest::keyClicks(dialog->edPin2(), QStringLiteral("7788"));
                QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
            });
            QTest::mouseClick(registry->findChild<QPushButton*>(QStringLiteral("btnWprowadzKod")),
                              Qt::LeftButton);
            stored = registry->qrKar->value(QStringLiteral("KARTA_MAGN")).toString();
            registry->ok();
        });
        QVERIFY(screen->openEmployeeRegistry());
        QVERIFY2(pinAsked, qPrintable(m_messages.texts().join(u'|')));
        QVERIFY2(isPinDigest(stored), qPrintable(m_messages.texts().join(u'|')));
        QCOMPARE(screen->datasets().qrWyd->value(QStringLiteral("KONT_PK")).toInt(), m_person);
        discard(screen);
    }

    // "+ Miejsce" opens the places registry as a picker; a place added there appears in the list
    // and becomes the new document's place.
    void addPlaceFromRegistry()
    {
        operatorWith("PIOTR", {9, 10, 19});
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        auto* places = qobject_cast<QComboBox*>(screen->control(QStringLiteral("MIEJSCE_PK")));
        QVERIFY(places);
        QCOMPARE(places->findText(QStringLiteral("HALA 7")), -1);
        bool shown = false;
        QTimer::singleShot(0, this, [&shown] {
            auto* registry = qobject_cast<ui::TfrmKarMiejsce*>(QApplication::activeModalWidget());
            if (!registry)
                return;
            shown = registry->slownik();
            registry->updateBar()->insert();
            auto* name = qobject_cast<QLineEdit*>(registry->fieldControl(QStringLiteral("NAZWA")));
            name->setFocus();
            QTest::keyClicks(name, QStringLiteral("HALA 7"));
            registry->ok();
        });
        QTest::mouseClick(screen->button(QStringLiteral("btnMiejsca")), Qt::LeftButton);
        QVERIFY(shown);
        const int hall = committed("SELECT MIEJSCE_PK FROM MIEJSCE WHERE NAZWA = 'HALA 7'");
        QVERIFY(hall > 0);
        QVERIFY(places->findText(QStringLiteral("HALA 7")) >= 0);
        QCOMPARE(screen->datasets().qrWyd->value(QStringLiteral("MIEJSCE_PK")).toInt(), hall);
        QCOMPARE(places->currentText(), QStringLiteral("HALA 7"));
        QCOMPARE(m_messages.count(), 0);
        discard(screen);
        // The place was stored by the registry; the document was not.
        QCOMPARE(committed("SELECT COUNT(*) FROM MIEJSCE WHERE NAZWA = 'HALA 7'"), 1);
        QCOMPARE(committed("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'W'"), 0);
    }

    // The rows a kind does not show are hidden with their captions; a kind's own captions are used.
    void kindRowsAndCaptions_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("shownRow");
        QTest::addColumn<QString>("caption");
        QTest::newRow("issue: no target warehouse") << "WYDANIE"
                                                    << "DOMAG_PK" << false << "Magazyn docelowy  ";
        QTest::newRow("issue: no incidental cost") << "WYDANIE"
                                                   << "KOSZT_UBOCZNY" << false << "Koszt uboczny  ";
        QTest::newRow("transfer: target warehouse") << "Przeniesienie"
                                                    << "DOMAG_PK" << true << "Magazyn docelowy  ";
        QTest::newRow("liquidation: reason") << "LIKWIDACJA"
                                             << "CEL" << true << "Powód likwidacji  ";
        QTest::newRow("liquidation: outside number")
            << "LIKWIDACJA"
            << "NR_PRZYCHODU" << true << "Nr LT lub innego dokumentu";
        QTest::newRow("purchase correction: line") << "KOREKTA_ZAKUPU"
                                                   << "ROZCHOD" << true << "Korekta (wycofanie)  ";
    }
    void kindRowsAndCaptions()
    {
        QFETCH(QString, kind);
        QFETCH(QString, column);
        QFETCH(bool, shownRow);
        QFETCH(QString, caption);
        QPointer<ui::TfrmWyd> screen = open(kind.toLatin1().constData());
        QWidget* field = screen->control(column);
        QVERIFY(field);
        QLabel* label = nullptr;
        for (QLabel* l : screen->findChildren<QLabel*>())
            if (l->buddy() == field)
                label = l;
        QVERIFY(label);
        QCOMPARE(label->text(), caption);
        QCOMPARE(shown(field), shownRow);
        QCOMPARE(shown(label), shownRow);
        discard(screen);
    }

    // Leaving the header without a party is refused and the header page stays.
    void leavingHeaderWithoutParty()
    {
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        QVERIFY(screen->newDocumentKey().isValid());
        screen->button(QStringLiteral("btnPozycje"))->click();
        QCOMPARE(m_messages.last().text, QStringLiteral("Wybierz kontrahenta lub pracownika"));
        QCOMPARE(m_messages.last().caption, QStringLiteral("Uwaga !!!"));
        QCOMPARE(screen->pages()->currentWidget(), screen->page(QStringLiteral("tsDane")));
        discard(screen);
    }

    // A new issue takes the only place; a return whose employee holds tools at one place gets it
    // preselected, at two places none, and the header cannot be left until one is chosen.
    void returnPlaces_data()
    {
        QTest::addColumn<int>("places");
        QTest::newRow("one place") << 1;
        QTest::newRow("two places") << 2;
    }
    void returnPlaces()
    {
        QFETCH(int, places);
        {
            test::DocumentFixture f(tr());
            const int hall = f.place(QStringLiteral("HALA 2"));
            const int a = f.document("WYDANIE", 1, m_person, QDate::currentDate().addDays(-3), 1);
            f.line(a, m_drill, "0", "2", "5");
            if (places == 2) {
                const int b = f.document("WYDANIE", 1, m_person, QDate::currentDate().addDays(-2), hall);
                f.line(b, m_mill, "0", "1", "8");
            }
            tr().commit();
        }
        QPointer<ui::TfrmWyd> screen = open("ZWROT");
        auto* placeCombo = screen->control(QStringLiteral("MIEJSCE_PK"));
        QVERIFY(!placeCombo->isVisibleTo(screen));
        screen->partyPicker()->aboutToShow = [this](ui::TfrmMoja* dialog) {
            QTimer::singleShot(0, dialog, [this, dialog] {
                auto* picker = static_cast<ui::TfrmDictonary*>(dialog);
                QVERIFY(picker->list()->dataset()->locateKey(m_person));
                picker->ok();
            });
        };
        QVERIFY(screen->pickParty());
        QVERIFY(placeCombo->isVisibleTo(screen));
        const QVariant place = screen->datasets().qrWyd->value(QStringLiteral("MIEJSCE_PK"));
        if (places == 1) {
            QCOMPARE(place.toInt(), 1);
            screen->button(QStringLiteral("btnPozycje"))->click();
            QCOMPARE(screen->pages()->currentWidget(), screen->page(QStringLiteral("tsPozycje")));
            QCOMPARE(screen->datasets().qrWydP_zwrot->rowCount(), 1);
        } else {
            QCOMPARE(place.toInt(), 0);
            screen->button(QStringLiteral("btnPozycje"))->click();
            QCOMPARE(m_messages.last().text, QStringLiteral("Wybierz miejsce użytkowania"));
            QCOMPARE(screen->pages()->currentWidget(), screen->page(QStringLiteral("tsDane")));
        }
        discard(screen);
    }

    // A date earlier than the latest document of the kind asks; No puts the latest date back.
    void earlierDateNo()
    {
        const QDate latest = QDate::currentDate().addDays(3);
        {
            test::DocumentFixture f(tr());
            f.document("WYDANIE", 1, m_person, latest);
            tr().commit();
        }
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        QCOMPARE(screen->latestDate(), latest);
        db::Dataset* h = screen->datasets().qrWyd;
        QCOMPARE(h->value(QStringLiteral("DATA")).toDate(), latest); // today is earlier: the latest date
        auto* date = qobject_cast<ui::DbDateEdit*>(screen->control(QStringLiteral("DATA")));
        date->setFocus();
        date->selectAll();
        m_messages.answer(Answer::No);
        QTest::keyClicks(date, QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")));
        QVERIFY(date->commitText());
        QCOMPARE(m_messages.last().caption, QStringLiteral("Walidacja daty"));
        QVERIFY(m_messages.last().text.startsWith(QStringLiteral("Uwaga data wczesniejsza")));
        QCOMPARE(h->value(QStringLiteral("DATA")).toDate(), latest);
        discard(screen);
    }

    // OK without lines is refused with the screen left open; after a line is added it saves.
    void okWithoutLinesThenWorking()
    {
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        typeParty(screen, QStringLiteral("KOWALSKI"));
        QCOMPARE(screen->datasets().qrWyd->value(QStringLiteral("KONT_PK")).toInt(), m_person);
        QVERIFY(screen->goToPage(3));
        screen->ok();
        // The pointer is tested before it is used, since a screen that closed by mistake may
        // already be deleted.
        QVERIFY(screen);
        QVERIFY(screen->isVisible());
        QCOMPARE(m_messages.last().text, QString::fromUtf8(documents::kNoLinesRefusal));
        // The refusal must leave OK enabled, or the operator could not try again after adding a
        // line.
        QVERIFY(screen->okButton()->isEnabled());
        QVERIFY(addLine(screen, m_drill, "3"));
        screen->ok();
        QVERIFY(!screen || !screen->isVisible());
        QCOMPARE(committed("SELECT DOKUMENT FROM WYD WHERE RODZAJ = 'W'"), 1);
        // ROZCHOD > 0 picks the issued pieces and leaves out the receipt from init().
        QCOMPARE(
            committed(QStringLiteral("SELECT CAST(SUM(ROZCHOD) AS INTEGER) FROM WYDP WHERE NARZ_PK = %1 AND "
                                     "ROZCHOD > 0")
                          .arg(m_drill)),
            3);
        // 10 in stock less 3 issued leaves 7.
        QCOMPARE(
            committed(
                QStringLiteral("SELECT CAST(STAN_AKT AS INTEGER) FROM NARZ WHERE NARZ_PK = %1").arg(m_drill)),
            7);
    }

    // "Kolektor" as the program attaches the screen: off without an import command in konfig.ini;
    // with one, the readings become lines of the open issue after the review's "Zapisz" (Enter on
    // a table without problems), in the screen's transaction until OK.
    void collectorThroughTheSite()
    {
        m_session->parameters.insert(QStringLiteral("KOLEKTOR_DANYCH"), QStringLiteral("Cipherlab8000"));
        {
            QPointer<ui::TfrmWyd> screen = open("WYDANIE");
            ui::attachDocumentScreen(*screen, print::DocumentPrintOutput::pdf(m_dir->path()));
            typeParty(screen, QStringLiteral("KOWALSKI"));
            QVERIFY(screen->goToPage(3));
            QVERIFY(!screen->lines()->collectorButton()->isEnabled());
            discard(screen);
        }
        const QDir work(m_dir->path());
        const auto write = [&work](const char* name, const QByteArray& bytes) {
            QFile f(work.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        };
        write("dane.txt", code(m_drill).toLower().toLatin1() + ",2\r\n");
        write("konfig.ini",
              "[KOLEKTOR]\nIMPORT=" +
                  QFile::encodeName(QCoreApplication::applicationDirPath() + "/fake_collector") +
                  " odczyty dane.txt\n");
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        ui::attachDocumentScreen(*screen, print::DocumentPrintOutput::pdf(m_dir->path()));
        typeParty(screen, QStringLiteral("KOWALSKI"));
        QVERIFY(screen->goToPage(3));
        QPushButton* kolektor = screen->lines()->collectorButton();
        QVERIFY(kolektor->isEnabled());
        bool reviewed = false;
        std::function<void()> answerReview = [&] {
            auto* review = qobject_cast<ui::TfrmOdczytyKolektora*>(QApplication::activeModalWidget());
            if (!review) {
                QTimer::singleShot(20, this, answerReview);
                return;
            }
            reviewed = true;
            QTest::keyClick(review->grid(), Qt::Key_Return);
        };
        QTimer::singleShot(0, this, answerReview);
        QTest::mouseClick(kolektor, Qt::LeftButton);
        QVERIFY(reviewed);
        QCOMPARE(screen->datasets().qrWydP->rowCount(), 1);
        QCOMPARE(dec(screen->datasets().qrWydP, "ROZCHOD"), Decimal::fromInt(2));
        QCOMPARE(committed("SELECT COUNT(*) FROM WYDP WHERE ROZCHOD > 0"), 0); // until OK
        screen->ok();
        QCOMPARE(committed(QStringLiteral("SELECT CAST(SUM(ROZCHOD) AS INTEGER) FROM WYDP WHERE NARZ_PK = %1 "
                                          "AND ROZCHOD > 0")
                               .arg(m_drill)),
                 2);
    }

    // A typed quantity above the stock is refused and reset to 1; negative ones are refused too.
    void quantityCheck()
    {
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        typeParty(screen, QStringLiteral("KOWALSKI"));
        QVERIFY(addLine(screen, m_mill, "3"));
        QCOMPARE(m_messages.last().text, QString::fromUtf8(documents::kIssueQuantityRefusal));
        QCOMPARE(screen->datasets().qrWydP->state(), State::Edit); // posted with 1 when picked
        QCOMPARE(screen->datasets().qrWydP->value(QStringLiteral("ROZCHOD")).value<Decimal>(),
                 Decimal::fromInt(1));
        auto* q = qobject_cast<QLineEdit*>(screen->control(QStringLiteral("ROZCHOD")));
        q->setFocus();
        q->selectAll();
        QTest::keyClicks(q, QStringLiteral("-1"));
        QTest::keyClick(q, Qt::Key_Return);
        QCOMPARE(m_messages.last().text, QStringLiteral("Ilość nie może być ujemna!"));
        q->selectAll();
        QTest::keyClicks(q, QStringLiteral("2"));
        QTest::keyClick(q, Qt::Key_Return);
        QCOMPARE(screen->datasets().qrWydP->state(), State::Browse);
        QCOMPARE(screen->datasets().qrWydP->rowCount(), 1);
        discard(screen);
    }

    // Deleting a line asks its question; Yes removes it.
    void deleteLine()
    {
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        typeParty(screen, QStringLiteral("KOWALSKI"));
        QVERIFY(addLine(screen, m_drill, "1"));
        QVERIFY(addLine(screen, m_mill, "1"));
        QCOMPARE(screen->datasets().qrWydP->rowCount(), 2);
        m_messages.answer(Answer::Yes);
        QVERIFY(screen->deleteLine());
        QCOMPARE(m_messages.last().text, QStringLiteral("Na pewno  WYKASOWAĆ  tą pozycję ?"
                                                        "?"
                                                        "?!!!"));
        QCOMPARE(screen->datasets().qrWydP->rowCount(), 1);
        discard(screen);
    }

    // The close box throws an unsaved document away, as Cancel does.
    void closeBoxDiscards()
    {
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        typeParty(screen, QStringLiteral("KOWALSKI"));
        QVERIFY(addLine(screen, m_drill, "2"));
        QCOMPARE(screen->datasets().qrWydP->rowCount(), 1);
        // Asked first: "Nie" keeps the document on the screen, "Tak" throws it away.
        m_messages.answer(Answer::No);
        screen->close();
        QVERIFY(screen && screen->isVisible());
        QCOMPARE(m_messages.last().text, QStringLiteral("Czy na pewno chcesz pominąć wprowadzone zmiany?"));
        QCOMPARE(screen->datasets().qrWydP->rowCount(), 1);
        m_messages.answer(Answer::Yes);
        screen->close();
        QVERIFY(!screen || !screen->isVisible());
        QCOMPARE(m_messages.unexpected(), 0);
        QCOMPARE(committed("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'W'"), 0);
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE NARZ_PK = %1").arg(m_drill)), 1);
    }

    // A badge read on the header finds the employee by KARTA_MAGN; an unknown one is reported.
    void badge()
    {
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        screen->badgeRead(QStringLiteral("NOPE"));
        QCOMPARE(m_messages.last().text,
                 QStringLiteral("Taki identyfikator nie został zdefiniowany w systemie!"));
        QVERIFY(screen->datasets().qrWyd->value(QStringLiteral("KONT_PK")).isNull());
        screen->badgeRead(QStringLiteral("CARD01"));
        QCOMPARE(screen->datasets().qrWyd->value(QStringLiteral("KONT_PK")).toInt(), m_person);
        QCOMPARE(screen->partyEdit()->text(), QStringLiteral("KOWALSKI JAN"));
        QCOMPARE(screen->rememberedBadge(), QStringLiteral("CARD01"));
        discard(screen);
    }

    // "Dodaj" on an issue offers the assembled tools as a second list: picking one adds the lines
    // of its components, never the assembled tool; a receipt has the one list only.
    void assembledToolFromTheSecondList()
    {
        test::DocumentFixture f(tr());
        const int set = f.tool(1, QStringLiteral("ZESTAW WIERTEŁ"));
        db::Statement(tr(), QStringLiteral("UPDATE NARZ SET SKLADANE = 'T' WHERE NARZ_PK = %1").arg(set))
            .execute();
        f.component(set, m_drill, "2");
        f.component(set, m_mill, "1");
        tr().commit();
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        typeParty(screen, QStringLiteral("KOWALSKI"));
        QVERIFY(screen->goToPage(3));
        QStringList captions;
        screen->toolPicker()->aboutToShow = [&captions, set](ui::TfrmMoja* picker) {
            QTimer::singleShot(0, picker, [&captions, picker, set] {
                auto* two = qobject_cast<ui::TfrmDictonaryExt*>(picker);
                QVERIFY(two);
                captions = {two->tabs()->tabText(0), two->tabs()->tabText(1)};
                ui::DictionaryList* list = toolList(picker, 2);
                QVERIFY(list->dataset()->locateKey(set));
                QTest::keyClick(list->grid(), Qt::Key_Return);
            });
        };
        QVERIFY(screen->addLine());
        QCOMPARE(captions, (QStringList{QStringLiteral("Narzędzia"), QStringLiteral("Narzędzia składane")}));
        db::Dataset* lines = screen->datasets().qrWydP;
        QCOMPARE(lines->state(), State::Browse);
        QCOMPARE(lines->rowCount(), 2);
        QMap<int, Decimal> taken;
        for (int row = 0; row < lines->rowCount(); ++row)
            taken.insert(lines->value(row, QStringLiteral("NARZ_PK")).toInt(),
                         lines->value(row, QStringLiteral("ROZCHOD")).value<Decimal>());
        QCOMPARE(taken, (QMap<int, Decimal>{{m_drill, Decimal::fromInt(2)}, {m_mill, Decimal::fromInt(1)}}));
        discard(screen);

        QPointer<ui::TfrmWyd> receipt = open("PRZYJECIE");
        QVERIFY(!receipt->toolPicker()->DataSourceExt);
        receipt->cancel();
    }

    // "Narzędzie" on the line of a transfer: the line takes another tool with its lot and price.
    void transferLineTakesAnotherTool()
    {
        QPointer<ui::TfrmWyd> screen = open("Przeniesienie");
        typeParty(screen, QStringLiteral("KOWALSKI"));
        screen->datasets().qrWyd->setValue(QStringLiteral("DOMAG_PK"), 2);
        QVERIFY(screen->goToPage(3));
        QVERIFY(addLine(screen, m_drill, "1"));
        QPushButton* other = screen->button(QStringLiteral("btnNarz"));
        QVERIFY(other->isVisible());
        scanWhenPicked(screen, code(m_mill));
        QTest::mouseClick(other, Qt::LeftButton);
        db::Dataset* lines = screen->datasets().qrWydP;
        QCOMPARE(lines->value(QStringLiteral("NARZ_PK")).toInt(), m_mill);
        QCOMPARE(lines->value(QStringLiteral("WYDP_PK_ZAKUP")).toInt(),
                 committed(QStringLiteral("SELECT MIN(WYDP_PK) FROM WYDP WHERE NARZ_PK = %1").arg(m_mill)));
        QCOMPARE(screen->focusWidget(), screen->control(QStringLiteral("ROZCHOD")));
        discard(screen);

        QPointer<ui::TfrmWyd> issue = open("WYDANIE");
        QVERIFY(!issue->button(QStringLiteral("btnNarz"))->isVisibleTo(issue));
        issue->cancel();
    }

    // The program's links: a new issue prints its form and the OT form of a fixed asset when saved,
    // without prices when "Drukować ceny" is cleared; "Drukuj" on the saved issue later prints both
    // again with the same OT number and numbers nothing anew.
    void printedAtSaveAndOnDrukuj()
    {
        test::DocumentFixture f(tr());
        // The group passed here makes the lathe a fixed asset, which is what calls for the OT form
        // beside the document itself.
        const int lathe = f.tool(1, QStringLiteral("TOKARKA"), false, "1000", f.group(true));
        f.receipt(1, lathe, "1", "1000", QDate::currentDate().addDays(-10));
        tr().commit();
        m_session->parameters.insert(QStringLiteral("DRUKOWACOT"), QStringLiteral("T"));
        QTemporaryDir out;
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        // Connects the screen with the printing used by the program and sends the output to PDF
        // files in `out`, where the test can count and read them.
        ui::attachDocumentScreen(*screen, print::DocumentPrintOutput::pdf(out.path()));
        typeParty(screen, QStringLiteral("KOWALSKI"));
        QVERIFY(screen->goToPage(3));
        QVERIFY(addLine(screen, lathe, "1"));
        auto* prices = screen->findChild<QCheckBox*>(QStringLiteral("chkDrukowacCeny"));
        QVERIFY(prices->isChecked());
        // Clicks near the left edge, where the box itself is drawn; the centre of a wide check box
        // can lie outside its text.
        QTest::mouseClick(prices, Qt::LeftButton, {}, QPoint(4, prices->height() / 2));
        QVERIFY(!screen->printPrices());
        // Taken before OK, because afterwards the screen may no longer exist.
        const int key = screen->newDocumentKey().toInt();
        screen->ok();
        QVERIFY2(!screen || !screen->isVisible(), qPrintable(m_messages.texts().join(u'|')));
        const int year = QDate::currentDate().year();
        const QString ot = QStringLiteral("OT nr 1/OT/%1").arg(year);
        // The files are numbered in the order of printing: the document first, then the OT form.
        QCOMPARE(QDir(out.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name),
                 (QStringList{QStringLiteral("01-dokument.pdf"), QStringLiteral("02-ot.pdf")}));
        const QString form = test::pdfText(out.filePath(QStringLiteral("01-dokument.pdf")));
        QVERIFY2(form.contains(QStringLiteral("TOKARKA")) && form.contains(QStringLiteral("KOWALSKI JAN")),
                 qPrintable(form));
        QVERIFY(!form.contains(QStringLiteral("Cena netto")));
        QVERIFY(test::pdfText(out.filePath(QStringLiteral("02-ot.pdf"))).contains(ot));

        // Later, from the list of a screen that starts no document: "Drukuj".
        QPointer<ui::TfrmWyd> again = open("WYDANIE", DocumentAccess{true, true, true, {}});
        ui::attachDocumentScreen(*again, print::DocumentPrintOutput::pdf(out.path()));
        QVERIFY(again->datasets().qrWyd->locateKey(key));
        QPushButton* print = again->button(QStringLiteral("btnDrukuj"));
        QVERIFY(print->isEnabled());
        QTest::mouseClick(print, Qt::LeftButton);
        // Two files from the save and two from "Drukuj"; the numbering goes on and nothing is
        // overwritten.
        QCOMPARE(QDir(out.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name).size(), 4);
        // The new screen has its prices switched on again, so the reprinted form shows the column
        // that was left out at the save.
        QVERIFY(test::pdfText(out.filePath(QStringLiteral("03-dokument.pdf")))
                    .contains(QStringLiteral("Cena netto")));
        QVERIFY(test::pdfText(out.filePath(QStringLiteral("04-ot.pdf"))).contains(ot));
        // The highest OT number is still 1, so the second printout used the stored number again.
        QCOMPARE(committed(QStringLiteral("SELECT MAX(NR_OT) FROM WYDP WHERE WYD_PK = %1").arg(key)), 1);
        QCOMPARE(m_messages.count(), 0);
        again->cancel();
    }

    // "Autoryzacja" with PINs: OK alone does not save a new issue; a wrong PIN is refused and the
    // document stays unsaved; the employee's PIN saves it, and no PIN goes into the document.
    void authorizationWithPin()
    {
        // The column that holds the badge elsewhere gets the digest of the PIN here; the PIN
        // itself is not stored.
        db::Statement(tr(), QStringLiteral("UPDATE KONT SET KARTA_MAGN = '%1' WHERE KONT_PK = %2")
                                .arg(pinDigest(QStringLiteral("4321")))
                                .arg(m_person))
            .execute();
        tr().commit();
        // Changed before the screen is opened, so that it starts with the PIN confirmation in
        // force.
        m_session->parameters.insert(QStringLiteral("AUTORYZACJA"), QStringLiteral("P"));
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        ui::attachDocumentScreen(*screen, print::DocumentPrintOutput::pdf(m_dir->path()));
        typeParty(screen, QStringLiteral("KOWALSKI"));
        QVERIFY(screen->goToPage(3));
        QVERIFY(addLine(screen, m_drill, "1"));
        QPushButton* authorize = screen->button(QStringLiteral("btnAutoryzacja"));
        QVERIFY(authorize->isVisible() && authorize->isEnabled());
        // The line is complete, yet OK stays disabled: with this setting the save has to go
        // through the authorization button.
        QVERIFY(!screen->okButton()->isEnabled());
        const int key = screen->newDocumentKey().toInt();
        // Queues the answer and then clicks, because the click does not return until the dialog
        // closes. Only one PIN field may be visible: the employee confirms an existing PIN and
        // does not choose a new one.
        const auto confirmWith = [&](const char* pin) {
            QTimer::singleShot(0, screen, [pin] {
                auto* dialog = qobject_cast<ui::TfrmAutoryzacjaPin*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                QVERIFY(!dialog->edPin2()->isVisible());
                QTest::keyClicks(dialog->edPin(), QString::fromLatin1(pin));
                QTest::mouseClick(dialog->okButton(), Qt::LeftButton);
            });
            QTest::mouseClick(authorize, Qt::LeftButton);
        };
        confirmWith("1111");
        QVERIFY(screen && screen->isVisible());
        QCOMPARE(m_messages.last().text, QStringLiteral("Nieprawidłowy numer PIN"));
        // The wrong PIN stored nothing, although the screen went through the authorization with a
        // complete document.
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYD WHERE WYD_PK = %1").arg(key)), 0);
        confirmWith("4321");
        QVERIFY2(!screen || !screen->isVisible(), qPrintable(m_messages.texts().join(u'|')));
        QCOMPARE(committed(QStringLiteral("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1").arg(key)), 1);
        // COALESCE turns null into "-", so an empty column can be told from one that holds a text
        // or from a missing document.
        QCOMPARE(committedText(
                     QStringLiteral("SELECT COALESCE(KARTA_MAGN, '-') FROM WYD WHERE WYD_PK = %1").arg(key)),
                 QStringLiteral("-"));
    }

    // One document of each kind made on the screen and saved with OK, as stored.
    void savePerKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("code");
        // Each document moves 2 drills: kinds that take from stock leave 8 and the receipt makes
        // 12. The return ends at 10, because the 2 pieces it brings back were issued beforehand.
        QTest::addColumn<int>("stockAfter"); // of the drill (10 before)
        QTest::newRow("issue") << "WYDANIE"
                               << "W" << 8;
        QTest::newRow("receipt") << "PRZYJECIE"
                                 << "P" << 12;
        QTest::newRow("liquidation") << "LIKWIDACJA"
                                     << "L" << 8;
        QTest::newRow("consumption") << "ZUZYCIE"
                                     << "V" << 8;
        QTest::newRow("purchase correction") << "KOREKTA_ZAKUPU"
                                             << "PZK" << 8;
        QTest::newRow("transfer") << "Przeniesienie"
                                  << "MM-" << 8;
        QTest::newRow("rental") << "WYNAJEM"
                                << "Y" << 8;
        QTest::newRow("return") << "ZWROT"
                                << "Z" << 10;
    }
    void savePerKind()
    {
        QFETCH(QString, kind);
        QFETCH(QString, code);
        QFETCH(int, stockAfter);
        // A transfer needs a second warehouse to go to; the other kinds stay in warehouse 1.
        if (kind == u"Przeniesienie") {
            test::DocumentFixture f(tr());
            f.warehouse(2, 2);
            tr().commit();
        }
        // A return needs something to give back, so 2 drills are issued to the employee two days
        // earlier.
        if (kind == u"ZWROT") {
            test::DocumentFixture f(tr());
            const int issue = f.document("WYDANIE", 1, m_person, QDate::currentDate().addDays(-2), 1);
            f.line(issue, m_drill, "0", "2", "5");
            tr().commit();
        }
        // Numbers run per kind, warehouse and year. The expected one is worked out from the stored
        // documents instead of being taken as 1, since the fixture may already hold documents of
        // the kind.
        const int number =
            committed(QStringLiteral("SELECT COALESCE(MAX(DOKUMENT), 0) FROM WYD WHERE RODZAJ = '%1' "
                                     "AND MAG_PK = 1 AND ROK = %2")
                          .arg(code)
                          .arg(QDate::currentDate().year())) +
            1;
        QPointer<ui::TfrmWyd> screen = open(kind.toLatin1().constData());
        db::Dataset* h = screen->datasets().qrWyd;
        // The party is chosen in the picker for receipts and returns and typed for the others.
        // Liquidation and transfer get none from the test.
        if (kind == u"PRZYJECIE" || kind == u"ZWROT") {
            pickPerson(screen);
        } else if (kind != u"LIKWIDACJA" && kind != u"Przeniesienie") {
            typeParty(screen, QStringLiteral("KOWALSKI"));
        }
        if (kind == u"LIKWIDACJA")
            QCOMPARE(h->value(QStringLiteral("KONT_PK")).toInt(), 4); // the liquidation pseudo-contractor
        if (kind == u"Przeniesienie") {
            auto* target = qobject_cast<QComboBox*>(screen->control(QStringLiteral("DOMAG_PK")));
            QVERIFY(target->isVisibleTo(screen));
            // Tried without a target first, to see the refusal; then the warehouse is set and the
            // header can be left.
            screen->button(QStringLiteral("btnPozycje"))->click();
            QCOMPARE(m_messages.last().text, QStringLiteral("Wybierz magazyn"));
            h->setValue(QStringLiteral("DOMAG_PK"), 2);
            QCOMPARE(h->value(QStringLiteral("DOMAG_PK")).toInt(), 2);
        }
        if (kind == u"WYNAJEM")
            QVERIFY(screen->pages()->isTabVisible(2));
        QVERIFY(screen->goToPage(3));
        if (kind == u"ZWROT") {
            QCOMPARE(screen->datasets().qrWydP_zwrot->rowCount(), 1);
            // Returns everything in the list, here the one row with 2 drills, so no tool has to be
            // picked.
            screen->returnEverything();
        } else if (kind == u"WYNAJEM") {
            // A rental line is posted with one piece at once; the rental time is typed next, then
            // the quantity is corrected in its own editor.
            QVERIFY(addLine(screen, m_drill, "2"));
            auto* q = qobject_cast<QLineEdit*>(screen->control(QStringLiteral("ROZCHOD")));
            q->setFocus();
            q->selectAll();
            QTest::keyClicks(q, QStringLiteral("2"));
            QTest::keyClick(q, Qt::Key_Return);
            QCOMPARE(screen->datasets().qrWydP->state(), State::Browse);
        } else {
            QVERIFY(addLine(screen, m_drill, "2"));
            if (kind == u"PRZYJECIE") {
                // On a receipt, Enter in the quantity leads to the price, and the line is posted
                // from there. The price is typed with a decimal comma, 6,5.
                auto* price = qobject_cast<QLineEdit*>(screen->focusWidget());
                QCOMPARE(price, qobject_cast<QLineEdit*>(screen->control(QStringLiteral("CENA_ZAKUPU"))));
                price->selectAll();
                QTest::keyClicks(price, QStringLiteral("6,5"));
                QTest::keyClick(price, Qt::Key_Return);
            }
            QCOMPARE(screen->datasets().qrWydP->state(), State::Browse);
        }
        const int key = screen->newDocumentKey().toInt();
        screen->ok();
        QVERIFY2(!screen || !screen->isVisible(), qPrintable(m_messages.texts().join(u'|')));
        QCOMPARE(committedText(QStringLiteral("SELECT RODZAJ FROM WYD WHERE WYD_PK = %1").arg(key)), code);
        QCOMPARE(committed(QStringLiteral("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1").arg(key)), number);
        // One line per document, for the return as well, although its line came from the list of
        // held tools.
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(key)), 1);
        QCOMPARE(
            committed(
                QStringLiteral("SELECT CAST(STAN_AKT AS INTEGER) FROM NARZ WHERE NARZ_PK = %1").arg(m_drill)),
            stockAfter);
        // A transfer is stored as two documents: this one and a linked MM+ that brings the 2
        // drills into warehouse 2.
        if (kind == u"Przeniesienie") {
            QCOMPARE(committedText(QStringLiteral("SELECT RODZAJ FROM WYD WHERE WYD_LINK_PK = %1").arg(key)),
                     QStringLiteral("MM+"));
            QCOMPARE(committed("SELECT CAST(SUM(STAN_AKT) AS INTEGER) FROM NARZ WHERE MAG_PK = 2"), 2);
        }
        // The rental also gets a contract with the same number as the document. NAJEM_ILOSC is the
        // 2 that the helper typed.
        if (kind == u"WYNAJEM") {
            QCOMPARE(
                committed(QStringLiteral("SELECT NUMER_UMOWY FROM NAJEM_UMOWY WHERE WYD_PK = %1").arg(key)),
                number);
            QCOMPARE(
                committed(QStringLiteral("SELECT CAST(NAJEM_ILOSC AS INTEGER) FROM WYDP WHERE WYD_PK = %1")
                              .arg(key)),
                2);
        }
        // WYDP_ZWROT holds the rows offered for the return; none may remain for a document that is
        // saved.
        if (kind == u"ZWROT")
            QCOMPARE(
                committed(QStringLiteral("SELECT COUNT(*) FROM WYDP_ZWROT WHERE ZWROT_WYD_PK = %1").arg(key)),
                0);
        // Multiplied by 100 to compare a whole number: 6.5 becomes 650.
        if (kind == u"PRZYJECIE")
            QCOMPARE(committed(QStringLiteral(
                                   "SELECT CAST(CENA_ZAKUPU * 100 AS INTEGER) FROM WYDP WHERE WYD_PK = %1")
                                   .arg(key)),
                     650);
    }

    // Each kind shows its own line editors with their labels and no label of a hidden one: the
    // rental its price list, rental quantity (with the list's unit) and rental price; the purchase
    // correction names its quantity; the liquidation names its header fields.
    void lineEditorsByKind_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("quantityLabel");
        QTest::newRow("issue") << "WYDANIE" << QStringList{"ROZCHOD"} << "Rozchód  ";
        QTest::newRow("receipt") << "PRZYJECIE" << QStringList{"PRZYCHOD", "CENA_ZAKUPU"} << "";
        QTest::newRow("rental") << "WYNAJEM" << QStringList{"ROZCHOD", "CENNIK", "NAJEM_ILOSC", "NAJEM_CENA"}
                                << "Rozchód  ";
        QTest::newRow("purchase correction")
            << "KOREKTA_ZAKUPU" << QStringList{"ROZCHOD"} << "Korekta (wycofanie)  ";
        QTest::newRow("liquidation") << "LIKWIDACJA" << QStringList{"ROZCHOD"} << "Rozchód  ";
    }
    void lineEditorsByKind()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, shown);
        QFETCH(QString, quantityLabel);
        QPointer<ui::TfrmWyd> screen = open(kind.toLatin1().constData());
        const auto labelOf = [&screen](QWidget* field) -> QLabel* {
            for (QLabel* l : screen->findChildren<QLabel*>())
                if (l->buddy() == field)
                    return l;
            return nullptr;
        };
        if (kind == u"LIKWIDACJA") {
            QCOMPARE(labelOf(screen->control(QStringLiteral("NR_PRZYCHODU")))->text(),
                     QStringLiteral("Nr LT lub innego dokumentu"));
            QCOMPARE(labelOf(screen->control(QStringLiteral("CEL")))->text(),
                     QStringLiteral("Powód likwidacji  "));
            QVERIFY(!labelOf(screen->control(QStringLiteral("TERMIN")))->isVisibleTo(screen));
        } else if (kind == u"PRZYJECIE") {
            pickPerson(screen);
        } else {
            QVERIFY(!labelOf(screen->control(QStringLiteral("NR_PRZYCHODU")))->isVisibleTo(screen));
            typeParty(screen, QStringLiteral("KOWALSKI"));
        }
        QVERIFY(screen->goToPage(3));
        for (const char* c : {"ROZCHOD", "PRZYCHOD", "CENA_ZAKUPU", "CENNIK", "NAJEM_ILOSC", "NAJEM_CENA"}) {
            const QString column = QString::fromLatin1(c);
            QWidget* field = column == u"CENNIK" ? screen->priceListBox() : screen->control(column);
            QLabel* label = labelOf(field);
            QVERIFY2(label, c);
            QCOMPARE(field->isVisibleTo(screen), shown.contains(column));
            QCOMPARE(label->isVisibleTo(screen), shown.contains(column));
        }
        QCOMPARE(screen->rentalUnitLabel()->isVisibleTo(screen), kind == u"WYNAJEM");
        if (!quantityLabel.isEmpty())
            QCOMPARE(labelOf(screen->control(QStringLiteral("ROZCHOD")))->text(), quantityLabel);
        discard(screen);
    }

    // Rental lines are priced from the price list of the lines: the party's list at first, then
    // the list chosen in "Cennik  "; a list without the tool prices it 0. The unit of the list
    // stands beside "Ilość  ". The saved lines keep their rental columns.
    void rentalPrices()
    {
        int listA = 0;
        int listB = 0;
        int listC = 0;
        {
            test::DocumentFixture f(tr());
            const int day = f.rentalUnit(QStringLiteral("DOBA"));
            const int week = f.rentalUnit(QStringLiteral("TYDZIEŃ"));
            listA = f.priceList(QStringLiteral("CENNIK A"), day);
            listB = f.priceList(QStringLiteral("CENNIK B"), week);
            listC = f.priceList(QStringLiteral("CENNIK C"), day);
            f.rentalPrice(listA, m_drill, "12.5");
            f.rentalPrice(listA, m_mill, "20");
            f.rentalPrice(listB, m_drill, "60");
            f.setPartyPriceList(m_person, listA);
            tr().commit();
        }
        QPointer<ui::TfrmWyd> screen = open("WYNAJEM");
        typeParty(screen, QStringLiteral("KOWALSKI"));
        QCOMPARE(screen->priceList().toInt(), listA);
        QVERIFY(screen->goToPage(3));
        QComboBox* lists = screen->priceListBox();
        QVERIFY(lists->isVisibleTo(screen));
        QCOMPARE(lists->currentText(), QStringLiteral("CENNIK A (DOBA)"));
        QCOMPARE(screen->rentalUnitLabel()->text(), QStringLiteral("DOBA"));
        QVERIFY(screen->rentalUnitLabel()->isVisibleTo(screen));
        db::Dataset* lines = screen->datasets().qrWydP;

        // A tool picked: one piece, priced from the party's list, posted; "Ilość  " is next.
        scanWhenPicked(screen, code(m_drill));
        QVERIFY(screen->addLine());
        QCOMPARE(lines->state(), State::Browse);
        QCOMPARE(dec(lines, "ROZCHOD"), Decimal::fromInt(1));
        QCOMPARE(dec(lines, "NAJEM_CENA"), test::DocumentFixture::d("12.5"));
        QCOMPARE(lines->value(QStringLiteral("NAJEM_CENY_PK")).toInt(), listA);
        QCOMPARE(screen->focusWidget(), screen->control(QStringLiteral("NAJEM_ILOSC")));
        QTest::keyClicks(screen->focusWidget(), QStringLiteral("3"));
        QTest::keyClick(screen->focusWidget(), Qt::Key_Return);
        QCOMPARE(lines->state(), State::Browse);
        QCOMPARE(dec(lines, "NAJEM_ILOSC"), Decimal::fromInt(3));
        QCOMPARE(screen->focusWidget(), screen->button(QStringLiteral("btnDodaj")));

        // Another list chosen: the line is priced from it and shows its unit.
        lists->setFocus();
        QTest::keyClick(lists, Qt::Key_Down);
        QCOMPARE(lists->currentText(), QStringLiteral("CENNIK B (TYDZIEŃ)"));
        QCOMPARE(screen->rentalUnitLabel()->text(), QStringLiteral("TYDZIEŃ"));
        QCOMPARE(lines->state(), State::Browse);
        QCOMPARE(dec(lines, "NAJEM_CENA"), Decimal::fromInt(60));
        QCOMPARE(lines->value(QStringLiteral("NAJEM_CENY_PK")).toInt(), listB);
        // A list without the tool: price 0, and the line keeps the list it had.
        QTest::keyClick(lists, Qt::Key_Down);
        QCOMPARE(screen->priceList().toInt(), listC);
        QCOMPARE(screen->rentalUnitLabel()->text(), QStringLiteral("DOBA"));
        QCOMPARE(dec(lines, "NAJEM_CENA"), Decimal::fromInt(0));
        QCOMPARE(lines->value(QStringLiteral("NAJEM_CENY_PK")).toInt(), listB);
        QTest::keyClick(lists, Qt::Key_Up);
        QCOMPARE(dec(lines, "NAJEM_CENA"), Decimal::fromInt(60));
        const int drillLine = lines->keyValue().toInt();

        // The next tool takes the list now chosen (no price there), then its own list.
        scanWhenPicked(screen, code(m_mill));
        QVERIFY(screen->addLine());
        QCOMPARE(lines->value(QStringLiteral("NARZ_PK")).toInt(), m_mill);
        QCOMPARE(dec(lines, "NAJEM_CENA"), Decimal::fromInt(0));
        QVERIFY(lines->value(QStringLiteral("NAJEM_CENY_PK")).isNull()); // no list priced it yet
        QTest::keyClick(lists, Qt::Key_Up);
        QCOMPARE(screen->priceList().toInt(), listA);
        QCOMPARE(lines->value(QStringLiteral("NARZ_PK")).toInt(), m_mill);
        QCOMPARE(dec(lines, "NAJEM_CENA"), Decimal::fromInt(20));
        QVERIFY(lines->locateKey(drillLine));
        QCOMPARE(dec(lines, "NAJEM_CENA"), Decimal::fromInt(60)); // the other line keeps its price
        QCOMPARE(lines->value(QStringLiteral("CENNIK")).toString(), QStringLiteral("CENNIK B"));
        QCOMPARE(lines->value(QStringLiteral("JM2")).toString(), QStringLiteral("TYDZIEŃ"));

        const int key = screen->newDocumentKey().toInt();
        screen->ok();
        QVERIFY2(!screen || !screen->isVisible(), qPrintable(m_messages.texts().join(u'|')));
        QCOMPARE(committedText(QStringLiteral("SELECT RODZAJ FROM WYD WHERE WYD_PK = %1").arg(key)),
                 QStringLiteral("Y"));
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1 AND NARZ_PK = %2 AND "
                                          "ROZCHOD = 1 AND NAJEM_ILOSC = 3 AND NAJEM_CENA = 60 AND "
                                          "NAJEM_CENY_PK = %3")
                               .arg(key)
                               .arg(m_drill)
                               .arg(listB)),
                 1);
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1 AND NARZ_PK = %2 AND "
                                          "ROZCHOD = 1 AND NAJEM_ILOSC = 1 AND NAJEM_CENA = 20 AND "
                                          "NAJEM_CENY_PK = %3")
                               .arg(key)
                               .arg(m_mill)
                               .arg(listA)),
                 1);
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM NAJEM_UMOWY WHERE WYD_PK = %1 AND KAUCJA = 0 "
                                          "AND NUMER_UMOWY = 1")
                               .arg(key)),
                 1);
    }

    // A saved rental shown again prices its lines from its party's list; choosing a list reprices
    // the current line and an empty deposit becomes 0; OK keeps the number.
    void savedRentalRepriced()
    {
        int listA = 0;
        int rental = 0;
        {
            test::DocumentFixture f(tr());
            const int day = f.rentalUnit(QStringLiteral("DOBA"));
            listA = f.priceList(QStringLiteral("CENNIK A"), day);
            // Has no price for the drill, so choosing it must give 0 and choosing A again must
            // bring 12.5 back.
            f.priceList(QStringLiteral("CENNIK B"), day);
            f.rentalPrice(listA, m_drill, "12.5");
            f.setPartyPriceList(m_person, listA);
            rental = f.document("WYNAJEM", 1, m_person, QDate::currentDate(), 1);
            f.line(rental, m_drill, "0", "1", "5");
            // The contract is stored without a deposit, to see the empty value turned into 0
            // later.
            f.contract(rental, std::nullopt);
            tr().commit();
        }
        QPointer<ui::TfrmWyd> screen = open("WYNAJEM", DocumentAccess{true, true, true, {}});
        QCOMPARE(screen->datasets().qrWyd->keyValue().toInt(), rental);
        QVERIFY(screen->goToPage(3));
        // The box stands on the party's list although the stored line was made without one.
        QCOMPARE(screen->priceList().toInt(), listA);
        QComboBox* lists = screen->priceListBox();
        QVERIFY(lists->isEnabled());
        db::Dataset* lines = screen->datasets().qrWydP;
        QTest::keyClick(lists, Qt::Key_Down);
        QCOMPARE(lists->currentText(), QStringLiteral("CENNIK B (DOBA)"));
        QCOMPARE(dec(lines, "NAJEM_CENA"), Decimal::fromInt(0));
        QTest::keyClick(lists, Qt::Key_Up);
        QCOMPARE(lines->state(), State::Browse);
        QCOMPARE(dec(lines, "NAJEM_CENA"), test::DocumentFixture::d("12.5"));
        // Checked before OK: the deposit is already filled in on the screen, and the committed 0
        // follows below.
        QVERIFY(!screen->datasets().qrNajem_Umowy->value(QStringLiteral("KAUCJA")).isNull());
        screen->ok();
        QVERIFY2(!screen || !screen->isVisible(), qPrintable(m_messages.texts().join(u'|')));
        QCOMPARE(
            committed(QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1 AND NAJEM_CENA = 12.5 AND "
                                     "NAJEM_CENY_PK = %2")
                          .arg(rental)
                          .arg(listA)),
            1);
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM NAJEM_UMOWY WHERE WYD_PK = %1 AND KAUCJA = 0")
                               .arg(rental)),
                 1);
        // Saving again must not give the document a new number: it keeps 1.
        QCOMPARE(committed(QStringLiteral("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1").arg(rental)), 1);
    }

    // "&Utwórz wydanie" turns the saved reservation into an issue at once (committed), prints it
    // as an issue and the reservation list no longer shows it.
    void issueFromReservation()
    {
        int reservation = 0;
        {
            test::DocumentFixture f(tr());
            reservation = f.document("REZERWACJA", 1, m_person, QDate::currentDate(), 1);
            f.line(reservation, m_drill, "0", "2", "5");
            tr().commit();
        }
        QList<std::pair<int, QString>> printed;
        QPointer<ui::TfrmWyd> screen = open("REZERWACJA");
        screen->setPrintHandler([&printed](ui::TfrmWyd&, const QList<db::documents::Printout>& printouts) {
            for (const auto& p : printouts)
                printed.append({p.wydPk, p.kindName});
        });
        db::Dataset* h = screen->datasets().qrWyd;
        // The reservation started at opening is dropped; the saved one is shown.
        screen->updateBar()->action(ui::UpdateBar::Cancel)->trigger();
        QCOMPARE(h->state(), State::Browse);
        QCOMPARE(h->keyValue().toInt(), reservation);
        QPushButton* create = screen->button(QStringLiteral("btnCreateWyd"));
        QVERIFY(create->isVisibleTo(screen));
        QVERIFY(create->isEnabled());
        QTest::mouseClick(create, Qt::LeftButton);
        QCOMPARE(printed, (QList<std::pair<int, QString>>{{reservation, QStringLiteral("WYDANIE")}}));
        const QString stored =
            QStringLiteral("SELECT TRIM(W.RODZAJ) || '/' || W.DOKUMENT || '/' || TRIM(R.RODZAJ) FROM WYD W "
                           "JOIN RODZAJ_DOK R "
                           "ON R.RODZAJ_DOK_PK = W.RODZAJ_DOK_PK WHERE W.WYD_PK = %1")
                .arg(reservation);
        QCOMPARE(committedText(stored), QStringLiteral("W/1/W"));
        QVERIFY(!h->locateKey(reservation));
        QVERIFY(screen->isVisible());
        discard(screen);
        QCOMPARE(committedText(stored), QStringLiteral("W/1/W")); // Cancel does not take it back
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(reservation)),
                 1);
    }

    // Deleting a saved document asks its question: Yes takes the lines and the header away (for
    // good with OK), No keeps both.
    void deleteDocument_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void deleteDocument()
    {
        QFETCH(bool, yes);
        int saved = 0;
        {
            test::DocumentFixture f(tr());
            saved = f.document("WYDANIE", 1, m_person, QDate::currentDate(), 1);
            f.line(saved, m_drill, "0", "2", "5");
            f.line(saved, m_mill, "0", "1", "8");
            tr().commit();
        }
        QPointer<ui::TfrmWyd> screen = open("WYDANIE", DocumentAccess{true, true, true, {}});
        db::Dataset* h = screen->datasets().qrWyd;
        QCOMPARE(h->keyValue().toInt(), saved);
        // The answer has to be waiting before the delete action is triggered, because the question
        // comes at once.
        m_messages.answer(yes ? Answer::Yes : Answer::No);
        screen->updateBar()->action(ui::UpdateBar::Delete)->trigger();
        QCOMPARE(m_messages.last().text, QString::fromUtf8(db::documents::kDeleteDocumentQuestion));
        QCOMPARE(m_messages.last().caption, QStringLiteral("Usuwanie dokumentu"));
        QCOMPARE(m_messages.unexpected(), 0);
        const QString header = QStringLiteral("SELECT COUNT(*) FROM WYD WHERE WYD_PK = %1").arg(saved);
        const QString lines = QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(saved);
        if (yes) {
            QVERIFY(!h->locateKey(saved));
            // The row has left the screen but is still committed; until OK the deletion could be
            // given up.
            QCOMPARE(committed(header), 1); // not before OK
            screen->ok();
            QVERIFY2(!screen || !screen->isVisible(), qPrintable(m_messages.texts().join(u'|')));
            QCOMPARE(committed(header), 0);
            QCOMPARE(committed(lines), 0);
            // The 2 issued drills are back in stock, so it stands at 10 again.
            QCOMPARE(committed(QStringLiteral("SELECT CAST(STAN_AKT AS INTEGER) FROM NARZ WHERE NARZ_PK = %1")
                                   .arg(m_drill)),
                     10);
        } else {
            QCOMPARE(h->keyValue().toInt(), saved);
            // After No the document must still work as before, so its lines are opened and it is
            // saved with OK.
            QVERIFY(screen->goToPage(3));
            QCOMPARE(screen->datasets().qrWydP->rowCount(), 2);
            screen->ok();
            QVERIFY(!screen || !screen->isVisible());
            QCOMPARE(committed(header), 1);
            QCOMPARE(committed(lines), 2);
        }
    }

    // Deleting a rental asks the rental question; Yes removes its invoices with their lines, its
    // contract, its lines and the header, and nothing of another rental.
    void deleteRental()
    {
        int kept = 0;
        int rental = 0;
        {
            test::DocumentFixture f(tr());
            kept = f.document("WYNAJEM", 1, m_person, QDate::currentDate().addDays(-1), 1);
            f.line(kept, m_mill, "0", "1", "8");
            f.contract(kept);
            f.rentalInvoice(kept, m_person, m_mill);
            rental = f.document("WYNAJEM", 1, m_person, QDate::currentDate(), 1);
            f.line(rental, m_drill, "0", "2", "5");
            f.contract(rental);
            f.rentalInvoice(rental, m_person, m_drill, false);
            f.rentalInvoice(rental, m_person, m_drill, false);
            tr().commit();
        }
        QPointer<ui::TfrmWyd> screen = open("WYNAJEM", DocumentAccess{true, true, true, {}});
        QCOMPARE(screen->datasets().qrWyd->keyValue().toInt(), rental);
        m_messages.answer(Answer::Yes);
        screen->updateBar()->action(ui::UpdateBar::Delete)->trigger();
        QCOMPARE(m_messages.last().text, QString::fromUtf8(db::documents::kDeleteRentalQuestion));
        QVERIFY(m_messages.last().text.startsWith(QStringLiteral("Czy na pewno chcesz wykasować tą umowe?")));
        QCOMPARE(m_messages.last().caption, QStringLiteral("Usuwanie umowy wynajmu"));
        screen->ok();
        QVERIFY2(!screen || !screen->isVisible(), qPrintable(m_messages.texts().join(u'|')));
        for (const auto& [doc, left] : {std::pair{rental, 0}, std::pair{kept, 1}}) {
            QCOMPARE(
                committed(QStringLiteral("SELECT COUNT(*) FROM FA_PO WHERE FA_PK IN (SELECT FA_PK FROM FA_FA "
                                         "WHERE WYD_PK = %1)")
                              .arg(doc)),
                left);
            QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM FA_FA WHERE WYD_PK = %1").arg(doc)),
                     left);
            QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM NAJEM_UMOWY WHERE WYD_PK = %1").arg(doc)),
                     left);
            QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(doc)), left);
            QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYD WHERE WYD_PK = %1").arg(doc)), left);
        }
        QCOMPARE(committed("SELECT COUNT(*) FROM FA_PO"), 1);
    }

    // A rental billed on a numbered invoice is refused with the reason (deleting it took the tax
    // invoice along and left a gap in its series); nothing is deleted.
    void deleteInvoicedRentalRefused()
    {
        int rental = 0;
        int invoice = 0;
        {
            test::DocumentFixture f(tr());
            rental = f.document("WYNAJEM", 1, m_person, QDate::currentDate(), 1);
            f.line(rental, m_drill, "0", "2", "5");
            f.contract(rental);
            invoice = f.rentalInvoice(rental, m_person, m_drill);
            tr().commit();
        }
        QPointer<ui::TfrmWyd> screen = open("WYNAJEM", DocumentAccess{true, true, true, {}});
        QCOMPARE(screen->datasets().qrWyd->keyValue().toInt(), rental);
        m_messages.answer(Answer::Yes);
        screen->updateBar()->action(ui::UpdateBar::Delete)->trigger();
        QVERIFY2(
            m_messages.texts().join(u'|').contains(QString::fromUtf8(stelmar::documents::kInvoicedRentalKept)
                                                       .arg(QString("FV %1").arg(invoice))),
            qPrintable(m_messages.texts().join(u'|')));
        QCOMPARE(screen->datasets().qrWyd->keyValue().toInt(), rental);
        screen->ok();
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYD WHERE WYD_PK = %1").arg(rental)), 1);
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM FA_FA WHERE WYD_PK = %1").arg(rental)), 1);
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(rental)), 1);
    }

    // A saved reservation or purchase correction cannot be changed, even by an operator holding
    // every right: neither its header nor its lines.
    void savedReadOnly_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("reservation") << "REZERWACJA";
        QTest::newRow("purchase correction") << "KOREKTA_ZAKUPU";
    }
    void savedReadOnly()
    {
        QFETCH(QString, kind);
        int saved = 0;
        {
            test::DocumentFixture f(tr());
            saved = f.document(kind.toLatin1().constData(), 1, m_person, QDate::currentDate(), 1);
            f.line(saved, m_drill, "0", "2", "5");
            tr().commit();
        }
        QList<int> everyRight;
        for (int right = 1; right <= 24; ++right)
            everyRight << right;
        operatorWith("ZOFIA", everyRight);
        QPointer<ui::TfrmWyd> screen =
            open(kind.toLatin1().constData(), DocumentAccess{true, true, true, {}});
        db::Dataset* h = screen->datasets().qrWyd;
        QCOMPARE(h->keyValue().toInt(), saved);
        QVERIFY(!screen->mayEdit());
        // The update bar's Edit and a double click on the list leave it browsed.
        screen->updateBar()->action(ui::UpdateBar::Edit)->trigger();
        QCOMPARE(h->state(), State::Browse);
        screen->pages()->setCurrentIndex(0);
        ui::DataGrid* grid = screen->headerGrid();
        const QRect cell = grid->visualRect(grid->model()->index(h->currentRow(), 0));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(h->state(), State::Browse);
        QVERIFY(!screen->pickParty());
        screen->pages()->setCurrentIndex(1);
        QWidget* comment = screen->control(QStringLiteral("CEL"));
        comment->setFocus();
        QTest::keyClicks(comment, QStringLiteral("ZMIANA"));
        QCOMPARE(h->state(), State::Browse);
        QVERIFY(h->value(QStringLiteral("CEL")).toString().isEmpty());
        // Its lines.
        QVERIFY(screen->goToPage(3));
        db::Dataset* lines = screen->datasets().qrWydP;
        QCOMPARE(lines->rowCount(), 1);
        QVERIFY(!screen->button(QStringLiteral("btnDodaj"))->isVisibleTo(screen));
        QVERIFY(!lines->canInsert());
        QVERIFY(!lines->canEdit());
        QVERIFY(!lines->canDelete());
        QVERIFY(!screen->addLine());
        auto* quantity = qobject_cast<QLineEdit*>(screen->control(QStringLiteral("ROZCHOD")));
        quantity->setFocus();
        quantity->selectAll();
        QTest::keyClicks(quantity, QStringLiteral("5"));
        QTest::keyClick(quantity, Qt::Key_Return);
        QCOMPARE(lines->state(), State::Browse);
        QCOMPARE(dec(lines, "ROZCHOD"), Decimal::fromInt(2));
        m_messages.answer(Answer::Yes);
        QVERIFY(!screen->deleteLine());
        discard(screen);
        QCOMPARE(committed(QStringLiteral("SELECT CAST(SUM(ROZCHOD) AS INTEGER) FROM WYDP WHERE WYD_PK = %1")
                               .arg(saved)),
                 2);
        QCOMPARE(
            committedText(QStringLiteral("SELECT COALESCE(CEL, '') FROM WYD WHERE WYD_PK = %1").arg(saved)),
            QString());
    }

    // A tool record deleted by another workstation while the document is being made: the
    // operator is told, nothing is added and the screen goes on (picked but deleted before it
    // became a line; deleted while its quantity was typed).
    void toolDeletedMeanwhile_data()
    {
        QTest::addColumn<bool>("whilePicking");
        QTest::newRow("while picking") << true;
        QTest::newRow("while typing the quantity") << false;
    }
    void toolDeletedMeanwhile()
    {
        QFETCH(bool, whilePicking);
        int fresh = 0;
        {
            test::DocumentFixture f(tr());
            // A tool without any receipt, so no stored line stands in the way of deleting it. A
            // receipt document can still take it, because that needs no stock.
            fresh = f.tool(1, QStringLiteral("KLUCZ NOWY"));
            tr().commit();
        }
        const QString remove = QStringLiteral("DELETE FROM NARZ WHERE NARZ_PK = %1").arg(fresh);
        QPointer<ui::TfrmWyd> screen = open("PRZYJECIE");
        pickPerson(screen);
        QVERIFY(screen->goToPage(3));
        db::Dataset* lines = screen->datasets().qrWydP;
        if (whilePicking) {
            screen->toolPicker()->aboutToShow = [this, fresh, remove](ui::TfrmMoja* dialog) {
                QTimer::singleShot(0, dialog, [this, dialog, fresh, remove] {
                    auto* picker = static_cast<ui::TfrmDictonary*>(dialog);
                    QLineEdit* filter = picker->list()->filterEdit();
                    // The code is typed while the tool still exists, so its row is in the list. It
                    // is deleted elsewhere before Enter, and the picker therefore confirms a
                    // record that is gone.
                    QTest::keyClicks(filter, code(fresh));
                    elsewhere(remove);
                    QTest::keyClick(filter, Qt::Key_Return);
                    if (picker->isVisible())
                        picker->cancel();
                });
            };
            QVERIFY(!screen->addLine());
        } else {
            // The helper types the quantity and leaves the receipt's line open at the price, which
            // is the moment the tool disappears.
            QVERIFY(addLine(screen, fresh, "2"));
            QCOMPARE(lines->state(), State::Insert);
            elsewhere(remove);
            auto* price = qobject_cast<QLineEdit*>(screen->focusWidget());
            QCOMPARE(price, qobject_cast<QLineEdit*>(screen->control(QStringLiteral("CENA_ZAKUPU"))));
            QTest::keyClicks(price, QStringLiteral("3"));
            // Enter posts the line, and this is where the lost tool must be noticed.
            QTest::keyClick(price, Qt::Key_Return);
        }
        QCOMPARE(m_messages.last().text,
                 QStringLiteral("Wybrane narzędzie nie istnieje w kartotece narzędziowej, "
                                "więc pozycja nie może zostać dodana!"));
        QCOMPARE(lines->state(), State::Browse);
        // Both ways end alike: the open line is dropped, and no unfinished row is left to block
        // the next one.
        QCOMPARE(lines->rowCount(), 0);
        QVERIFY(screen->isVisible());
        // The document goes on with another tool.
        QVERIFY(addLine(screen, m_drill, "1"));
        // The helper ends in the price editor of a receipt; one more Enter takes the price as it
        // is and posts the line.
        QTest::keyClick(screen->focusWidget(), Qt::Key_Return);
        QCOMPARE(lines->rowCount(), 1);
        const int key = screen->newDocumentKey().toInt();
        screen->ok();
        QVERIFY2(!screen || !screen->isVisible(), qPrintable(m_messages.texts().join(u'|')));
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(key)), 1);
    }

    // A save the database refuses leaves the screen open with the document as typed and the error
    // shown; nothing is committed, and OK saves it once the database accepts it.
    void failedSaveKeepsDocument()
    {
        // The trigger refuses updates of NARZ as long as TST_BLOKADA holds a row. A test can thus
        // switch the failure on and off from another connection, without touching the screen.
        for (const char* ddl :
             {"CREATE TABLE TST_BLOKADA (X INTEGER)", "CREATE EXCEPTION TST_ZABLOKOWANE 'Stany zablokowane'",
              "CREATE TRIGGER TST_NARZ_BU FOR NARZ BEFORE UPDATE AS BEGIN "
              "IF (EXISTS (SELECT 1 FROM TST_BLOKADA)) THEN EXCEPTION TST_ZABLOKOWANE; END"}) {
            // Each statement is committed before the next one, because Firebird puts such changes
            // into effect at the commit, and the trigger refers to the table and the exception
            // made before it.
            db::Statement(tr(), QString::fromLatin1(ddl)).execute();
            tr().commit();
        }
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        typeParty(screen, QStringLiteral("KOWALSKI"));
        QVERIFY(addLine(screen, m_drill, "2"));
        QVERIFY(addLine(screen, m_mill, "1"));
        const int key = screen->newDocumentKey().toInt();
        // Switched on after the lines are entered, so that the save is what meets the refusal.
        elsewhere(QStringLiteral("INSERT INTO TST_BLOKADA (X) VALUES (1)"));
        screen->ok();
        QVERIFY(screen && screen->isVisible());
        QCOMPARE(m_messages.last().kind, Messages::Kind::Error);
        QVERIFY2(m_messages.last().text.startsWith(QStringLiteral("Nie udało się zapisać dokumentu!")),
                 qPrintable(m_messages.last().text));
        // The operator must see the database's own reason and not just the general sentence in
        // front of it.
        QVERIFY(m_messages.last().text.contains(QStringLiteral("Stany zablokowane")));
        db::Dataset* h = screen->datasets().qrWyd;
        QCOMPARE(h->keyValue().toInt(), key);
        QCOMPARE(screen->partyEdit()->text(), QStringLiteral("KOWALSKI JAN"));
        QCOMPARE(screen->datasets().qrWydP->rowCount(), 2);
        QVERIFY(screen->okButton()->isEnabled());
        // Neither header nor lines may be committed: a save that fails halfway must leave nothing
        // behind for others to see.
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYD WHERE WYD_PK = %1").arg(key)), 0);
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(key)), 0);
        test::DocumentFixture f(tr());
        // Read in the screen's own transaction: no number from the failed attempt is left there
        // either.
        QVERIFY(f.value(QStringLiteral("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1").arg(key)).isNull());
        // Accepted again: saved as typed.
        elsewhere(QStringLiteral("DELETE FROM TST_BLOKADA"));
        // The same screen saves without anything being typed again, so the document really
        // survived the failure.
        screen->ok();
        QVERIFY2(!screen || !screen->isVisible(), qPrintable(m_messages.texts().join(u'|')));
        // The refused attempt has used up no number; the document still becomes the first one.
        QCOMPARE(committed(QStringLiteral("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1").arg(key)), 1);
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(key)), 2);
        QCOMPARE(
            committed(
                QStringLiteral("SELECT CAST(STAN_AKT AS INTEGER) FROM NARZ WHERE NARZ_PK = %1").arg(m_drill)),
            8);
    }

    // With value records a scanned tool whose quantity is more than its lot holds is issued from
    // its lots oldest first; a lot chosen by hand stays that lot and the quantity is refused.
    void scannedToolFromLotsOldestFirst()
    {
        test::DocumentFixture f(tr());
        const int cutter = f.tool(1, QStringLiteral("NÓŻ TOKARSKI"), false, "3");
        const int older = f.receipt(1, cutter, "2", "3", QDate::currentDate().addDays(-20));
        const int newer = f.receipt(1, cutter, "30", "4", QDate::currentDate().addDays(-10));
        tr().commit();
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        typeParty(screen, QStringLiteral("KOWALSKI"));
        QVERIFY(screen->goToPage(3));
        // By hand: the older lot's row chosen in the list.
        screen->toolPicker()->aboutToShow = [older](ui::TfrmMoja* picker) {
            QTimer::singleShot(0, picker, [picker, older] {
                db::Dataset* ds = toolList(picker)->dataset();
                ds->fetchAll();
                for (int row = 0; row < ds->rowCount(); ++row)
                    if (ds->value(row, QStringLiteral("WYDP_PK_ZAKUP")).toInt() == older)
                        ds->moveTo(row);
                picker->ok();
            });
        };
        QVERIFY(screen->addLine());
        db::Dataset* lines = screen->datasets().qrWydP;
        QCOMPARE(lines->value(QStringLiteral("WYDP_PK_ZAKUP")).toInt(), older);
        auto* q = qobject_cast<QLineEdit*>(screen->focusWidget());
        QVERIFY(q);
        q->selectAll();
        QTest::keyClicks(q, QStringLiteral("5"));
        QTest::keyClick(q, Qt::Key_Return);
        QCOMPARE(m_messages.last().text, QString::fromUtf8(documents::kIssueQuantityRefusal));
        QCOMPARE(dec(lines, "ROZCHOD"), Decimal::fromInt(1));
        QTest::keyClick(screen->focusWidget(), Qt::Key_Return);
        QCOMPARE(lines->state(), State::Browse);
        // Scanned: 31 is more than either lot holds (1 and 30), so both give, the older first.
        QVERIFY(addLine(screen, cutter, "31"));
        QCOMPARE(lines->state(), State::Browse);
        const int doc = screen->newDocumentKey().toInt();
        test::DocumentFixture g(tr());
        const auto taken = [&](int lot) {
            return g.decimal(
                QStringLiteral("SELECT COALESCE(SUM(ROZCHOD), 0) FROM WYDP WHERE WYD_PK = %1 AND "
                               "WYDP_PK_ZAKUP = %2")
                    .arg(doc)
                    .arg(lot));
        };
        QCOMPARE(taken(older), Decimal::fromInt(2));
        QCOMPARE(taken(newer), Decimal::fromInt(30));
        QCOMPARE(
            g.decimal(QStringLiteral("SELECT CENA_ZAKUPU FROM WYDP WHERE WYD_PK = %1 AND WYDP_PK_ZAKUP = %2 "
                                     "AND ROZCHOD = 30")
                          .arg(doc)
                          .arg(newer)),
            Decimal::fromInt(4));
        screen->ok();
        QVERIFY2(!screen || !screen->isVisible(), qPrintable(m_messages.texts().join(u'|')));
        QCOMPARE(
            committed(
                QStringLiteral("SELECT CAST(STAN_AKT AS INTEGER) FROM NARZ WHERE NARZ_PK = %1").arg(cutter)),
            0);
    }

    // Enter goes from field to field, never onto a button (where the next Enter would open the
    // employee list and take its first row): what is typed after Enter in "Data" goes into the
    // next field, not onto the date. "Koszt uboczny" reads in złoty.
    void enterGoesFromFieldToField()
    {
        QPointer<ui::TfrmWyd> screen = open("PRZYJECIE");
        QWidget* date = screen->control(QStringLiteral("DATA"));
        date->setFocus();
        const QDate before = screen->datasets().qrWyd->value(QStringLiteral("DATA")).toDate();
        key(Qt::Key_Return);
        QWidget* next = screen->focusWidget();
        QVERIFY(next && next != date);
        QVERIFY2(!qobject_cast<QAbstractButton*>(next), qPrintable(next->objectName()));
        key(Qt::Key_Return);
        QVERIFY2(!qobject_cast<QAbstractButton*>(screen->focusWidget()),
                 qPrintable(screen->focusWidget()->objectName()));
        screen->control(QStringLiteral("NR_PRZYCHODU"))->setFocus();
        type(QStringLiteral("FV 12/2026"));
        key(Qt::Key_Return);
        QCOMPARE(screen->datasets().qrWyd->value(QStringLiteral("DATA")).toDate(), before);
        QCOMPARE(screen->datasets().qrWyd->value(QStringLiteral("NR_PRZYCHODU")).toString(),
                 QStringLiteral("FV 12/2026"));
        QVERIFY2(!qobject_cast<QAbstractButton*>(screen->focusWidget()),
                 qPrintable(screen->focusWidget()->objectName()));
        QCOMPARE(m_messages.count(), 0); // no picker opened, nothing asked
        const QString cost =
            qobject_cast<QLineEdit*>(screen->control(QStringLiteral("KOSZT_UBOCZNY")))->text();
        QVERIFY2(cost.endsWith(QStringLiteral(" zł")) && cost.startsWith(u'0'), qPrintable(cost));
        discard(screen);
    }

    // The counter used in every order of keys: each row is a key sequence typed into the real
    // widgets and what it must leave in the database. Steps: "party" (the employee's name and
    // Enter), "F2:D" / "F2:M" / "F2:-" (F2 with the scanner reading the drill, the mill, or the
    // picker closed), "dodaj:-" (the "Dodaj" button, picker closed), "type:X" (X typed over the
    // focused field), "enter", "tab" (never onto a button), "post" (the update bar's post), "page:N", "shot"
    // (a screenshot with STELMAR_SCREENSHOT_DIR set), "older" (another saved document made current), "ok"
    // (the OK button), "F10", "esc", "yes" / "no" (the next question's answer).
    void keyPaths_data()
    {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("confirm"); // AUTORYZACJA "T" with this badge, "none": refused
        QTest::addColumn<int>("documents");   // new numbered issues committed afterwards
        QTest::addColumn<int>("drill");       // pieces of the drill on the new document
        QTest::addColumn<int>("mill");
        QTest::addColumn<int>("cutter");      // of a tool in two lots, 2 old pieces and 30 newer ones
        QTest::addColumn<QString>("message"); // a message that must have been shown
        const QString low = QString::fromUtf8(documents::kIssueQuantityRefusal);
        QTest::newRow("typed quantity taken by F2") << "party F2:D type:3 F2:- ok"
                                                    << "" << 1 << 3 << 0 << 0 << "";
        QTest::newRow("typed quantity taken by a page change") << "party F2:D type:4 page:1 ok"
                                                               << "" << 1 << 4 << 0 << 0 << "";
        QTest::newRow("typed quantity taken by OK") << "party F2:D type:5 ok"
                                                    << "" << 1 << 5 << 0 << 0 << "";
        QTest::newRow("9 of 2 through the bar's post") << "party F2:M type:9 post shot ok"
                                                       << "" << 1 << 0 << 1 << 0 << low;
        QTest::newRow("9 of 2 through Dodaj") << "party F2:M type:9 dodaj:- ok"
                                              << "" << 1 << 0 << 1 << 0 << low;
        QTest::newRow("-3 through Dodaj, thrown away")
            << "party F2:D type:-3 dodaj:- yes esc"
            << "" << 0 << 0 << 0 << 0 << "Ilość nie może być ujemna!";
        QTest::newRow("0 is not dropped silently")
            << "party F2:D type:0 enter shot type:2 enter ok"
            << "" << 1 << 2 << 0 << 0 << QString::fromUtf8(documents::kZeroQuantity);
        QTest::newRow("F10 on the header page is confirmed") << "party F2:D enter page:1 F10"
                                                             << "none" << 0 << 0 << 0 << 0 << "";
        QTest::newRow("F10 on the header page, badge stored") << "party F2:D enter page:1 F10"
                                                              << "CARD01" << 1 << 1 << 0 << 0 << "";
        QTest::newRow("OK with an older document current") << "party F2:D type:2 enter older ok"
                                                           << "" << 1 << 2 << 0 << 0 << "";
        QTest::newRow("Esc asks, Nie keeps the document")
            << "party F2:D enter no esc ok"
            << "" << 1 << 1 << 0 << 0 << "Czy na pewno chcesz pominąć wprowadzone zmiany?";
        QTest::newRow("two Enters after the party choose no one") << "party enter enter F2:D enter ok"
                                                                  << "" << 1 << 1 << 0 << 0 << "";
        QTest::newRow("Tab from the party goes from field to field") << "party tab tab tab tab F2:D enter ok"
                                                                     << "" << 1 << 1 << 0 << 0 << "";
        QTest::newRow("a code not found takes nothing") << "party F2:X F2:D enter ok"
                                                        << "" << 1 << 1 << 0 << 0 << "";
        QTest::newRow("scanned tool from its lots oldest first") << "party F2:C type:31 enter ok"
                                                                 << "" << 1 << 0 << 0 << 31 << "";
        QTest::newRow("Esc asks, Tak throws it away")
            << "party F2:D enter yes esc"
            << "" << 0 << 0 << 0 << 0 << "Czy na pewno chcesz pominąć wprowadzone zmiany?";
    }

    void keyPaths()
    {
        QFETCH(QString, steps);
        QFETCH(QString, confirm);
        QFETCH(int, documents);
        QFETCH(int, drill);
        QFETCH(int, mill);
        QFETCH(int, cutter);
        QFETCH(QString, message);
        const int older = savedDocuments("WYDANIE", 1);
        int cutterTool = 0;
        {
            test::DocumentFixture f(tr());
            cutterTool = f.tool(1, QStringLiteral("NÓŻ TOKARSKI"), false, "3");
            f.receipt(1, cutterTool, "2", "3", QDate::currentDate().addDays(-20));
            f.receipt(1, cutterTool, "30", "4", QDate::currentDate().addDays(-10));
            tr().commit();
        }
        if (!confirm.isEmpty())
            m_session->parameters.insert(QStringLiteral("AUTORYZACJA"), QStringLiteral("T"));
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        m_partyPickers = 0;
        screen->partyPicker()->aboutToShow = [this](ui::TfrmMoja* dialog) {
            ++m_partyPickers; // no step asks for it
            QTimer::singleShot(0, dialog, [dialog] { dialog->cancel(); });
        };
        screen->setAuthorizationHandler([confirm](ui::TfrmWyd&) -> std::optional<QString> {
            if (confirm == u"none")
                return std::nullopt;
            return confirm;
        });
        int newKey = 0;
        for (const QString& step : steps.split(u' ')) {
            if (!screen || !screen->isVisible())
                QFAIL(qPrintable("the screen closed before " + step));
            if (screen->newDocumentKey().isValid())
                newKey = screen->newDocumentKey().toInt();
            const QString arg = step.section(u':', 1);
            if (step == u"party") {
                typeParty(screen, QStringLiteral("KOWALSKI"));
            } else if (step.startsWith(u"F2:") || step.startsWith(u"dodaj:")) {
                const QString scanned = arg == u"D"   ? code(m_drill)
                                        : arg == u"M" ? code(m_mill)
                                        : arg == u"C" ? code(cutterTool)
                                        : arg == u"X" ? QStringLiteral("200000000011")
                                                      : QString();
                scanWhenPicked(screen, scanned);
                if (step.startsWith(u"F2"))
                    key(Qt::Key_F2);
                else
                    QTest::mouseClick(screen->button(QStringLiteral("btnDodaj")), Qt::LeftButton);
            } else if (step.startsWith(u"type:")) {
                if (auto* edit = qobject_cast<QLineEdit*>(screen->focusWidget()))
                    edit->selectAll();
                type(arg);
            } else if (step == u"enter") {
                key(Qt::Key_Return);
            } else if (step == u"tab") {
                key(Qt::Key_Tab);
                QVERIFY2(!qobject_cast<QAbstractButton*>(screen->focusWidget()),
                         qPrintable(screen->focusWidget()->objectName()));
            } else if (step == u"post") {
                screen->updateBar()->action(ui::UpdateBar::Post)->trigger();
            } else if (step.startsWith(u"page:")) {
                screen->pages()->setCurrentIndex(arg.toInt());
            } else if (step == u"older") {
                QVERIFY(screen->goToPage(0));
                QVERIFY(screen->datasets().qrWyd->locateKey(older));
            } else if (step == u"ok") {
                QTest::mouseClick(screen->okButton(), Qt::LeftButton);
            } else if (step == u"F10") {
                key(Qt::Key_F10);
            } else if (step == u"esc") {
                key(Qt::Key_Escape);
            } else if (step == u"shot") {
                screenshot(screen, QStringLiteral("keypaths-%1-midway.png")
                                       .arg(QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-')));
            } else if (step == u"yes" || step == u"no") {
                m_messages.answer(step == u"yes" ? Answer::Yes : Answer::No);
            } else {
                QFAIL(qPrintable("unknown step " + step));
            }
        }
        if (screen && screen->isVisible())
            screenshot(screen, QStringLiteral("keypaths-%1.png")
                                   .arg(QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-')));
        const QStringList shown = m_messages.texts();
        QCOMPARE(m_messages.unexpected(), 0);
        if (screen && screen->isVisible())
            discard(screen);
        if (!message.isEmpty())
            QVERIFY2(std::any_of(shown.begin(), shown.end(),
                                 [&](const QString& m) { return m.startsWith(message); }),
                     qPrintable(shown.join(u'|')));
        else
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join(u'|')));
        QCOMPARE(
            committed(QStringLiteral("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'W' AND DOKUMENT IS NOT NULL "
                                     "AND WYD_PK <> %1")
                          .arg(older)),
            documents);
        const auto pieces = [&](int tool) {
            return committed(QStringLiteral("SELECT CAST(COALESCE(SUM(ROZCHOD), 0) AS INTEGER) FROM WYDP "
                                            "WHERE WYD_PK = %1 AND NARZ_PK = %2")
                                 .arg(newKey)
                                 .arg(tool));
        };
        QCOMPARE(pieces(m_drill), drill);
        QCOMPARE(pieces(m_mill), mill);
        QCOMPARE(pieces(cutterTool), cutter);
        // Nobody but the person chosen: no picker took a row nobody chose.
        QCOMPARE(m_partyPickers, 0);
        if (documents > 0)
            QCOMPARE(
                committed(QStringLiteral("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'W' AND KONT_PK <> %1 AND "
                                         "WYD_PK <> %2")
                              .arg(m_person)
                              .arg(older)),
                0);
        if (steps.contains(u"F2:X"))
            QCOMPARE(m_lastNotFound, ui::DictionaryList::notFoundText);
        if (confirm == u"CARD01")
            QCOMPARE(
                committedText(QStringLiteral("SELECT KARTA_MAGN FROM WYD WHERE WYD_PK = %1").arg(newKey)),
                QStringLiteral("CARD01"));
        // Stock never below 0, whatever the keys.
        QVERIFY(committed("SELECT COUNT(*) FROM NARZ WHERE STAN_AKT < 0") == 0);
    }

    // A counter issue of three tools made with the keyboard and a barcode scanner alone: the
    // employee's name, then per tool Enter on "Dodaj", the scanned code with its Enter, the
    // quantity and Enter; F10 saves.
    void keyboardAndScanner()
    {
        QPointer<ui::TfrmWyd> screen = open("WYDANIE");
        QCOMPARE(screen->focusWidget(), screen->partyEdit());
        type(QStringLiteral("KOW"));
        key(Qt::Key_Return);
        QCOMPARE(screen->datasets().qrWyd->value(QStringLiteral("KONT_PK")).toInt(), m_person);
        const QList<std::pair<int, QString>> tools = {{m_drill, "2"}, {m_mill, "1"}, {m_gauge, "1"}};
        bool first = true;
        for (const auto& [tool, quantity] : tools) {
            scanWhenPicked(screen, code(tool));
            if (first)
                key(Qt::Key_F2); // from the header: to the lines and "Dodaj"
            else
                key(Qt::Key_Return); // on "Dodaj"
            first = false;
            // Posted with one piece when picked, kept in edit for the quantity typed next.
            QCOMPARE(screen->datasets().qrWydP->state(), State::Edit);
            QCOMPARE(screen->datasets().qrWydP->value(QStringLiteral("NARZ_PK")).toInt(), tool);
            QCOMPARE(screen->focusWidget(), screen->control(QStringLiteral("ROZCHOD")));
            type(quantity);
            key(Qt::Key_Return);
            QCOMPARE(screen->datasets().qrWydP->state(), State::Browse);
            QCOMPARE(screen->focusWidget(), screen->button(QStringLiteral("btnDodaj")));
        }
        const int docKey = screen->newDocumentKey().toInt();
        key(Qt::Key_F10);
        QVERIFY2(!screen || !screen->isVisible(), qPrintable(m_messages.texts().join(u'|')));
        QCOMPARE(committed(QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(docKey)), 3);
        QCOMPARE(committed(QStringLiteral("SELECT DOKUMENT FROM WYD WHERE WYD_PK = %1").arg(docKey)), 1);
        QCOMPARE(m_messages.count(), 0);
        qInfo("keyboard issue of 3 tools: %d operator keystrokes, %d scanner characters", m_keys, m_scanned);
        QCOMPARE(m_keys, 4 + 3 * 3 + 1);
    }
};

QTEST_MAIN(TestTfrmWyd)
#include "tst_tfrmwyd.moc"

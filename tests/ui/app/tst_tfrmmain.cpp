#include "core/app/terminationsignals.h"
#include "core/decimal.h"
#include "db/app/rights.h"
#include "db/app/session.h"
#include "db/firebird/statement.h"
#include "support/fakemessages.h"
#include "support/testdatabase.h"
#include "support/testoperators.h"
#include "ui/app/mainwindowhost.h"
#include "ui/app/programrun.h"
#include "ui/app/tfrmmain.h"
#include "ui/base/tfrmmoja.h"
#include "ui/documents/tfrmwyd.h"
#include "ui/tools/tfrmetykiety.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>
#include <unistd.h>

using namespace stelmar;
using namespace stelmar::db;
using Outcome = StockRecalculationRunner::Outcome;

namespace {

// For statements without bound values. It does not commit, so a caller whose change must count
// beyond this transaction commits it itself.
void exec(Transaction& tr, const QString& sql)
{
    Statement(tr, sql).execute();
}

// Builds the session's operator as a login would, but without looking at a password. A login with
// no row in oper keeps the default key and level, so a test that forgets to add its operator still
// gets an operator with the name set.
SessionOperator operatorFromDatabase(Transaction& tr, const QString& login)
{
    Statement st(tr, "select oper_pk, poziom from oper where login = :login");
    st.bind("login", login);
    st.execute();
    SessionOperator op;
    op.login = login;
    if (st.next()) {
        op.key = st.value(0).toInt();
        op.level = st.value(1).toInt();
    }
    return op;
}

} // namespace

class TestTfrmMain : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TestDatabase> m_db;
    // The session's working directory. A test that needs a file found there must create it after
    // newRun(), which makes a new directory, and before the window starts.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<test::FakeMessages> m_messages;
    // Built on references to the database and the messages, so it must go before them. Being
    // declared after them, it is also destroyed first when the test object itself ends.
    std::unique_ptr<ui::ProgramRun> m_run;
    QStringList m_logins; // answered in turn; an empty one refuses the login
    // Both the count of logins asked for and the index of the next answer in m_logins. Zero after
    // a start proves that the login was never reached.
    int m_loginCalls = 0;
    // Counted by the upgrade function that newRun() installs; a test that puts its own function in
    // place leaves it at 0.
    int m_upgradeCalls = 0;

    // Gives a test a new database, directory, message recorder and run. References and keys from
    // an earlier call are void afterwards. m_logins is not reset here, so each test sets its own
    // list before showing a window.
    ui::ProgramRun& newRun()
    {
        // The old run goes first, because the lines below replace the database and messages it was
        // built on.
        m_run.reset();
        m_messages = std::make_unique<test::FakeMessages>();
        m_db = std::make_unique<test::TestDatabase>();
        m_dir = std::make_unique<QTemporaryDir>();
        m_run = std::make_unique<ui::ProgramRun>(m_db->attachment(), m_db->transaction(), *m_messages);
        m_run->session.workingDirectory = m_dir->path();
        m_run->splashEnabled = false;
        m_loginCalls = m_upgradeCalls = 0;
        // Stands in for the database upgrade: counts the call and lets the start go on.
        m_run->upgrade = [this](ui::ProgramRun&, QWidget*) {
            ++m_upgradeCalls;
            return true;
        };
        // Stands in for the login window. With m_logins {"ANNA", "OLA"} the first call sets ANNA,
        // the second OLA, and a third would read past the end: value() then gives an empty string,
        // which refuses the login just as an empty entry does. An unexpected extra login thus
        // fails instead of repeating an operator.
        m_run->login = [this](Session& s, QWidget*) {
            const QString login = m_logins.value(m_loginCalls++);
            if (login.isEmpty())
                return false;
            s.oper = operatorFromDatabase(s.trMain().transaction(), login);
            return true;
        };
        return *m_run;
    }

    // The very transaction the run was built on, so a window can see what a test has written here
    // before any commit.
    Transaction& tr() { return m_db->transaction(); }

    // Shows a main window and waits until its login and selectors are done.
    static bool waitReady(ui::TfrmMain& w)
    {
        // The spy must be connected before the start ends. A window that is already shown may be
        // passed, as after an operator change, but only while its startupFinished is still to
        // come; otherwise the wait runs out after 10 seconds and the result is false.
        QSignalSpy ready(&w, &ui::TfrmMain::startupFinished);
        if (!w.isVisible())
            w.show();
        // The order matters: last() may be read only once a signal has been recorded. The signal's
        // argument is false for a start that was broken off, so such a start gives false here even
        // though the signal came.
        return (ready.count() > 0 || ready.wait(10000)) && ready.last().at(0).toBool() && w.isReady();
    }

    // Operator ANNA (the next login) with warehouses A and B, B her default; returns their keys.
    std::pair<int, int> annaWithTwoWarehouses()
    {
        // No rights are granted, which is enough for the selector and the warehouse dictionary.
        const int anna = test::addOperator(tr(), {"ANNA", "sekret1"});
        const int a = test::addWarehouse(tr(), "NARZĘDZIOWNIA A", 2);
        const int b = test::addWarehouse(tr(), "NARZĘDZIOWNIA B", 3);
        Statement st(tr(), "insert into opermagazyny (opermagazyny_pk, oper_pk, mag_pk, domyslny) "
                           "values (:pk, :oper, :mag, :d)");
        // The row marked "T" makes B the default. Because B is second in the selector, a selector
        // that simply took its first entry would be caught.
        st.bind("pk", 1).bind("oper", anna).bind("mag", a).bind("d", "N").execute();
        st.bind("pk", 2).bind("oper", anna).bind("mag", b).bind("d", "T").execute();
        tr().commit();
        m_logins = {"ANNA"};
        return {a, b};
    }

    // Sets the interval to one day and the date of the last check; a null date means there was
    // none. The commit is left to the caller.
    void setSchedule(const QVariant& lastDate)
    {
        Statement st(tr(), "update konfig set kontrola_dni = 1, kontrola_data = :d");
        st.bind("d", lastDate);
        st.execute();
    }

    // The title of the modal screen of that class the entry opens (closed again at once); empty
    // when none opened.
    template <typename Dialog> static QString modalTitle(ui::TfrmMain& w, const char* entry)
    {
        QString shown;
        QTimer::singleShot(0, &w, [&shown] {
            if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
                shown = dialog->windowTitle();
                dialog->reject();
            }
        });
        w.action(QString::fromLatin1(entry))->trigger();
        return shown;
    }

private slots:
    void cleanup()
    {
        m_run.reset();
        m_db.reset();
    }

    // The rows separate the two conditions: KWIRO at level 1 still sees the import entries but not
    // the SQL window, and ANNA at level 0 sees neither, so level 0 alone does not open them.
    void developerEntriesOnlyForKwiro_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("sysAdm");
        QTest::newRow("KWIRO") << "KWIRO" << 0 << true << true;
        // The SQL window only for the developer identity itself, an administrator.
        QTest::newRow("KWIRO not an administrator") << "KWIRO" << 1 << true << false;
        QTest::newRow("another operator") << "ANNA" << 0 << false << false;
    }

    void developerEntriesOnlyForKwiro()
    {
        QFETCH(QString, login);
        QFETCH(int, level);
        QFETCH(bool, visible);
        QFETCH(bool, sysAdm);
        ui::ProgramRun& run = newRun();
        test::addOperator(tr(), {login, "sekret1", level});
        tr().commit();
        m_logins = {login};
        ui::TfrmMain w(run);
        QVERIFY(waitReady(w));
        QCOMPARE(w.findChild<QLineEdit*>("ebOperator")->text(), login);
        for (const char* name : {"actImportDBF", "sepEksportKolektor"})
            QCOMPARE(w.action(name)->isVisible(), visible);
        QCOMPARE(w.action("actSysAdm")->isVisible(), sysAdm);
        if (sysAdm)
            QVERIFY(w.action("actSysAdm")->isEnabled()); // the window exists now
        // "Import danych" (not modal) opens for the developer's login at level 0 only, as the SQL window.
        if (visible) {
            w.action("actImportDBF")->trigger();
            auto* screen = w.findChild<QDialog*>("frmImportDBF");
            QCOMPARE(screen != nullptr, sysAdm);
            if (screen)
                screen->close();
        }
        // Always offered, whoever logs in.
        for (const char* name : {"actPrzeniesienie", "actKarMagazyny", "sepKarMagazyny", "actAbout"})
            QVERIFY(w.action(name)->isVisible());
        QVERIFY(w.findChild<QComboBox*>("cbMagazyn")->isVisibleTo(&w));
    }

    // The data exchange entries open their screens.
    void dataExchangeEntriesOpenTheirScreens()
    {
        ui::ProgramRun& run = newRun();
        test::addOperator(tr(), {"ANNA", "sekret1"});
        tr().commit();
        m_logins = {"ANNA"};
        ui::TfrmMain w(run);
        QVERIFY(waitReady(w));
        for (const auto& [name, caption] :
             {std::pair{"actKolektorEksport", "Eksport bazy danych o narzędziach do kolektora"},
              std::pair{"actImportGMM", "Import danych z GMM"}}) {
            QVERIFY(w.action(name)->isEnabled());
            QCOMPARE(modalTitle<QDialog>(w, name), QString::fromUtf8(caption));
        }
    }

    // The empty answer makes the login function return false. waitReady() would give false for a
    // timeout too, so the signal is checked directly: it must arrive, and with false.
    void refusedLoginClosesTheWindow()
    {
        ui::ProgramRun& run = newRun();
        m_logins = {QString()};
        ui::TfrmMain w(run);
        QSignalSpy finished(&w, &ui::TfrmMain::startupFinished);
        w.show();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.last().at(0).toBool(), false);
        QVERIFY(!w.isVisible());
        QVERIFY(!w.isReady());
    }

    // Each row lets exactly one of the two steps fail, so the end of the start can be put down to
    // that step.
    void startEndsWhenTheUpgradeOrTheAdministratorFails_data()
    {
        QTest::addColumn<bool>("upgradeGoesOn");
        QTest::addColumn<bool>("administrator");
        QTest::newRow("connection lost after the upgrade") << false << true;
        QTest::newRow("first administrator cancelled") << true << false;
    }

    void startEndsWhenTheUpgradeOrTheAdministratorFails()
    {
        QFETCH(bool, upgradeGoesOn);
        QFETCH(bool, administrator);
        ui::ProgramRun& run = newRun();
        // Both functions are replaced before the window is shown, because the start calls them.
        // ANNA is ready to log in, so m_loginCalls staying 0 shows that the start stopped before
        // the login and not because of it.
        run.upgrade = [&](ui::ProgramRun&, QWidget*) { return upgradeGoesOn; };
        run.ensureAdministrator = [&](QWidget*) { return administrator; };
        m_logins = {"ANNA"};
        ui::TfrmMain w(run);
        QSignalSpy finished(&w, &ui::TfrmMain::startupFinished);
        w.show();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.last().at(0).toBool(), false);
        QVERIFY(!w.isVisible());
        QCOMPARE(m_loginCalls, 0);
    }

    void warehouseSelectorWithDefault()
    {
        ui::ProgramRun& run = newRun();
        const auto [a, b] = annaWithTwoWarehouses();
        ui::TfrmMain w(run);
        QVERIFY(waitReady(w));
        auto* cb = w.findChild<QComboBox*>("cbMagazyn");
        QCOMPARE(cb->count(), 2);
        QCOMPARE(cb->itemText(0), "NARZĘDZIOWNIA A");
        QCOMPARE(cb->itemText(1), "NARZĘDZIOWNIA B");
        QCOMPARE(cb->currentIndex(), 1);
        QCOMPARE(run.session.warehouseKey, b);
        cb->setCurrentIndex(0);
        // Choosing an entry writes its key to the session at once. The refill below is handed that
        // key, and it wins over the default: index 0 (A) stays, although B is marked as default.
        QCOMPARE(run.session.warehouseKey, a);
        // Refilled after the warehouse dictionary: the choice is kept.
        w.fillWarehouses(run.session.warehouseKey);
        QCOMPARE(cb->currentIndex(), 0);
        QCOMPARE(run.session.warehouseKey, a);
    }

    // "Słownik magazynów" refills the selector when it closes: the chosen warehouse stays chosen
    // while it is still offered; once it is deactivated the default takes its place.
    void warehouseDictionaryRefillsTheSelector()
    {
        ui::ProgramRun& run = newRun();
        const auto [a, b] = annaWithTwoWarehouses();
        ui::TfrmMain w(run);
        QVERIFY(waitReady(w));
        auto* cb = w.findChild<QComboBox*>("cbMagazyn");
        cb->setCurrentIndex(0);
        QCOMPARE(run.session.warehouseKey, a);

        // Opens the dictionary, lets `change` act while it is open, then presses its OK.
        const auto runDictionary = [&](const std::function<void()>& change) {
            bool pressed = false;
            // Queued before the trigger, since trigger() returns only when the dictionary has
            // closed; the timer fires inside the dictionary's own event loop. If no modal window
            // is up, `pressed` stays false and the check after the trigger fails.
            QTimer::singleShot(0, &w, [&] {
                QWidget* dictionary = QApplication::activeModalWidget();
                if (!dictionary)
                    return;
                // Runs before OK is pressed, so the refill that follows the closing already meets
                // the changed data.
                change();
                if (auto* ok = dictionary->findChild<QPushButton*>("btOK")) {
                    QTest::mouseClick(ok, Qt::LeftButton);
                    pressed = true;
                } else if (auto* dialog = qobject_cast<QDialog*>(dictionary)) {
                    dialog->reject(); // never left open
                }
            });
            w.action("actKarMagazyny")->trigger();
            QVERIFY(pressed);
            QCOMPARE(QApplication::activeModalWidget(), nullptr);
        };
        runDictionary([] {});
        QCOMPARE(cb->count(), 2);
        QCOMPARE(cb->currentIndex(), 0);
        QCOMPARE(run.session.warehouseKey, a);

        // A was the chosen warehouse, so switching it off removes both an entry and the current
        // choice. One entry is left, and the session must move from A's key to B's, not keep a key
        // that is no longer offered.
        runDictionary([&] {
            Statement off(tr(), "update mag set aktywny = 'N' where mag_pk = :mag");
            off.bind("mag", a).execute();
        });
        QCOMPARE(cb->count(), 1);
        QCOMPARE(cb->currentText(), "NARZĘDZIOWNIA B");
        QCOMPARE(run.session.warehouseKey, b);
    }

    // An operator with no row in opermagazyny still gets through the start; the selector is empty
    // and the session's warehouse key is 0.
    void operatorWithoutWarehouse()
    {
        ui::ProgramRun& run = newRun();
        test::addOperator(tr(), {"ANNA", "sekret1"});
        tr().commit();
        m_logins = {"ANNA"};
        ui::TfrmMain w(run);
        QVERIFY(waitReady(w));
        QCOMPARE(w.findChild<QComboBox*>("cbMagazyn")->count(), 0);
        QCOMPARE(run.session.warehouseKey, 0);
    }

    // In 2030, for example, the first row gives documents of 2028 and 2029, so 2030 is not in the
    // list and nothing is selected; the second gives 2029 and 2030, and 2030 is selected. Both
    // rows contain the previous year, which the test chooses at the end.
    void yearSelector_data()
    {
        QTest::addColumn<QList<int>>("documentYears");
        QTest::addColumn<bool>("currentSelected");
        const int now = QDate::currentDate().year();
        QTest::newRow("no document in the current year") << QList<int>{now - 2, now - 1} << false;
        QTest::newRow("documents this year") << QList<int>{now - 1, now} << true;
    }

    void yearSelector()
    {
        QFETCH(QList<int>, documentYears);
        QFETCH(bool, currentSelected);
        ui::ProgramRun& run = newRun();
        test::addOperator(tr(), {"ANNA", "sekret1"});
        int pk = 0;
        for (int rok : documentYears) {
            // The date is today's in all rows and only rok differs, so the list has to come from
            // rok to pass.
            Statement st(tr(), "insert into wyd (wyd_pk, rozchod, rodzaj, data, mag_pk, rok) "
                               "values (:pk, 'N', 'P', current_date, 1, :rok)");
            st.bind("pk", ++pk).bind("rok", rok).execute();
        }
        tr().commit();
        run.session.year = 1999; // whatever was there is replaced
        m_logins = {"ANNA"};
        ui::TfrmMain w(run);
        QVERIFY(waitReady(w));
        auto* cb = w.findChild<QComboBox*>("cbRok");
        QCOMPARE(cb->count(), documentYears.size());
        const int year = QDate::currentDate().year();
        QCOMPARE(cb->currentIndex() >= 0, currentSelected);
        if (currentSelected)
            QCOMPARE(cb->currentText(), QString::number(year));
        // Holds in both cases: with no entry selected the session still works in the current year.
        QCOMPARE(run.session.year, year);
        cb->setCurrentIndex(cb->findText(QString::number(year - 1)));
        QCOMPARE(run.session.year, year - 1);
    }

    void operatorChangeRecreatesTheWindowWithoutUpgrade()
    {
        ui::ProgramRun& run = newRun();
        test::addOperator(tr(), {"ANNA", "sekret1"});
        test::addOperator(tr(), {"OLA", "sekret2"});
        tr().commit();
        m_logins = {"ANNA", "OLA"};
        ui::MainWindowHost host(run);
        QPointer<ui::TfrmMain> first = host.start();
        QVERIFY(waitReady(*first));
        QCOMPARE(m_upgradeCalls, 1);
        run.session.failedLogins = 2; // two failures in this run so far
        // OLA has no warehouse, so this leftover key must give way to 0, while the failure count
        // set above must survive the change.
        run.session.warehouseKey = 77;

        // The wait needs the signal to come after trigger() has returned: the old window is
        // replaced from the event loop, not from within its own action. After that the first
        // window must be deleted, which the QPointer shows.
        QSignalSpy replaced(&host, &ui::MainWindowHost::windowReplaced);
        first->action("actZmianaOperatora")->trigger();
        QVERIFY(replaced.wait(10000));
        QVERIFY(first.isNull());
        ui::TfrmMain* second = host.window();
        QVERIFY(second);
        QVERIFY(waitReady(*second));
        QCOMPARE(m_upgradeCalls, 1);
        QCOMPARE(m_loginCalls, 2);
        QVERIFY(!run.operatorChange);
        QCOMPARE(run.session.oper.login, "OLA");
        QCOMPARE(second->findChild<QLineEdit*>("ebOperator")->text(), "OLA");
        QCOMPARE(run.session.failedLogins, 2);
        QCOMPARE(run.session.warehouseKey, 0);
    }

    // Right 16 alone opens the transfer entry with editing and inserting, while WYDANIE still
    // prevents inserting. The rights are then deleted and asked for again in the same window, with
    // no new login, so an answer kept from the start would fail.
    void documentEntriesReadTheRights()
    {
        ui::ProgramRun& run = newRun();
        const int anna = test::addOperator(tr(), {"ANNA", "sekret1"});
        test::grantRights(tr(), anna, {16});
        tr().commit();
        m_logins = {"ANNA"};
        ui::TfrmMain w(run);
        QVERIFY(waitReady(w));
        DocumentAccess transfer = w.documentEntryAccess("Przeniesienie");
        QVERIFY(transfer.open);
        QVERIFY(transfer.editButtons);
        QVERIFY(!transfer.preventInsert);
        QVERIFY(w.documentEntryAccess("WYDANIE").preventInsert);
        // A right revoked counts at once.
        exec(tr(), QString("delete from operdostep where oper_pk = %1").arg(anna));
        tr().commit();
        transfer = w.documentEntryAccess("Przeniesienie");
        QVERIFY(!transfer.open);
        QCOMPARE(transfer.message, "Użytkownik nie ma prawa do operacji na dokumencie wydania!");
        // The entries open the document screen (they check the rights when used); the reservation
        // entry exists but is never shown.
        for (const char* name :
             {"actWydanie", "actZwrot", "actPrzyjecie", "actKorektaZakupu", "actLikwidacja",
              "actPrzeniesienie", "actZuzycie", "actWynajem", "btnWydanie", "btnZwrot"})
            QVERIFY(w.action(name)->isEnabled());
        QVERIFY(!w.action("actRezerwacja")->isVisible());
    }

    // "Rejestracja rozchodów" opens the document screen for issues, handed first to the program's
    // links (reader, confirmation, printing) and only then shown.
    void issueEntryOpensTheDocumentScreen()
    {
        ui::ProgramRun& run = newRun();
        const int anna = test::addOperator(tr(), {"ANNA", "sekret1"});
        test::grantRights(tr(), anna, {9, 16, 19});
        tr().commit();
        m_logins = {"ANNA"};
        QString linkedKind;
        bool linkedBeforeShown = false;
        // Called while the screen is being opened. Recording isVisible() here, and not after the
        // trigger, is what proves the order.
        run.documentScreenOpened = [&](ui::TfrmWyd& screen) {
            linkedKind = screen.kind().name;
            linkedBeforeShown = !screen.isVisible();
        };
        ui::TfrmMain w(run);
        QVERIFY(waitReady(w));
        QString shownKind;
        // Runs once the screen is modal. The cancel() ends its event loop; without it the trigger
        // below would not return.
        QTimer::singleShot(0, &w, [&] {
            auto* screen = qobject_cast<ui::TfrmWyd*>(QApplication::activeModalWidget());
            QVERIFY(screen);
            shownKind = screen->kind().name;
            screen->cancel();
        });
        w.action("actWydanie")->trigger();
        QCOMPARE(linkedKind, QString("WYDANIE"));
        QVERIFY(linkedBeforeShown);
        QCOMPARE(shownKind, QString("WYDANIE"));
    }

    // "Kartoteka" and "Kartoteka narzędziowa" open the tool card; both are off while it is open.
    void toolCardEntryOpensTheCard()
    {
        ui::ProgramRun& run = newRun();
        test::addOperator(tr(), {"ANNA", "sekret1"});
        tr().commit();
        m_logins = {"ANNA"};
        ui::TfrmMain w(run);
        QVERIFY(waitReady(w));
        QVERIFY(w.action("actToolCard")->isEnabled());
        QVERIFY(w.action("btnNarz")->isEnabled());
        QString title;
        bool entryOff = false;
        bool buttonOff = false;
        // The state of both entries is read while the card is open, since by the time trigger()
        // returns they are enabled again.
        QTimer::singleShot(0, &w, [&] {
            auto* card = qobject_cast<ui::TfrmMoja*>(QApplication::activeModalWidget());
            QVERIFY(card);
            title = card->windowTitle();
            entryOff = !w.action("actToolCard")->isEnabled();
            buttonOff = !w.action("btnNarz")->isEnabled();
            card->cancel();
        });
        w.action("btnNarz")->trigger();
        QCOMPARE(title, QString("Kartoteka magazynowa"));
        QVERIFY(entryOff);
        QVERIFY(buttonOff);
        QVERIFY(w.action("actToolCard")->isEnabled());
        QVERIFY(w.action("btnNarz")->isEnabled());
    }

    void dictionaryEntriesOpenTheirScreens()
    {
        ui::ProgramRun& run = newRun();
        test::addOperator(tr(), {"ANNA", "sekret1"});
        tr().commit();
        m_logins = {"ANNA"};
        ui::TfrmMain w(run);
        QVERIFY(waitReady(w));
        for (const char* name : {"actKarRodzaj", "actKarMagazyny", "actMPK", "actKont_grupy"})
            QVERIFY(w.action(name)->isEnabled());
        for (const char* name : {"actParameters", "actZmHasla", "actKarOperN", "actLista", "actZapo",
                                 "actEtykiety", "actEtykietyKod", "actKarKont1", "btnKlient"})
            QVERIFY(w.action(name)->isEnabled());
        // The two label entries open the label dialog, the second in barcode mode.
        for (const auto& [name, caption] :
             {std::pair{"actEtykiety", "Wydruk etykiet do opisu narzędzi/półek"},
              std::pair{"actEtykietyKod", "Wydruk etykiet z kodem kreskowym"}})
            QCOMPARE(modalTitle<ui::TfrmEtykiety>(w, name), QString::fromUtf8(caption));
        // The rental entries: the price lists, the units dictionary and the loan period report.
        for (const auto& [name, caption] :
             {std::pair{"actCennikWynajmu", "Kartoteka cen"},
              std::pair{"actSlownikJednostekWynajmu", "Słownik jednostek wynajmu"},
              std::pair{"actOkresWypozyczenia", "Okres wypożyczenia narzędzi unikatowych"}}) {
            QVERIFY(w.action(name)->isEnabled());
            QCOMPARE(modalTitle<QDialog>(w, name), QString::fromUtf8(caption));
        }
        // The operator register needs right 13: the rights message instead of the screen.
        w.action("actKarOperN")->trigger();
        QCOMPARE(m_messages->count(), 1);
        QCOMPARE(m_messages->last().text, db::noAccessText());
        m_messages->clear();
        // The control intervals need right 17: the rights message instead of the screen.
        w.action("actKarCzasookres")->trigger();
        QCOMPARE(m_messages->count(), 1);
        QCOMPARE(m_messages->last().text, db::noAccessText());
    }

    // The inspections' entries: right 17 with its message for the inspections, the test dictionary
    // and the recall list; the cost report for everybody.
    void inspectionEntries()
    {
        ui::ProgramRun& run = newRun();
        const int anna = test::addOperator(tr(), {"ANNA", "sekret1"});
        tr().commit();
        m_logins = {"ANNA"};
        ui::TfrmMain w(run);
        QVERIFY(waitReady(w));
        const auto opened = [&w](const char* entry) {
            QString title;
            QTimer::singleShot(0, &w, [&title] {
                if (auto* screen = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                    title = screen->windowTitle();
                    screen->reject();
                }
            });
            w.action(QString::fromLatin1(entry))->trigger();
            QCoreApplication::processEvents(); // no screen opened: the answer finds none
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return title;
        };
        for (const char* entry : {"actPrzeglad", "actSlownikBadan", "actWezwaniaNaKontrole"}) {
            m_messages->clear();
            QCOMPARE(opened(entry), QString());
            QCOMPARE(m_messages->count(), 1);
            QCOMPARE(m_messages->last().text, db::noAccessText());
        }
        QCOMPARE(opened("actPrzegladKoszty"), QString("Wydruk kosztów przeglądów technicznych"));
        test::grantRights(tr(), anna, {db::Right::PrzegladyTechniczne});
        tr().commit();
        m_messages->clear();
        QCOMPARE(opened("actPrzeglad"), QString("Przegląd techniczny/legalizacja"));
        QCOMPARE(opened("actSlownikBadan"), QString("Słownik rodzajów badań"));
        QCOMPARE(opened("actWezwaniaNaKontrole"), QString("Przyrządy do wezwania na kontrolę"));
        QCOMPARE(m_messages->count(), 0);
    }

    void editionDxrHidesAboutGuideAndWebPage()
    {
        ui::ProgramRun& run = newRun();
        // With an address set, the web page entry has something to open, so its absence can only
        // come from the edition.
        run.installation.webPage = "https://example.pl";
        // The file stays empty; its name in the working directory is what selects the edition, and
        // it must be there before the window starts.
        QFile marker(m_dir->filePath("Dokumentacja_Kirvano_DXR.pdf"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        test::addOperator(tr(), {"ANNA", "sekret1"});
        tr().commit();
        m_logins = {"ANNA"};
        ui::TfrmMain w(run);
        QVERIFY(waitReady(w));
        QCOMPARE(w.edition(), Edition::Dxr);
        for (const char* name : {"actAbout", "actPodstawy", "actStronaGlowna"})
            QVERIFY(!w.action(name)->isVisible());
        QVERIFY(w.action("actDokumentacja")->isVisible());
    }

    // Every menu of the bar has its own Alt letter ("P&omoc" shared O with "&Obrót", "Ko&niec" N
    // with "&Narzędzia"); a missing help file is named with where it was looked for and how it
    // gets there.
    void menusAndHelpFiles()
    {
        ui::ProgramRun& run = newRun();
        run.installation.guideFile = "Podstawy_pracy_z_programem.pdf";
        test::addOperator(tr(), {"ANNA", "sekret1"});
        tr().commit();
        m_logins = {"ANNA"};
        ui::TfrmMain w(run);
        QVERIFY(waitReady(w));
        QMap<QChar, QString> letters;
        for (QAction* menu : w.menuBar()->actions()) {
            const QString text = menu->text();
            const qsizetype amp = text.indexOf(u'&');
            QVERIFY2(amp >= 0 && amp + 1 < text.size(), qPrintable(text));
            const QChar letter = text.at(amp + 1).toLower();
            QVERIFY2(!letters.contains(letter), qPrintable(text + " / " + letters.value(letter)));
            letters.insert(letter, text);
        }
        QCOMPARE(letters.value(u'o'), QString("&Obrót"));
        QCOMPARE(letters.value(u'p'), QString("&Pomoc"));
        w.action("actPodstawy")->trigger();
        const QString text = m_messages->last().text;
        QVERIFY2(text.startsWith(
                     QString("Nie znaleziono pliku %1.").arg(m_dir->filePath(run.installation.guideFile))),
                 qPrintable(text));
        QVERIFY2(text.contains(QString("katalogu roboczym programu (%1)").arg(m_dir->path())),
                 qPrintable(text));
        QVERIFY(text.contains("[PROGRAM], klucz PODSTAWY"));
    }

    // The interval is one day, so a missing date is due and today's date is not. For -2 the column
    // itself is dropped, as on an older database.
    void recalculationOnActivation_data()
    {
        QTest::addColumn<int>("lastDaysAgo"); // -1 never, -2 no schedule columns
        QTest::addColumn<int>("outcome");
        QTest::newRow("due") << -1 << int(Outcome::Recalculated);
        QTest::newRow("not due") << 0 << int(Outcome::NotDue);
        QTest::newRow("missing columns") << -2 << int(Outcome::Unavailable);
    }

    void recalculationOnActivation()
    {
        QFETCH(int, lastDaysAgo);
        QFETCH(int, outcome);
        ui::ProgramRun& run = newRun();
        test::addOperator(tr(), {"ANNA", "sekret1"});
        // The stock of 99 has no document behind it, so a recalculation must bring it to 0; a 99
        // left over shows that none ran.
        exec(tr(), "insert into narz (narz_pk, indeks, nazwa, mag_pk, narzprz_pk, stan_akt) "
                   "values (1001, 'A', 'WIERTŁO', 1, 1001, 99)");
        if (lastDaysAgo == -2)
            exec(tr(), "alter table konfig drop kontrola_data");
        else
            setSchedule(lastDaysAgo < 0 ? QVariant() : QVariant(QDate::currentDate().addDays(-lastDaysAgo)));
        // Firebird applies a dropped column only at commit, so this must come before the window's
        // first check.
        tr().commit();
        m_logins = {"ANNA"};
        ui::TfrmMain w(run);
        QVERIFY(waitReady(w));
        QWidget* sign = w.findChild<QLabel*>("lblPrzeliczanie");
        QVERIFY(!sign->isVisibleTo(&w));
        QList<bool> signWhileRunning;
        // Samples the label at the moment the work starts. The list stays empty if
        // recalculationStarted is never sent, which is what the other two outcomes expect.
        connect(&run.recalculation, &StockRecalculationRunner::recalculationStarted, this,
                [&] { signWhileRunning << sign->isVisibleTo(&w); });
        QSignalSpy done(&w, &ui::TfrmMain::recalculationFinished);
        // The activation of the window starts the check (a check of an earlier activation may
        // already be running, then that one reports).
        w.activateWindow();
        if (!run.recalculation.isRunning())
            w.checkStockRecalculation();
        QVERIFY(done.wait(60000));
        QCOMPARE(int(done.last().at(0).value<Outcome>()), outcome);
        QCOMPARE(signWhileRunning, outcome == int(Outcome::Recalculated) ? QList<bool>{true} : QList<bool>{});
        QVERIFY(!sign->isVisibleTo(&w));
        QCOMPARE(m_messages->count(), 0); // silence, also on an older database
        // Without the date column the query cannot run, so that case ends with the outcome and the
        // silence.
        if (lastDaysAgo != -2) {
            Statement st(tr(),
                         "select n.stan_akt, k.kontrola_data from narz n, konfig k where n.narz_pk = 1001");
            st.execute();
            QVERIFY(st.next());
            const bool recalculated = outcome == int(Outcome::Recalculated);
            QCOMPARE(st.value(0).value<Decimal>(), Decimal::fromInt(recalculated ? 0 : 99));
            // Today in both cases: written by the recalculation when it was due, or still the date
            // set by the test when it was not.
            QCOMPARE(st.value(1).toDate(), QDate::currentDate());
            tr().commit();
        }
    }

    // SIGTERM while a screen is open with work not committed: the screen ends as on Cancel, nothing
    // commits the work on the way out, and the program's exit code is 143.
    void terminationSignalLeavesOpenWorkUncommitted()
    {
        ui::ProgramRun& run = newRun();
        const auto [a, b] = annaWithTwoWarehouses();
        Q_UNUSED(b);
        TerminationNotifier termination;
        termination.quitApplicationOnSignal();
        ui::TfrmMain w(run);
        QVERIFY(waitReady(w));
        bool changed = false;
        QTimer::singleShot(0, &w, [&] {
            if (!QApplication::activeModalWidget())
                return;
            // Made in the run's own transaction and deliberately not committed; this is the open
            // work that the closing screen must not commit.
            Statement rename(tr(), "update mag set nazwa = 'ZMIENIONA' where mag_pk = :mag");
            rename.bind("mag", a).execute();
            changed = true;
            ::kill(::getpid(), SIGTERM); // blocked in main(): it arrives through the notifier
        });
        w.action("actKarMagazyny")->trigger();
        QVERIFY(changed);
        // 128 plus the signal number, the shell's convention: SIGTERM is 15, so 143.
        QCOMPARE(termination.exitCode(), 143);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // Another workstation does not see the change: it was never committed...
        Attachment other = m_db->connectAgain();
        // A second connection sees only committed data, whereas tr() would show its own change
        // either way.
        Transaction otherTr(other, TransactionOptions{.readOnly = true});
        auto name = [&] {
            Statement st(otherTr, "select nazwa from mag where mag_pk = :mag");
            st.bind("mag", a).execute();
            return st.next() ? st.value(0).toString() : QString();
        };
        QCOMPARE(name(), QString("NARZĘDZIOWNIA A"));
        // ...and closing the database (what the program does next) rolls it back.
        m_run.reset();
        m_db->close();
        // Ends the view used for the first read, so the second one starts afresh after the close
        // and would notice a commit made while closing.
        otherTr.commit();
        QCOMPARE(name(), QString("NARZĘDZIOWNIA A"));
    }
};

// As the program does first thing: SIGINT and SIGTERM blocked before any thread starts, so a signal
// sent by a test reaches the TerminationNotifier.
int main(int argc, char** argv)
{
    // Must precede QApplication, which may start threads: they inherit the mask, and a thread
    // without it could take the SIGTERM and end the process by default. QTEST_MAIN leaves no place
    // for this call, hence the main() written out here.
    terminationsignals::block();
    QApplication app(argc, argv);
    TestTfrmMain test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_tfrmmain.moc"

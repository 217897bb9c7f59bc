// The password change, the parameter screen and the operator register with its rights and
// warehouse lists.

#include "core/app/passworddigest.h"
#include "db/app/login.h"
#include "db/app/operators.h"
#include "db/app/parameters.h"
#include "db/app/rights.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"
#include "support/fakemessages.h"
#include "support/testdatabase.h"
#include "support/testoperators.h"
#include "ui/app/tfrmkaropern.h"
#include "ui/app/tfrmparameters.h"
#include "ui/app/tfrmzmhasla.h"
#include "ui/data/databars.h"
#include "ui/data/dbcontrols.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace stelmar;

namespace {

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Reads one value in a transaction of its own, which begins with the call and so sees what was
// committed before it. No row gives an invalid QVariant.
QVariant readValue(db::Attachment& att, const QString& sql)
{
    db::Transaction tr(att);
    db::Statement st(tr, sql);
    st.execute();
    const QVariant v = st.next() ? st.value(0) : QVariant();
    st.close();
    tr.commit();
    return v;
}

// Finds an entry by the key kept under Qt::UserRole, since its position changes as entries move;
// null when the list does not hold the key.
QListWidgetItem* itemWithKey(QListWidget* list, int key)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toInt() == key)
            return list->item(i);
    return nullptr;
}

// The keys are sorted, so that comparisons depend on which entries a list holds and not on their
// order on the screen.
QList<int> keysOf(QListWidget* list)
{
    QList<int> keys;
    for (int i = 0; i < list->count(); ++i)
        keys.append(list->item(i)->data(Qt::UserRole).toInt());
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The same for lists read from the database, so that a screen list and a stored one compare
// directly.
QList<int> keysOf(const QList<db::ListEntry>& entries)
{
    QList<int> keys;
    for (const auto& e : entries)
        keys.append(e.key);
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace

// QTest calls init() and cleanup() around each test function and data row, so every row gets a new
// database. ADAM is logged in and holds rights 11 and 13; EWA starts without rights or warehouses,
// which gives the list tests an empty start. A typical test changes the lists on a screen, presses
// a button, then reads the result through a second attachment, where only committed work shows.
class TestOperatorScreens : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> m_db;
    test::FakeMessages m_messages;
    std::unique_ptr<db::Session> m_session;
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_adam = 0; // logged in, right 13
    int m_ewa = 0;
    int m_magA = 0;
    int m_magB = 0;
    int m_magC = 0;

    // Whose lists are stored, as another workstation sees them after the commit.
    QList<int> storedRights(int oper)
    {
        // A new attachment does not see the screen's open transaction, so the keys returned here
        // have been committed.
        db::Attachment att = m_db->connectAgain();
        db::Transaction tr(att);
        const QList<int> keys = keysOf(db::grantedRights(tr, oper));
        tr.commit();
        return keys;
    }

    // Like storedRights(), but returns whole entries, because defaultWarehouse() also checks
    // isDefault.
    QList<db::ListEntry> storedWarehouses(int oper)
    {
        db::Attachment att = m_db->connectAgain();
        db::Transaction tr(att);
        QList<db::ListEntry> list = db::grantedWarehouses(tr, oper);
        tr.commit();
        return list;
    }

    // Opens the operator register on the given operator. The result is null when the window does
    // not appear or the operator is not found, so callers check it with QVERIFY before use.
    ui::TfrmKarOperN* openRegister(int oper)
    {
        auto* screen = new ui::TfrmKarOperN(*m_session);
        screen->show();
        if (!QTest::qWaitForWindowExposed(screen))
            return nullptr;
        // Moving the dataset to an operator is also what brings his lists onto the rights and
        // warehouses pages.
        if (!screen->qrKar->locateKey(oper))
            return nullptr;
        return screen;
    }

private slots:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        db::Transaction& tr = m_db->transaction();
        m_adam = test::addOperator(tr, {"ADAM", "Adam-1", 0, true, false, "NOWAK", "ADAM"});
        test::grantRights(tr, m_adam, {db::Right::NadawaniePrawDostepu, db::Right::PoprawianieSlownikow});
        m_ewa = test::addOperator(tr, {"EWA", "Ewa-123", 1, true, false, "LIS", "EWA"});
        // Numbers start at 2 because every new database already has warehouse 1.
        m_magA = test::addWarehouse(tr, "MAGAZYN A", 2);
        m_magB = test::addWarehouse(tr, "MAGAZYN B", 3);
        m_magC = test::addWarehouse(tr, "MAGAZYN C", 4);
        tr.commit();
        m_messages.clear();
        m_session = std::make_unique<db::Session>(m_db->attachment(), m_db->transaction(), m_messages);
        m_dir = std::make_unique<QTemporaryDir>();
        m_session->workingDirectory = m_dir->path();
        // The session gets its operator from a real login with the password above, not from fields
        // set by hand.
        m_session->oper = *db::authenticate(tr, "ADAM", "Adam-1");
        tr.commit();
        db::loadCompanyAndParameters(*m_session);
        tr.commit();
    }

    void cleanup()
    {
        // Windows were built on the session, so their pending deletes run first; then the session
        // goes, then the database it uses.
        flushDeletes();
        m_session.reset();
        m_db.reset();
    }

    // ---- Password change -------------------------------------------------------------------------

    void passwordChange_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("new1");
        QTest::addColumn<QString>("new2");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("loginPassword"); // what logs in afterwards
        // The old password is right here, so the refusal comes from Nowe-1 against Nowe-2.
        QTest::newRow("new ones differ") << "Adam-1"
                                         << "Nowe-1"
                                         << "Nowe-2"
                                         << "Podane nowe hasła nie są identyczne"
                                         << "Adam-1";
        // Differs from the real password only in the case of the first letter.
        QTest::newRow("old one wrong") << "adam-1"
                                       << "Nowe-1"
                                       << "Nowe-1"
                                       << "Podano nieprawidłowe stare hasło"
                                       << "Adam-1";
        QTest::newRow("changed") << "Adam-1"
                                 << "Nowe-1"
                                 << "Nowe-1"
                                 << ""
                                 << "Nowe-1";
    }

    // A refusal shows its message under "Złe hasło" and keeps the window open for a correction; a
    // change says so, closes with Accepted and its digest is committed (another workstation's login
    // takes it).
    void passwordChange()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, new1);
        QFETCH(QString, new2);
        QFETCH(QString, message);
        QFETCH(QString, loginPassword);
        auto* screen = new ui::TfrmZmHasla(*m_session);
        // Becomes null if the window is deleted, where the plain pointer would dangle.
        QPointer<ui::TfrmZmHasla> guard(screen);
        // Stays -1 until finished is emitted, which passes Rejected (0) or Accepted (1).
        int result = -1;
        connect(screen, &QDialog::finished, this, [&result](int r) { result = r; });
        screen->show();
        QCOMPARE(screen->findChild<QLabel*>("lblLogin")->text(), QString("ADAM"));
        QCOMPARE(screen->findChild<QLabel*>("lblNazwisko")->text(), QString("ADAM NOWAK"));
        QCOMPARE(screen->oldEdit()->echoMode(), QLineEdit::Password);
        screen->oldEdit()->setText(oldPassword);
        screen->newEdit()->setText(new1);
        screen->repeatEdit()->setText(new2);
        QTest::mouseClick(screen->okButton(), Qt::LeftButton);
        // One message either way: the confirmation of a change or the reason for the refusal.
        QCOMPARE(m_messages.count(), 1);
        if (message.isEmpty()) {
            QCOMPARE(result, int(QDialog::Accepted));
            QCOMPARE(m_messages.last().text, ui::TfrmZmHasla::passwordChangedText());
        } else {
            QCOMPARE(result, -1);
            QVERIFY(guard && guard->isVisible());
            QCOMPARE(m_messages.last().text, message);
            QCOMPARE(m_messages.last().caption, QString("Złe hasło"));
            screen->cancel();
        }
        db::Attachment att = m_db->connectAgain();
        db::Transaction tr(att);
        // For the refused rows this shows that Adam-1 still works, for the last row that Nowe-1
        // has replaced it.
        QVERIFY(db::authenticate(tr, "ADAM", loginPassword).has_value());
        tr.commit();
    }

    // ---- Parameters ------------------------------------------------------------------------------

    void parameters_data()
    {
        // Both rows make the same changes and differ only in the closing button, so the values
        // expected after Cancel are also the starting state.
        QTest::addColumn<bool>("pressOk");
        QTest::newRow("OK stores") << true;
        QTest::newRow("Cancel drops") << false;
    }

    // The four pages, opened on "&Ogólne"; flags, the authorization radio group, the reader and
    // numbering combos, KONFIG's backup flag and a kind's text round-trip through OK; the session
    // takes what acts at once, the reader waits for the next start. Cancel stores nothing.
    void parameters()
    {
        QFETCH(bool, pressOk);
        auto* screen = new ui::TfrmParameters(*m_session);
        screen->show();
        QTabWidget* pages = screen->pages();
        QCOMPARE(pages->count(), 4);
        QCOMPARE(pages->currentIndex(), 0);
        QCOMPARE(pages->tabText(0), QString("&Ogólne"));
        QCOMPARE(pages->tabText(1), QString("&Identyfikacja"));
        QCOMPARE(pages->tabText(2), QString("&Wygląd i obsługa"));
        QCOMPARE(pages->tabText(3), QString("&Dokumenty"));
        // The document kinds are a fixed list: rows can be edited but not added or deleted, and
        // their RODZAJ codes stay locked.
        QVERIFY(!screen->qrDok()->canInsert());
        QVERIFY(!screen->qrDok()->canDelete());
        QVERIFY(!screen->qrDok()->isColumnEditable("RODZAJ"));

        screen->findChild<ui::DbCheckBox*>("cbDRUKOWACOT")->click();
        screen->findChild<ui::DbCheckBox*>("cbARCHIWIZACJA")->click();
        pages->setCurrentIndex(1);
        auto* group = screen->findChild<ui::DbRadioGroup*>("rgAutoryzacja");
        // The radio group starts on 'N'; its third button stands for 'P'.
        QCOMPARE(group->checkedValue(), QVariant("N"));
        const auto radios = group->findChildren<QRadioButton*>();
        QCOMPARE(radios.size(), 3);
        radios[2]->click(); // "Autoryzacja numerem PIN"
        auto* reader = screen->findChild<ui::DbValueCombo*>("cbCzytnikRodzaj");
        // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user,
        // so the test emits it to have the control treat this as one.
        reader->setCurrentIndex(1);
        emit reader->activated(1); // "dallas"
        pages->setCurrentIndex(2);
        auto* numbering = screen->findChild<ui::DbValueCombo*>("cbFaNumeracjaTyp");
        QCOMPARE(numbering->currentIndex(), 0);
        numbering->setCurrentIndex(1);
        emit numbering->activated(1);
        pages->setCurrentIndex(3);
        db::Dataset* qrDok = screen->qrDok();
        // The memo edits the text of the current kind, so the dataset is put on W before the text
        // is set.
        QVERIFY(qrDok->locate("RODZAJ", "W"));
        const int kindKey = qrDok->keyValue().toInt();
        auto* memo = screen->findChild<ui::DbMemo*>("ebNapisPod");
        memo->setPlainText("Wydano zgodnie z kartą.");

        if (pressOk) {
            QTest::mouseClick(screen->okButton(), Qt::LeftButton);
        } else {
            QTest::mouseClick(screen->cancelButton(), Qt::LeftButton);
        }
        flushDeletes();
        // Neither button raises a message: Cancel here drops the changes without asking, unlike in
        // the register.
        QCOMPARE(m_messages.count(), 0);
        db::Attachment att = m_db->connectAgain();
        // A column name cannot be a bound parameter, so it is put into the SQL text. With no
        // WHERE, the order by makes the row with the lowest firmy_id the one read.
        const auto firma = [&](const char* column) {
            return readValue(att, QString("select %1 from firmy order by firmy_id").arg(column)).toString();
        };
        QCOMPARE(firma("drukowacot"), pressOk ? QString("T") : QString("N"));
        QCOMPARE(firma("autoryzacja"), pressOk ? QString("P") : QString("N"));
        QCOMPARE(firma("czytnik_rodzaj"), pressOk ? QString("dallas") : QString());
        QCOMPARE(firma("fa_numeracja_typ"), pressOk ? QString("1") : QString("0"));
        QCOMPARE(readValue(att, "select archiwizacja from konfig").toString(),
                 pressOk ? QString("T") : QString("N"));
        QCOMPARE(
            readValue(att, QString("select napis_pod from rodzaj_dok where rodzaj_dok_pk = %1").arg(kindKey))
                .toString(),
            pressOk ? QString("Wydano zgodnie z kartą.") : QString());

        // The session is checked separately from the tables: after OK it must already hold the new
        // values, with FA_NUMERACJA_TYP as the number 1 where the table was read as text.
        QCOMPARE(m_session->parameter("AUTORYZACJA"), pressOk ? QVariant("P") : QVariant("N"));
        QCOMPARE(m_session->parameterOn("DRUKOWACOT"), pressOk);
        QCOMPARE(m_session->parameter("FA_NUMERACJA_TYP"), pressOk ? QVariant(1) : QVariant(0));
        QCOMPARE(m_session->parameter("CZYTNIK_RODZAJ"), QVariant("")); // at the next start
    }

    // ---- Operator register -----------------------------------------------------------------------

    void registerLayout()
    {
        auto* screen = openRegister(m_ewa);
        QVERIFY(screen);
        QCOMPARE(screen->windowTitle(), QString("Operatorzy systemu"));
        QVERIFY(screen->pages()->indexOf(screen->rightsPage()) >= 0);
        QCOMPARE(screen->pages()->tabText(screen->pages()->indexOf(screen->warehousesPage())),
                 QString("Podmagazyny"));
        // Deleting operators is prevented.
        QVERIFY(!screen->qrKar->canDelete());
        // Deletion is checked in three places: the dataset's permission, the button on the bar and
        // a direct remove(), which must fail even without the button.
        QVERIFY(!screen->updateBar()->action(ui::UpdateBar::Delete)->isEnabled());
        QVERIFY(!screen->qrKar->remove());
        // The badge button is off while the site does not confirm with badges (AUTORYZACJA "N").
        QVERIFY(!screen->badgeButton()->isHidden());
        QVERIFY(!screen->badgeButton()->isEnabled());
        QVERIFY(!screen->badgeButton()->toolTip().isEmpty());
        // Lists of EWA: no rights, all 24 available in lower case; warehouses 1, A, B, C available.
        QCOMPARE(screen->lsNadane()->count(), 0);
        // Granted and available entries add up to 24: 0 and 24 for EWA, 2 and 22 for ADAM below.
        QCOMPARE(screen->lsPrawa()->count(), 24);
        QCOMPARE(itemWithKey(screen->lsPrawa(), 13)->text(), QString("nadawanie praw dostepu"));
        QCOMPARE(keysOf(screen->lsMag()), (QList<int>{1, m_magA, m_magB, m_magC}));
        QCOMPARE(screen->cbMagDomyslny()->count(), 0);
        // ADAM's lists.
        QVERIFY(screen->qrKar->locateKey(m_adam));
        QCOMPARE(keysOf(screen->lsNadane()), (QList<int>{11, 13}));
        QCOMPARE(screen->lsPrawa()->count(), 22);
        screen->cancel();
    }

    void rightsStored_data()
    {
        QTest::addColumn<QString>(
            "moves"); // "+N" grant N, "-N" take back N, "*" all, "0" none, "dN" double click
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("one by the button") << "+13" << QList<int>{13};
        // Right 7 is not granted yet, so the double click grants it.
        QTest::newRow("two, one by double click") << "+4 d7" << QList<int>{4, 7};
        // "All" never grants 18, which restricts its holder; it is granted on its own when meant.
        QTest::newRow("all") << "*" << [] {
            QList<int> all;
            for (int i = 1; i <= 24; ++i)
                if (i != 18)
                    all << i;
            return all;
        }();
        // First 23 rights are granted. Then 1 is taken back by the button, and 24, now in the
        // granted list, by a double click, which leaves 2 to 23 without 18.
        QTest::newRow("all, then two back") << "* -1 d24" << [] {
            QList<int> all;
            for (int i = 2; i <= 23; ++i)
                if (i != 18)
                    all << i;
            return all;
        }();
        // moveAll() leaves 18 among the available rights, from where it can still be moved singly,
        // giving 24.
        QTest::newRow("all, then 18 on its own") << "* +18" << [] {
            QList<int> all;
            for (int i = 1; i <= 24; ++i)
                all << i;
            return all;
        }();
        QTest::newRow("all, then all back") << "* 0" << QList<int>{};
    }

    // The granted list is what OK stores for the operator shown.
    void rightsStored()
    {
        QFETCH(QString, moves);
        QFETCH(QList<int>, expected);
        auto* screen = openRegister(m_ewa);
        QVERIFY(screen);
        screen->turnTo(screen->rightsPage());
        // The moves are applied one by one to the lists on the screen; the stored rights are
        // compared only after OK.
        for (const QString& move : moves.split(' ')) {
            if (move == "*") {
                screen->moveAll(screen->lsPrawa(), screen->lsNadane());
            } else if (move == "0") {
                screen->moveAll(screen->lsNadane(), screen->lsPrawa());
            } else if (move.startsWith('d')) {
                const int key = move.mid(1).toInt();
                // A double click moves an entry to the other list, so the list that holds the key
                // decides the direction: d7 grants while 7 is available, d24 takes back once 24 is
                // granted.
                QListWidget* from =
                    itemWithKey(screen->lsPrawa(), key) ? screen->lsPrawa() : screen->lsNadane();
                QListWidgetItem* item = itemWithKey(from, key);
                QVERIFY(item);
                emit from->itemDoubleClicked(item);
            } else {
                const bool grant = move.startsWith('+');
                QListWidget* from = grant ? screen->lsPrawa() : screen->lsNadane();
                QListWidget* to = grant ? screen->lsNadane() : screen->lsPrawa();
                from->setCurrentItem(itemWithKey(from, move.mid(1).toInt()));
                screen->moveSelected(from, to);
            }
        }
        QCOMPARE(keysOf(screen->lsNadane()), expected);
        // Moves must neither lose nor duplicate an entry: the two lists hold the 24 rights between
        // them.
        QCOMPARE(screen->lsNadane()->count() + screen->lsPrawa()->count(), 24);
        QTest::mouseClick(screen->okButton(), Qt::LeftButton);
        QCOMPARE(m_messages.count(), 0);
        QCOMPARE(storedRights(m_ewa), expected);
        QCOMPARE(storedRights(m_adam), (QList<int>{11, 13})); // nobody else's
    }

    // An entry already in the target list is not added twice.
    void alreadyGranted()
    {
        auto* screen = openRegister(m_adam);
        QVERIFY(screen);
        // Right 13 is put among the available ones by hand although ADAM holds it, to bring about
        // the duplicate. addItem() gives the list ownership of the item.
        auto* stray = new QListWidgetItem("nadawanie praw dostepu");
        stray->setData(Qt::UserRole, 13);
        screen->lsPrawa()->addItem(stray);
        screen->lsPrawa()->setCurrentItem(stray);
        screen->moveSelected(screen->lsPrawa(), screen->lsNadane());
        QCOMPARE(m_messages.count(), 1);
        QCOMPARE(m_messages.last().text, QString("Prawo już zostało nadane!"));
        QCOMPARE(keysOf(screen->lsNadane()), (QList<int>{11, 13}));
        // The duplicate brings a second message but does not stop the rest: ADAM's 2 rights plus
        // the 22 available less number 18 make 23.
        screen->moveAll(screen->lsPrawa(), screen->lsNadane());
        QCOMPARE(m_messages.count(), 2);
        QCOMPARE(screen->lsNadane()->count(), 23); // every right but 18
        screen->cancel();
    }

    void defaultWarehouse_data()
    {
        // "+X" grant, "-X" take back, "=X" choose as default; X is A, B, C or 1.
        QTest::addColumn<QString>("moves");
        QTest::addColumn<QString>("expectedDefault"); // "" none
        QTest::newRow("chosen") << "+A +B =B"
                                << "B";
        QTest::newRow("survives adding") << "+A +B =B +C +1"
                                         << "B";
        QTest::newRow("survives removing others") << "+A +B +C =B -A -C"
                                                  << "B";
        // Ends with A and warehouse 1 granted: the changes around A leave the choice alone.
        QTest::newRow("survives adding and removing") << "+A +B =A +C -B +1 -C"
                                                      << "A";
        // Taking B back clears the default; A, still granted, does not take its place.
        QTest::newRow("lost with its warehouse") << "+A +B =B -B"
                                                 << "";
        // A choice once lost is not remembered, so granting B again leaves the default empty.
        QTest::newRow("not back when granted again") << "+A +B =B -B +B"
                                                     << "";
        // Granting two warehouses does not pick a default.
        QTest::newRow("none chosen") << "+A +B"
                                     << "";
    }

    // The drop-down is rebuilt after every move and keeps its choice while that warehouse stays
    // granted; OK stores DOMYSLNY 'T' for it and 'N' for the others.
    void defaultWarehouse()
    {
        QFETCH(QString, moves);
        QFETCH(QString, expectedDefault);
        // Maps the letters used in the data rows to keys known only after init().
        const QHash<QString, int> keys{{"A", m_magA}, {"B", m_magB}, {"C", m_magC}, {"1", 1}};
        auto* screen = openRegister(m_ewa);
        QVERIFY(screen);
        screen->turnTo(screen->warehousesPage());
        QComboBox* combo = screen->cbMagDomyslny();
        for (const QString& move : moves.split(' ')) {
            const int key = keys.value(move.mid(1));
            if (move.startsWith('=')) {
                // findData() gives -1 unless the warehouse is in the drop-down, so a row may
                // choose only a warehouse it has granted.
                const int index = combo->findData(key);
                QVERIFY(index >= 0);
                combo->setCurrentIndex(index);
                emit combo->activated(index);
                continue;
            }
            const bool grant = move.startsWith('+');
            QListWidget* from = grant ? screen->lsMag() : screen->lsMagNadane();
            QListWidget* to = grant ? screen->lsMagNadane() : screen->lsMag();
            from->setCurrentItem(itemWithKey(from, key));
            screen->moveSelected(from, to);
            QCOMPARE(combo->count(), screen->lsMagNadane()->count());
        }
        // An empty expected name is not in the hash and gives 0. A drop-down without a choice
        // gives 0 as well, because its currentData() is invalid.
        const int expectedKey = keys.value(expectedDefault, 0);
        QCOMPARE(combo->currentData().toInt(), expectedKey);
        // Read before OK, since the screen and its lists may be gone after it.
        const QList<int> granted = keysOf(screen->lsMagNadane());
        QTest::mouseClick(screen->okButton(), Qt::LeftButton);
        QCOMPARE(m_messages.count(), 0);
        const QList<db::ListEntry> stored = storedWarehouses(m_ewa);
        QCOMPARE(keysOf(stored), granted);
        // With an expected key of 0 no stored entry may be marked as default, as the warehouse
        // keys are not 0.
        for (const db::ListEntry& e : stored)
            QCOMPARE(e.isDefault, e.key == expectedKey);

        // Shown again: the default is preselected.
        auto* again = openRegister(m_ewa);
        QVERIFY(again);
        QCOMPARE(again->cbMagDomyslny()->currentData().toInt(), expectedKey);
        QCOMPARE(again->cbMagDomyslny()->currentIndex() >= 0, expectedKey != 0);
        again->cancel();
    }

    // Moving to another operator (navigation bar, incremental search) keeps the lists changed for
    // the one shown before.
    void listsKeptWhenTheOperatorChanges()
    {
        auto* screen = openRegister(m_ewa);
        QVERIFY(screen);
        screen->turnTo(screen->rightsPage());
        // Right 5 goes to EWA on the screen, without pressing OK.
        screen->lsPrawa()->setCurrentItem(itemWithKey(screen->lsPrawa(), 5));
        screen->moveSelected(screen->lsPrawa(), screen->lsNadane());
        // Leaving EWA must neither lose her change nor carry it over to ADAM, whose list is still
        // 11 and 13.
        QVERIFY(screen->qrKar->locateKey(m_adam));
        QCOMPARE(keysOf(screen->lsNadane()), (QList<int>{11, 13}));
        QVERIFY(screen->qrKar->locateKey(m_ewa));
        QCOMPARE(keysOf(screen->lsNadane()), (QList<int>{5}));
        QTest::mouseClick(screen->okButton(), Qt::LeftButton);
        QCOMPARE(storedRights(m_ewa), (QList<int>{5}));
    }

    // A new operator: login upper-cased as typed, active at level 1; once stored the login cannot
    // change. With a password and a right set in the register he can log in.
    void newOperator()
    {
        auto* screen = openRegister(m_ewa);
        QVERIFY(screen);
        db::Dataset* qrOper = screen->qrKar;
        QVERIFY(screen->updateBar()->insert());
        QCOMPARE(screen->pages()->currentWidget(), screen->dataPage());
        auto* ebLogin = screen->findChild<ui::DbLineEdit*>("ebLogin");
        QVERIFY(!ebLogin->isReadOnly());
        QTest::keyClicks(ebLogin, "nowak");
        QCOMPARE(ebLogin->text(), QString("NOWAK"));
        QCOMPARE(qrOper->value("LOGIN"), QVariant("NOWAK"));
        QCOMPARE(qrOper->value("AKTYWNY"), QVariant("T"));
        QCOMPARE(qrOper->value("POZIOM").toInt(), 1);
        QTest::keyClicks(screen->findChild<ui::DbLineEdit*>("ebNazwisko"), "Nowak");
        // The key is known while the row is still being inserted; posting must not change it.
        const int key = qrOper->keyValue().toInt();
        screen->turnTo(screen->rightsPage());
        // Going to the rights page alone does not post the row.
        QCOMPARE(qrOper->state(), db::Dataset::State::Insert);
        screen->lsPrawa()->setCurrentItem(itemWithKey(screen->lsPrawa(), 17));
        screen->moveSelected(screen->lsPrawa(), screen->lsNadane());
        screen->turnTo(screen->warehousesPage()); // stores the lists: posts the new row first
        QCOMPARE(qrOper->state(), db::Dataset::State::Browse);
        QCOMPARE(qrOper->keyValue().toInt(), key);
        // The moved right has been stored with the row, so the lists no longer count as changed.
        QVERIFY(!screen->listsChanged());
        // Two refusals, first for passwords that differ, then for one of four characters where six
        // are required. Each adds a message, hence the count of 2.
        QVERIFY(!screen->setPassword("Nowe-12", "Nowe-13"));
        QVERIFY(!screen->setPassword("krot", "krot"));
        QCOMPARE(m_messages.count(), 2);
        QVERIFY(screen->setPassword("Nowe-12", "Nowe-12"));

        // Stored: the login cannot be changed.
        QVERIFY(qrOper->edit());
        // The block is checked at the column, at setValue() and at the field; NR_UPRAWNIEN right
        // after shows that another column of the row can still be edited.
        QVERIFY(!qrOper->isColumnEditable("LOGIN"));
        QVERIFY(!qrOper->setValue("LOGIN", "INNY"));
        QVERIFY(ebLogin->isReadOnly());
        QVERIFY(qrOper->setValue("NR_UPRAWNIEN", "7/2024"));
        QTest::mouseClick(screen->okButton(), Qt::LeftButton);
        QCOMPARE(m_messages.count(), 2);

        db::Attachment att = m_db->connectAgain();
        QCOMPARE(readValue(att, QString("select login from oper where oper_pk = %1").arg(key)),
                 QVariant("NOWAK"));
        QCOMPARE(readValue(att, QString("select nazwisko from oper where oper_pk = %1").arg(key)),
                 QVariant("Nowak"));
        QCOMPARE(storedRights(key), (QList<int>{17}));
        db::Transaction tr(att);
        // The lower-case login is accepted for the row stored as NOWAK, with the password that
        // setPassword() took above.
        const auto op = db::authenticate(tr, "nowak", "Nowe-12");
        QVERIFY(op.has_value());
        QCOMPARE(op->qualification, QString("7/2024"));
        QVERIFY(isPasswordDigest(test::storedPassword(tr, key)));
        tr.commit();
    }

    // Revoking one's own right 13 and pressing OK: the next check shows the message.
    void revokeOwnRight13()
    {
        // Access is granted before the change, so the refusal below comes from the revoked right.
        QVERIFY(db::jestDostep(*m_session, db::Right::NadawaniePrawDostepu, true));
        auto* screen = openRegister(m_adam);
        QVERIFY(screen);
        screen->turnTo(screen->rightsPage());
        emit screen->lsNadane()->itemDoubleClicked(itemWithKey(screen->lsNadane(), 13));
        QVERIFY(itemWithKey(screen->lsPrawa(), 13));
        QTest::mouseClick(screen->okButton(), Qt::LeftButton);
        QCOMPARE(m_messages.count(), 0);
        // The session is not logged in again, so the check has to take account of the change just
        // stored; this refusal adds the one message.
        QVERIFY(!db::jestDostep(*m_session, db::Right::NadawaniePrawDostepu, true));
        QCOMPARE(m_messages.count(), 1);
        QCOMPARE(m_messages.last().text, db::noAccessText());
        QCOMPARE(m_messages.last().caption, QString("Uwaga !!!"));
        QCOMPARE(storedRights(m_adam), (QList<int>{11}));
    }

    // Cancel after changing the lists asks, and Tak throws the change away.
    void cancelDropsLists()
    {
        auto* screen = openRegister(m_ewa);
        QVERIFY(screen);
        screen->turnTo(screen->rightsPage());
        screen->moveAll(screen->lsPrawa(), screen->lsNadane());
        // The answer is prepared before the click, because the question comes up while the click
        // is being handled.
        m_messages.answer(Messages::Answer::Yes);
        QTest::mouseClick(screen->cancelButton(), Qt::LeftButton);
        QCOMPARE(m_messages.count(), 1);
        QCOMPARE(m_messages.unexpected(), 0);
        QCOMPARE(storedRights(m_ewa), QList<int>{});
    }
};

QTEST_MAIN(TestOperatorScreens)
#include "tst_operatorscreens.moc"

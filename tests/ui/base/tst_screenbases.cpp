#include "core/app/inifile.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/statement.h"
#include "support/fakemessages.h"
#include "support/testdatabase.h"
#include "ui/base/tfrmdialog.h"
#include "ui/base/tfrmformatka.h"
#include "ui/base/tfrmformatkakar.h"
#include "ui/base/tfrmmoja.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace stelmar;
using Answer = Messages::Answer;

// Screens named as the ones whose controls keep Enter for themselves.
class TfrmToolCard : public ui::TfrmMoja
{
    Q_OBJECT
public:
    using TfrmMoja::TfrmMoja;
};
// Adds nothing to its base except its own meta-object. Q_OBJECT matters here: without it
// metaObject()->className() would report the name of the base class, and the Enter tests tell
// these screens apart by class alone.
class TfrmDictonary : public ui::TfrmMoja
{
    Q_OBJECT
public:
    using TfrmMoja::TfrmMoja;
};
// The two-list picker of the Enter tests, a class apart from TfrmDictonary although both are
// expected to keep Enter in an empty ebFiltr.
class TfrmDictonaryExt : public ui::TfrmMoja
{
    Q_OBJECT
public:
    using TfrmMoja::TfrmMoja;
};
// The document screen of the Enter tests, where edFiltr keeps Enter even when it holds text.
class TfrmWyd : public ui::TfrmMoja
{
    Q_OBJECT
public:
    using TfrmMoja::TfrmMoja;
};
// Used for the placement keys, where the class name itself becomes the last part of the expected
// key, as in frmOwner\TfrmChild.
class TfrmChild : public ui::TfrmMoja
{
    Q_OBJECT
public:
    using TfrmMoja::TfrmMoja;
};

namespace {

// The key comes from the generator, so a test can insert several rows without choosing numbers
// that might collide with those a Dataset draws from the same GEN_RODZAJ_PK.
const QString kInsert = "INSERT INTO RODZAJ (RODZAJ_PK, NAZWA) VALUES (GEN_ID(GEN_RODZAJ_PK, 1), :NAZWA)";

// Runs the insert in the caller's transaction and leaves it uncommitted. That makes it the
// standard way here to give a screen pending changes.
void insertKind(db::Transaction& tr, const QString& name)
{
    db::Statement st(tr, kInsert);
    st.bind("NAZWA", name);
    st.execute();
}

// Rows another workstation sees: only committed work.
int committedKinds(const test::TestDatabase& tdb, const QString& name)
{
    // Reading through the test's own transaction would also count its uncommitted rows, so the
    // count needs a connection and transaction of its own.
    db::Attachment other = tdb.connectAgain();
    int count = 0;
    {
        // The inner block ends the statement and the transaction before the connection they run on
        // is disconnected.
        db::Transaction tr(other);
        db::Statement st(tr, "SELECT COUNT(*) FROM RODZAJ WHERE NAZWA = :NAZWA");
        st.bind("NAZWA", name);
        st.execute();
        st.next();
        count = st.value(0).toInt();
        st.close();
        tr.commit();
    }
    other.disconnect();
    return count;
}

// Lets deleteLater() of closed screens run.
void flushDeletes()
{
    // deleteLater() normally waits until control is back in the event loop, which does not happen
    // while a test function is running. Asking for DeferredDelete explicitly delivers those events
    // now, so a QPointer to a closed screen turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestScreenBases : public QObject
{
    Q_OBJECT

private:
    // The session is built from this database's attachment and transaction, so the database has to
    // be created first and released last.
    std::unique_ptr<test::TestDatabase> m_db;
    // Stands in for real message boxes: it hands back queued answers and records the text, buttons
    // and kind of what was shown. The session refers to this one object throughout, so it is
    // cleared between runs and not replaced.
    test::FakeMessages m_messages;
    std::unique_ptr<db::Session> m_session;
    std::unique_ptr<QTemporaryDir> m_dir;

    // Records the result a screen closes with.
    struct Outcome
    {
        // Starts at a value that is neither Rejected (0) nor Accepted (1), so -1 still means that
        // the screen has not finished.
        int result = -1;
    };
    // The lambda holds its own share of the outcome, so the result can be read after the screen
    // has been deleted. Call it before the action that closes the screen, or the finished signal
    // is missed.
    std::shared_ptr<Outcome> watch(QDialog* screen)
    {
        auto outcome = std::make_shared<Outcome>();
        connect(screen, &QDialog::finished, this, [outcome](int r) { outcome->result = r; });
        return outcome;
    }

    // Gives no transaction and no owner, which makes the screen work in a default transaction that
    // it owns. The caller keeps a plain pointer; most tests wrap it in a QPointer, because closing
    // frees the screen.
    ui::TfrmMoja* ownScreen()
    {
        auto* screen = new ui::TfrmMoja(*m_session);
        screen->show();
        return screen;
    }

private slots:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        m_messages.clear();
        m_session = std::make_unique<db::Session>(m_db->attachment(), m_db->transaction(), m_messages);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Placement files land in this temporary directory under a name that starts with the
        // operator's login, here ADAM_okna.ini, so runs do not see each other's files.
        m_session->workingDirectory = m_dir->path();
        m_session->oper.login = "ADAM";
    }

    void cleanup()
    {
        // Catches screens that a test left open or that a failed check abandoned. The list is a
        // snapshot of plain pointers, so screens that would be freed along with another one must
        // be gone before this loop.
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget* w : windows)
            if (qobject_cast<ui::BaseScreen*>(w))
                delete w;
        // Deletions still queued have to run while the session and the database exist, since the
        // screens were built on them.
        flushDeletes();
        // Fails the run if a question appeared that the test had not prepared for, even when all
        // its own checks passed.
        QCOMPARE(m_messages.unexpected(), 0);
        m_session.reset();
        m_db.reset();
    }

    // ---- TfrmMoja and its transaction -------------------------------------------------------------

    void cancelWithoutChangesClosesAtOnce()
    {
        QPointer<ui::TfrmMoja> screen = ownScreen();
        QVERIFY(screen->hasDefaultTransaction());
        QVERIFY(screen->ownsTransaction());
        // Reading gives the transaction some activity without a change. The Cancel below must
        // still close with no question, so having run a query is not the same as having pending
        // work.
        db::Statement st(screen->transaction(), "SELECT COUNT(*) FROM RODZAJ");
        st.execute();
        st.next();
        st.close();
        auto outcome = watch(screen);
        QTest::mouseClick(screen->cancelButton(), Qt::LeftButton);
        QCOMPARE(m_messages.count(), 0);
        QCOMPARE(outcome->result, int(QDialog::Rejected));
        flushDeletes();
        QVERIFY(screen.isNull()); // closing frees the screen
    }

    // The answer travels through the table as an int and is cast back to Answer in the test. Nie
    // must leave both the window and the edits alone, while Tak must close it and lose them.
    void cancelWithChanges_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("Nie keeps the screen and the work") << int(Answer::No) << false;
        QTest::newRow("Tak rolls back") << int(Answer::Yes) << true;
    }

    void cancelWithChanges()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QPointer<ui::TfrmMoja> screen = ownScreen();
        insertKind(screen->transaction(), "FREZ");
        auto outcome = watch(screen);
        m_messages.answer(Answer(answer));
        QTest::mouseClick(screen->cancelButton(), Qt::LeftButton);
        QCOMPARE(m_messages.count(), 1);
        QCOMPARE(m_messages.last().text, QString("Czy na pewno chcesz pominąć wprowadzone zmiany?"));
        QCOMPARE(m_messages.last().buttons, Messages::Buttons::YesNo);
        // Flushed in both cases: when the screen should stay, this proves that no deletion was
        // queued for it either.
        flushDeletes();
        QCOMPARE(screen.isNull(), closed);
        if (!closed) {
            QVERIFY(screen->isVisible());
            QCOMPARE(outcome->result, -1);
            QVERIFY(screen->hasPendingChanges()); // the edits are still there
            // Saving after the refusal shows that the row really survived. A pending flag alone
            // would not prove that it can still be committed.
            QTest::mouseClick(screen->okButton(), Qt::LeftButton);
            QCOMPARE(committedKinds(*m_db, "FREZ"), 1);
        } else {
            QCOMPARE(outcome->result, int(QDialog::Rejected));
            QCOMPARE(committedKinds(*m_db, "FREZ"), 0);
        }
    }

    // An unposted insert of a dataset counts as pending work too; Tak drops it.
    void cancelWithUnpostedDatasetRow()
    {
        // No SQL insert is run in this test. The only pending work is a row that the dataset holds
        // in memory, so a check of the transaction alone would not notice it.
        QPointer<ui::TfrmMoja> screen = ownScreen();
        // The screen is the dataset's parent, so the dataset is freed with it and needs no
        // clean-up here.
        auto* ds = new db::Dataset(screen->transaction(), screen);
        ds->setSelectSql("SELECT RODZAJ_PK, NAZWA FROM RODZAJ");
        ds->setKeyColumn("RODZAJ_PK");
        ds->setGenerator("GEN_RODZAJ_PK");
        ds->open();
        QVERIFY(ds->insert());
        QVERIFY(ds->setValue("NAZWA", "WIERTŁO"));
        m_messages.answer(Answer::Yes);
        QTest::mouseClick(screen->cancelButton(), Qt::LeftButton);
        QCOMPARE(m_messages.count(), 1);
        flushDeletes();
        QVERIFY(screen.isNull());
        QCOMPARE(committedKinds(*m_db, "WIERTŁO"), 0);
    }

    // Mixes both kinds of work, a row already inserted by a statement and a row still unposted in
    // the dataset. OK has to post first and commit afterwards, or WIERTŁO would be missing from
    // the committed rows.
    void okCommitsTheScreensWork()
    {
        QPointer<ui::TfrmMoja> screen = ownScreen();
        auto* ds = new db::Dataset(screen->transaction(), screen);
        ds->setSelectSql("SELECT RODZAJ_PK, NAZWA FROM RODZAJ");
        ds->setKeyColumn("RODZAJ_PK");
        ds->setGenerator("GEN_RODZAJ_PK");
        ds->open();
        insertKind(screen->transaction(), "FREZ");
        QVERIFY(ds->insert());
        QVERIFY(ds->setValue("NAZWA", "WIERTŁO")); // posted by OK
        auto outcome = watch(screen);
        // Checked before the click, so the later count of 1 can only come from the commit made by
        // OK.
        QCOMPARE(committedKinds(*m_db, "FREZ"), 0);
        QTest::mouseClick(screen->okButton(), Qt::LeftButton);
        QCOMPARE(m_messages.count(), 0);
        QCOMPARE(outcome->result, int(QDialog::Accepted));
        QCOMPARE(committedKinds(*m_db, "FREZ"), 1);
        QCOMPARE(committedKinds(*m_db, "WIERTŁO"), 1);
    }

    // A failing post keeps the screen open with the row in insert; nothing is committed.
    void okWithAFailingPostStaysOpen()
    {
        QPointer<ui::TfrmMoja> screen = ownScreen();
        auto* ds = new db::Dataset(screen->transaction(), screen);
        ds->setSelectSql("SELECT RODZAJ_PK, NAZWA FROM RODZAJ");
        ds->setKeyColumn("RODZAJ_PK");
        ds->setGenerator("GEN_RODZAJ_PK");
        ds->open();
        // This insert is valid and already executed. It shows that a failed post elsewhere holds
        // back the whole commit, not just the bad row.
        insertKind(screen->transaction(), "FREZ");
        QVERIFY(ds->insert());
        QVERIFY(ds->setValue("NAZWA", QString(80, 'X'))); // longer than the column
        QTest::mouseClick(screen->okButton(), Qt::LeftButton);
        QCOMPARE(m_messages.count(), 1);
        QCOMPARE(m_messages.last().kind, Messages::Kind::Error);
        flushDeletes();
        QVERIFY(!screen.isNull());
        // The typed row stays in insert, so the user can correct the value and press OK again.
        QCOMPARE(ds->state(), db::Dataset::State::Insert);
        QCOMPARE(committedKinds(*m_db, "FREZ"), 0);
        // Drops the bad row first. FREZ is still pending after that, so cancelling the screen asks
        // its question and needs the answer queued beforehand.
        ds->cancel();
        m_messages.answer(Answer::Yes);
        screen->cancel();
    }

    // On the shared trMain the base commits and rolls back only when the screen owns the work.
    void sharedTransaction_data()
    {
        QTest::addColumn<bool>("ownsWork");
        QTest::addColumn<bool>("viaOk");
        QTest::newRow("not owned, OK") << false << true;
        QTest::newRow("not owned, Cancel") << false << false;
        QTest::newRow("owned, OK") << true << true;
        QTest::newRow("owned, Cancel") << true << false;
    }

    // Of the four cases only "owned, Cancel" asks anything. With "not owned, OK" the screen closes
    // silently, FREZ is not committed and the transaction still has pending changes for the caller
    // to settle. With "owned, OK" FREZ is committed and nothing stays pending.
    void sharedTransaction()
    {
        QFETCH(bool, ownsWork);
        QFETCH(bool, viaOk);
        QPointer<ui::TfrmMoja> screen = new ui::TfrmMoja(*m_session, nullptr, {&m_session->trMain()});
        screen->setOwnsTransactionWork(ownsWork);
        screen->show();
        QVERIFY(!screen->hasDefaultTransaction());
        // Compares addresses: the screen must use the very transaction the session was given, not
        // one of its own on the same connection.
        QCOMPARE(&screen->transaction(), &m_db->transaction());
        insertKind(m_db->transaction(), "FREZ");
        if (ownsWork && !viaOk)
            m_messages.answer(Answer::Yes);
        QTest::mouseClick(viaOk ? screen->okButton() : screen->cancelButton(), Qt::LeftButton);
        flushDeletes();
        QVERIFY(screen.isNull());
        if (ownsWork && !viaOk) {
            QCOMPARE(m_messages.count(), 1);
            // The wording differs from the question a screen asks about its default transaction,
            // so the two texts cannot be swapped.
            QCOMPARE(m_messages.last().text, QString("Czy na pewno chcesz anulować wprowadzone zmiany ???"));
        } else {
            QCOMPARE(m_messages.count(), 0);
        }
        // The conditional binds looser than &&, so this reads as (ownsWork && viaOk) ? 1 : 0.
        QCOMPARE(committedKinds(*m_db, "FREZ"), ownsWork && viaOk ? 1 : 0);
        // Work the screen does not own is still there for its owner.
        QCOMPARE(db::hasPendingChanges(m_db->transaction()), !ownsWork);
    }

    // Closing the window offers three ways out, unlike the Cancel button with its two. The result
    // column uses -1 for the row where the screen must not finish, matching the starting value in
    // Outcome.
    void closeQuery_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("committed");
        QTest::newRow("Tak commits") << int(Answer::Yes) << true << int(QDialog::Accepted) << 1;
        QTest::newRow("Nie rolls back") << int(Answer::No) << true << int(QDialog::Rejected) << 0;
        QTest::newRow("Anuluj keeps the screen") << int(Answer::Cancel) << false << -1 << 0;
    }

    void closeQuery()
    {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(int, result);
        QFETCH(int, committed);
        QPointer<ui::TfrmMoja> screen = ownScreen();
        insertKind(screen->transaction(), "FREZ");
        auto outcome = watch(screen);
        m_messages.answer(Answer(answer));
        screen->close();
        QCOMPARE(m_messages.count(), 1);
        QCOMPARE(m_messages.last().text, QString("Zapisać zmiany?"));
        QCOMPARE(m_messages.last().buttons, Messages::Buttons::YesNoCancel);
        // Read before the deletions are flushed: finished is delivered during close(), while the
        // screen object itself lives on until flushDeletes().
        QCOMPARE(outcome->result, result);
        flushDeletes();
        QCOMPARE(screen.isNull(), closed);
        QCOMPARE(committedKinds(*m_db, "FREZ"), committed);
        if (!closed) {
            QVERIFY(screen->isVisible());
            QVERIFY(screen->hasPendingChanges());
        }
    }

    void closeWithoutChangesAsksNothing()
    {
        QPointer<ui::TfrmMoja> screen = ownScreen();
        screen->close();
        flushDeletes();
        QVERIFY(screen.isNull());
        QCOMPARE(m_messages.count(), 0);
    }

    // Apply commits and keeps the transaction going: a later Cancel throws away only later work.
    void applyCommitsRetaining()
    {
        QPointer<ui::TfrmMoja> screen = ownScreen();
        insertKind(screen->transaction(), "FREZ");
        QTest::mouseClick(screen->applyButton(), Qt::LeftButton);
        QVERIFY(screen->isVisible());
        // An ordinary commit would end the transaction. Here it has to stay active, so the screen
        // can go on working in it without reopening its data.
        QVERIFY(screen->transaction().isActive());
        QCOMPARE(committedKinds(*m_db, "FREZ"), 1);
        QVERIFY(!screen->hasPendingChanges());
        // FREZ is already safe in the database at this point, so the rollback caused by Tak may
        // reach only WIERTŁO: the counts end at 1 and 0.
        insertKind(screen->transaction(), "WIERTŁO");
        m_messages.answer(Answer::Yes);
        QTest::mouseClick(screen->cancelButton(), Qt::LeftButton);
        QCOMPARE(m_messages.count(), 1);
        QCOMPARE(committedKinds(*m_db, "WIERTŁO"), 0);
        QCOMPARE(committedKinds(*m_db, "FREZ"), 1);
    }

    // ---- Enter ------------------------------------------------------------------------------------

    void enterKey_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("control"); // memo, grid, or the name of a line edit
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("moves");

        QTest::newRow("edit moves on") << "moja"
                                       << "ebNazwa"
                                       << "X" << true;
        QTest::newRow("empty edit moves on") << "moja"
                                             << "ed1"
                                             << "" << true;
        QTest::newRow("memo keeps Enter") << "moja"
                                          << "memo"
                                          << "" << false;
        QTest::newRow("grid keeps Enter") << "moja"
                                          << "grid"
                                          << "" << false;
        // This field keeps Enter on a TfrmMoja screen. The row "dialog edCenaCennik" uses the same
        // name on a TfrmDialog, where Enter moves on.
        QTest::newRow("edCenaCennik") << "moja"
                                      << "edCenaCennik"
                                      << "12,50" << false;
        QTest::newRow("tool card index") << "toolcard"
                                         << "ebIndeks"
                                         << "N-1" << false;
        QTest::newRow("tool card name") << "toolcard"
                                        << "ebNazwa"
                                        << "FREZ" << false;
        // For the barcode the content decides as well: empty keeps the focus, typed moves on. On a
        // plain TfrmMoja the row "barcode elsewhere" moves on even when the field is empty.
        QTest::newRow("tool card empty barcode") << "toolcard"
                                                 << "ebBarcode"
                                                 << "" << false;
        QTest::newRow("tool card typed barcode") << "toolcard"
                                                 << "ebBarcode"
                                                 << "5901234123457" << true;
        QTest::newRow("tool card empty inc search") << "toolcard"
                                                    << "IB_IncSearch1"
                                                    << "" << false;
        QTest::newRow("tool card typed inc search") << "toolcard"
                                                    << "IB_IncSearch1"
                                                    << "FR" << true;
        QTest::newRow("tool card other edit") << "toolcard"
                                              << "ebOpis"
                                              << "" << true;
        QTest::newRow("barcode elsewhere") << "moja"
                                           << "ebBarcode"
                                           << "" << true;
        QTest::newRow("picker empty filter") << "dictonary"
                                             << "ebFiltr"
                                             << "" << false;
        QTest::newRow("picker typed filter") << "dictonary"
                                             << "ebFiltr"
                                             << "FR" << true;
        QTest::newRow("two-list picker empty filter") << "dictonaryExt"
                                                      << "ebFiltr"
                                                      << "" << false;
        // Unlike ebFiltr on the pickers, this filter keeps Enter with text in it. The same control
        // name on a plain TfrmMoja moves on.
        QTest::newRow("document filter") << "wyd"
                                         << "edFiltr"
                                         << "abc" << false;
        QTest::newRow("filter elsewhere") << "moja"
                                          << "edFiltr"
                                          << "abc" << true;
        QTest::newRow("dialog edit") << "dialog"
                                     << "ed1"
                                     << "" << true;
        QTest::newRow("dialog memo") << "dialog"
                                     << "memo"
                                     << "" << false;
        QTest::newRow("dialog edCenaCennik") << "dialog"
                                             << "edCenaCennik"
                                             << "1" << true;
        QTest::newRow("formatka edit") << "formatka"
                                       << "ed1"
                                       << "" << true;
        QTest::newRow("registry card edit") << "formatkakar"
                                            << "ed1"
                                            << "" << true;
    }

    // Builds the named screen, puts the control and a second edit on its panel, presses Enter in
    // the first and looks at where the focus went.
    void enterKey()
    {
        QFETCH(QString, screen);
        QFETCH(QString, control);
        QFETCH(QString, text);
        QFETCH(bool, moves);

        ui::BaseScreen* form = nullptr;
        QWidget* panel = nullptr;
        // Screens derived from TfrmMoja share this branch because they share mainPanel(). The last
        // branch further down has no name check, so a new screen name needs its own case or it
        // would build a registry card.
        if (screen == "moja" || screen == "toolcard" || screen == "dictonary" || screen == "dictonaryExt" ||
            screen == "wyd") {
            ui::TfrmMoja* moja = nullptr;
            if (screen == "toolcard")
                moja = new TfrmToolCard(*m_session);
            else if (screen == "dictonary")
                moja = new TfrmDictonary(*m_session);
            else if (screen == "dictonaryExt")
                moja = new TfrmDictonaryExt(*m_session);
            else if (screen == "wyd")
                moja = new TfrmWyd(*m_session);
            else
                moja = new ui::TfrmMoja(*m_session);
            form = moja;
            panel = moja->mainPanel();
        } else if (screen == "dialog") {
            auto* d = new ui::TfrmDialog(*m_session);
            form = d;
            panel = d->frame();
        } else if (screen == "formatka") {
            auto* f = new ui::TfrmFormatka(*m_session);
            form = f;
            panel = f->mainPanel();
        } else {
            auto* k = new ui::TfrmFormatkaKar(*m_session);
            form = k;
            // The card opens on its data page, so the controls go there. On the hidden browse page
            // they could not take the focus.
            panel = k->dataPage();
        }
        auto* layout = new QVBoxLayout(panel);
        QWidget* first = nullptr;
        if (control == "memo") {
            first = new QPlainTextEdit(panel);
        } else if (control == "grid") {
            auto* grid = new QTableView(panel);
            auto* model = new QStandardItemModel(2, 2, grid);
            grid->setModel(model);
            // Gives the grid a current cell, as it would have in use. The text column of the table
            // applies to line edits only.
            grid->setCurrentIndex(model->index(0, 0));
            first = grid;
        } else {
            auto* edit = new QLineEdit(text, panel);
            first = edit;
        }
        first->setObjectName(control);
        // Created after the first control, which by default also puts it next in the tab order. It
        // is where Enter should arrive.
        auto* next = new QLineEdit(panel);
        next->setObjectName("ebNastepne");
        layout->addWidget(first);
        layout->addWidget(next);
        form->show();
        // Keyboard focus is given only inside the active window, so the test waits before it sets
        // the focus and sends the key.
        QVERIFY(QTest::qWaitForWindowActive(form));
        first->setFocus();
        QCOMPARE(form->focusWidget(), first);

        QTest::keyClick(first, Qt::Key_Return);
        QCOMPARE(form->focusWidget(), moves ? static_cast<QWidget*>(next) : first);
        QVERIFY(form->isVisible()); // Enter never closes the screen through a default button
        // A focus that stays put is not enough for the memo: the key must also have reached it and
        // added a line break. A line edit must come out with its text unchanged.
        if (control == "memo")
            QCOMPARE(static_cast<QPlainTextEdit*>(first)->toPlainText(), QString("\n"));
        if (auto* edit = qobject_cast<QLineEdit*>(first))
            QCOMPARE(edit->text(), text);
    }

    // Enter presses the button that has the focus.
    void enterPressesTheFocusedButton()
    {
        QPointer<ui::TfrmDialog> dialog = new ui::TfrmDialog(*m_session);
        auto* edit = new QLineEdit(dialog->frame());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto outcome = watch(dialog);
        edit->setFocus();
        // The keypad key is a separate key code, Key_Enter instead of Key_Return, so both are
        // covered in this test. In the edit it must not close the dialog.
        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(dialog->isVisible());
        dialog->cancelButton()->setFocus();
        QTest::keyClick(dialog->cancelButton(), Qt::Key_Return);
        // Rejected shows that the focused Cancel button was pressed and not OK.
        QCOMPARE(outcome->result, int(QDialog::Rejected));
    }

    // ---- Fitting and button layout ------------------------------------------------------------------

    void fitOnDesktop_data()
    {
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("fitted");
        QTest::newRow("larger than 800 x 600")
            << QRect(0, 0, 1024, 768) << QRect(0, 0, 800, 600) << QRect(0, 0, 798, 598);
        QTest::newRow("larger, placed off the origin")
            << QRect(100, 50, 1024, 768) << QRect(0, 0, 800, 600) << QRect(1, 1, 798, 598);
        QTest::newRow("right and bottom edges beyond")
            << QRect(300, 200, 700, 500) << QRect(0, 0, 800, 600) << QRect(99, 99, 700, 500);
        QTest::newRow("fits already")
            << QRect(10, 10, 400, 300) << QRect(0, 0, 800, 600) << QRect(10, 10, 400, 300);
        QTest::newRow("desktop below a top panel")
            << QRect(0, 0, 1024, 768) << QRect(0, 30, 800, 570) << QRect(0, 30, 798, 568);
        QTest::newRow("left of the desktop")
            << QRect(-50, 10, 400, 300) << QRect(0, 0, 800, 600) << QRect(0, 10, 400, 300);
    }

    void fitOnDesktop()
    {
        QFETCH(QRect, geometry);
        QFETCH(QRect, available);
        QFETCH(QRect, fitted);
        QCOMPARE(ui::fitOnDesktop(geometry, available), fitted);
    }

    // A window designed larger than a 800 x 600 desktop opens 798 pixels wide and fully visible.
    void screenFitsOn800x600()
    {
        auto* screen = new ui::TfrmMoja(*m_session);
        screen->resize(1024, 768);
        // Replaces the real desktop before show(), so the result does not depend on the monitor of
        // the machine running the test.
        screen->setDesktopGeometry(QRect(0, 0, 800, 600));
        screen->show();
        QCOMPARE(screen->width(), 798);
        QCOMPARE(screen->height(), 598);
        // Checks containment and not an exact position, because the test does not set where the
        // window is first placed.
        QVERIFY(QRect(0, 0, 800, 600).contains(QRect(screen->pos(), screen->size())));
    }

    void buttonLayout()
    {
        auto* dialog = new ui::TfrmDialog(*m_session);
        // The odd width pins down the rounding. Half of 401 is taken as 200; OK starts 100 to the
        // left of that, at 100, and Cancel 25 to the right, at 225. The buttons sit 65 above the
        // bottom edge, at 300 - 65 = 235.
        dialog->resize(401, 300);
        dialog->show();
        QCOMPARE(dialog->okButton()->geometry().topLeft(), QPoint(100, 235));
        QCOMPARE(dialog->cancelButton()->geometry().topLeft(), QPoint(225, 235));
        // With these sizes the frame is 383 x 220 and ends at y = 225, which leaves 10 pixels
        // above the buttons.
        QCOMPARE(dialog->frame()->geometry(), QRect(5, 5, 401 - 18, 235 - 15));
        QCOMPARE(dialog->okButton()->text(), QString("OK"));
        QCOMPARE(dialog->cancelButton()->text(), QString("Anuluj"));
        QCOMPARE(dialog->okButton()->objectName(), QString("btnOK"));
        QCOMPARE(dialog->cancelButton()->objectName(), QString("btnAnuluj"));

        auto* formatka = new ui::TfrmFormatka(*m_session);
        // The same rule with an even width: half of 600 is 300, so the buttons start at 200 and
        // 325. The card below, 500 wide, gives 150 and 275.
        formatka->resize(600, 400);
        formatka->show();
        QCOMPARE(formatka->okButton()->x(), 200);
        QCOMPARE(formatka->cancelButton()->x(), 325);
        QCOMPARE(formatka->cancelButton()->objectName(), QString("btnCancel"));

        auto* kar = new ui::TfrmFormatkaKar(*m_session);
        kar->resize(500, 400);
        kar->show();
        QCOMPARE(kar->okButton()->x(), 150);
        QCOMPARE(kar->cancelButton()->x(), 275);
        QCOMPARE(kar->pages()->currentWidget(), kar->dataPage()); // opens on its second page

        // This screen is not shown, so the object names have to be in place once it is
        // constructed. They differ from those of the dialogs above: btCancel here, btnAnuluj and
        // btnCancel there.
        auto* moja = new ui::TfrmMoja(*m_session);
        QCOMPARE(moja->okButton()->objectName(), QString("btOK"));
        QCOMPARE(moja->cancelButton()->objectName(), QString("btCancel"));
        QCOMPARE(moja->applyButton()->objectName(), QString("btApply"));
    }

    // ---- TfrmFormatkaKar ----------------------------------------------------------------------------

    void registryCardTransaction_data()
    {
        QTest::addColumn<bool>("picker");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("effect"); // committed, rolledBack, untouched
        QTest::newRow("OK commits trMain") << false << "ok"
                                           << "committed";
        QTest::newRow("Cancel rolls trMain back") << false << "cancel"
                                                  << "rolledBack";
        QTest::newRow("closing rolls trMain back") << false << "close"
                                                   << "rolledBack";
        QTest::newRow("Esc rolls trMain back") << false << "esc"
                                               << "rolledBack";
        QTest::newRow("picker OK") << true << "ok"
                                   << "untouched";
        QTest::newRow("picker Cancel") << true << "cancel"
                                       << "untouched";
        QTest::newRow("picker closing") << true << "close"
                                        << "untouched";
    }

    void registryCardTransaction()
    {
        QFETCH(bool, picker);
        QFETCH(QString, action);
        QFETCH(QString, effect);
        // The caller's work, pending in trMain.
        insertKind(m_db->transaction(), "FREZ");
        QPointer<ui::TfrmFormatkaKar> card = new ui::TfrmFormatkaKar(*m_session);
        // Set before the screen is shown and closed, since this flag decides whether closing may
        // touch trMain.
        card->setSlownik(picker);
        card->show();
        QVERIFY(QTest::qWaitForWindowActive(card));
        auto outcome = watch(card);
        if (action == "ok")
            QTest::mouseClick(card->okButton(), Qt::LeftButton);
        else if (action == "cancel")
            QTest::mouseClick(card->cancelButton(), Qt::LeftButton);
        else if (action == "esc")
            QTest::keyClick(card, Qt::Key_Escape);
        else
            card->close();
        QCOMPARE(outcome->result, action == "ok" ? int(QDialog::Accepted) : int(QDialog::Rejected));
        flushDeletes();
        QVERIFY(card.isNull());
        // The card rolls back the caller's pending work without asking, where TfrmMoja would ask
        // first.
        QCOMPARE(m_messages.count(), 0);
        QCOMPARE(committedKinds(*m_db, "FREZ"), effect == "committed" ? 1 : 0);
        // Both a commit and a rollback end the transaction here, so it stays active only when a
        // picker left it untouched. TfrmMoja's Apply differs, as it commits and keeps its
        // transaction going.
        QCOMPARE(m_db->transaction().isActive(), effect == "untouched");
        QCOMPARE(db::hasPendingChanges(m_db->transaction()), effect == "untouched");
    }

    // The registry's own dataset commits each post itself; OK posts a change still in edit, Cancel
    // drops it. The browse page gives way to the data page when an insert starts.
    void registryCardDataset_data()
    {
        QTest::addColumn<bool>("viaOk");
        QTest::newRow("OK posts") << true;
        QTest::newRow("Cancel drops") << false;
    }

    void registryCardDataset()
    {
        QFETCH(bool, viaOk);
        QPointer<ui::TfrmFormatkaKar> card = new ui::TfrmFormatkaKar(*m_session);
        // Built on the attachment and not on trMain, so its posts do not wait for the card to
        // commit the shared transaction.
        auto* ds = new db::Dataset(m_db->attachment(), card);
        ds->setSelectSql("SELECT RODZAJ_PK, NAZWA FROM RODZAJ");
        ds->setKeyColumn("RODZAJ_PK");
        ds->setGenerator("GEN_RODZAJ_PK");
        card->setDataset(ds);
        auto* grid = new QTableView(card->browsePage());
        card->setBrowseGrid(grid);
        card->show();
        ds->open();
        // Moves away from the data page the card opens on. Otherwise the check after insert()
        // would pass even if nothing had switched the page.
        card->pages()->setCurrentWidget(card->browsePage());
        QVERIFY(ds->insert());
        QCOMPARE(card->pages()->currentWidget(), card->dataPage());
        QVERIFY(ds->setValue("NAZWA", "MIEJSCE"));
        if (!viaOk)
            m_messages.answer(Messages::Answer::Yes); // a row being typed is not dropped unasked
        QTest::mouseClick(viaOk ? card->okButton() : card->cancelButton(), Qt::LeftButton);
        flushDeletes();
        QVERIFY(card.isNull());
        QCOMPARE(m_messages.count(), viaOk ? 0 : 1);
        QCOMPARE(committedKinds(*m_db, "MIEJSCE"), viaOk ? 1 : 0);
    }

    void registryCardDoubleClickShowsData()
    {
        auto* card = new ui::TfrmFormatkaKar(*m_session);
        auto* grid = new QTableView(card->browsePage());
        auto* model = new QStandardItemModel(2, 2, grid);
        grid->setModel(model);
        // No layout manages this grid, so it needs an explicit size for its first cell to have an
        // area that can be clicked.
        grid->resize(300, 200);
        card->setBrowseGrid(grid);
        card->pages()->setCurrentWidget(card->browsePage());
        card->show();
        QVERIFY(QTest::qWaitForWindowExposed(card));
        const QRect cell = grid->visualRect(model->index(0, 0));
        // A single click comes first and must leave the browse page showing, so the switch can
        // only be due to the double click. Both go to the viewport, which is the widget that
        // receives mouse events in an item view and whose coordinates visualRect() uses.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(card->pages()->currentWidget(), card->browsePage());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(card->pages()->currentWidget(), card->dataPage());
    }

    // ---- Stored placement ---------------------------------------------------------------------------

    void placementStoredPerKey()
    {
        auto* screen = new ui::TfrmMoja(*m_session, nullptr, {nullptr, nullptr, QString("frmTest")});
        // A desktop this large leaves 420 x 310 at (40, 50) as it is, so a difference after
        // reopening can only come from storing or reading the placement.
        screen->setDesktopGeometry(QRect(0, 0, 1600, 1200));
        screen->show();
        screen->resize(420, 310);
        screen->move(40, 50);
        QTest::mouseClick(screen->okButton(), Qt::LeftButton);
        const QString path = QDir(m_dir->path()).filePath("ADAM_okna.ini");
        QVERIFY(QFile::exists(path));

        // A new screen with the same key has to take the stored size and position during show(),
        // without the test setting either.
        auto* again = new ui::TfrmMoja(*m_session, nullptr, {nullptr, nullptr, QString("frmTest")});
        again->setDesktopGeometry(QRect(0, 0, 1600, 1200));
        again->show();
        QCOMPARE(again->size(), QSize(420, 310));
        QCOMPARE(again->pos(), QPoint(40, 50));
        again->close();
    }

    // The placement is the window's own rectangle (without a window manager's frame), given back
    // with setGeometry(): opened and closed again and again, a window stays where it was (the
    // frame's corner restored with move() before the frame existed climbed a title bar each time).
    void placementStaysPut()
    {
        QRect where(60, 90, 500, 320);
        for (int i = 0; i < 3; ++i) {
            auto* screen = new ui::TfrmMoja(*m_session, nullptr, {nullptr, nullptr, QString("frmStaly")});
            screen->setDesktopGeometry(QRect(0, 0, 1600, 1200));
            if (i == 0)
                screen->setGeometry(where);
            screen->show();
            QVERIFY(QTest::qWaitForWindowExposed(screen));
            QCOMPARE(screen->geometry(), where);
            QTest::mouseClick(screen->okButton(), Qt::LeftButton);
        }
        const IniFile ini = IniFile::load(QDir(m_dir->path()).filePath("ADAM_okna.ini"));
        QCOMPARE(ini.value("frmStaly\\Settings", "TOP").toInt(), where.y());
        QCOMPARE(ini.value("frmStaly\\Settings", "LEFT").toInt(), where.x());
    }

    // Covers the ways a key is formed under an owner whose key is frmOwner. A null string uses the
    // class name, a leading backslash appends its text to the owner's key, and a plain name stands
    // alone without the owner. With no key argument there is no key, and nothing is stored.
    void placementKeys()
    {
        auto* owner = new ui::TfrmMoja(*m_session, nullptr, {nullptr, nullptr, QString("frmOwner")});
        auto* byClass = new TfrmChild(*m_session, owner, {nullptr, nullptr, QString()});
        auto* bySub = new TfrmChild(*m_session, owner, {nullptr, nullptr, QString("\\lista")});
        auto* own = new TfrmChild(*m_session, owner, {nullptr, nullptr, QString("frmInny")});
        auto* none = new TfrmChild(*m_session, owner);
        // The fallback "-" turns a missing key into an ordinary failed comparison, instead of
        // reading an empty optional.
        QCOMPARE(byClass->storageKey().value_or("-"), QString("frmOwner\\TfrmChild"));
        QCOMPARE(bySub->storageKey().value_or("-"), QString("frmOwner\\lista"));
        QCOMPARE(own->storageKey().value_or("-"), QString("frmInny"));
        QVERIFY(!none->storageKey());
        none->show();
        none->close();
        QVERIFY(!QFile::exists(QDir(m_dir->path()).filePath("ADAM_okna.ini"))); // no key: nothing stored
        // Frees the owner together with any screens it holds as Qt children, before cleanup()
        // takes its list, so that no pointer in the list is freed by deleting another.
        delete owner;
    }

    // A symbolic link planted under the operator's placement file: its target keeps its content,
    // the link is neither read nor written through, and the placement lands in a file of its own.
    void placementNeverFollowsALink()
    {
        const QString victim = QDir(m_dir->path()).filePath("cudzy.ini");
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("[frmTest]\nWIDTH=999\nHEIGHT=999\n");
        v.close();
        const QString path = QDir(m_dir->path()).filePath("ADAM_okna.ini");
        QVERIFY(QFile::link(victim, path));

        auto* screen = new ui::TfrmMoja(*m_session, nullptr, {nullptr, nullptr, QString("frmTest")});
        // The values in the linked file, 999 x 999, would fit this desktop uncut. If the link were
        // read the screen would show exactly that size, which is what the check after show() rules
        // out.
        screen->setDesktopGeometry(QRect(0, 0, 1600, 1200));
        screen->resize(420, 310);
        screen->show();
        QVERIFY(screen->size() != QSize(999, 999)); // the link was not read
        QTest::mouseClick(screen->okButton(), Qt::LeftButton);
        // The path must now be a regular file in place of the link. The target is then compared
        // byte for byte, and the new file must hold the width of 420 set above.
        QVERIFY(!QFileInfo(path).isSymLink());
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(v.readAll(), QByteArray("[frmTest]\nWIDTH=999\nHEIGHT=999\n"));
        v.close();
        QFile own(path);
        QVERIFY(own.open(QIODevice::ReadOnly));
        QVERIFY(own.readAll().contains("WIDTH=420"));
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT classes are defined in this source file and not in a header.
QTEST_MAIN(TestScreenBases)
#include "tst_screenbases.moc"

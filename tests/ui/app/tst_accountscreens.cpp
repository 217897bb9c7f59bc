// The operator's own windows as a new user meets them: one password rule everywhere, the password
// change kept open on a mistake, Enter in the login and first-administrator windows, the rights the
// first administrator gets, Qt's dialogs in Polish, and the developer's administration window.

#include "core/app/passworddigest.h"
#include "core/app/passwordrule.h"
#include "db/app/login.h"
#include "db/app/operators.h"
#include "db/app/session.h"
#include "db/app/sysadm.h"
#include "db/firebird/statement.h"
#include "support/fakemessages.h"
#include "support/testdatabase.h"
#include "support/testoperators.h"
#include "ui/app/application.h"
#include "ui/app/firstadmindialog.h"
#include "ui/app/tfrmlogin.h"
#include "ui/app/tfrmsysadm.h"
#include "ui/app/tfrmzmhasla.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <memory>

using namespace stelmar;

namespace {

// Returns the first column of the first row, or an invalid QVariant when there is no row; toInt()
// makes that 0.
QVariant scalar(db::Transaction& tr, const QString& sql)
{
    db::Statement st(tr, sql);
    st.execute();
    return st.next() ? st.value(0) : QVariant();
}

void flushDeletes()
{
    // A window closed with deleteLater() goes only when its deferred delete is delivered; a null
    // receiver delivers those of all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// QTest runs init() and cleanup() around each test function and each data row, so every row starts
// with a new database holding the operator ADAM and a session filled in by hand. The screens work
// on that session, and what they report to the user lands in m_messages.
class TestAccountScreens : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> m_db;
    test::FakeMessages m_messages;
    std::unique_ptr<db::Session> m_session;
    int m_adam = 0;

    db::Transaction& tr() { return m_db->transaction(); }

    // Reads through a second attachment, so a value shows up only if the code under test has
    // committed it.
    QVariant committed(const QString& sql)
    {
        db::Attachment other = m_db->connectAgain();
        db::Transaction t(other);
        return scalar(t, sql);
    }

private slots:
    // Runs once, before the other tests: qtInPolish() reads the application state it leaves.
    void initTestCase() { QVERIFY(ui::setUpApplication(*qApp, QStringLiteral("stelmar-test"))); }

    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        m_adam = test::addOperator(tr(), {"ADAM", "Tajne-1", 0, true, false, "NOWAK", "ADAM"});
        // Committed so that a rollback inside a test does not remove the operator.
        tr().commit();
        m_messages.clear();
        // The session is built on this attachment and transaction, so cleanup() drops it before
        // the database.
        m_session = std::make_unique<db::Session>(m_db->attachment(), tr(), m_messages);
        m_session->oper.key = m_adam;
        m_session->oper.login = "ADAM";
        m_session->oper.level = 0;
    }

    void cleanup()
    {
        // Windows were built on the session, so their pending deletes run before it goes.
        flushDeletes();
        QCOMPARE(m_messages.unexpected(), 0);
        m_session.reset();
        m_db.reset();
    }

    // One rule: at least six characters.
    void passwordRule_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty") << "" << false;
        // Five characters is one short of the limit; the next row sits exactly on it.
        QTest::newRow("five") << "abcde" << false;
        QTest::newRow("six") << "abcdef" << true;
        // Six letters outside ASCII count as six characters.
        QTest::newRow("Polish letters") << "żółćęś" << true;
    }
    void passwordRule()
    {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        QCOMPARE(passwordRuleError(password).isEmpty(), accepted);
        if (!accepted)
            QCOMPARE(passwordRuleError(password), QString("Hasło musi mieć co najmniej 6 znaków."));
        // The password change follows it (nothing is stored for a refused one)...
        const auto change = db::changePassword(tr(), m_adam, "Tajne-1", password, password);
        // The change itself must agree with the rule: 'abcdef' gives Changed, 'abcde' gives
        // TooShort.
        QCOMPARE(change == db::PasswordChange::Changed, accepted);
        if (!accepted)
            QCOMPARE(change, db::PasswordChange::TooShort);
        // Shows which password is stored now: 'abcdef' after the accepted change, still the old
        // one after the refused 'abcde'.
        QVERIFY(passwordMatches(test::storedPassword(tr(), m_adam), accepted ? password : "Tajne-1"));
        // ...and so does the first administrator, in its dialog and in the database layer.
        ui::FirstAdminDialog dialog;
        dialog.findChild<QLineEdit*>("ebLogin")->setText("EWA");
        dialog.findChild<QLineEdit*>("ebNazwisko")->setText("KOWALSKA");
        dialog.findChild<QLineEdit*>("ebNowe1")->setText(password);
        dialog.findChild<QLineEdit*>("ebNowe2")->setText(password);
        // Both password fields hold the same text and the names are filled in, so the length rule
        // alone decides here.
        QCOMPARE(dialog.validationError().isEmpty(), accepted);
        // The database layer is called directly with the refused passwords, where it must throw
        // and not rely on the dialog.
        if (!accepted)
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                     db::createAdministrator(tr(), {"EWA", password, "KOWALSKA", "EWA"}));
        tr().rollback();
    }

    // "Zmiana hasła operatora" stays open on a mistake with what was typed, the focus on the field
    // to correct; a change is confirmed in words.
    void passwordChangeWindow_data()
    {
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("new1");
        QTest::addColumn<QString>("new2");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // The two empty passwords match each other, so it is the length that is refused, with the
        // focus on the first new field.
        QTest::newRow("empty new") << "Tajne-1"
                                   << ""
                                   << ""
                                   << "Hasło musi mieć co najmniej 6 znaków."
                                   << "ebNowe1";
        QTest::newRow("not identical") << "Tajne-1"
                                       << "Nowe-123"
                                       << "Nowe-124"
                                       << "Podane nowe hasła nie są identyczne"
                                       << "ebNowe2";
        // Differs from the stored password only in the case of its first letter.
        QTest::newRow("wrong old") << "tajne-1"
                                   << "Nowe-123"
                                   << "Nowe-123"
                                   << "Podano nieprawidłowe stare hasło"
                                   << "ebStare";
        // An empty focus name marks the row that succeeds; passwordChangeWindow() branches on it.
        QTest::newRow("changed") << "Tajne-1"
                                 << "Nowe-123"
                                 << "Nowe-123"
                                 << "Hasło zostało zmienione."
                                 << "";
    }
    void passwordChangeWindow()
    {
        QFETCH(QString, oldPassword);
        QFETCH(QString, new1);
        QFETCH(QString, new2);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // Turns null if the window is deleted, so the later check does not touch a dead object.
        QPointer<ui::TfrmZmHasla> screen(new ui::TfrmZmHasla(*m_session));
        // A dialog finishes with Rejected (0) or Accepted (1), so -1 means that it has not
        // finished.
        int result = -1;
        connect(screen, &QDialog::finished, this, [&result](int r) { result = r; });
        screen->show();
        // focusWidget() reports the focus of the active window only, so the window is made active
        // first.
        QApplication::setActiveWindow(screen);
        QTest::keyClicks(screen->oldEdit(), oldPassword);
        QTest::keyClicks(screen->newEdit(), new1);
        QTest::keyClicks(screen->repeatEdit(), new2);
        screen->repeatEdit()->setFocus();
        QTest::keyClick(screen->repeatEdit(), Qt::Key_Return); // Enter in the last field is OK
        QCOMPARE(m_messages.count(), 1);
        QCOMPARE(m_messages.last().text, message);
        if (focus.isEmpty()) {
            QCOMPARE(result, int(QDialog::Accepted));
            QVERIFY(passwordMatches(test::storedPassword(tr(), m_adam), new1));
            // The changed window has finished; the checks below are for one kept open.
            return;
        }
        QVERIFY(screen && screen->isVisible());
        QCOMPARE(result, -1);
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        QCOMPARE(screen->oldEdit()->text(), oldPassword);
        QCOMPARE(screen->newEdit()->text(), new1);
        screen->cancel();
    }

    // One Enter in the password field logs in.
    void loginOneEnter()
    {
        QPointer<ui::TfrmLogin> screen(new ui::TfrmLogin(*m_session));
        int result = -1;
        connect(screen, &QDialog::finished, this, [&result](int r) { result = r; });
        screen->show();
        QApplication::setActiveWindow(screen);
        QTest::keyClicks(screen->loginEdit(), "adam");
        QTest::keyClick(screen->loginEdit(), Qt::Key_Return);
        // The first Enter only hands the focus on; the second one, in the password field, ends the
        // dialog.
        QCOMPARE(QApplication::focusWidget(), screen->passwordEdit());
        QTest::keyClicks(screen->passwordEdit(), "Tajne-1");
        QTest::keyClick(screen->passwordEdit(), Qt::Key_Return);
        QCOMPARE(result, int(QDialog::Accepted));
        QCOMPARE(m_session->oper.login, QString("ADAM"));
    }

    // Enter in the first-administrator dialog moves to the next field and leaves the text alone;
    // in the last field it is OK.
    void firstAdminEnter()
    {
        ui::FirstAdminDialog dialog;
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        const QStringList names = {"ebLogin", "ebNazwisko", "ebImie", "ebNowe1", "ebNowe2"};
        const QStringList texts = {"ewa", "KOWALSKA", "EWA", "Haslo-12", "Haslo-12"};
        // The fields are filled in the order of names, each ended with Enter: after the first four
        // the dialog must still be open with the next field focused, after the fifth it must be
        // accepted.
        for (int i = 0; i < names.size(); ++i) {
            auto* field = dialog.findChild<QLineEdit*>(names[i]);
            field->setFocus();
            QTest::keyClicks(field, texts[i]);
            QTest::keyClick(field, Qt::Key_Return);
            // Typed 'ewa' has to stay 'ewa': Enter neither adds to the text nor rewrites it.
            QCOMPARE(field->text(), texts[i]);
            if (i + 1 < names.size()) {
                QVERIFY(dialog.isVisible());
                QCOMPARE(QApplication::focusWidget()->objectName(), names[i + 1]);
            }
        }
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // The first administrator gets every right but 18, which would make the tool card read-only.
    void firstAdministratorRights()
    {
        const int pk = db::createAdministrator(tr(), {"EWA", "Haslo-12", "KOWALSKA", "EWA"});
        // 23 is the 24 rights less number 18. The count alone would not tell which one is missing,
        // so the second query asks for 18 itself.
        QCOMPARE(scalar(tr(), QString("SELECT COUNT(*) FROM OPERDOSTEP WHERE OPER_PK = %1").arg(pk)).toInt(),
                 23);
        QCOMPARE(scalar(tr(), QString("SELECT COUNT(*) FROM OPERDOSTEP WHERE OPER_PK = %1 "
                                      "AND OPERDEFDOSTEP_PK = 18")
                                  .arg(pk))
                     .toInt(),
                 0);
        tr().rollback();
    }

    // Qt's own dialogs speak Polish; window titles carry no doubled product name.
    void qtInPolish()
    {
        // Without an installed translation translate() returns its source text, so 'Look in:'
        // would come back unchanged.
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Szukaj w:"));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Save"), QString("Zachowaj"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    }

    // The developer's window: who is attached, a statement on trMain with its result, commit and
    // rollback, the two comment copies (committed).
    void sysAdmWindow()
    {
        // Login and level both count: this login passes at level 0 but not at level 1, and ADAM is
        // refused even at level 0.
        m_session->oper.login = "KWIRO";
        QVERIFY(ui::TfrmSysAdm::isAllowed(*m_session));
        m_session->oper.level = 1;
        QVERIFY(!ui::TfrmSysAdm::isAllowed(*m_session));
        m_session->oper.level = 0;
        m_session->oper.login = "ADAM";
        QVERIFY(!ui::TfrmSysAdm::isAllowed(*m_session));

        db::Statement(tr(), "INSERT INTO KONT (NAZWA, KOMENTARZ) VALUES ('NOWAK JAN', 'stały klient')")
            .execute();
        // Committed first, so that the later rollbackSql() undoes the UPDATE and leaves this row.
        tr().commit();
        QPointer<ui::TfrmSysAdm> screen(new ui::TfrmSysAdm(*m_session));
        screen->show();
        QVERIFY(screen->usersGrid()->rowCount() >= 1);

        screen->sqlEdit()->setPlainText("SELECT NAZWA, KOMENTARZ FROM KONT WHERE KOMENTARZ IS NOT NULL");
        QVERIFY(screen->runSql());
        QCOMPARE(screen->resultGrid()->columnCount(), 2);
        QCOMPARE(screen->resultGrid()->rowCount(), 1);
        QCOMPARE(screen->resultGrid()->item(0, 1)->text(), QString("stały klient"));
        QCOMPARE(screen->resultGrid()->horizontalHeaderItem(0)->text(), QString("NAZWA"));

        screen->sqlEdit()->setPlainText("UPDATE KONT SET MIASTO = 'ŁÓDŹ'");
        QVERIFY(screen->runSql());
        // The UPDATE has no WHERE and KONT holds just the row inserted above, hence 1.
        QVERIFY(screen->resultLabel()->text().startsWith("Zmienionych wierszy: 1"));
        screen->rollbackSql();
        // The update was never committed, so after the rollback no row carries the new MIASTO.
        QCOMPARE(scalar(tr(), "SELECT COUNT(*) FROM KONT WHERE MIASTO = 'ŁÓDŹ'").toInt(), 0);

        // A table that does not exist: runSql() returns false and the failure is reported as an
        // error message.
        screen->sqlEdit()->setPlainText("SELECT * FROM NIE_MA_TAKIEJ");
        QVERIFY(!screen->runSql());
        QCOMPARE(m_messages.last().kind, Messages::Kind::Error);

        // Drops that error, so the messages checked below come from the copy buttons.
        m_messages.clear();
        screen->findChild<QPushButton*>("btnKomentarzKontrah")->click();
        QCOMPARE(m_messages.last().text, QString("Skopiowano komentarze kontrahentów: %1")
                                             .arg(scalar(tr(), "SELECT COUNT(*) FROM KONT").toInt()));
        // The test itself does not commit after the click, so a second attachment sees the copy
        // only if the button committed it.
        QCOMPARE(committed("SELECT COUNT(*) FROM KONT WHERE TMP = KOMENTARZ").toInt(), 1);
        screen->findChild<QPushButton*>("btnKomentarzUmowy")->click();
        // No contract was added in this test, so the count is 0.
        QCOMPARE(m_messages.last().text, QString("Skopiowano komentarze umów: 0"));
        screen->cancel();
    }
};

QTEST_MAIN(TestAccountScreens)
#include "tst_accountscreens.moc"

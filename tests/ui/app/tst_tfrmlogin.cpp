// The login window: upper-cased login, case-sensitive password, inactive operators, the failures
// counted for the whole run across login windows, a plain legacy password replaced by its digest.

#include "core/app/passworddigest.h"
#include "db/app/login.h"
#include "db/app/session.h"
#include "support/fakemessages.h"
#include "support/testdatabase.h"
#include "support/testoperators.h"
#include "ui/app/tfrmlogin.h"
#include "ui/app/tfrmnowehaslo.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace stelmar;

namespace {

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestTfrmLogin : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> m_db;
    test::FakeMessages m_messages;
    std::unique_ptr<db::Session> m_session;
    int m_adam = 0;
    int m_ewa = 0;

    // Opens a login window, types and presses OK; returns the window's result, -1 while it is open.
    int tryLogin(ui::TfrmLogin* screen, const QString& login, const QString& password)
    {
        int result = -1;
        QObject context; // the connection ends with this call
        connect(screen, &QDialog::finished, &context, [&result](int r) { result = r; });
        screen->loginEdit()->setText(login);
        screen->passwordEdit()->setText(password);
        QTest::mouseClick(screen->okButton(), Qt::LeftButton);
        return result;
    }

private slots:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        db::Transaction& tr = m_db->transaction();
        m_adam = test::addOperator(tr, {"ADAM", "Tajne-1", 0, true, false, "NOWAK", "ADAM"});
        m_ewa = test::addOperator(tr, {"EWA", "Ewa-1", 1, false});
        tr.commit();
        m_messages.clear();
        m_session = std::make_unique<db::Session>(m_db->attachment(), m_db->transaction(), m_messages);
    }

    void cleanup()
    {
        flushDeletes();
        m_session.reset();
        m_db.reset();
    }

    // exec() gives Accepted with the operator set in the session.
    void execAccepts()
    {
        QPointer<ui::TfrmLogin> screen = new ui::TfrmLogin(*m_session);
        QCOMPARE(screen->windowTitle(), QString("Logowanie do programu"));
        QTimer::singleShot(0, screen, [screen] {
            screen->loginEdit()->setText("adam");
            screen->passwordEdit()->setText("Tajne-1");
            QTest::mouseClick(screen->okButton(), Qt::LeftButton);
        });
        QCOMPARE(screen->exec(), int(QDialog::Accepted));
        QCOMPARE(m_session->oper.key, m_adam);
        QCOMPARE(m_session->oper.login, QString("ADAM"));
        QCOMPARE(m_session->oper.fullName, QString("ADAM NOWAK"));
        QCOMPARE(m_session->oper.level, 0);
        QCOMPARE(m_session->failedLogins, 0);
        QCOMPARE(m_messages.count(), 0);
    }

    // The column holds logins of up to 20 characters (older databases have them); the whole login
    // is looked up and the session keeps its first 10. The password shows asterisks, as the hint of
    // the password change promises.
    void longLoginAndMask()
    {
        const int key = test::addOperator(m_db->transaction(), {"KIEROWNIK_ZMIANY", "Zmiana-2", 1, true});
        m_db->transaction().commit();
        auto* screen = new ui::TfrmLogin(*m_session);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen));
        QLineEdit* password = screen->passwordEdit();
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        QCOMPARE(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password),
                 int('*'));
        QCOMPARE(tryLogin(screen, "kierownik_zmiany", "Zmiana-2"), int(QDialog::Accepted));
        QCOMPARE(m_session->oper.key, key);
        QCOMPARE(m_session->oper.login, QString("KIEROWNIK_"));
    }

    void oneAttempt_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("upper case") << "ADAM"
                                    << "Tajne-1" << true;
        QTest::newRow("lower-case login") << "adam"
                                          << "Tajne-1" << true;
        QTest::newRow("password case differs") << "ADAM"
                                               << "TAJNE-1" << false;
        QTest::newRow("inactive operator") << "EWA"
                                           << "Ewa-1" << false;
        QTest::newRow("unknown") << "OLA"
                                 << "Tajne-1" << false;
    }

    // A failure: the message, the focus back on the login, the window still open, one failure counted.
    void oneAttempt()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        auto* screen = new ui::TfrmLogin(*m_session);
        QPointer<ui::TfrmLogin> guard(screen);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen));
        const int result = tryLogin(screen, login, password);
        if (accepted) {
            QCOMPARE(result, int(QDialog::Accepted));
            QCOMPARE(m_session->oper.key, m_adam);
            QCOMPARE(m_messages.count(), 0);
            return;
        }
        QCOMPARE(result, -1);
        QVERIFY(guard);
        QCOMPARE(m_session->failedLogins, 1);
        QVERIFY(!m_session->oper.isSet());
        QCOMPARE(m_messages.count(), 1);
        QCOMPARE(m_messages.last().text,
                 QString("Nieprawidłowa nazwa lub hasło operatora. Spróbuj ponownie!"));
        QCOMPARE(m_messages.last().caption, QString("Błąd logowania"));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(screen->loginEdit()));
        screen->cancel();
    }

    // Two failures in one window, Cancel, then a new window (operator change): the third failure of
    // the run closes it with Rejected, although that window saw only one.
    void threeFailuresAcrossWindows()
    {
        auto* first = new ui::TfrmLogin(*m_session);
        first->show();
        QCOMPARE(tryLogin(first, "ADAM", "zle-1"), -1);
        QCOMPARE(tryLogin(first, "ADAM", "zle-2"), -1);
        int result = -1;
        connect(first, &QDialog::finished, this, [&result](int r) { result = r; });
        QTest::mouseClick(first->cancelButton(), Qt::LeftButton);
        QCOMPARE(result, int(QDialog::Rejected));
        flushDeletes();

        auto* second = new ui::TfrmLogin(*m_session);
        QPointer<ui::TfrmLogin> guard(second);
        second->show();
        QCOMPARE(tryLogin(second, "ADAM", "zle-3"), int(QDialog::Rejected));
        QCOMPARE(m_session->failedLogins, 3);
        QCOMPARE(m_messages.count(), 3);
        QVERIFY(!m_session->oper.isSet());
    }

    // The right password after two failures still logs in.
    void successAfterTwoFailures()
    {
        auto* screen = new ui::TfrmLogin(*m_session);
        screen->show();
        QCOMPARE(tryLogin(screen, "ADAM", "x"), -1);
        QCOMPARE(tryLogin(screen, "ADAM", "y"), -1);
        QCOMPARE(tryLogin(screen, "ADAM", "Tajne-1"), int(QDialog::Accepted));
        QCOMPARE(m_session->oper.key, m_adam);
    }

    // An older database's plain password logs in once and is replaced by its digest.
    void legacyPasswordReplaced()
    {
        db::Transaction& tr = m_db->transaction();
        const int op = test::addOperator(tr, {"STARY", "Haslo-9", 1, true, true});
        tr.commit();
        auto* screen = new ui::TfrmLogin(*m_session);
        screen->show();
        QCOMPARE(tryLogin(screen, "stary", "Haslo-9"), int(QDialog::Accepted));
        const QString stored = test::storedPassword(tr, op);
        tr.commit();
        QVERIFY(isPasswordDigest(stored));
        QVERIFY(passwordMatches(stored, "Haslo-9"));
    }

    // An older database's empty password does not let the operator in: he must choose a password
    // (same rule as the register) first, and gets in with it. Cancelling leaves him outside.
    void emptyLegacyPasswordMustBeReplaced()
    {
        db::Transaction& tr = m_db->transaction();
        const int op = test::addOperator(tr, {"PUSTY", "", 1, true, true});
        tr.commit();
        QVERIFY(!db::authenticate(tr, "PUSTY", "").has_value());
        tr.commit();

        auto* screen = new ui::TfrmLogin(*m_session);
        screen->show();
        // First time: a too short password, then a mismatch, then Cancel.
        QList<QString> steps{"abc|abc", "Nowe-haslo1|Inne-haslo1", "cancel"};
        QString windowTitle;
        std::function<void()> drive = [&] {
            auto* w = qobject_cast<ui::TfrmNoweHaslo*>(QApplication::activeModalWidget());
            if (!w) {
                QTimer::singleShot(10, this, drive);
                return;
            }
            windowTitle = w->windowTitle();
            const QString step = steps.takeFirst();
            if (step == "cancel") {
                QTest::mouseClick(w->cancelButton(), Qt::LeftButton);
                return;
            }
            w->newEdit()->clear();
            w->repeatEdit()->clear();
            QTest::keyClicks(w->newEdit(), step.section('|', 0, 0));
            QTest::keyClicks(w->repeatEdit(), step.section('|', 1, 1));
            QTest::mouseClick(w->okButton(), Qt::LeftButton);
            if (!steps.isEmpty())
                QTimer::singleShot(10, this, drive);
        };
        QTimer::singleShot(0, this, drive);
        QCOMPARE(tryLogin(screen, "pusty", ""), -1);
        QCOMPARE(windowTitle, QString("Ustalenie hasła operatora"));
        QVERIFY(steps.isEmpty());
        QCOMPARE(m_messages.texts(), (QStringList{"Hasło musi mieć co najmniej 6 znaków.",
                                                  "Podane nowe hasła nie są identyczne"}));
        QCOMPARE(m_session->failedLogins, 0);
        QCOMPARE(test::storedPassword(tr, op), QString(""));
        tr.commit();

        // Second time: a good password; he is in, and the password is stored as its digest.
        steps = {"Nowe-haslo1|Nowe-haslo1"};
        QTimer::singleShot(0, this, drive);
        QCOMPARE(tryLogin(screen, "pusty", ""), int(QDialog::Accepted));
        QCOMPARE(m_session->oper.key, op);
        const QString stored = test::storedPassword(tr, op);
        tr.commit();
        QVERIFY(isPasswordDigest(stored));
        QVERIFY(passwordMatches(stored, "Nowe-haslo1"));
        // From now on the empty password is just wrong.
        QVERIFY(!db::authenticate(tr, "PUSTY", "").has_value());
        QVERIFY(db::authenticate(tr, "PUSTY", "Nowe-haslo1").has_value());
        tr.commit();
    }

    // Every answer costs one digest verification, an unknown or inactive login too, so the time
    // does not tell which logins exist.
    void everyLoginCostsOneVerification_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("unknown login") << "NIKT"
                                       << "Tajne-1" << false;
        QTest::newRow("inactive operator") << "EWA"
                                           << "Ewa-1" << false;
        QTest::newRow("wrong password") << "ADAM"
                                        << "zle" << false;
        QTest::newRow("right password") << "ADAM"
                                        << "Tajne-1" << true;
    }

    void everyLoginCostsOneVerification()
    {
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        const quint64 before = digestVerificationCount();
        QCOMPARE(db::authenticate(m_db->transaction(), login, password).has_value(), accepted);
        m_db->transaction().commit();
        QCOMPARE(digestVerificationCount() - before, quint64(1));
    }
};

QTEST_MAIN(TestTfrmLogin)
#include "tst_tfrmlogin.moc"

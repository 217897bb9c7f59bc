/*
 * Checks the dialog that takes the first administrator's data, without a database: the field
 * lengths, the message each mistake gives and the operator it hands back. Each validation row
 * types four fields into a new dialog and calls accept(), then compares the error label and
 * whether the window closed. For the accepted row it also reads newOperator().
 */
#include "ui/app/firstadmindialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace stelmar;

class TestFirstAdminDialog : public QObject
{
    Q_OBJECT

private slots:
    void validation_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("nazwisko");
        QTest::addColumn<QString>("haslo1");
        QTest::addColumn<QString>("haslo2");
        QTest::addColumn<QString>("error"); // empty: accepted
        QTest::newRow("complete") << "admin"
                                  << "Kowalski"
                                  << "sekret1"
                                  << "sekret1"
                                  << "";
        // A single space does not count as a login.
        QTest::newRow("no login") << " "
                                  << "Kowalski"
                                  << "sekret1"
                                  << "sekret1"
                                  << "Podaj login administratora.";
        QTest::newRow("no surname") << "admin"
                                    << ""
                                    << "sekret1"
                                    << "sekret1"
                                    << "Podaj nazwisko administratora.";
        QTest::newRow("short password") << "admin"
                                        << "Kowalski"
                                        << "abc"
                                        << "abc"
                                        << "Hasło musi mieć co najmniej 6 znaków.";
        // The surname is filled in, but ø is refused; the message names the offending character.
        QTest::newRow("surname outside the database's letters")
            << "admin"
            << "Søren"
            << "sekret1"
            << "sekret1"
            << "Tekst zawiera znaki, których baza danych nie może zapisać: ø";
        // The two differ only in the case of the first letter.
        QTest::newRow("passwords differ") << "admin"
                                          << "Kowalski"
                                          << "sekret1"
                                          << "Sekret1"
                                          << "Podane nowe hasła nie są identyczne";
    }

    void fieldsFitTheirColumns()
    {
        ui::FirstAdminDialog dialog;
        // QLineEdit takes no more than maxLength characters from the keyboard, so a longer login,
        // surname or first name cannot be typed.
        QCOMPARE(dialog.findChild<QLineEdit*>("ebLogin")->maxLength(), 10);
        QCOMPARE(dialog.findChild<QLineEdit*>("ebNazwisko")->maxLength(), 30);
        QCOMPARE(dialog.findChild<QLineEdit*>("ebImie")->maxLength(), 20);
    }

    void validation()
    {
        QFETCH(QString, login);
        QFETCH(QString, nazwisko);
        QFETCH(QString, haslo1);
        QFETCH(QString, haslo2);
        QFETCH(QString, error);
        ui::FirstAdminDialog dialog;
        // A dialog that was never shown counts as hidden, so without this isHidden() below would
        // hold for the refused rows too.
        dialog.show();
        QTest::keyClicks(dialog.findChild<QLineEdit*>("ebLogin"), login);
        QTest::keyClicks(dialog.findChild<QLineEdit*>("ebNazwisko"), nazwisko);
        QTest::keyClicks(dialog.findChild<QLineEdit*>("ebNowe1"), haslo1);
        QTest::keyClicks(dialog.findChild<QLineEdit*>("ebNowe2"), haslo2);
        dialog.accept();
        QCOMPARE(dialog.findChild<QLabel*>("lblBlad")->text(), error);
        QCOMPARE(dialog.isHidden(), error.isEmpty()); // accepted dialogs close
        if (error.isEmpty()) {
            const db::NewOperator op = dialog.newOperator();
            // The login comes out in upper case, while the password keeps the case it was typed
            // in.
            QCOMPARE(op.login, QString("ADMIN"));
            QCOMPARE(op.password, haslo1);
        }
    }
};

QTEST_MAIN(TestFirstAdminDialog)
#include "tst_firstadmindialog.moc"

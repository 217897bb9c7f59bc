/*
 * Asks for the login, names and password of the first administrator and checks them before the
 * dialog may close. OK and Enter in the last field both lead to accept(), which shows the first
 * problem found by validationError() and stays open, or closes the dialog. The caller then takes
 * the entries from newOperator() and stores them; this code writes nothing to the database.
 */
#include "ui/app/firstadmindialog.h"

#include "core/app/passwordrule.h"
#include "db/firebird/win1250.h"
#include "ui/base/passwordedit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stelmar::ui {

FirstAdminDialog::FirstAdminDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Pierwszy administrator"));
    auto* intro = new QLabel(QStringLiteral("Baza danych nie ma jeszcze administratora.\n"
                                            "Podaj jego login i hasło, którym będzie się logował."),
                             this);
    m_login = new QLineEdit(this);
    m_login->setObjectName(QStringLiteral("ebLogin"));
    // The field stops taking input at ten characters, so validationError() has no length to check.
    m_login->setMaxLength(10);
    m_nazwisko = new QLineEdit(this);
    m_nazwisko->setObjectName(QStringLiteral("ebNazwisko"));
    m_nazwisko->setMaxLength(30); // OPER.NAZWISKO
    m_imie = new QLineEdit(this);
    m_imie->setObjectName(QStringLiteral("ebImie"));
    m_imie->setMaxLength(20); // OPER.IMIE
    m_haslo1 = new QLineEdit(this);
    m_haslo1->setObjectName(QStringLiteral("ebNowe1"));
    makePasswordEdit(m_haslo1);
    m_haslo2 = new QLineEdit(this);
    m_haslo2->setObjectName(QStringLiteral("ebNowe2"));
    makePasswordEdit(m_haslo2);
    // Starts empty; accept() and showError() fill it.
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("lblBlad"));
    m_error->setStyleSheet(QStringLiteral("color: #b00020"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Login  "), m_login);
    form->addRow(QStringLiteral("Nazwisko  "), m_nazwisko);
    form->addRow(QStringLiteral("Imię  "), m_imie);
    form->addRow(QStringLiteral("Hasło  "), m_haslo1);
    form->addRow(QStringLiteral("Powtórz hasło  "), m_haslo2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    connect(buttons, &QDialogButtonBox::accepted, this, &FirstAdminDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FirstAdminDialog::reject);

    // Enter moves to the next field; in the last one it is OK. No button is pressed by an Enter
    // meant for a field.
    for (QPushButton* b : buttons->findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // Must follow the order of the form rows, because Enter walks this list and not the layout.
    m_fields = {m_login, m_nazwisko, m_imie, m_haslo1, m_haslo2};
    for (QLineEdit* field : m_fields)
        connect(field, &QLineEdit::returnPressed, this, [this, field] {
            // From m_login, position 0, the focus goes to position 1. At m_haslo2, position 4, the
            // next would be 5, the size of the list, so the entries are submitted.
            const qsizetype i = m_fields.indexOf(field);
            if (i + 1 < m_fields.size())
                m_fields[i + 1]->setFocus();
            else
                accept();
        });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(m_error);
    layout->addWidget(buttons);
}

// Does no checking, so it is meant to be read after accept() has let the dialog close. A login
// typed as " jan " comes out as "JAN". The password is passed on exactly as typed, since blanks
// and case are part of it.
db::NewOperator FirstAdminDialog::newOperator() const
{
    return db::NewOperator{m_login->text().trimmed().toUpper(), m_haslo1->text(),
                           m_nazwisko->text().trimmed(), m_imie->text().trimmed()};
}

// Checks run from the top of the form down and stop at the first problem, so the user sees one
// message at a time. The first name may stay empty.
QString FirstAdminDialog::validationError() const
{
    if (m_login->text().trimmed().isEmpty())
        return QStringLiteral("Podaj login administratora.");
    if (m_nazwisko->text().trimmed().isEmpty())
        return QStringLiteral("Podaj nazwisko administratora.");
    // The three texts are joined so that one message covers the unsuitable characters of them all.
    // The password is left out of this check.
    const QString outside =
        db::charactersOutsideWin1250(m_login->text() + m_nazwisko->text() + m_imie->text());
    if (!outside.isEmpty())
        return db::win1250RefusalMessage(outside);
    // The rule is tested on the first entry alone; the comparison after it then covers the second.
    if (const QString rule = passwordRuleError(m_haslo1->text()); !rule.isEmpty())
        return rule;
    if (m_haslo1->text() != m_haslo2->text())
        return QStringLiteral("Podane nowe hasła nie są identyczne");
    return {};
}

void FirstAdminDialog::showError(const QString& error)
{
    m_error->setText(error);
}

void FirstAdminDialog::accept()
{
    const QString error = validationError();
    // Set even when the error is empty, which clears the message of an earlier attempt.
    m_error->setText(error);
    if (error.isEmpty())
        QDialog::accept();
}

} // namespace stelmar::ui

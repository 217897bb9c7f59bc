/*
 * Shows a password form for the logged-in operator and passes the three typed values to
 * db::changePassword, which decides the outcome. ok() turns that outcome into a message and either
 * closes the dialog or puts the focus on the field to correct. The base dialog's own OK and cancel
 * handling is replaced, so the transaction is ended here and the window closes through done().
 */
#include "ui/app/tfrmzmhasla.h"

#include "core/app/messages.h"
#include "core/app/passwordrule.h"
#include "db/app/login.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"
#include "ui/base/passwordedit.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

namespace stelmar::ui {

TfrmZmHasla::TfrmZmHasla(db::Session& session, QWidget* parent) : TfrmMoja(session, parent)
{
    setObjectName(QStringLiteral("frmZmHasla"));
    setWindowTitle(QStringLiteral("Zmiana hasła operatora"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("dialog-password")));
    applyButton()->hide();
    statusBar()->hide();

    m_lblLogin = new QLabel(session.oper.login, mainPanel());
    m_lblLogin->setObjectName(QStringLiteral("lblLogin"));
    m_lblNazwisko = new QLabel(session.oper.fullName, mainPanel());
    m_lblNazwisko->setObjectName(QStringLiteral("lblNazwisko"));
    const QString hint = QStringLiteral("Wprowadź stare hasło, zamiast liter pojawią się gwiazdki");
    // The three fields share one factory, so each gets the same password treatment.
    auto makeEdit = [this](const char* name) {
        auto* e = new QLineEdit(mainPanel());
        e->setObjectName(QLatin1String(name));
        makePasswordEdit(e);
        return e;
    };
    m_ebStare = makeEdit("ebStare");
    m_ebStare->setToolTip(hint);
    m_ebNowe1 = makeEdit("ebNowe1");
    m_ebNowe2 = makeEdit("ebNowe2");

    auto* form = new QFormLayout(mainPanel());
    form->addRow(QStringLiteral("Login  "), m_lblLogin);
    form->addRow(QStringLiteral("Operator  "), m_lblNazwisko);
    form->addRow(QStringLiteral("&Stare hasło  "), m_ebStare);
    form->addRow(QStringLiteral("&Nowe Hasło  "), m_ebNowe1);
    form->addRow(QStringLiteral("&Powtórz nowe hasło  "), m_ebNowe2);
    setTabOrder(m_ebStare, m_ebNowe1);
    setTabOrder(m_ebNowe1, m_ebNowe2);
    setTabOrder(m_ebNowe2, okButton());
    setTabOrder(okButton(), cancelButton());
    // Works together with leavesEnterToControl: the key must be left to this field for
    // returnPressed to be emitted.
    connect(m_ebNowe2, &QLineEdit::returnPressed, this, &TfrmZmHasla::ok);
    m_ebStare->setFocus();
    setMinimumWidth(360);
    resize(380, 210);
}

void TfrmZmHasla::ok()
{
    // A refusal keeps the window and what was typed; the focus goes to the field to correct.
    const QString caption = QStringLiteral("Złe hasło");
    // Stays null only when the password was changed; each refusal points it at a field, and that
    // decides below whether the window closes.
    QLineEdit* wrong = nullptr;
    try {
        switch (db::changePassword(transaction(), session().oper.key, m_ebStare->text(), m_ebNowe1->text(),
                                   m_ebNowe2->text())) {
        case db::PasswordChange::NotIdentical:
            messages().error(QStringLiteral("Podane nowe hasła nie są identyczne"), caption);
            wrong = m_ebNowe2;
            break;
        case db::PasswordChange::TooShort:
            // The text comes from the rule itself, applied to the same input, so the message
            // matches the reason for the refusal.
            messages().error(passwordRuleError(m_ebNowe1->text()), caption);
            wrong = m_ebNowe1;
            break;
        case db::PasswordChange::WrongOld:
            messages().error(QStringLiteral("Podano nieprawidłowe stare hasło"), caption);
            wrong = m_ebStare;
            break;
        case db::PasswordChange::Changed:
            break;
        }
        // Runs for refusals as well as for success, so no transaction stays open while the
        // operator retypes or after the window closes.
        if (transaction().isActive())
            transaction().rollback(); // only a read is left
    } catch (const db::DbError& e) {
        messages().error(e.message());
        // The rollback may fail too, for example on a lost connection; the first error has already
        // been shown, so the second is dropped. The window stays open with its fields unchanged.
        try {
            transaction().rollback();
        } catch (const db::DbError&) {
        }
        return;
    }
    if (wrong) {
        wrong->setFocus();
        // With the text selected, typing at once replaces the rejected entry.
        wrong->selectAll();
        return;
    }
    messages().information(passwordChangedText());
    done(QDialog::Accepted);
}

QString TfrmZmHasla::passwordChangedText()
{
    return QStringLiteral("Hasło zostało zmienione.");
}

// Only the repeat field is added; other controls keep the base class's answer.
bool TfrmZmHasla::leavesEnterToControl(QWidget* control) const
{
    return control == m_ebNowe2 || TfrmMoja::leavesEnterToControl(control);
}

// Closes at once with Rejected, without asking, since the form itself holds no database changes.
void TfrmZmHasla::cancel()
{
    done(QDialog::Rejected);
}

} // namespace stelmar::ui

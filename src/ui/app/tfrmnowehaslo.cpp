/*
 * Asks an operator for a first password, typed twice, and hands both texts with the operator's key
 * to setMissingPassword, which judges and stores them in the form's transaction. The constructor
 * only lays out the notice and the two fields; ok() does the work and turns each result into a
 * closed window or another attempt. The caller learns the outcome from the dialog code alone.
 */
#include "ui/app/tfrmnowehaslo.h"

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

// The operator is held by value, so ok() works with the key given at construction, whatever
// happens to the caller's object afterwards.
TfrmNoweHaslo::TfrmNoweHaslo(db::Session& session, const db::SessionOperator& oper, QWidget* parent)
    : TfrmMoja(session, parent), m_oper(oper)
{
    setObjectName(QStringLiteral("frmNoweHaslo"));
    setWindowTitle(QStringLiteral("Ustalenie hasła operatora"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("dialog-password")));
    applyButton()->hide();
    statusBar()->hide();

    auto* notice = new QLabel(QStringLiteral("Operator %1 nie ma hasła. Ustal hasło (co najmniej %2 znaków), "
                                             "zanim zaczniesz pracę.")
                                  .arg(oper.login)
                                  .arg(kMinPasswordLength),
                              mainPanel());
    notice->setObjectName(QStringLiteral("lblUwaga"));
    notice->setWordWrap(true);
    m_ebNowe1 = new QLineEdit(mainPanel());
    m_ebNowe1->setObjectName(QStringLiteral("ebNowe1"));
    makePasswordEdit(m_ebNowe1);
    m_ebNowe2 = new QLineEdit(mainPanel());
    m_ebNowe2->setObjectName(QStringLiteral("ebNowe2"));
    makePasswordEdit(m_ebNowe2);

    auto* form = new QFormLayout(mainPanel());
    form->addRow(notice);
    // The ampersand makes Alt+N jump to the field, because addRow sets the edit as the label's
    // buddy.
    form->addRow(QStringLiteral("&Nowe Hasło  "), m_ebNowe1);
    form->addRow(QStringLiteral("&Powtórz nowe hasło  "), m_ebNowe2);
    setTabOrder(m_ebNowe1, m_ebNowe2);
    setTabOrder(m_ebNowe2, okButton());
    setTabOrder(okButton(), cancelButton());
    m_ebNowe1->setFocus();
    setMinimumWidth(360);
    resize(380, 180);
}

void TfrmNoweHaslo::ok()
{
    const QString caption = QStringLiteral("Złe hasło");
    db::MissingPassword result = db::MissingPassword::NotIdentical;
    try {
        result = db::setMissingPassword(transaction(), m_oper.key, m_ebNowe1->text(), m_ebNowe2->text());
    } catch (const db::DbError& e) {
        // A failed call may leave the transaction open, so it is rolled back before the message. A
        // second error from that rollback is swallowed so that the first one, the actual cause, is
        // what the operator sees; the window stays open with both texts intact.
        try {
            transaction().rollback();
        } catch (const db::DbError&) {
        }
        messages().error(e.message());
        return;
    }
    switch (result) {
    case db::MissingPassword::Set:
        done(QDialog::Accepted);
        return;
    case db::MissingPassword::NotIdentical:
        messages().error(QStringLiteral("Podane nowe hasła nie są identyczne"), caption);
        break;
    case db::MissingPassword::TooShort:
        messages().error(passwordRuleError(m_ebNowe1->text()), caption);
        break;
    // Unlike the other refusals this one closes the window, since retyping can't help: the
    // operator has to log in with the existing password.
    case db::MissingPassword::AlreadyHasOne:
        messages().error(QStringLiteral("Operator ma już hasło: zaloguj się nim."), caption);
        done(QDialog::Rejected);
        return;
    }
    // Reached for differing or too short passwords only; selecting the first text lets the next
    // attempt overwrite it.
    m_ebNowe1->setFocus();
    m_ebNowe1->selectAll();
}

void TfrmNoweHaslo::cancel()
{
    done(QDialog::Rejected);
}

} // namespace stelmar::ui

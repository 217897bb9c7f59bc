/*
 * Asks for a login and password and, when the database accepts them, puts the operator into the
 * session. ok() does the look-up in the form's transaction and ends in one of three ways:
 * accepted, a new password to be chosen first, or refused. The caller reads the outcome from the
 * dialog result; session().oper is written only just before Accepted.
 */
#include "ui/app/tfrmlogin.h"

#include "core/app/messages.h"
#include "db/app/login.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"
#include "ui/app/tfrmnowehaslo.h"
#include "ui/base/passwordedit.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

namespace stelmar::ui {

TfrmLogin::TfrmLogin(db::Session& session, QWidget* parent) : TfrmMoja(session, parent)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Logowanie do programu"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("dialog-password")));
    applyButton()->hide();
    statusBar()->hide();

    m_ebLogin = new QLineEdit(mainPanel());
    m_ebLogin->setObjectName(QStringLiteral("ebLogin"));
    m_ebLogin->setToolTip(QStringLiteral("Wprowadź nazwę operatora"));
    m_ebLogin->setMaxLength(20); // OPER.LOGIN; the session keeps its first 10 characters
    m_ebHaslo = new QLineEdit(mainPanel());
    m_ebHaslo->setObjectName(QStringLiteral("ebHaslo"));
    m_ebHaslo->setToolTip(QStringLiteral("Wprowadź hasło"));
    makePasswordEdit(m_ebHaslo);

    auto* form = new QFormLayout(mainPanel());
    form->addRow(QStringLiteral("&Operator:  "), m_ebLogin);
    form->addRow(QStringLiteral("&Hasło: "), m_ebHaslo);
    setTabOrder(m_ebLogin, m_ebHaslo);
    setTabOrder(m_ebHaslo, okButton());
    setTabOrder(okButton(), cancelButton());
    // Works together with leavesEnterToControl(), which leaves the Enter key to this field so that
    // returnPressed can reach ok().
    connect(m_ebHaslo, &QLineEdit::returnPressed, this, &TfrmLogin::ok);
    m_ebLogin->setFocus();
    setMinimumWidth(320);
    resize(340, 150);
}

void TfrmLogin::ok()
{
    db::LoginAttempt attempt;
    try {
        attempt = db::attemptLogin(transaction(), m_ebLogin->text(), m_ebHaslo->text());
        transaction().commit(); // ends the read; nothing is pending
    } catch (const db::DbError& e) {
        // A database error is not a failed login: the counter stays as it is and the window
        // remains open for another try.
        messages().error(e.message());
        return;
    }
    if (attempt.result == db::LoginAttempt::Result::PasswordRequired) {
        // An empty password of an older database: he gets in once he has chosen one.
        auto* choose = new TfrmNoweHaslo(session(), attempt.oper, this);
        if (choose->exec() == QDialog::Accepted) {
            session().oper = attempt.oper;
            done(QDialog::Accepted);
        } else {
            // Giving up the choice of a password leaves the session's operator unchanged and adds
            // nothing to the failure count.
            m_ebHaslo->clear();
            m_ebHaslo->setFocus();
        }
        return;
    }
    if (attempt.result == db::LoginAttempt::Result::Accepted) {
        session().oper = attempt.oper;
        done(QDialog::Accepted);
        return;
    }
    // The count lives in the session, so a new login window does not restart it. The message comes
    // before the limit is tested, so the last failure is reported too.
    ++session().failedLogins;
    messages().error(db::loginFailedText(), db::loginFailedCaption());
    m_ebLogin->setFocus();
    m_ebLogin->selectAll();
    if (session().failedLogins >= db::kMaxFailedLogins)
        done(QDialog::Rejected);
}

bool TfrmLogin::leavesEnterToControl(QWidget* control) const
{
    return control == m_ebHaslo || TfrmMoja::leavesEnterToControl(control);
}

void TfrmLogin::cancel()
{
    done(QDialog::Rejected);
}

} // namespace stelmar::ui

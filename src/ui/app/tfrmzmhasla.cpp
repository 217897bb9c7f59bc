#include "ui/app/tfrmzmhasla.h"

#include "core/app/messages.h"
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
    m_ebStare->setFocus();
    setMinimumWidth(360);
    resize(380, 210);
}

void TfrmZmHasla::ok()
{
    const QString caption = QStringLiteral("Złe hasło");
    bool changed = false;
    try {
        switch (db::changePassword(transaction(), session().oper.key, m_ebStare->text(), m_ebNowe1->text(),
                                   m_ebNowe2->text())) {
        case db::PasswordChange::NotIdentical:
            messages().error(QStringLiteral("Podane nowe hasła nie są identyczne"), caption);
            break;
        case db::PasswordChange::WrongOld:
            messages().error(QStringLiteral("Podano nieprawidłowe stare hasło"), caption);
            break;
        case db::PasswordChange::Changed:
            changed = true;
            break;
        }
        if (transaction().isActive())
            transaction().rollback(); // only a read is left
    } catch (const db::DbError& e) {
        messages().error(e.message());
        try {
            transaction().rollback();
        } catch (const db::DbError&) {
        }
    }
    done(changed ? QDialog::Accepted : QDialog::Rejected);
}

void TfrmZmHasla::cancel()
{
    done(QDialog::Rejected);
}

} // namespace stelmar::ui

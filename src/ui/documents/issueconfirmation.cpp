#include "ui/documents/issueconfirmation.h"

#include "core/app/messages.h"
#include "db/app/session.h"
#include "db/employees/authorization.h"
#include "db/firebird/dberror.h"
#include "ui/employees/badgeinput.h"
#include "ui/employees/tfrmautoryzacjapin.h"

namespace stelmar::ui {

// The mode is read once, here; a later change of the parameter does not reach this object. The
// session and transaction are kept by reference and must outlive it.
IssueConfirmation::IssueConfirmation(db::Session& session, db::Transaction& tr, BadgeInput* reader,
                                     QWidget* parent)
    : m_session(session), m_tr(tr), m_reader(reader), m_parent(parent),
      m_mode(documents::authorizationMode(session.parameter(QStringLiteral("AUTORYZACJA")).toString()))
{}

std::optional<QString> IssueConfirmation::confirm(int kontPk, const QString& rememberedBadge)
{
    try {
        switch (m_mode) {
        case documents::AuthorizationMode::Badge:
            return confirmWithBadge(kontPk, rememberedBadge);
        case documents::AuthorizationMode::Pin:
            return confirmWithPin(kontPk);
        case documents::AuthorizationMode::None:
            return QString();
        }
    } catch (const db::DbError& e) {
        m_session.messages().error(e.message());
    }
    return std::nullopt;
}

bool IssueConfirmation::checkBadge(const QString& code, const QString& employeeBadge)
{
    // An empty read (blanks or line ends only) confirms nothing, also for an employee without a badge.
    if (!code.isEmpty()) {
        if (code == employeeBadge)
            return true;
        // Asked when the employee's own code did not match, so an ordinary match needs no query.
        if (db::isOwnAdministratorBadge(m_tr, code, m_session.oper.login))
            return true;
    }
    m_session.messages().warning(QStringLiteral("     Błędny numer karty     "), QStringLiteral("Uwaga !"));
    return false;
}

std::optional<QString> IssueConfirmation::confirmWithBadge(int kontPk, const QString& rememberedBadge)
{
    // A remembered code takes the place of the query for the badge on record.
    const QString employeeBadge =
        rememberedBadge.isEmpty() ? db::employeeBadgeCode(m_tr, kontPk) : rememberedBadge;
    if (!m_reader)
        return std::nullopt;
    const std::optional<QString> code = m_reader->waitForBadge(m_parent);
    if (!code)
        return std::nullopt; // closed without a read: no message
    if (!checkBadge(*code, employeeBadge))
        return std::nullopt;
    return *code;
}

std::optional<QString> IssueConfirmation::confirmWithPin(int kontPk)
{
    auto* dialog = new TfrmAutoryzacjaPin(m_session, m_parent);
    dialog->setRepeatVisible(false);
    // exec() frees the screen when it closes: the PIN is taken as it closes.
    QString pin;
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, &pin] { pin = dialog->pin(); });
    const bool ok = dialog->exec() == QDialog::Accepted;
    if (!ok)
        return std::nullopt;
    const db::PinCheck check = db::checkEmployeePin(m_tr, kontPk, pin);
    if (check.outcome == db::PinCheck::Locked) {
        m_session.messages().warning(db::pinLockedText(check.waitSeconds));
        return std::nullopt;
    }
    if (!check.accepted()) {
        m_session.messages().warning(check.waitSeconds > 0 ? QStringLiteral("Nieprawidłowy numer PIN\n\n") +
                                                                 db::pinLockedText(check.waitSeconds)
                                                           : QStringLiteral("Nieprawidłowy numer PIN"));
        return std::nullopt;
    }
    return QString();
}

} // namespace stelmar::ui

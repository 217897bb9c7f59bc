#pragma once

#include "core/documents/issueauthorization.h"

#include <QString>
#include <optional>

class QWidget;

namespace stelmar::db {
class Session;
class Transaction;
} // namespace stelmar::db

namespace stelmar::ui {

class BadgeInput;

// "Autoryzacja": the employee confirms a new issue, return, consumption issue or purchase
// correction in person before the document editor saves it. The editor calls confirm() from its
// "Autoryzacja" button (documents::confirmationRequired tells when OK alone may not save) and, on
// success, writes the answer into WYD.KARTA_MAGN and runs its save; on failure the document stays
// unsaved and the button can be pressed again.
//
// Badge mode (AUTORYZACJA "T"): the wait dialog takes one code from the editor's reader. It is
// accepted when it equals the employee's badge code on record, or when it is the own badge of the
// operator working at the program as an active administrator (see isOwnAdministratorBadge); any
// other code gives "     Błędny numer karty     " (title "Uwaga !"). The answer is the code read.
// PIN mode ("P"): the PIN dialog without its repeat field; a PIN that does not belong to the
// employee gives "Nieprawidłowy numer PIN". The answer is empty: a PIN is never written into a
// document. Cancel in either dialog: no answer, no message.
class IssueConfirmation
{
public:
    // `reader`: the editor's badge reader (it keeps its handler; the wait swaps it for the time of
    // the dialog). `tr`: the editor's transaction, in which a legacy plain PIN is replaced by its
    // digest.
    IssueConfirmation(db::Session& session, db::Transaction& tr, BadgeInput* reader, QWidget* parent);

    documents::AuthorizationMode mode() const { return m_mode; }

    // Confirms the document of the employee `kontPk`. `rememberedBadge`: the badge code the editor
    // remembers for the document's employee (his KARTA_MAGN when picked, the code that identified
    // him); when empty it is read from the employee's row. Returns what goes into WYD.KARTA_MAGN
    // (badge mode: the code read, which the editor also remembers from now on; PIN mode: empty),
    // or nothing when the document is not confirmed.
    std::optional<QString> confirm(int kontPk, const QString& rememberedBadge = {});

    // Step 2 of the badge mode for one code (the message shown when it is refused).
    bool checkBadge(const QString& code, const QString& employeeBadge);

private:
    std::optional<QString> confirmWithBadge(int kontPk, const QString& rememberedBadge);
    std::optional<QString> confirmWithPin(int kontPk);

    db::Session& m_session;
    db::Transaction& m_tr;
    BadgeInput* m_reader;
    QWidget* m_parent;
    documents::AuthorizationMode m_mode;
};

} // namespace stelmar::ui

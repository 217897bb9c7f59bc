#pragma once

#include <QString>
#include <optional>

namespace stelmar::db {

class Transaction;

// The identification of employees and operators by badge or PIN: what the document editor, the
// registries and the issue confirmation ask the database. None of these commit.

// The badge code on record for an employee (KONT.KARTA_MAGN), to be compared with a code read.
// Empty when there is none, and when the field holds a PIN digest: a digest is never handed out.
QString employeeBadgeCode(Transaction& tr, int kontPk);

struct BadgeHolder
{
    int kontPk = 0;
    QString nazwa;
};

// The active employee (KONT.AKTYWNY 'T') whose KARTA_MAGN equals the code (the badge identifies
// the employee on a document header). An empty code finds nobody.
std::optional<BadgeHolder> findEmployeeByBadge(Transaction& tr, const QString& code);

// Whether a code read is the own badge of the operator working at the program (`login`) as an
// administrator: an active operator (AKTYWNY 'T') of level 0 whose KARTA_MAGN equals the first
// eight characters of the code (the serial reader's codes) or the whole code (a touch-memory
// button's 16 digits), and whose LOGIN is `login`. An empty code is nobody's.
bool isOwnAdministratorBadge(Transaction& tr, const QString& code, const QString& login);

// PIN check: whether the entered PIN belongs to the employee (KONT_PK). A PIN that an older
// database keeps in plain text is accepted when it matches and replaced at once by its digest.
// Nothing else is learnt from it.
bool checkEmployeePin(Transaction& tr, int kontPk, const QString& entered);

// Stores the digest of a PIN as the employee's identification value; an empty PIN stores nothing
// (the value stays as it was). The change does not stamp CHGDATE, so no history row takes the
// previous value along.
void storeEmployeePin(Transaction& tr, int kontPk, const QString& pin);

} // namespace stelmar::db

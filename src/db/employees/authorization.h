#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace stelmar::db {

class Attachment;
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

// PIN guessing is limited per person: after kPinTriesBeforeLock wrong PINs in a row no further PIN
// of that person is checked for a delay that grows with every further wrong one (pinLockSeconds).
// The count and the end of the delay are kept in KONT_PIN_PROBY (server time), so a restart of the
// program resets nothing; a right PIN, or the administrator in the register, clears them.
inline constexpr int kPinTriesBeforeLock = 5;
// The delay after `failures` wrong PINs in a row: none before the fifth, then 30 s, doubling with
// each further one, at most an hour.
int pinLockSeconds(int failures);

struct PinCheck
{
    enum Outcome { Accepted, Wrong, Locked };
    Outcome outcome = Wrong;
    int waitSeconds = 0; // Locked (and Wrong when this PIN started a delay): until the next try
    bool accepted() const { return outcome == Accepted; }
};
// "Zbyt wiele błędnych numerów PIN ..." with the time to wait.
QString pinLockedText(int waitSeconds);

// PIN check: whether the entered PIN belongs to the employee (KONT_PK). A PIN that an older
// database keeps in plain text is accepted when it matches and replaced at once by its digest (in
// `tr`). While the person's tries are locked the PIN is not even compared. The try is counted in a
// transaction of its own on tr's attachment, committed at once (a rollback of the caller's work
// does not undo it); concurrent tries for one person wait for each other. An empty entry is not
// counted. Nothing else is learnt from it.
PinCheck checkEmployeePin(Transaction& tr, int kontPk, const QString& entered);

// What the register shows an administrator: wrong PINs in a row and, while locked, until when.
struct PinLockState
{
    int failures = 0;
    QDateTime lockedUntil; // invalid when not locked now
    bool locked() const { return lockedUntil.isValid(); }
};
PinLockState pinLockState(Transaction& tr, int kontPk);
// The administrator clears the count and the delay (a transaction of its own, committed at once).
void clearPinLock(Attachment& attachment, int kontPk);

// Stores the digest of a PIN as the employee's identification value; an empty PIN stores nothing
// (the value stays as it was). The change does not stamp CHGDATE, so no history row takes the
// previous value along.
void storeEmployeePin(Transaction& tr, int kontPk, const QString& pin);

// The upgrade of an older database: every PIN that KONT_HIST keeps in plain text is replaced by its
// digest (where the identification is not by badge, AUTORYZACJA other than 'T': there a plain
// value is a PIN). A person's same PIN in several rows is digested once. Returns the rows changed.
int replacePlainPinsInHistory(Transaction& tr);

} // namespace stelmar::db

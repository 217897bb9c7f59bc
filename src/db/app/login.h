#pragma once

#include "db/app/session.h"

#include <QString>
#include <optional>

namespace stelmar::db {

class Transaction;

// ---- Test mode and the identity before any login -------------------------------------------------
//
// Test mode skips the login and works as the developer identity KWIRO (key 2, level 0). It is
// honoured only by a developer build (CMake option STELMAR_DEVELOPER_BUILD, off by default); there
// the marker file "testy" in the working directory asks for it. An installed (release) program
// ignores the marker, and before a login its operator is nobody: key 0, no rights.

// True when this program was built with STELMAR_DEVELOPER_BUILD.
bool isDeveloperBuild();
// The rule itself: the marker file "testy" exists in `workingDirectory` and the build honours it.
bool testModeRequested(const QString& workingDirectory, bool developerBuild);
// The rule for this program and the session's working directory.
bool isTestMode(const Session& s);
// KWIRO, key 2, level 0, qualification "347/6487".
SessionOperator developerIdentity();
// Start-up: sets s.testMode, and s.oper to the developer identity in test mode, else to nobody.
void setIdentityBeforeLogin(Session& s);

// ---- Login and password change ------------------------------------------------------------------

// The login message and its caption.
QString loginFailedText();    // "Nieprawidłowa nazwa lub hasło operatora. Spróbuj ponownie!"
QString loginFailedCaption(); // "Błąd logowania"
constexpr int kMaxFailedLogins = 3;

// A login attempt: the operator with this login (compared in upper case) when he is active and the
// password matches, case-sensitively. OPER.HASLO holds a salted Argon2id digest; a plain password
// kept by an older database is accepted once and replaced by its digest, committed in `tr`.
// An operator whose stored password is empty (older databases) does not get in: PasswordRequired,
// with `oper` set, means he must first choose one (setMissingPassword). Every attempt, for an
// unknown login too, costs one digest verification, so the time does not tell which logins exist.
// Throws DbError.
struct LoginAttempt
{
    enum class Result { Accepted, Refused, PasswordRequired };
    Result result = Result::Refused;
    SessionOperator oper; // Accepted and PasswordRequired
};
LoginAttempt attemptLogin(Transaction& tr, const QString& login, const QString& password);

// attemptLogin reduced to the operator who got in (nullopt for Refused and PasswordRequired).
std::optional<SessionOperator> authenticate(Transaction& tr, const QString& login, const QString& password);

// The operator's first password, when the stored one is empty: the two must be equal and follow
// passwordRuleError(). Stored as its digest and committed. Throws DbError.
enum class MissingPassword {
    Set,
    NotIdentical,  // "Podane nowe hasła nie są identyczne"
    TooShort,      // passwordRuleError()
    AlreadyHasOne, // someone set one meanwhile: the operator logs in with it
};
MissingPassword setMissingPassword(Transaction& tr, int operKey, const QString& newPassword,
                                   const QString& repeatedPassword);

enum class PasswordChange {
    Changed,      // stored as a digest and committed
    NotIdentical, // "Podane nowe hasła nie są identyczne"
    WrongOld,     // "Podano nieprawidłowe stare hasło"
    TooShort,     // the new password breaks passwordRuleError() (nothing is read or stored)
};
// The password change of operator `operKey`: the two new passwords must be equal, follow the password
// rule (core/app/passwordrule.h) and the old one must match what is stored (a digest, or a plain password of
// an older database). Throws DbError.
PasswordChange changePassword(Transaction& tr, int operKey, const QString& oldPassword,
                              const QString& newPassword, const QString& repeatedPassword);

} // namespace stelmar::db

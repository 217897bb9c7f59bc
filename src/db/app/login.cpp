/*
 * Settles who the session's operator is, first without a login and then by checking a name and
 * password against OPER, and stores new passwords as digests. attemptLogin carries the login logic
 * and authenticate narrows its answer; when the result is PasswordRequired, the key it returns is
 * what setMissingPassword needs. The functions that store a password commit the caller's
 * transaction themselves, so other work pending in it is committed too.
 */
#include "db/app/login.h"

#include "core/app/passworddigest.h"
#include "core/app/passwordrule.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QDir>
#include <QFileInfo>

namespace stelmar::db {

bool isDeveloperBuild()
{
#ifdef STELMAR_DEVELOPER_BUILD
    return true;
#else
    return false;
#endif
}

bool testModeRequested(const QString& workingDirectory, bool developerBuild)
{
    // The build is tested before the disk, so a release build does not even look for the marker.
    if (!developerBuild)
        return false;
    const QDir dir(workingDirectory.isEmpty() ? QDir::currentPath() : workingDirectory);
    // A directory named "testy" does not count, only a file.
    return QFileInfo(dir.filePath(QStringLiteral("testy"))).isFile();
}

bool isTestMode(const Session& s)
{
    return testModeRequested(s.workingDirectory, isDeveloperBuild());
}

SessionOperator developerIdentity()
{
    SessionOperator op;
    op.key = 2;
    op.login = QStringLiteral("KWIRO");
    op.fullName = QStringLiteral("TRYB TESTOWY");
    op.level = 0;
    op.qualification = QStringLiteral("347/6487");
    return op;
}

void setIdentityBeforeLogin(Session& s)
{
    // The mode has to be set first, because the next line chooses the identity by it. An operator
    // left in the session is replaced either way.
    s.testMode = isTestMode(s);
    s.oper = s.testMode ? developerIdentity() : SessionOperator{};
}

QString loginFailedText()
{
    return QStringLiteral("Nieprawidłowa nazwa lub hasło operatora. Spróbuj ponownie!");
}

QString loginFailedCaption()
{
    return QStringLiteral("Błąd logowania");
}

namespace {

// Only executes the update; the caller has to commit, or the new digest is lost.
void storeDigest(Transaction& tr, int operKey, const QString& password)
{
    Statement up(tr, QStringLiteral("update oper set haslo = :haslo where oper_pk=:oper_pk"));
    up.bind(QStringLiteral("haslo"), passwordDigest(password)).bind(QStringLiteral("oper_pk"), operKey);
    up.execute();
}

} // namespace

LoginAttempt attemptLogin(Transaction& tr, const QString& login, const QString& password)
{
    // Only the typed name is converted, and the query compares it with LOGIN as stored: "kwiro"
    // finds "KWIRO".
    const QString upper = login.toUpper();
    // dsqlLogin
    Statement st(tr, QStringLiteral("select haslo, OPER_PK, "
                                    "trim(coalesce(imie, '') || ' ' || coalesce(nazwisko, '')) AS NAZWISKO, "
                                    "karta_magn, poziom, nr_uprawnien from oper "
                                    "where login=:login and aktywny='T'"));
    st.bind(QStringLiteral("login"), upper);
    st.execute();
    if (!st.next()) {
        // As long as a wrong password of a real operator takes.
        verifyAgainstDummyDigest(password);
        return {};
    }
    const QString stored = st.isNull(0) ? QString() : st.value(0).toString();
    LoginAttempt attempt;
    SessionOperator& op = attempt.oper;
    op.key = st.value(1).toInt();
    op.fullName = st.value(2).toString().left(51);
    op.login = upper.left(10);
    // A NULL level becomes 1, not 0, which is the level developerIdentity() carries.
    op.level = st.isNull(4) ? 1 : st.value(4).toInt();
    op.qualification = st.isNull(5) ? QString() : st.value(5).toString();
    // The query is finished before storeDigest() and the commit use the same transaction.
    st.close();
    if (!isPasswordDigest(stored))
        verifyAgainstDummyDigest(password); // a plain password compares in no time
    // Returns a fresh Refused result, so the operator data already read into attempt does not
    // reach the caller.
    if (!passwordMatches(stored, password))
        return {};
    // Stays ahead of the digest upgrade below, so an operator without a password is not given one
    // here.
    if (stored.isEmpty()) {
        attempt.result = LoginAttempt::Result::PasswordRequired;
        return attempt;
    }
    // The typed password has just matched, so its digest can replace the plain text; the next
    // login then verifies against the digest.
    if (!isPasswordDigest(stored)) {
        storeDigest(tr, op.key, password);
        tr.commit();
    }
    attempt.result = LoginAttempt::Result::Accepted;
    return attempt;
}

std::optional<SessionOperator> authenticate(Transaction& tr, const QString& login, const QString& password)
{
    LoginAttempt attempt = attemptLogin(tr, login, password);
    // PasswordRequired also ends as nullopt and the operator's key is lost, so a caller that wants
    // to offer a first password must use attemptLogin.
    if (attempt.result != LoginAttempt::Result::Accepted)
        return std::nullopt;
    return attempt.oper;
}

MissingPassword setMissingPassword(Transaction& tr, int operKey, const QString& newPassword,
                                   const QString& repeatedPassword)
{
    // Both rules are tested before any statement runs, so a rejected entry leaves the transaction
    // as it was.
    if (newPassword != repeatedPassword)
        return MissingPassword::NotIdentical;
    if (!passwordRuleError(newPassword).isEmpty())
        return MissingPassword::TooShort;
    // Only while the stored password is still empty: this is no way around the old password.
    Statement up(tr,
                 QStringLiteral("update oper set haslo = :haslo where oper_pk = :oper_pk and haslo = ''"));
    up.bind(QStringLiteral("haslo"), passwordDigest(newPassword)).bind(QStringLiteral("oper_pk"), operKey);
    up.execute();
    // No row is changed when the stored password is no longer empty, and also when the key fits no
    // operator. The rollback discards whatever else was pending in the transaction.
    if (up.rowsAffected() != 1) {
        tr.rollback();
        return MissingPassword::AlreadyHasOne;
    }
    tr.commit();
    return MissingPassword::Set;
}

PasswordChange changePassword(Transaction& tr, int operKey, const QString& oldPassword,
                              const QString& newPassword, const QString& repeatedPassword)
{
    if (newPassword != repeatedPassword)
        return PasswordChange::NotIdentical;
    if (!passwordRuleError(newPassword).isEmpty())
        return PasswordChange::TooShort;
    Statement st(tr, QStringLiteral("select haslo from oper where oper_pk=:oper_pk"));
    st.bind(QStringLiteral("oper_pk"), operKey);
    st.execute();
    const bool found = st.next();
    // A NULL password is read as an empty one; found is kept apart so that a missing operator is
    // not taken for one with an empty password.
    const QString stored = found && !st.isNull(0) ? st.value(0).toString() : QString();
    st.close();
    if (!found || !passwordMatches(stored, oldPassword))
        return PasswordChange::WrongOld;
    // Reached only after the old password matched, whether it was stored as a digest or as plain
    // text; what is stored from now on is a digest.
    storeDigest(tr, operKey, newPassword);
    tr.commit();
    return PasswordChange::Changed;
}

} // namespace stelmar::db

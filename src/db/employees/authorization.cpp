/*
 * Identifies people by what KONT.KARTA_MAGN or OPER.KARTA_MAGN holds. For an employee that one
 * column carries either a badge code or a PIN digest, so storing a PIN replaces a badge code;
 * isPinDigest tells the two apart. The reads and writes of the employee's value go through
 * storedIdentification and writeIdentification, in the caller's transaction.
 */
#include "db/employees/authorization.h"

#include "core/employees/badgecode.h"
#include "core/employees/pin.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

namespace stelmar::db {

namespace {

QString storedIdentification(Transaction& tr, int kontPk)
{
    Statement st(tr, QStringLiteral("SELECT KARTA_MAGN FROM KONT WHERE KONT_PK = :kont_pk"));
    st.bind(QStringLiteral("kont_pk"), kontPk);
    st.execute();
    const QString value = st.next() ? st.value(0).toString() : QString();
    st.close();
    return value;
}

void writeIdentification(Transaction& tr, int kontPk, const QString& value)
{
    Statement st(tr, QStringLiteral("UPDATE KONT SET KARTA_MAGN = :karta_magn WHERE KONT_PK = :kont_pk"));
    st.bind(QStringLiteral("karta_magn"), value).bind(QStringLiteral("kont_pk"), kontPk);
    st.execute();
}

} // namespace

QString employeeBadgeCode(Transaction& tr, int kontPk)
{
    const QString stored = storedIdentification(tr, kontPk);
    return isPinDigest(stored) ? QString() : stored;
}

std::optional<BadgeHolder> findEmployeeByBadge(Transaction& tr, const QString& code)
{
    if (code.isEmpty())
        return std::nullopt;
    // If several active employees share a code, the smallest KONT_PK wins, so repeated reads give
    // the same person.
    Statement st(tr, QStringLiteral("SELECT FIRST 1 KONT_PK, NAZWA FROM KONT "
                                    "WHERE KARTA_MAGN = :karta_magn AND AKTYWNY = 'T' ORDER BY KONT_PK"));
    st.bind(QStringLiteral("karta_magn"), code);
    st.execute();
    std::optional<BadgeHolder> found;
    if (st.next())
        found = BadgeHolder{st.value(0).toInt(), st.value(1).toString()};
    st.close();
    return found;
}

bool isOwnAdministratorBadge(Transaction& tr, const QString& code, const QString& login)
{
    if (code.isEmpty() || login.isEmpty())
        return false;
    Statement st(tr, QStringLiteral("SELECT LOGIN FROM OPER WHERE AKTYWNY = 'T' AND POZIOM = 0 "
                                    "AND (KARTA_MAGN = :first_eight OR KARTA_MAGN = :code)"));
    st.bind(QStringLiteral("first_eight"), code.left(kSerialCodeMaxBytes)).bind(QStringLiteral("code"), code);
    st.execute();
    bool own = false;
    while (st.next()) {
        // Several administrators can match one code, so all rows are looked at. Case and
        // surrounding blanks do not count in the login.
        if (st.value(0).toString().trimmed().toUpper() == login.trimmed().toUpper())
            own = true;
    }
    return own;
}

bool checkEmployeePin(Transaction& tr, int kontPk, const QString& entered)
{
    const QString stored = storedIdentification(tr, kontPk);
    if (!pinMatches(stored, entered))
        return false;
    // The digest is written only after a match, because only then is the entered PIN known to be
    // the stored one; a value that already is a digest is left alone.
    if (!isPinDigest(stored))
        writeIdentification(tr, kontPk, pinDigest(entered));
    return true;
}

void storeEmployeePin(Transaction& tr, int kontPk, const QString& pin)
{
    if (pin.isEmpty())
        return;
    writeIdentification(tr, kontPk, pinDigest(pin));
}

} // namespace stelmar::db

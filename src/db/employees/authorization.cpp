#include "db/employees/authorization.h"

#include "core/employees/badgecode.h"
#include "core/employees/pin.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QHash>
#include <QPair>
#include <algorithm>

namespace stelmar::db {

namespace {

QString storedIdentification(Transaction& tr, int kontPk, bool* exists = nullptr)
{
    Statement st(tr, QStringLiteral("SELECT KARTA_MAGN FROM KONT WHERE KONT_PK = :kont_pk"));
    st.bind(QStringLiteral("kont_pk"), kontPk);
    st.execute();
    const bool found = st.next();
    if (exists)
        *exists = found;
    const QString value = found ? st.value(0).toString() : QString();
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

int pinLockSeconds(int failures)
{
    if (failures < kPinTriesBeforeLock)
        return 0;
    const int doublings = std::min(failures - kPinTriesBeforeLock, 7);
    return std::min(30 << doublings, 3600);
}

QString pinLockedText(int waitSeconds)
{
    const QString wait = waitSeconds < 60 ? QStringLiteral("%1 s").arg(std::max(waitSeconds, 1))
                                          : QStringLiteral("%1 min").arg((waitSeconds + 59) / 60);
    return QStringLiteral(
               "Zbyt wiele błędnych numerów PIN tego pracownika. Następna próba będzie możliwa za %1.")
        .arg(wait);
}

namespace {

// Takes the person's row of KONT_PIN_PROBY (made when missing) for this transaction: a second try
// for the same person waits here until the first one is counted.
void lockTries(Transaction& attempts, int kontPk)
{
    for (int attempt = 0;; ++attempt) {
        try {
            Statement st(attempts,
                         QStringLiteral("UPDATE OR INSERT INTO KONT_PIN_PROBY (KONT_PK, OSTATNIA_PROBA) "
                                        "VALUES (:KONT_PK, CURRENT_TIMESTAMP) MATCHING (KONT_PK)"));
            st.bind(QStringLiteral("KONT_PK"), kontPk);
            st.execute();
            return;
        } catch (const DbError& e) {
            if (!e.isUniqueViolation() || attempt > 0)
                throw; // another try inserted the row meanwhile: take it over once
        }
    }
}

} // namespace

PinCheck checkEmployeePin(Transaction& tr, int kontPk, const QString& entered)
{
    PinCheck result;
    bool exists = false;
    const QString stored = storedIdentification(tr, kontPk, &exists);
    if (entered.isEmpty() || !exists)
        return result;
    Transaction attempts(tr.attachment());
    lockTries(attempts, kontPk);
    int failures = 0;
    {
        Statement st(
            attempts,
            QStringLiteral("SELECT NIEUDANE, CAST(DATEDIFF(MILLISECOND FROM CURRENT_TIMESTAMP TO "
                           "ZABLOKOWANY_DO) AS BIGINT) FROM KONT_PIN_PROBY WHERE KONT_PK = :KONT_PK"));
        st.bind(QStringLiteral("KONT_PK"), kontPk);
        st.execute();
        if (st.next()) {
            failures = st.value(0).toInt();
            const qint64 leftMs = st.isNull(1) ? 0 : st.value(1).toLongLong();
            if (leftMs > 0) {
                st.close();
                attempts.commit();
                result.outcome = PinCheck::Locked;
                result.waitSeconds = int((leftMs + 999) / 1000);
                return result;
            }
        }
    }
    const bool matches = pinMatches(stored, entered);
    failures = matches ? 0 : failures + 1;
    const int lockSeconds = pinLockSeconds(failures);
    Statement count(attempts,
                    QStringLiteral("UPDATE KONT_PIN_PROBY SET NIEUDANE = :NIEUDANE, ZABLOKOWANY_DO = "
                                   "IIF(:SEKUNDY > 0, DATEADD(:SEKUNDY SECOND TO CURRENT_TIMESTAMP), NULL) "
                                   "WHERE KONT_PK = :KONT_PK"));
    count.bind(QStringLiteral("NIEUDANE"), failures)
        .bind(QStringLiteral("SEKUNDY"), lockSeconds)
        .bind(QStringLiteral("KONT_PK"), kontPk);
    count.execute();
    attempts.commit();
    if (!matches) {
        result.waitSeconds = lockSeconds;
        return result;
    }
    if (!isPinDigest(stored))
        writeIdentification(tr, kontPk, pinDigest(entered));
    result.outcome = PinCheck::Accepted;
    return result;
}

PinLockState pinLockState(Transaction& tr, int kontPk)
{
    PinLockState state;
    Statement st(
        tr, QStringLiteral("SELECT NIEUDANE, IIF(ZABLOKOWANY_DO > CURRENT_TIMESTAMP, ZABLOKOWANY_DO, NULL) "
                           "FROM KONT_PIN_PROBY WHERE KONT_PK = :KONT_PK"));
    st.bind(QStringLiteral("KONT_PK"), kontPk);
    st.execute();
    if (st.next()) {
        state.failures = st.value(0).toInt();
        if (!st.isNull(1))
            state.lockedUntil = st.value(1).toDateTime();
    }
    st.close();
    return state;
}

void clearPinLock(Attachment& attachment, int kontPk)
{
    Transaction tr(attachment);
    Statement st(tr, QStringLiteral("DELETE FROM KONT_PIN_PROBY WHERE KONT_PK = :KONT_PK"));
    st.bind(QStringLiteral("KONT_PK"), kontPk);
    st.execute();
    tr.commit();
}

void storeEmployeePin(Transaction& tr, int kontPk, const QString& pin)
{
    if (pin.isEmpty())
        return;
    writeIdentification(tr, kontPk, pinDigest(pin));
}

int replacePlainPinsInHistory(Transaction& tr)
{
    {
        Statement mode(tr, QStringLiteral("SELECT AUTORYZACJA FROM FIRMY WHERE FIRMY_PK = 1"));
        mode.execute();
        if (mode.next() && mode.value(0).toString().trimmed() == QLatin1String("T"))
            return 0; // badges: the history keeps badge codes
    }
    struct Row
    {
        int histPk;
        int kontPk;
        QString value;
    };
    QList<Row> rows;
    {
        Statement st(tr, QStringLiteral("SELECT KONT_HIST_PK, KONT_PK, KARTA_MAGN FROM KONT_HIST "
                                        "WHERE KARTA_MAGN IS NOT NULL AND KARTA_MAGN <> '' "
                                        "AND KARTA_MAGN NOT STARTING WITH '$argon2'"));
        st.execute();
        while (st.next())
            rows.append(
                {st.value(0).toInt(), st.isNull(1) ? 0 : st.value(1).toInt(), st.value(2).toString()});
    }
    QHash<QPair<int, QString>, QString> digests;
    Statement update(
        tr, QStringLiteral("UPDATE KONT_HIST SET KARTA_MAGN = :KARTA_MAGN WHERE KONT_HIST_PK = :PK"));
    for (const Row& row : rows) {
        const QPair<int, QString> key(row.kontPk, row.value);
        auto digest = digests.constFind(key);
        if (digest == digests.cend())
            digest = digests.insert(key, pinDigest(row.value));
        update.bind(QStringLiteral("KARTA_MAGN"), *digest).bind(QStringLiteral("PK"), row.histPk);
        update.execute();
    }
    return int(rows.size());
}

} // namespace stelmar::db

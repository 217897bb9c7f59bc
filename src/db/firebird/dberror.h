#pragma once

#include <QList>
#include <QString>
#include <stdexcept>

namespace Firebird {
class IStatus;
}

namespace stelmar::db {

// An error reported by Firebird (or refused by the client layer before it reached the server).
// The status vector is copied: the strings of an IStatus live only as long as the status object.
class DbError : public std::runtime_error
{
public:
    // From a failed call; `context` (for example the SQL text) is appended to the server's text.
    DbError(Firebird::IStatus* status, const QString& context = {});
    // An error found by the client layer itself; `codes` are isc codes that describe it.
    explicit DbError(const QString& message, QList<qint64> codes = {}, int sqlCode = 0);

    // The SQLCODE (negative), 0 when unknown.
    int sqlCode() const { return m_sqlCode; }
    // The first isc error code (for example isc_lock_conflict), 0 when none.
    int gdsCode() const { return m_codes.isEmpty() ? 0 : int(m_codes.first()); }
    // Every isc error code of the status vector, in order.
    const QList<qint64>& gdsCodes() const { return m_codes; }
    bool hasGdsCode(qint64 code) const { return m_codes.contains(code); }
    // The full text (server messages, then the context).
    QString message() const { return m_message; }

    // Another transaction holds the row (no wait, or the lock timeout expired), or a deadlock.
    bool isLockConflict() const;
    // A primary key or unique constraint refused a duplicate.
    bool isUniqueViolation() const;
    // Text that the database's character set cannot hold.
    bool isTransliteration() const;
    // A foreign key refused the change.
    bool isForeignKeyViolation() const;
    // The connection is gone (network, server or database shut down, attachment killed): nothing
    // more can be done on this attachment.
    bool isConnectionLost() const;

private:
    QString m_message;
    QList<qint64> m_codes;
    int m_sqlCode = 0;
};

} // namespace stelmar::db

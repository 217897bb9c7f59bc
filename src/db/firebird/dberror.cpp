/*
 * Turns a failed Firebird status into an exception that outlives it. The constructor taking a
 * status renders the text with formatStatus(), collects the isc codes with errorCodes() and hands
 * both, with the SQLCODE, to the plain constructor, which sets the fields. The tests such as
 * isLockConflict() then search that stored code list, so a code counts wherever it stands in the
 * vector.
 */
#include "db/firebird/dberror.h"

#include "db/firebird/fbclient_p.h"

#include <ibase.h>

namespace stelmar::db {

namespace {

QList<qint64> errorCodes(const intptr_t* vector)
{
    // The vector is a sequence of (argument type, value) pairs ended by isc_arg_end.
    QList<qint64> codes;
    // A cstring argument takes two value slots, its length and its pointer, while the other types
    // take one; a wrong step would read a value as the next type. A zero gds value marks success,
    // so it is left out.
    for (const intptr_t* p = vector; p && *p != isc_arg_end;) {
        const intptr_t type = *p++;
        if (type == isc_arg_gds) {
            if (*p != 0)
                codes.append(qint64(*p));
            ++p;
        } else if (type == isc_arg_cstring) {
            p += 2;
        } else {
            ++p;
        }
    }
    return codes;
}

QString formatStatus(Firebird::IStatus* status)
{
    QByteArray buffer(4096, '\0');
    const unsigned n =
        fb::master()->getUtilInterface()->formatStatus(buffer.data(), unsigned(buffer.size()), status);
    buffer.truncate(qsizetype(qMin<unsigned>(n, unsigned(buffer.size()))));
    return QString::fromUtf8(buffer).trimmed();
}

} // namespace

DbError::DbError(Firebird::IStatus* status, const QString& context)
    : DbError(context.isEmpty() ? formatStatus(status)
                                : formatStatus(status) + QStringLiteral("\n") + context,
              errorCodes(status->getErrors()),
              int(isc_sqlcode(reinterpret_cast<const ISC_STATUS*>(status->getErrors()))))
{}

DbError::DbError(const QString& message, QList<qint64> codes, int sqlCode)
    : std::runtime_error(message.toStdString()), m_message(message), m_codes(std::move(codes)),
      m_sqlCode(sqlCode)
{}

bool DbError::isLockConflict() const
{
    return hasGdsCode(isc_lock_conflict) || hasGdsCode(isc_deadlock) || hasGdsCode(isc_update_conflict) ||
           hasGdsCode(isc_lock_timeout);
}

bool DbError::isConnectionLost() const
{
    for (const qint64 code : {isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
                              isc_att_shutdown, isc_shutdown, isc_conn_lost})
        if (hasGdsCode(code))
            return true;
    return false;
}

bool DbError::isUniqueViolation() const
{
    // isc_no_dup is reported for a unique index that backs no constraint.
    return hasGdsCode(isc_unique_key_violation) || hasGdsCode(isc_no_dup);
}

bool DbError::isTransliteration() const
{
    return hasGdsCode(isc_transliteration_failed);
}

bool DbError::isForeignKeyViolation() const
{
    return hasGdsCode(isc_foreign_key);
}

} // namespace stelmar::db

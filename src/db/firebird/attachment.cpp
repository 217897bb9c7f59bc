/*
 * Opens, creates, moves and closes connections to Firebird databases through the client library's
 * object interface, and tracks the transactions that run on them. Connecting and creating both
 * fill a parameter block, get a raw handle from the provider and store it in the private state,
 * where a null handle means not connected. Detaching or dropping first ends the registered
 * transactions, because Firebird refuses to detach while transactions are open. A move passes the
 * whole state on and tells each registered transaction its new owner. Client errors surface as
 * DbError, mostly with a Polish sentence naming the database in front.
 */
#include "db/firebird/attachment.h"

#include "db/firebird/fbclient_p.h"
#include "db/firebird/transaction.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <cstring>
#include <ibase.h>
#include <vector>

namespace stelmar::db {

struct Attachment::Impl
{
    ConnectionParams params;
    Firebird::IAttachment* handle = nullptr;
    // Not owned: entries come and go through registerTransaction() and unregisterTransaction().
    std::vector<Transaction*> transactions;
    QString defaultCharset;
};

namespace {

// Guards names that are pasted into SQL text, since DDL takes no parameters for identifiers.
// "PXW_PLK" passes; "1250" fails because the first character must be a letter.
bool isIdentifier(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]{0,62}$"));
    return re.match(name).hasMatch();
}

void fillDpb(fb::Xpb& dpb, const ConnectionParams& params)
{
    // Declares the strings of the block and the database path to be UTF-8, which is how both are
    // encoded here.
    dpb.tag(isc_dpb_utf8_filename);
    if (!params.user.isEmpty())
        dpb.string(isc_dpb_user_name, params.user.toUtf8());
    if (!params.password.isEmpty())
        dpb.string(isc_dpb_password, params.password.toUtf8());
    if (!params.role.isEmpty())
        dpb.string(isc_dpb_sql_role_name, params.role.toUtf8());
    dpb.string(isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"));
    // Three states: unset leaves the database's own setting alone, while false is sent as 0 and
    // switches forced writes off.
    if (params.forcedWrites)
        dpb.integer(isc_dpb_force_write, *params.forcedWrites ? 1 : 0);
}

// Reads the character set in a short transaction of its own. Only a failed start throws; a later
// failure, a NULL or an empty name yields "NONE", so a connection does not fail over it.
QString readDefaultCharset(Firebird::IAttachment* handle)
{
    fb::Status status;
    Firebird::ITransaction* tra = handle->startTransaction(&status, 0, nullptr);
    status.check();
    Firebird::IResultSet* rs =
        handle->openCursor(&status, tra, 0, "SELECT TRIM(RDB$CHARACTER_SET_NAME) FROM RDB$DATABASE", 3,
                           nullptr, nullptr, nullptr, nullptr, 0);
    QString name;
    if (!status.failed()) {
        Firebird::IMessageMetadata* meta = rs->getMetadata(&status);
        if (!status.failed()) {
            // Rounded up to whole 8-byte units plus one spare, which also aligns the message: 34
            // bytes give (34 + 7) / 8 + 1 = 6 units, or 48 bytes.
            std::vector<quint64> buffer((meta->getMessageLength(&status) + 7) / 8 + 1);
            auto* data = reinterpret_cast<unsigned char*>(buffer.data());
            const unsigned offset = meta->getOffset(&status, 0);
            const unsigned nullOffset = meta->getNullOffset(&status, 0);
            if (!status.failed() && rs->fetchNext(&status, data) == Firebird::IStatus::RESULT_OK) {
                ISC_SHORT isNull = 0;
                std::memcpy(&isNull, data + nullOffset, sizeof isNull);
                // A VARCHAR arrives as a two-byte length followed by the text, without a
                // terminator.
                ISC_USHORT length = 0;
                std::memcpy(&length, data + offset, sizeof length);
                if (!isNull)
                    name = QString::fromUtf8(reinterpret_cast<const char*>(data + offset + sizeof length),
                                             length);
            }
            meta->release();
        }
        // An error from the fetch must not be mistaken for a failed close below.
        status.clear();
        rs->close(&status);
        // A successful close() frees the interface itself, so release() is due only after a
        // failure. The same holds for rollback() and detach().
        if (status.failed())
            rs->release();
    }
    status.clear();
    tra->rollback(&status);
    if (status.failed())
        tra->release();
    return name.isEmpty() ? QStringLiteral("NONE") : name;
}

// Puts the context before the message but keeps the codes, so callers can still tell errors apart
// by them.
[[noreturn]] void rethrowWith(const QString& what, const DbError& e)
{
    throw DbError(what + QStringLiteral(":\n") + e.message(), e.gdsCodes(), e.sqlCode());
}

} // namespace

QString ConnectionParams::databaseString() const
{
    return isEmbedded() ? path : server + QLatin1Char(':') + path;
}

Attachment::Attachment() : d(std::make_unique<Impl>()) {}

// The source gets a fresh empty state instead of a null pointer, since isConnected() and others
// dereference it unchecked.
Attachment::Attachment(Attachment&& other) noexcept : d(std::exchange(other.d, std::make_unique<Impl>()))
{
    for (Transaction* t : d->transactions)
        t->attachmentMoved(&other, this);
}

Attachment& Attachment::operator=(Attachment&& other) noexcept
{
    if (this != &other) {
        if (d->handle) {
            endTransactions();
            fb::Status status;
            d->handle->detach(&status);
            if (status.failed())
                d->handle->release();
        }
        // Transactions of the connection being replaced must not reach the new one.
        for (Transaction* t : d->transactions)
            t->attachmentMoved(this, nullptr);
        // The old state has no destructor that closes its handle, hence the detach above.
        d = std::exchange(other.d, std::make_unique<Impl>());
        for (Transaction* t : d->transactions)
            t->attachmentMoved(&other, this);
    }
    return *this;
}

Attachment::~Attachment()
{
    if (!d || !d->handle)
        return;
    // No exception may leave a destructor, so a failed detach goes unreported; disconnect() does
    // report it.
    try {
        endTransactions();
        fb::Status status;
        d->handle->detach(&status);
        if (status.failed())
            d->handle->release();
    } catch (...) {
    }
    // Transactions that outlive their attachment must not reach for it.
    for (Transaction* t : d->transactions)
        t->attachmentMoved(this, nullptr);
}

Attachment Attachment::connect(const ConnectionParams& params)
{
    try {
        fb::Status status;
        fb::Xpb dpb(Firebird::IXpbBuilder::DPB);
        fillDpb(dpb, params);
        Firebird::IProvider* provider = fb::master()->getDispatcher();
        Firebird::IAttachment* handle = provider->attachDatabase(
            &status, params.databaseString().toUtf8().constData(), dpb.length(), dpb.buffer());
        // Released before the check, which throws if attaching failed.
        provider->release();
        status.check();
        Attachment a;
        a.d->params = params;
        a.d->handle = handle;
        // The handle already belongs to the local object, so if this throws, its destructor
        // detaches.
        a.d->defaultCharset = readDefaultCharset(handle);
        return a;
    } catch (const DbError& e) {
        rethrowWith(QStringLiteral("Nie można połączyć się z bazą danych %1").arg(params.databaseString()),
                    e);
    }
}

Attachment Attachment::createDatabase(const ConnectionParams& params, int pageSize,
                                      const QString& defaultCharset, const QString& collation)
{
    const QString what = QStringLiteral("Nie można utworzyć bazy danych %1").arg(params.databaseString());
    if (!isIdentifier(defaultCharset) || !isIdentifier(collation))
        throw DbError(what + QStringLiteral(": nieprawidłowa nazwa zestawu znaków lub porządku sortowania"));
    // Only an embedded path can be looked up here; a server's files are not visible to the client.
    if (params.isEmbedded() && QFileInfo::exists(params.path))
        throw DbError(what + QStringLiteral(": plik już istnieje"), {isc_io_error});
    Attachment a;
    try {
        fb::Status status;
        fb::Xpb dpb(Firebird::IXpbBuilder::DPB);
        fillDpb(dpb, params);
        dpb.integer(isc_dpb_page_size, pageSize);
        dpb.integer(isc_dpb_sql_dialect, 3);
        dpb.string(isc_dpb_set_db_charset, defaultCharset.toUtf8());
        Firebird::IProvider* provider = fb::master()->getDispatcher();
        Firebird::IAttachment* handle = provider->createDatabase(
            &status, params.databaseString().toUtf8().constData(), dpb.length(), dpb.buffer());
        provider->release();
        status.check();
        // Stored before the collation is set, so that the handler below can drop a half-prepared
        // database.
        a.d->params = params;
        a.d->handle = handle;

        // The default collation of the character set decides ORDER BY and UPPER() of every column
        // declared without an explicit collation: make it the Polish one.
        Firebird::ITransaction* tra = handle->startTransaction(&status, 0, nullptr);
        status.check();
        const QByteArray sql = QStringLiteral("ALTER CHARACTER SET %1 SET DEFAULT COLLATION %2")
                                   .arg(defaultCharset, collation)
                                   .toUtf8();
        handle->execute(&status, tra, 0, sql.constData(), 3, nullptr, nullptr, nullptr, nullptr);
        if (status.failed()) {
            // Copied first, because the rollback reuses the status.
            DbError error(status.raw());
            status.clear();
            tra->rollback(&status);
            throw error;
        }
        tra->commit(&status);
        status.check();
        // Firebird stores unquoted names in upper case, so this matches what readDefaultCharset()
        // would return.
        a.d->defaultCharset = defaultCharset.toUpper();
    } catch (const DbError& e) {
        // Without a handle the creation itself failed, perhaps because the database already
        // existed, and nothing may be dropped.
        if (a.isConnected()) {
            try {
                a.dropDatabase();
            } catch (const DbError&) {
            }
        }
        rethrowWith(what, e);
    }
    return a;
}

bool Attachment::isConnected() const
{
    return d->handle != nullptr;
}

void Attachment::disconnect()
{
    if (!d->handle)
        return;
    endTransactions();
    fb::Status status;
    d->handle->detach(&status);
    if (status.failed()) {
        // A lost connection cannot be detached; the handle is dropped either way.
        d->handle->release();
        // Cleared before the check throws, so the object counts as disconnected even after an
        // error.
        d->handle = nullptr;
    }
    status.check(QStringLiteral("Rozłączenie z bazą danych %1").arg(d->params.databaseString()));
    d->handle = nullptr;
}

QString Attachment::defaultCharacterSet() const
{
    return d->defaultCharset;
}

const ConnectionParams& Attachment::params() const
{
    return d->params;
}

// Unlike disconnect(), this throws when there is no connection. If the drop fails the handle
// stays, but the transactions have already been ended.
void Attachment::dropDatabase()
{
    if (!d->handle)
        throw DbError(QStringLiteral("Brak połączenia z bazą danych"));
    endTransactions();
    fb::Status status;
    d->handle->dropDatabase(&status);
    status.check(QStringLiteral("Usunięcie bazy danych %1").arg(d->params.databaseString()));
    d->handle = nullptr;
}

// True means the request was accepted, not that the running statement has stopped; that
// statement's own call then reports the cancellation as an error.
bool Attachment::cancelOperation() noexcept
{
    if (!d->handle)
        return false;
    try {
        fb::Status status;
        d->handle->cancelOperation(&status, fb_cancel_raise);
        return !status.failed();
    } catch (...) {
        return false;
    }
}

Firebird::IAttachment* Attachment::handle() const
{
    return d->handle;
}

void Attachment::registerTransaction(Transaction* t)
{
    d->transactions.push_back(t);
}

void Attachment::unregisterTransaction(Transaction* t)
{
    std::erase(d->transactions, t);
}

// Leaves the list as it is, so the destructor and move assignment can still tell these
// transactions that their attachment is gone.
void Attachment::endTransactions() noexcept
{
    for (Transaction* t : d->transactions)
        t->abandon();
}

} // namespace stelmar::db

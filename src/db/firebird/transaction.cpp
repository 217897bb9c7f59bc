/*
 * Runs one Firebird transaction over one or two attachments, with m_handle as its whole state:
 * null means not active. The handle is created by start(), directly or on the first handle() call,
 * and commit() and rollback() clear it, so the same object can then start again. The retaining
 * variants keep it. TransactionScope ties this to a block and rolls back on exit unless its
 * commit() succeeded.
 */
#include "db/firebird/transaction.h"

#include "db/firebird/attachment.h"
#include "db/firebird/fbclient_p.h"

#include <ibase.h>

namespace stelmar::db {

namespace {

void fillTpb(fb::Xpb& tpb, const TransactionOptions& o)
{
    switch (o.isolation) {
    case TransactionOptions::Isolation::ReadCommitted:
        tpb.tag(isc_tpb_read_committed);
        // Record versioning applies to read committed only; the other isolation levels ignore the
        // option.
        tpb.tag(o.recordVersion ? isc_tpb_rec_version : isc_tpb_no_rec_version);
        break;
    case TransactionOptions::Isolation::Snapshot:
        tpb.tag(isc_tpb_concurrency);
        break;
    case TransactionOptions::Isolation::SnapshotTableStability:
        tpb.tag(isc_tpb_consistency);
        break;
    }
    tpb.tag(o.readOnly ? isc_tpb_read : isc_tpb_write);
    if (!o.autoUndo)
        tpb.tag(isc_tpb_no_auto_undo);
    // Zero fails at once on a lock conflict, a positive value waits that many seconds, and a
    // negative one waits without a limit. So 5 writes wait plus a lock timeout of 5, while -1
    // writes wait alone.
    if (o.lockTimeoutSeconds == 0) {
        tpb.tag(isc_tpb_nowait);
    } else {
        // The timeout takes effect only together with isc_tpb_wait.
        tpb.tag(isc_tpb_wait);
        if (o.lockTimeoutSeconds > 0)
            tpb.integer(isc_tpb_lock_timeout, o.lockTimeoutSeconds);
    }
}

Firebird::IAttachment* attachmentHandle(Attachment* a)
{
    if (!a || !a->isConnected())
        throw DbError(QStringLiteral("Brak połączenia z bazą danych"));
    return a->handle();
}

} // namespace

Transaction::Transaction(Attachment& attachment, TransactionOptions options) : m_options(options)
{
    m_attachments[0] = &attachment;
    attachment.registerTransaction(this);
}

Transaction::Transaction(Attachment& first, Attachment& second, TransactionOptions options)
    : m_options(options)
{
    m_attachments = {&first, &second};
    first.registerTransaction(this);
    second.registerTransaction(this);
}

Transaction::~Transaction()
{
    // Rolls back before unregistering, and through abandon() because a destructor must not throw.
    abandon();
    for (Attachment* a : m_attachments)
        if (a)
            a->unregisterTransaction(this);
}

void Transaction::start()
{
    if (m_handle)
        throw DbError(QStringLiteral("Transakcja jest już rozpoczęta"));
    fb::Status status;
    fb::Xpb tpb(Firebird::IXpbBuilder::TPB);
    fillTpb(tpb, m_options);
    if (!m_attachments[1]) {
        m_handle = attachmentHandle(m_attachments[0])->startTransaction(&status, tpb.length(), tpb.buffer());
        status.check(QStringLiteral("Rozpoczęcie transakcji"));
        return;
    }
    // Two databases are joined under one handle by the distributed transaction coordinator, so a
    // single commit or rollback covers both. Each gets the same parameter block.
    Firebird::IDtcStart* builder = fb::master()->getDtc()->startBuilder(&status);
    status.check(QStringLiteral("Rozpoczęcie transakcji"));
    for (Attachment* a : m_attachments) {
        Firebird::IAttachment* h = nullptr;
        try {
            h = attachmentHandle(a);
        } catch (...) {
            // Until start() is reached the builder is still ours, so each early exit from this
            // loop has to dispose it.
            builder->dispose();
            throw;
        }
        builder->addWithTpb(&status, h, tpb.length(), tpb.buffer());
        if (status.failed()) {
            DbError error(status.raw(), QStringLiteral("Rozpoczęcie transakcji"));
            builder->dispose();
            throw error;
        }
    }
    // start() disposes the builder, whether it succeeds or not.
    m_handle = builder->start(&status);
    status.check(QStringLiteral("Rozpoczęcie transakcji"));
}

void Transaction::commit()
{
    // Nothing started means nothing to store: a screen's OK without changes commits nothing.
    if (!m_handle)
        return;
    fb::Status status;
    m_handle->commit(&status);
    // Throws before the handle is cleared, so after a failed commit the transaction is still
    // active and can be rolled back.
    status.check(QStringLiteral("Zatwierdzenie transakcji"));
    m_handle = nullptr;
}

void Transaction::commitRetaining()
{
    if (!m_handle)
        return;
    fb::Status status;
    m_handle->commitRetaining(&status);
    status.check(QStringLiteral("Zatwierdzenie transakcji"));
}

void Transaction::rollback()
{
    if (!m_handle)
        return;
    fb::Status status;
    m_handle->rollback(&status);
    if (status.failed()) {
        // The transaction is unusable either way (for example the connection was lost).
        DbError error(status.raw(), QStringLiteral("Wycofanie transakcji"));
        m_handle->release();
        m_handle = nullptr;
        throw error;
    }
    m_handle = nullptr;
}

void Transaction::rollbackRetaining()
{
    if (!m_handle)
        return;
    fb::Status status;
    m_handle->rollbackRetaining(&status);
    status.check(QStringLiteral("Wycofanie transakcji"));
}

Firebird::ITransaction* Transaction::handle()
{
    // Starts on demand, so using a statement after a commit or rollback opens a new transaction.
    if (!m_handle)
        start();
    return m_handle;
}

Attachment& Transaction::attachment(int index)
{
    // Index 1 is null for a single-database transaction and ends in the same error as an index out
    // of range.
    Attachment* a = (index == 0 || index == 1) ? m_attachments[size_t(index)] : nullptr;
    if (!a)
        throw DbError(QStringLiteral("Transakcja nie ma połączenia nr %1").arg(index));
    return *a;
}

void Transaction::attachmentMoved(Attachment* from, Attachment* to) noexcept
{
    for (Attachment*& a : m_attachments)
        if (a == from)
            a = to;
}

void Transaction::abandon() noexcept
{
    if (!m_handle)
        return;
    try {
        fb::Status status;
        m_handle->rollback(&status);
        // A successful rollback frees the handle itself; only after a failed one must it be
        // released here.
        if (status.failed())
            m_handle->release();
    } catch (...) {
    }
    m_handle = nullptr;
}

TransactionScope::TransactionScope(Transaction& transaction) : m_transaction(transaction)
{
    // An already active transaction is joined, so the scope's commit or rollback also covers work
    // done before it.
    if (!m_transaction.isActive())
        m_transaction.start();
}

TransactionScope::~TransactionScope()
{
    if (m_committed)
        return;
    try {
        m_transaction.rollback();
    } catch (...) {
    }
}

void TransactionScope::commit()
{
    m_transaction.commit();
    // Reached only when the commit did not throw; otherwise the destructor still rolls back.
    m_committed = true;
}

} // namespace stelmar::db

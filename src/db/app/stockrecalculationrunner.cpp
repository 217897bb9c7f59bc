/*
 * Runs one stock recalculation check on a worker thread with its own connection and brings the
 * result back to the object's thread. check() creates a fresh shared block and starts work(),
 * which asks whether the run is due, recalculates, commits and leaves its outcome in the block.
 * The thread's finished signal then calls threadFinished(), which copies the result and emits
 * finished(). cancel() reaches the worker through the same block, by a flag and by the attachment
 * published there; the block's mutex guards both directions.
 */
#include "db/app/stockrecalculationrunner.h"

#include "db/app/stockrecalculation.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"
#include "db/schema/indexstatistics.h"

#include <QMutex>
#include <QThread>

namespace stelmar::db {

// What the worker thread and the object share: the attachment to cancel and the result.
struct StockRecalculationRunner::Shared
{
    QMutex mutex;
    Attachment* attachment = nullptr; // while a statement may run on it
    // Not cleared once set; the next check() gets a new block, so an earlier cancel does not carry
    // over.
    bool cancelled = false;
    Outcome outcome = Outcome::NotDue;
    QString error;
};

namespace {

void work(const ConnectionParams& params, const QDateTime& now,
          const std::shared_ptr<StockRecalculationRunner::Shared>& shared,
          const std::function<void()>& started);

} // namespace

StockRecalculationRunner::StockRecalculationRunner(ConnectionParams params, QObject* parent)
    : QObject(parent), m_params(std::move(params))
{}

StockRecalculationRunner::~StockRecalculationRunner()
{
    // m_thread stays set until threadFinished() has run, so a thread that ended with its signal
    // still queued is deleted here too. The wait must come first, because the worker's `started`
    // callback uses this object.
    if (m_thread) {
        cancel();
        m_thread->wait();
        delete m_thread;
    }
}

bool StockRecalculationRunner::check(const QDateTime& now)
{
    if (m_thread)
        return false;
    // The worker holds its own reference to this block, so replacing the pointer here cannot pull
    // an older block from under a thread.
    m_shared = std::make_shared<Shared>();
    const auto started = [this] {
        // Emitted on the object's own thread, whoever listens.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Queued before the thread's finished signal, so the flag is set before
                // threadFinished() clears it. Both run on the object's thread and need no lock.
                m_recalculating = true;
                emit recalculationStarted();
            },
            Qt::QueuedConnection);
    };
    m_thread = QThread::create(work, m_params, now, m_shared, started);
    m_thread->setObjectName(QStringLiteral("stock recalculation"));
    connect(m_thread, &QThread::finished, this, &StockRecalculationRunner::threadFinished);
    m_thread->start(QThread::LowPriority);
    return true;
}

void StockRecalculationRunner::cancel()
{
    if (!m_shared)
        return;
    QMutexLocker lock(&m_shared->mutex);
    m_shared->cancelled = true;
    // The lock is held during the call: ~Published() needs it to clear the pointer, so the
    // attachment cannot be closed in the middle.
    if (m_shared->attachment)
        m_shared->attachment->cancelOperation();
}

void StockRecalculationRunner::threadFinished()
{
    if (!m_thread)
        return;
    m_thread->deleteLater();
    // Cleared before finished() is emitted, so a slot connected to it can call check() again at
    // once.
    m_thread = nullptr;
    m_recalculating = false;
    {
        QMutexLocker lock(&m_shared->mutex);
        m_lastOutcome = m_shared->outcome;
        m_lastError = m_shared->error;
    }
    emit finished(m_lastOutcome, m_lastError);
}

namespace {

// Publishes the attachment for cancel() while it is connected.
class Published
{
public:
    Published(StockRecalculationRunner::Shared& shared, Attachment& attachment) : m_shared(shared)
    {
        // Publishing the pointer and reading the flag under one lock leaves no gap: an earlier
        // cancel() shows in cancelledBefore(), a later one finds the attachment.
        QMutexLocker lock(&m_shared.mutex);
        m_shared.attachment = &attachment;
        m_cancelled = m_shared.cancelled;
    }
    ~Published()
    {
        QMutexLocker lock(&m_shared.mutex);
        m_shared.attachment = nullptr;
    }
    bool cancelledBefore() const { return m_cancelled; }

private:
    StockRecalculationRunner::Shared& m_shared;
    bool m_cancelled = false;
};

void work(const ConnectionParams& params, const QDateTime& now,
          const std::shared_ptr<StockRecalculationRunner::Shared>& shared,
          const std::function<void()>& started)
{
    using Outcome = StockRecalculationRunner::Outcome;
    Outcome outcome = Outcome::NotDue;
    QString error;
    // Tells a failure before the run (Unavailable) from one during it (Busy or Failed).
    bool recalculating = false;
    try {
        Attachment attachment = Attachment::connect(params);
        {
            // Declared before the transaction, so it is destroyed after it; the inner block ends
            // before disconnect(), so cancel() never meets a closed attachment.
            Published published(*shared, attachment);
            Transaction tr(attachment, recalculationTransactionOptions());
            if (published.cancelledBefore()) {
                outcome = Outcome::Cancelled;
            } else {
                switch (recalculationDue(tr, now)) {
                case RecalculationCheck::Unavailable:
                    outcome = Outcome::Unavailable;
                    break;
                case RecalculationCheck::NotDue:
                    outcome = Outcome::NotDue;
                    break;
                case RecalculationCheck::Due:
                    recalculating = true;
                    started();
                    recalculateStock(tr, now.date());
                    tr.commit();
                    outcome = Outcome::Recalculated;
                    // Stored stock first; a failing index is logged and changes nothing of it.
                    refreshIndexStatistics(attachment, [&shared] {
                        QMutexLocker lock(&shared->mutex);
                        return shared->cancelled;
                    });
                    break;
                }
            }
            // Ends the transaction on the paths that only read: cancelled, unavailable and not
            // due.
            if (tr.isActive())
                tr.rollback();
        }
        attachment.disconnect();
    } catch (const std::exception& e) {
        const auto* dbError = dynamic_cast<const DbError*>(&e);
        error = dbError ? dbError->message() : QString::fromUtf8(e.what());
        // This lock ends with the catch block; the one below takes the same mutex again, which
        // would deadlock if both were held.
        QMutexLocker lock(&shared->mutex);
        // After the commit only closing the attachment can have failed: the work is stored.
        if (outcome != Outcome::Recalculated) {
            if (shared->cancelled)
                outcome = Outcome::Cancelled;
            else if (!recalculating)
                outcome = Outcome::Unavailable;
            else
                outcome = dbError && dbError->isLockConflict() ? Outcome::Busy : Outcome::Failed;
        }
    }
    QMutexLocker lock(&shared->mutex);
    shared->outcome = outcome;
    shared->error = error;
}

} // namespace

} // namespace stelmar::db

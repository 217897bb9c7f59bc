#include "db/reports/reportrunner.h"

#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"
#include "db/reports/reportcommon.h"

#include <QMutex>
#include <QThread>

namespace stelmar::db::reports {

struct ReportRunner::Shared
{
    QMutex mutex;
    Attachment* attachment = nullptr; // while a statement may run on it
    bool cancelled = false;
    Outcome outcome = Outcome::Gathered;
    QString error;
    ReportData data;
};

namespace {

void work(const ConnectionParams& params, const std::function<ReportData(Transaction&)>& job,
          const std::shared_ptr<ReportRunner::Shared>& shared)
{
    using Outcome = ReportRunner::Outcome;
    Outcome outcome = Outcome::Gathered;
    QString error;
    ReportData data;
    try {
        Attachment attachment = Attachment::connect(params);
        {
            QMutexLocker lock(&shared->mutex);
            shared->attachment = &attachment;
            if (shared->cancelled)
                outcome = Outcome::Cancelled;
        }
        if (outcome != Outcome::Cancelled) {
            try {
                TransactionOptions options;
                options.isolation = TransactionOptions::Isolation::Snapshot;
                options.readOnly = true;
                Transaction tr(attachment, options);
                data = job(tr);
                tr.commit();
            } catch (...) {
                QMutexLocker lock(&shared->mutex);
                shared->attachment = nullptr;
                throw;
            }
        }
        {
            QMutexLocker lock(&shared->mutex);
            shared->attachment = nullptr;
        }
        attachment.disconnect();
    } catch (const ReportRefused& e) {
        outcome = Outcome::Refused;
        error = e.text();
    } catch (const std::exception& e) {
        const auto* dbError = dynamic_cast<const DbError*>(&e);
        error = dbError ? dbError->message() : QString::fromUtf8(e.what());
        QMutexLocker lock(&shared->mutex);
        outcome = shared->cancelled ? Outcome::Cancelled : Outcome::Failed;
    }
    QMutexLocker lock(&shared->mutex);
    if (shared->cancelled && outcome == Outcome::Gathered)
        outcome = Outcome::Cancelled; // cancelled after the last statement: nothing is shown
    shared->outcome = outcome;
    shared->error = error;
    shared->data = std::move(data);
}

} // namespace

ReportRunner::ReportRunner(ConnectionParams params, QObject* parent)
    : QObject(parent), m_params(std::move(params))
{}

ReportRunner::~ReportRunner()
{
    if (m_thread) {
        cancel();
        m_thread->wait();
        delete m_thread;
    }
}

bool ReportRunner::start(std::function<ReportData(Transaction&)> job)
{
    if (m_thread)
        return false;
    m_shared = std::make_shared<Shared>();
    m_cancelRequested = false;
    m_thread = QThread::create(work, m_params, std::move(job), m_shared);
    m_thread->setObjectName(QStringLiteral("report gathering"));
    connect(m_thread, &QThread::finished, this, &ReportRunner::threadFinished);
    m_thread->start();
    return true;
}

void ReportRunner::cancel()
{
    if (!m_shared)
        return;
    m_cancelRequested = m_thread != nullptr;
    QMutexLocker lock(&m_shared->mutex);
    m_shared->cancelled = true;
    if (m_shared->attachment)
        m_shared->attachment->cancelOperation();
}

ReportData ReportRunner::takeData()
{
    return std::move(m_data);
}

void ReportRunner::threadFinished()
{
    if (!m_thread)
        return;
    m_thread->deleteLater();
    m_thread = nullptr;
    {
        QMutexLocker lock(&m_shared->mutex);
        m_outcome = m_shared->outcome;
        m_error = m_shared->error;
        m_data = std::move(m_shared->data);
    }
    if (m_cancelRequested && m_outcome == Outcome::Gathered) {
        m_outcome = Outcome::Cancelled;
        m_data = ReportData();
    }
    emit finished(m_outcome);
}

} // namespace stelmar::db::reports

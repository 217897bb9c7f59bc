#pragma once

#include "core/reportdata.h"
#include "db/firebird/attachment.h"

#include <QObject>
#include <functional>
#include <memory>

class QThread;

namespace stelmar::db {

class Transaction;

namespace reports {

// A report's data gathered off the user-interface thread, on an attachment of its own in a
// read-only snapshot (every statement of the report sees one moment of the crib), as the stock
// recalculation runs: the window stays usable, and cancel() (Esc) asks the engine to stop the
// running statement (fb_cancel_operation). One gathering at a time.
class ReportRunner : public QObject
{
    Q_OBJECT

public:
    enum class Outcome { Gathered, Refused, Cancelled, Failed };
    Q_ENUM(Outcome)

    explicit ReportRunner(ConnectionParams params, QObject* parent = nullptr);
    // Cancels a gathering still running and waits for its thread.
    ~ReportRunner() override;

    // Starts the job; false (nothing starts) while one is running.
    bool start(std::function<ReportData(Transaction&)> job);
    bool isRunning() const { return m_thread != nullptr; }
    void cancel();

    Outcome outcome() const { return m_outcome; }
    // The refusal (ReportRefused) or the database's error.
    QString error() const { return m_error; }
    ReportData takeData();

signals:
    void finished(stelmar::db::reports::ReportRunner::Outcome outcome);

public:
    struct Shared;

private:
    void threadFinished();

    ConnectionParams m_params;
    std::shared_ptr<Shared> m_shared;
    QThread* m_thread = nullptr;
    bool m_cancelRequested = false; // Esc was pressed: no report, however far the gathering got
    Outcome m_outcome = Outcome::Gathered;
    QString m_error;
    ReportData m_data;
};

} // namespace reports
} // namespace stelmar::db

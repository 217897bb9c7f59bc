#pragma once

#include "db/firebird/attachment.h"

#include <QDateTime>
#include <QObject>
#include <memory>

class QThread;

namespace stelmar::db {

// The periodic stock recalculation, kept off the user-interface thread: every check() runs on a
// thread of its own with an attachment of its own, reads whether the recalculation is due and, when
// it is, runs PRZELICZ_STANY, stores the date and commits that attachment's transaction, then
// refreshes the index statistics there (a failure is logged, never the outcome). The
// attachment is closed afterwards, so a workstation holds a second connection only while a check
// runs. Only one check runs at a time; one object serves the whole run of the program.
class StockRecalculationRunner : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        NotDue,
        Recalculated,
        Unavailable, // the schedule cannot be read (an older database, no connection): silently nothing
        Busy,        // cards or the schedule were being changed meanwhile: nothing stored, try again later
        Failed,      // the recalculation itself failed; error() tells why
        Cancelled,   // cancel() stopped it; nothing was stored
    };
    Q_ENUM(Outcome)

    explicit StockRecalculationRunner(ConnectionParams params, QObject* parent = nullptr);
    // Cancels a running recalculation and waits for its thread.
    ~StockRecalculationRunner() override;

    // Starts a check for the moment `now`. False (and nothing starts) while a check is running.
    bool check(const QDateTime& now = QDateTime::currentDateTime());
    bool isRunning() const { return m_thread != nullptr; }
    // True between recalculationStarted() and finished(): the procedure is running.
    bool isRecalculating() const { return m_recalculating; }
    // Asks the engine to stop a running recalculation; its work is rolled back.
    void cancel();

    Outcome lastOutcome() const { return m_lastOutcome; }
    QString lastError() const { return m_lastError; }

signals:
    // The check found the recalculation due and the procedure is starting.
    void recalculationStarted();
    void finished(stelmar::db::StockRecalculationRunner::Outcome outcome, const QString& error);

public:
    struct Shared; // between the object and its worker thread

private:
    void threadFinished();

    ConnectionParams m_params;
    std::shared_ptr<Shared> m_shared;
    QThread* m_thread = nullptr;
    bool m_recalculating = false;
    Outcome m_lastOutcome = Outcome::NotDue;
    QString m_lastError;
};

} // namespace stelmar::db

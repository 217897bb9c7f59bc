#include "ui/exchange/dbfimportrun.h"

#include "db/app/session.h"
#include "db/firebird/attachment.h"
#include "db/firebird/dberror.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <atomic>

namespace stelmar::ui {

db::exchange::DbfImportOutcome
runDbfImport(QWidget* parent, db::Session& session, const QString& caption,
             const std::function<db::exchange::DbfImportOutcome(db::Attachment&,
                                                                const db::exchange::DbfImportProgress&)>& job)
{
    const db::ConnectionParams params = session.cnMain().params();
    std::atomic<int> done{0};
    std::atomic<int> total{0};
    db::exchange::DbfImportOutcome outcome;
    QThread* worker = QThread::create([&] {
        try {
            db::Attachment att = db::Attachment::connect(params);
            outcome = job(att, [&](int d, int t) {
                done = d;
                total = t;
            });
        } catch (const db::DbError& e) {
            outcome = {};
            outcome.message = e.message() + QStringLiteral("\nNic nie zaimportowano.");
        }
    });
    QProgressDialog progress(caption, QString(), 0, 0, parent);
    progress.setObjectName(QStringLiteral("frmPostepImportu"));
    progress.setWindowTitle(caption);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    progress.setCancelButton(nullptr);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &progress, [&] {
        if (total > 0) {
            progress.setMaximum(total);
            progress.setValue(done);
        }
    });
    QEventLoop loop;
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    tick.start(100);
    worker->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker->wait();
    delete worker;
    tick.stop();
    QApplication::restoreOverrideCursor();
    return outcome;
}

} // namespace stelmar::ui

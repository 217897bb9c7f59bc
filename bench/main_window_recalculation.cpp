// How long the main window is blocked by the periodic stock recalculation.
//
// Opens a generated crib, makes the recalculation due, shows the main window (login skipped) and
// records the gaps between the ticks of a 10 ms timer on the user-interface thread while the check
// and the recalculation run from the window's activation. For comparison it then runs the same
// recalculation on the user-interface thread, as a plain call would.
//
//   main_window_recalculation DATABASE [--no-compare]

#include "core/app/messages.h"
#include "db/app/login.h"
#include "db/app/stockrecalculation.h"
#include "db/firebird/attachment.h"
#include "db/firebird/embeddedruntime.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/schema/indexstatistics.h"
#include "ui/app/programrun.h"
#include "ui/app/tfrmmain.h"
#include "ui/base/messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaEnum>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace stelmar;

namespace {

// Ticks of a 10 ms timer; the gaps between them tell how long the event loop was held.
class TickRecorder : public QObject
{
public:
    TickRecorder()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_gaps.push_back((now - m_last) / 1e6);
            m_last = now;
        });
    }
    void start()
    {
        m_gaps.clear();
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double seconds() const { return m_clock.nsecsElapsed() / 1e9; }
    void report(const char* what) const
    {
        std::vector<double> g = m_gaps;
        std::sort(g.begin(), g.end());
        const auto pct = [&](double p) {
            return g.empty() ? 0.0 : g[std::min(g.size() - 1, size_t(p * g.size()))];
        };
        const long over100 = std::count_if(g.begin(), g.end(), [](double x) { return x > 100.0; });
        std::printf(
            "%s\n  ticks %zu over %.2f s; longest gap %.1f ms; p99 %.1f ms; median %.1f ms; gaps over "
            "100 ms: %ld\n",
            what, g.size(), seconds(), g.empty() ? 0.0 : g.back(), pct(0.99), pct(0.5), over100);
        std::fflush(stdout);
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    std::vector<double> m_gaps;
};

void makeDue(db::Transaction& tr)
{
    db::Statement(tr, QStringLiteral("update konfig set kontrola_data = null")).execute();
    tr.commit();
}

} // namespace

int main(int argc, char** argv)
{
    QString runtimeError;
    if (db::ensureFirebirdEnvironment(&runtimeError).isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(runtimeError));
        return 1;
    }
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: main_window_recalculation DATABASE [--no-compare]\n");
        return 2;
    }
    db::ConnectionParams params;
    params.path = args.at(1);
    db::Attachment cnMain = db::Attachment::connect(params);
    std::printf("index statistics before the recalculation: %s\n",
                qPrintable(db::indexStatisticsState(cnMain).text()));
    db::Transaction trMain(cnMain);
    makeDue(trMain);

    ui::BoxMessages messages;
    ui::ProgramRun run(cnMain, trMain, messages);
    run.splashEnabled = false;
    run.login = [](db::Session& s, QWidget*) {
        s.oper = db::developerIdentity();
        return true;
    };

    ui::TfrmMain window(run);
    QEventLoop ready;
    QObject::connect(&window, &ui::TfrmMain::startupFinished, &ready, &QEventLoop::quit);
    TickRecorder ticks;
    window.show();
    ready.exec();

    // The window's own activation starts the check; if the platform gives no activation, start it.
    QEventLoop done;
    QObject::connect(&window, &ui::TfrmMain::recalculationFinished, &done, &QEventLoop::quit);
    ticks.start();
    window.activateWindow();
    if (!run.recalculation.isRunning())
        window.checkStockRecalculation();
    done.exec();
    ticks.stop();
    std::printf("outcome: %s\n", QMetaEnum::fromType<db::StockRecalculationRunner::Outcome>().valueToKey(
                                     int(run.recalculation.lastOutcome())));
    ticks.report("recalculation on its own thread and attachment (the window's activation):");

    // An activation when the recalculation is not due: the check alone.
    ticks.start();
    window.checkStockRecalculation();
    done.exec();
    ticks.stop();
    ticks.report("check when not due:");

    if (!args.contains(QStringLiteral("--no-compare"))) {
        makeDue(trMain);
        ticks.start();
        QTimer::singleShot(50, &window, [&] {
            db::recalculateStock(trMain, QDate::currentDate());
            trMain.commit();
            QTimer::singleShot(50, &done, &QEventLoop::quit);
        });
        done.exec();
        ticks.stop();
        ticks.report("for comparison, the same recalculation on the user-interface thread:");
    }
    return 0;
}

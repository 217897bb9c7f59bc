// SIGINT and SIGTERM taken as ordinary events once they are blocked: in the event loop
// (TerminationNotifier, the window program) and on a watcher thread (the command-line tool).

#include "core/app/terminationsignals.h"

#include <QEventLoop>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <unistd.h>

using namespace stelmar;

class TestTerminationSignals : public QObject
{
    Q_OBJECT

private slots:
    // Every event loop ends when the slot asks the application to exit, nested ones included (a
    // modal screen's exec()), and a signal that came before the loop started is not lost.
    void notifierEndsNestedLoops()
    {
        TerminationNotifier notifier;
        QVERIFY(notifier.isValid());
        QSignalSpy spy(&notifier, &TerminationNotifier::received);
        int exitCode = 0;
        connect(&notifier, &TerminationNotifier::received, this, [&](int signo) {
            exitCode = terminationsignals::exitCodeFor(signo);
            QCoreApplication::exit(exitCode);
        });
        ::kill(::getpid(), SIGTERM); // blocked: it waits in the signalfd, the process lives on
        QEventLoop outer;
        bool innerEnded = false;
        QTimer::singleShot(0, &outer, [&] {
            QEventLoop inner; // a modal screen
            inner.exec();
            innerEnded = true;
        });
        QTimer::singleShot(10000, &outer, [&] { outer.exit(-1); });
        const int code = outer.exec();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), int(SIGTERM));
        QVERIFY(innerEnded);
        QCOMPARE(exitCode, 143);
        QCOMPARE(code, 143);

        ::kill(::getpid(), SIGINT);
        QTRY_COMPARE(spy.count(), 2);
        QCOMPARE(spy.at(1).at(0).toInt(), int(SIGINT));
    }

    void watcherCallsBackFromItsThread()
    {
        std::atomic<int> got{0};
        TerminationWatcher watcher([&](int signo) { got = signo; });
        QCOMPARE(watcher.received(), 0);
        ::kill(::getpid(), SIGINT);
        QTRY_COMPARE(got.load(), int(SIGINT));
        QCOMPARE(watcher.received(), int(SIGINT));
    }

    // Children inherit the blocked mask unless they are given the modifier.
    void childProcessesGetTheSignalsBack()
    {
        auto blockedInChild = [](bool modifier) {
            QProcess p;
            if (modifier)
                p.setChildProcessModifier(terminationsignals::unblockInChild);
            p.start("/bin/grep", {"SigBlk", "/proc/self/status"});
            p.waitForFinished();
            const QByteArray mask = p.readAllStandardOutput().split(':').value(1).trimmed();
            return (mask.toULongLong(nullptr, 16) & ((1ull << (SIGINT - 1)) | (1ull << (SIGTERM - 1)))) != 0;
        };
        QVERIFY(blockedInChild(false));
        QVERIFY(!blockedInChild(true));
    }

    void names()
    {
        QCOMPARE(terminationsignals::nameOf(SIGINT), QString("SIGINT"));
        QCOMPARE(terminationsignals::nameOf(SIGTERM), QString("SIGTERM"));
        QCOMPARE(terminationsignals::exitCodeFor(SIGINT), 130);
    }
};

// The signals are blocked before Qt Test starts its own threads (its watchdog), as the programs
// block them before the engine starts its threads.
int main(int argc, char** argv)
{
    terminationsignals::block();
    QCoreApplication app(argc, argv);
    TestTerminationSignals test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_terminationsignals.moc"

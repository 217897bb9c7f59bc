#include "core/exchange/collectortransfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>

using namespace stelmar::exchange;
using Outcome = CollectorTransfer::Outcome;

namespace {

QString fakeCollector()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/fake_collector");
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The process id a fake collector wrote to `file` in the folder, once it is there.
qint64 pidIn(const QDir& dir, const char* file)
{
    QFile f(dir.filePath(QString::fromLatin1(file)));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    return f.readAll().trimmed().toLongLong();
}

bool processGone(qint64 pid)
{
    // A child of the process group may linger as a zombie of nobody's until init reaps it;
    // /proc tells the state.
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
}

} // namespace

class TestCollectorTransfer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path(const char* name) const { return QDir(m_dir.path()).filePath(QString::fromLatin1(name)); }

    // Runs a transfer to its end.
    Outcome run(CollectorTransfer& t, const QString& command, int polls = 600, int pollMs = 100)
    {
        QSignalSpy finished(&t, &CollectorTransfer::finished);
        t.start({m_dir.path(), command, pollMs, polls});
        if (!finished.wait(20000))
            return Outcome::Running;
        return t.outcome();
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QFile::exists(fakeCollector()));
        for (const QString& f : QDir(m_dir.path()).entryList(QDir::Files))
            QFile::remove(QDir(m_dir.path()).filePath(f));
    }

    // The files of an earlier run are removed first; the new ones come from the command.
    void readingsArrive()
    {
        write(path("kolektor_import.txt"), "STARY,1\r\n");
        write(path("kolektor_koniec.txt"), "");
        write(path("nowe.txt"), "NOWY,2\r\n");
        CollectorTransfer t;
        QCOMPARE(run(t, QStringLiteral("\"%1\" odczyty nowe.txt").arg(fakeCollector())), Outcome::Arrived);
        QFile f(path("kolektor_import.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("NOWY,2\r\n"));
    }

    // The command's arguments are the fixed ones of the setting, passed without a shell.
    void commandWithoutShell()
    {
        CollectorTransfer t;
        const QString command =
            QStringLiteral("%1 argumenty args.txt '$(touch f)' \"a b\" ;x").arg(fakeCollector());
        QCOMPARE(run(t, command), Outcome::Arrived);
        QFile f(path("args.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("argumenty\nargs.txt\n$(touch f)\na b\n;x\n"));
        QVERIFY(!QFile::exists(path("f")));
    }

    // An exit code other than 0 before the marker ends the wait at once, with the command's
    // output; the minute is not waited.
    void commandFailsAtOnce()
    {
        CollectorTransfer t;
        QCOMPARE(run(t, QStringLiteral("%1 blad 3").arg(fakeCollector())), Outcome::CommandFailed);
        QVERIFY2(t.message().contains(QStringLiteral("kod wyjścia 3")), qPrintable(t.message()));
        QVERIFY2(t.message().contains(QStringLiteral("brak połączenia z kolektorem")),
                 qPrintable(t.message()));
        QVERIFY(t.pollsLeft() > 500);
    }

    void cannotStart_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown program") << "nie-ma-takiego-kolektora odczyt"
                                         << "Nie znaleziono programu „nie-ma-takiego-kolektora”";
        QTest::newRow("not executable") << "./zwykly.txt"
                                        << "Nie znaleziono programu";
        QTest::newRow("unclosed quote") << "kolektor 'x"
                                        << "niezamknięty cudzysłów";
    }
    void cannotStart()
    {
        QFETCH(QString, command);
        QFETCH(QString, message);
        write(path("zwykly.txt"), "tekst");
        CollectorTransfer t;
        QCOMPARE(run(t, command), Outcome::StartFailed);
        QVERIFY2(t.message().contains(message), qPrintable(t.message()));
    }

    // No marker within the time: the command, and what it started, are ended.
    void timeoutEndsTheCommand()
    {
        CollectorTransfer t;
        QSignalSpy finished(&t, &CollectorTransfer::finished);
        t.start({m_dir.path(), QStringLiteral("%1 potomek").arg(fakeCollector()), 50, 40});
        QTRY_VERIFY(pidIn(QDir(m_dir.path()), "fake_collector_potomek.pid") > 0 &&
                    pidIn(QDir(m_dir.path()), "fake_collector.pid") > 0);
        const qint64 parent = pidIn(QDir(m_dir.path()), "fake_collector.pid");
        const qint64 child = pidIn(QDir(m_dir.path()), "fake_collector_potomek.pid");
        QVERIFY(finished.wait(20000));
        QCOMPARE(t.outcome(), Outcome::TimedOut);
        QVERIFY2(t.message().contains(QStringLiteral("nie przekazał danych")), qPrintable(t.message()));
        QVERIFY(processGone(parent));
        QTRY_VERIFY(processGone(child));
    }

    // A command that ends well without the marker leaves the wait running until the marker or the
    // time limit.
    void successWithoutMarkerWaits()
    {
        CollectorTransfer t;
        QCOMPARE(run(t, QStringLiteral("%1 bez-znacznika").arg(fakeCollector()), 10, 50), Outcome::TimedOut);
        QVERIFY(QFile::exists(path("kolektor_import.txt")));
    }

    void cancelEndsTheCommand()
    {
        CollectorTransfer t;
        QSignalSpy finished(&t, &CollectorTransfer::finished);
        t.start({m_dir.path(), QStringLiteral("%1 czekaj").arg(fakeCollector()), 100, 600});
        QTRY_VERIFY(pidIn(QDir(m_dir.path()), "fake_collector.pid") > 0);
        const qint64 pid = pidIn(QDir(m_dir.path()), "fake_collector.pid");
        QCOMPARE(t.commandProcessId(), pid);
        t.cancel();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(t.outcome(), Outcome::Cancelled);
        QVERIFY(processGone(pid));
    }

    // "mobilny magazynier": no command, the application writes the files itself.
    void waitWithoutCommand()
    {
        CollectorTransfer t;
        QSignalSpy finished(&t, &CollectorTransfer::finished);
        t.start({m_dir.path(), QString(), 20, 500});
        QTest::qWait(60);
        QVERIFY(finished.isEmpty());
        write(path("kolektor_import.txt"), "A\r\n");
        write(path("kolektor_koniec.txt"), "");
        QVERIFY(finished.wait(5000));
        QCOMPARE(t.outcome(), Outcome::Arrived);
    }

    // The old files cannot be removed: nothing is started.
    void oldFilesThatStay()
    {
        QDir(m_dir.path()).mkdir(QStringLiteral("kolektor_koniec.txt"));
        write(QDir(path("kolektor_koniec.txt")).filePath(QStringLiteral("x")), "");
        CollectorTransfer t;
        QCOMPARE(run(t, QStringLiteral("%1 czekaj").arg(fakeCollector())), Outcome::StartFailed);
        QVERIFY2(t.message().contains(QStringLiteral("Nie mogę usunąć pliku")), qPrintable(t.message()));
        QVERIFY(!QFile::exists(path("fake_collector.pid")));
        QDir(path("kolektor_koniec.txt")).removeRecursively();
    }
};

QTEST_GUILESS_MAIN(TestCollectorTransfer)
#include "tst_collectortransfer.moc"

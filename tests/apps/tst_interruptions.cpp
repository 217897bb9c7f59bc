// The programs interrupted for real: stelmar-admin and stelmar started as processes and killed
// (SIGINT, SIGTERM, SIGKILL) in the middle of their work. Afterwards a database is either complete
// or untouched, never half-built, and forced writes are never left off.

#include "core/app/passworddigest.h"
#include "db/app/cribgenerator.h"
#include "db/firebird/embeddedruntime.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/schema/schema.h"
#include "support/testdatabase.h"
#include "support/testoperators.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

using namespace stelmar;
using namespace stelmar::db;

namespace {

QString bin(const char* name)
{
    return qEnvironmentVariable("STELMAR_BIN_DIR") + QLatin1Char('/') + QLatin1String(name);
}

struct Run
{
    int exitCode = -1; // -1: crashed or killed
    QString out;
    QString err;
};

Run run(const QStringList& args, int timeoutMs = 120000)
{
    QProcess p;
    p.start(bin("stelmar-admin"), args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {-2, {}, "timeout"};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

qint64 scalar(const QString& path, const QString& sql)
{
    ConnectionParams params;
    params.path = path;
    Attachment att = Attachment::connect(params);
    Transaction tr(att, TransactionOptions{.readOnly = true});
    Statement st(tr, sql);
    st.execute();
    return st.next() ? st.value(0).toLongLong() : -1;
}

// Waits until `done` holds (polling every 10 ms) or `ms` passed.
bool waitFor(const std::function<bool()>& done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(10); // lets QProcess notice a child that ended
    }
    return true;
}

QStringList filesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Sends `signal` (SIGKILL included) and waits for the end; the exit code, -1 for a killed process.
int interrupt(QProcess& p, int signal)
{
    ::kill(pid_t(p.processId()), signal);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -2;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

class TestInterruptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The children share the embedded engine's private runtime with this process.
        QVERIFY(!ensureFirebirdEnvironment().isEmpty());
        QVERIFY(QFileInfo::exists(bin("stelmar-admin")));
    }

    // create-db killed half-way never leaves a database under the real name; Ctrl+C or SIGTERM
    // leave nothing at all.
    void createDbInterrupted_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGKILL") << int(SIGKILL);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }

    void createDbInterrupted()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        const QString path = dir.filePath("NOWA.IB");
        QProcess p;
        p.start(bin("stelmar-admin"), {"create-db", path});
        QVERIFY(p.waitForStarted());
        // The first file in the folder means the schema is being built; give it a moment more.
        QVERIFY(waitFor([&] { return !filesIn(dir.path()).isEmpty() || p.state() == QProcess::NotRunning; },
                        30000));
        QTest::qWait(150);
        QVERIFY2(p.state() == QProcess::Running, "create-db ended before it could be interrupted");
        const int code = interrupt(p, signal);
        QVERIFY(!QFileInfo::exists(path));
        if (signal == SIGKILL) {
            QCOMPARE(code, -1);
            QVERIFY(filesIn(dir.path()).filter(QRegularExpression("^NOWA\\.IB\\.tworzenie-")).size() == 1);
        } else {
            QCOMPARE(code, 128 + signal);
            QCOMPARE(filesIn(dir.path()), QStringList());
            QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains("przerwano"));
        }
        // The name is free: the next create-db makes a complete database there.
        const Run again = run({"create-db", path});
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        QCOMPARE(scalar(path, "select nr_wersji from wersja"), qint64(kSchemaVersion));
        QCOMPARE(scalar(path, "select mon$forced_writes from mon$database"), qint64(1));
    }

    // A file without its version row is reported as damaged, not as version 0.
    void versionOfDamagedDatabase()
    {
        QTemporaryDir dir;
        ConnectionParams params;
        params.path = dir.filePath("POLOWA.IB");
        {
            Attachment att = Attachment::createDatabase(params);
            Transaction tr(att);
            Statement(tr, "create table wersja (nr_wersji integer)").execute();
            tr.commit();
        }
        for (const char* command : {"version", "recalc"}) {
            const Run r = run({command, params.path});
            QCOMPARE(r.exitCode, 1);
            QVERIFY2(r.err.contains("uszkodzona"), qPrintable(r.err));
            QVERIFY(r.out.isEmpty());
        }
    }

    // generate interrupted: a new file never appears, an existing database keeps nothing of the
    // run and has its forced writes on.
    void generateInterrupted_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<bool>("existing");
        for (const bool existing : {false, true}) {
            const char* where = existing ? "existing" : "new";
            QTest::addRow("%s, SIGINT", where) << int(SIGINT) << existing;
            QTest::addRow("%s, SIGTERM", where) << int(SIGTERM) << existing;
            QTest::addRow("%s, SIGKILL", where) << int(SIGKILL) << existing;
        }
    }

    void generateInterrupted()
    {
        QFETCH(int, signal);
        QFETCH(bool, existing);
        QTemporaryDir dir;
        const QString path = dir.filePath("CRIB.IB");
        if (existing) {
            const Run created = run({"create-db", path});
            QVERIFY2(created.exitCode == 0, qPrintable(created.err));
        }
        QProcess p;
        p.start(bin("stelmar-admin"),
                {"generate", path, "--tools", "3000", "--lines", "120000", "--seed", "4"});
        // The first progress report comes after 20 000 rows: well inside the run.
        QByteArray err;
        QVERIFY(waitFor(
            [&] {
                p.waitForReadyRead(10);
                err += p.readAllStandardError();
                return err.contains("%") || p.state() == QProcess::NotRunning;
            },
            120000));
        QVERIFY2(p.state() == QProcess::Running, err.constData());
        const int code = interrupt(p, signal);
        QCOMPARE(code, signal == SIGKILL ? -1 : 128 + signal);
        if (!existing) {
            QVERIFY(!QFileInfo::exists(path));
            const QStringList left = filesIn(dir.path());
            if (signal == SIGKILL)
                QVERIFY(left.size() <= 1 &&
                        (left.isEmpty() || left.first().startsWith("CRIB.IB.tworzenie-")));
            else
                QCOMPARE(left, QStringList());
            return;
        }
        QCOMPARE(filesIn(dir.path()), QStringList{"CRIB.IB"});
        QCOMPARE(scalar(path, "select count(*) from narz"), qint64(0));
        QCOMPARE(scalar(path, "select count(*) from wydp"), qint64(0));
        QCOMPARE(scalar(path, "select count(*) from wyd"), qint64(0));
        QCOMPARE(scalar(path, "select mon$forced_writes from mon$database"), qint64(1));
    }

    // A finished generate: the file has its forced writes on and no temporary is left; a second
    // crib needs --append; the seeds that used to crash a small crib work.
    void generateRefusesSecondCribUnlessAppending()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("CRIB.IB");
        Run r = run({"generate", path, "--tools", "10", "--lines", "50", "--seed", "2"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(filesIn(dir.path()), QStringList{"CRIB.IB"});
        QCOMPARE(scalar(path, "select mon$forced_writes from mon$database"), qint64(1));
        r = run({"generate", path, "--tools", "10", "--lines", "50", "--seed", "5"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("--append"), qPrintable(r.err));
        QCOMPARE(scalar(path, "select count(*) from narz"), qint64(10));
        r = run({"generate", path, "--tools", "10", "--lines", "50", "--seed", "5", "--append"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QCOMPARE(scalar(path, "select count(*) from narz"), qint64(20));
        QCOMPARE(scalar(path, "select count(*) from kontrola_stanow"), qint64(0));
        r = run({"generate", path, "--tools", "10", "--lines", "50", "--seed", "x"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("--seed") && !r.err.contains("--tools"), qPrintable(r.err));
    }

    // recalc meets another workstation that holds a card and then commits its change: the first
    // try ends in an update conflict, the next one succeeds.
    void recalcRetriesAfterConflict()
    {
        test::TestDatabase db;
        generateCrib(db.attachment(), CribSize{20, 200, 1});
        Transaction& tr = db.transaction();
        Statement wrong(tr, "update narz set stan_akt = stan_akt + 7");
        wrong.execute();
        tr.commit();
        // The other workstation: an uncommitted change of one card.
        Attachment other = db.connectAgain();
        Transaction holder(other);
        Statement hold(holder,
                       "update narz set opis = 'ZMIENIONE' where narz_pk = (select min(narz_pk) from narz)");
        hold.execute();

        QProcess p;
        p.start(bin("stelmar-admin"), {"recalc", db.path()});
        QVERIFY(p.waitForStarted());
        QTest::qSleep(1500); // recalc now waits for the held card
        holder.commit();
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, qPrintable(err));
        QVERIFY2(err.contains("ponawiam"), qPrintable(err));
        tr.commit();
        Statement check(tr, "select count(*) from kontrola_stanow");
        check.execute();
        QVERIFY(check.next());
        QCOMPARE(check.value(0).toInt(), 0);
    }

    // The main program ends on SIGTERM and SIGINT (a shutdown, `timeout`, Ctrl+C) with the signal's
    // exit code, its database closed.
    void stelmarEndsOnSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void stelmarEndsOnSignal()
    {
        QFETCH(int, signal);
        test::TestDatabase db;
        test::addOperator(db.transaction(), {"ADAM", "Tajne-1", 0});
        db.transaction().commit();
        QTemporaryDir work;
        QFile konfig(work.filePath("konfig.ini"));
        QVERIFY(konfig.open(QIODevice::WriteOnly));
        konfig.write(("[IBSERWER]\nPATH=" + db.path() + "\n").toUtf8());
        konfig.close();

        QProcess p;
        p.setWorkingDirectory(work.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start(bin("stelmar"), {});
        QVERIFY(p.waitForStarted());
        // Up when its attachment is there (the login window is then waiting for the operator).
        auto attachments = [&] {
            Transaction t(db.attachment(), TransactionOptions{.readOnly = true});
            Statement st(t, "select count(*) from mon$attachments where mon$system_flag = 0 "
                            "and mon$attachment_id <> current_connection");
            st.execute();
            return st.next() ? st.value(0).toInt() : -1;
        };
        QVERIFY(waitFor([&] { return attachments() > 0 || p.state() == QProcess::NotRunning; }, 60000));
        QVERIFY2(p.state() == QProcess::Running, p.readAllStandardError().constData());
        QTest::qWait(1000);
        QCOMPARE(interrupt(p, signal), 128 + signal);
        QCOMPARE(attachments(), 0);
    }
};

QTEST_GUILESS_MAIN(TestInterruptions)
#include "tst_interruptions.moc"

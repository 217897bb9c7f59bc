// The main program, the backup program and gbak work on one embedded database at the same time.

#include "db/firebird/embeddedruntime.h"
#include "db/firebird/statement.h"
#include "db/schema/schema.h"
#include "support/testdatabase.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace stelmar;
using namespace stelmar::db;

namespace {

// With STELMAR_BIN_DIR unset this gives a path in the root folder; the check in initTestCase stops
// the run if no program is there.
QString admin()
{
    return qEnvironmentVariable("STELMAR_BIN_DIR") + "/stelmar-admin";
}

// An exit code of -1 does not come from the program: it did not finish normally or not in time.
struct Run
{
    int exitCode;
    QString out;
    QString err;
};

// Runs a program to its end and collects its output as UTF-8. A program that cannot be started
// also takes the first return, because waitForFinished then gives false. One still running after
// two minutes is killed when p goes out of scope.
Run run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return {-1, {}, "timeout"};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// The tests start real child processes on database files that this process holds open.
// initTestCase must come first, since it prepares the environment they inherit and finds gbak.
class TestSharedEmbedded : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Child processes inherit FIREBIRD from this one, as gbak started by the programs does.
        QVERIFY(!ensureFirebirdEnvironment().isEmpty());
        QVERIFY2(QFileInfo::exists(admin()), qPrintable(admin()));
        m_gbak = QStandardPaths::findExecutable("gbak");
        QVERIFY2(!m_gbak.isEmpty(), "gbak (firebird3.0-utils) is not installed");
    }

    void secondProcessWhileAttached()
    {
        test::TestDatabase db;
        Statement(db.transaction(), "update firmy set nazwa = 'ZAKŁAD NARZĘDZIOWY'").execute();
        // The commit makes the change visible to other processes, but the attachment stays open.
        // An engine that locked the file for one process would make the next call fail.
        db.transaction().commit();
        // This process keeps its attachment open while another process reads the same file.
        const Run version = run(admin(), {"version", db.path()});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out.trimmed(), QString::number(kSchemaVersion));
        // recalc writes to the database, while version above only reads.
        const Run recalc = run(admin(), {"recalc", db.path()});
        QVERIFY2(recalc.exitCode == 0, qPrintable(recalc.err));
        // ... and this process still works after the other one wrote.
        Statement st(db.transaction(), "select kontrola_data from konfig");
        st.execute();
        QVERIFY(st.next());
        QCOMPARE(st.value(0).toDate(), QDate::currentDate());
    }

    void gbakBacksUpAndRestoresWhileAttached()
    {
        test::TestDatabase db;
        Statement(db.transaction(), "update firmy set nazwa = 'ZAKŁAD NARZĘDZIOWY'").execute();
        db.transaction().commit();
        const QString backup = db.directory() + "/kopia.gbk";
        const QString restored = db.directory() + "/odtworzona.fdb";
        // -b makes a backup. A user name without a password is enough, because embedded access
        // does not check passwords.
        const Run b = run(m_gbak, {"-b", "-user", "SYSDBA", db.path(), backup});
        QVERIFY2(b.exitCode == 0, qPrintable(b.out + b.err));
        QVERIFY(QFileInfo(backup).size() > 0);
        // -c creates a new database from the backup, so the target needs a name that is not in use
        // yet.
        const Run r = run(m_gbak, {"-c", "-user", "SYSDBA", backup, restored});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        const Run version = run(admin(), {"version", restored});
        QCOMPARE(version.out.trimmed(), QString::number(kSchemaVersion));
        // Only the path is set and no server, so the restored file is opened by the embedded
        // engine in this process.
        ConnectionParams p;
        p.path = restored;
        Attachment att = Attachment::connect(p);
        Transaction tr(att);
        Statement st(tr, "select nazwa from firmy");
        st.execute();
        QVERIFY(st.next());
        // The name was committed just before the backup, so it proves that the data came through
        // and not only the schema.
        QCOMPARE(st.value(0).toString(), QString("ZAKŁAD NARZĘDZIOWY"));
    }

    void adminReportsErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("stderrHas");
        QTest::newRow("missing database") << QStringList{"version", "/nonexistent/x.fdb"} << "x.fdb";
        QTest::newRow("unknown command") << QStringList{"frobnicate", "/tmp/x.fdb"} << "Użycie";
        QTest::newRow("bad numbers") << QStringList{"generate", "/tmp/x.fdb", "--tools", "abc"} << "--tools";
        // Five lines cannot cover ten tools, so the numbers are valid one by one but not together.
        QTest::newRow("fewer lines than tools")
            << QStringList{"generate", "/tmp/x.fdb", "--tools", "10", "--lines", "5"} << "--tools";
    }

    void adminReportsErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, stderrHas);
        const Run r = run(admin(), args);
        QVERIFY(r.exitCode != 0);
        // A process that crashed or timed out has a nonzero code as well. The expected text shows
        // that the program itself refused the arguments.
        QVERIFY2(r.err.contains(stderrHas), qPrintable(r.err));
    }

    void createDbRefusesAnExistingFile()
    {
        test::TestDatabase db;
        const QFileInfo before(db.path());
        const Run r = run(admin(), {"create-db", db.path()});
        QVERIFY(r.exitCode != 0);
        QVERIFY2(r.err.contains("istnieje"), qPrintable(r.err));
        QCOMPARE(QFileInfo(db.path()).size(), before.size());
        // After the refusal the existing database must still open and report its schema version.
        const Run version = run(admin(), {"version", db.path()});
        QCOMPARE(version.out.trimmed(), QString::number(kSchemaVersion));
    }

private:
    QString m_gbak;
};

QTEST_GUILESS_MAIN(TestSharedEmbedded)
#include "tst_sharedembedded.moc"

// Several workstations: the database on a Firebird server reached over TCP on 127.0.0.1.
// The test script starts the server and sets STELMAR_TEST_SERVER, its password and a folder the
// server may write to.

#include "db/app/cribgenerator.h"
#include "db/app/stockrecalculation.h"
#include "db/app/tdmmain.h"
#include "db/firebird/statement.h"
#include "db/schema/schema.h"

#include <QProcess>
#include <QTest>
#include <QUuid>

using namespace stelmar;
using namespace stelmar::db;

// The tests share one database and depend on their order, which Qt Test takes from the
// declaration. createOverTcpAndWork creates it, the next two connect to it and cleanupTestCase
// drops it.
class TestServerConnection : public QObject
{
    Q_OBJECT

private slots:
    // A skip or failure here keeps all the tests from running. With STELMAR_REQUIRE_SERVER set,
    // missing settings are a failure, so a broken setup cannot pass as a skipped test.
    void initTestCase()
    {
        m_server = qEnvironmentVariable("STELMAR_TEST_SERVER");
        m_password = qEnvironmentVariable("STELMAR_TEST_SERVER_PASSWORD");
        m_dir = qEnvironmentVariable("STELMAR_TEST_SERVER_DIR");
        if (m_server.isEmpty() || m_dir.isEmpty()) {
            if (qEnvironmentVariableIsSet("STELMAR_REQUIRE_SERVER"))
                QFAIL("the test script started a Firebird server but did not say where");
            QSKIP("no Firebird server: run through scripts/test.sh, which starts one on 127.0.0.1");
        }
        // The random part keeps repeated runs apart in the same folder.
        m_path = m_dir + "/crib-" + QUuid::createUuid().toString(QUuid::Id128) + ".fdb";
    }

    void createOverTcpAndWork()
    {
        ConnectionParams p;
        p.server = m_server;
        p.path = m_path;
        p.password = m_password;
        Attachment created = createDatabase(p);
        // The second number is the count of lines asked for, and the summary must report the same
        // 600.
        const CribSummary sum = generateCrib(created, CribSize{40, 600, 3});
        QCOMPARE(sum.lines, 600);
        created.disconnect();

        TdmMain::Settings s;
        s.konfig.server = m_server;
        s.konfig.path = m_path;
        s.konfig.user = "SYSDBA";
        s.password = m_password;
        // Two instances in one process stand for two workstations, since each makes its own
        // connection.
        TdmMain first(s), second(s);
        QCOMPARE(first.connect(), TdmMain::ConnectResult::Connected);
        QCOMPARE(second.connect(), TdmMain::ConnectResult::Connected);
        QCOMPARE(first.mainParams().databaseString(), m_server + ":" + m_path);
        QCOMPARE(first.runVersion4Step(), kSchemaVersion);

        // Two workstations attached: the server counts both (its own system attachments aside).
        Statement users(first.trMain(), "select count(*) from mon$attachments where mon$system_flag = 0");
        users.execute();
        QVERIFY(users.next());
        // A lower bound, so a further attachment to the same database does not fail the test.
        QVERIFY(users.value(0).toInt() >= 2);
        // Firebird keeps the figures of the monitoring tables fixed within a transaction; the
        // commit ends that state and starts the real work afresh.
        first.trMain().commit();

        // What one workstation commits, the other sees.
        Statement(first.trMain(), "update firmy set nazwa = 'ZAKŁAD ŁÓDŹ'").execute();
        // Committed together with the new name. The second workstation must then find that today's
        // recalculation is not due any more.
        recalculateStock(first.trMain(), QDate::currentDate());
        first.trMain().commit();
        Statement st(second.trMain(), "select nazwa from firmy");
        st.execute();
        QVERIFY(st.next());
        QCOMPARE(st.value(0).toString(), QString("ZAKŁAD ŁÓDŹ"));
        QCOMPARE(recalculationDue(second.trMain(), QDateTime::currentDateTime()), RecalculationCheck::NotDue);
    }

    // Needs the database created by the test before it. A rejected login is a result of its own,
    // and its empty message text means that nothing is shown to the user.
    void wrongPasswordEndsWithoutMessage()
    {
        TdmMain::Settings s;
        s.konfig.server = m_server;
        s.konfig.path = m_path;
        s.konfig.user = "SYSDBA";
        s.password = m_password + "-zle";
        TdmMain dm(s);
        QCOMPARE(dm.connect(), TdmMain::ConnectResult::LoginRejected);
        QVERIFY(TdmMain::messageFor(TdmMain::ConnectResult::LoginRejected).isEmpty());
    }

    void adminOverTcp()
    {
        QProcess p;
        // Starts from the full system environment, because setProcessEnvironment replaces
        // everything the child would otherwise inherit. The password goes in as a variable and
        // stays off the command line.
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("STELMAR_DB_PASSWORD", m_password);
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("STELMAR_BIN_DIR") + "/stelmar-admin",
                {"version", m_server + ":" + m_path});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), QString::number(kSchemaVersion));
    }

    // Runs after failed tests as well. The path is still empty when initTestCase stopped early,
    // and then there is nothing to drop.
    void cleanupTestCase()
    {
        if (m_path.isEmpty())
            return;
        ConnectionParams p;
        p.server = m_server;
        p.path = m_path;
        p.password = m_password;
        // The database may not exist if its creation failed. An exception leaving a test slot
        // would end the whole program, so it is swallowed here.
        try {
            Attachment::connect(p).dropDatabase();
        } catch (...) {
        }
    }

private:
    QString m_server, m_password, m_dir, m_path;
};

QTEST_GUILESS_MAIN(TestServerConnection)
#include "tst_serverconnection.moc"

#include "db/firebird/attachment.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/inspections/inspections.h"
#include "db/schema/schema.h"
#include "support/inspectionfixture.h"
#include "support/serverworkers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QUuid>
#include <cstdio>

// Inspections saved on a Firebird server by two processes at the same moment: this executable run
// with STELMAR_INSPECTION_WORKER set saves inspections instead of running the tests.

using namespace stelmar;

namespace {

// Worker: STELMAR_INSPECTION_WORKER="PATH NARZ_PK INSPECTOR COUNT GO_FILE". Waits for GO_FILE (so
// both processes start saving at the same moment), then saves COUNT new inspections of the tool,
// each in a transaction of its own as the screen's OK commits it, and prints "saved NUMBER" after
// each commit.
int saveInspections()
{
    const QStringList args = qEnvironmentVariable("STELMAR_INSPECTION_WORKER").split(u' ');
    if (args.size() != 5)
        return 2;
    try {
        db::Attachment att = db::Attachment::connect(test::serverParams(args[0]));
        QElapsedTimer waited;
        waited.start();
        while (!QFile::exists(args[4]) && waited.elapsed() < 60000)
            QThread::msleep(2);
        for (int i = 0; i < args[3].toInt(); ++i) {
            db::Transaction tr(att);
            db::inspections::Inspection in;
            in.key = int(db::nextGeneratorValue(tr, QStringLiteral("GEN_PRZE_BADANIA_PK")));
            in.narzPk = args[1].toInt();
            in.date = QDate(2026, 1, 1).addDays(i);
            in.nextDate = in.date.addMonths(6);
            in.inspectorPk = args[2].toInt();
            in.gradePk = 1;
            const auto saved = db::inspections::saveInspection(tr, in, true, 1);
            tr.commit();
            std::printf("saved %d\n", saved.number);
            std::fflush(stdout);
        }
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

} // namespace

class TestInspectionNumbering : public QObject
{
    Q_OBJECT

private:
    QString m_path;

private slots:
    void initTestCase()
    {
        STELMAR_SKIP_WITHOUT_TEST_SERVER();
        m_path = qEnvironmentVariable("STELMAR_TEST_SERVER_DIR") + "/inspections-" +
                 QUuid::createUuid().toString(QUuid::Id128) + ".fdb";
    }

    void cleanupTestCase()
    {
        if (m_path.isEmpty())
            return;
        try {
            db::Attachment::connect(test::serverParams(m_path)).dropDatabase();
        } catch (const db::DbError&) {
        }
    }

    // Two workstations saving 50 inspections each at the same time: 100 numbers, none twice, the
    // first one 2 and no gap, every inspection with its results.
    void twoProcessesNeverGiveOneNumber()
    {
        int tools[2] = {0, 0};
        int inspector = 0;
        {
            db::Attachment att = db::createDatabase(test::serverParams(m_path));
            db::Transaction tr(att);
            test::InspectionFixture f(tr);
            const int g =
                f.group(QStringLiteral("SUWMIARKI"), {{QStringLiteral("Stan"), QStringLiteral("ok")},
                                                      {QStringLiteral("Wskazanie"), QStringLiteral("0,02")}});
            tools[0] = f.tool(1, QStringLiteral("S-1"), QStringLiteral("SUWMIARKA"), g, 6);
            tools[1] = f.tool(1, QStringLiteral("S-2"), QStringLiteral("SUWMIARKA"), g, 6);
            inspector = f.inspector();
            tr.commit();
        }
        constexpr int kEach = 50;
        const QString go = qEnvironmentVariable("STELMAR_TEST_SERVER_DIR") + "/go-" +
                           QUuid::createUuid().toString(QUuid::Id128);
        QList<QProcess*> workers;
        for (int tool : tools) {
            workers << test::startWorker(
                this, "STELMAR_INSPECTION_WORKER",
                QString("%1 %2 %3 %4 %5").arg(m_path).arg(tool).arg(inspector).arg(kEach).arg(go));
            QVERIFY(workers.last()->waitForStarted());
        }
        QTest::qWait(1000); // both connected and waiting
        QFile(go).open(QIODevice::WriteOnly);
        QList<int> told;
        for (QProcess* p : std::as_const(workers)) {
            QVERIFY(p->waitForFinished(300000));
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                     p->readAllStandardError().constData());
            for (const QByteArray& line : p->readAllStandardOutput().split('\n'))
                if (line.startsWith("saved "))
                    told << line.mid(6).toInt();
        }
        QFile::remove(go);
        QCOMPARE(told.size(), 2 * kEach);
        db::Attachment att = db::Attachment::connect(test::serverParams(m_path));
        db::Transaction tr(att);
        test::InspectionFixture probe(tr);
        QCOMPARE(probe.count("SELECT COUNT(*) FROM PRZE_BADANIA"), 2 * kEach);
        QCOMPARE(probe.count("SELECT COUNT(DISTINCT NR_BADANIA) FROM PRZE_BADANIA"), 2 * kEach);
        QCOMPARE(probe.count("SELECT MIN(NR_BADANIA) FROM PRZE_BADANIA"), 2);
        QCOMPARE(probe.count("SELECT MAX(NR_BADANIA) FROM PRZE_BADANIA"), 2 * kEach + 1);
        QCOMPARE(probe.count("SELECT COUNT(*) FROM PRZE_BADANIAP"), 2 * 2 * kEach);
        QSet<int> distinct(told.cbegin(), told.cend());
        QCOMPARE(distinct.size(), 2 * kEach);
        // Each tool's date is its latest inspection's.
        for (int tool : tools)
            QCOMPARE(probe.controlDate(tool), QDate(2026, 1, 1).addDays(kEach - 1).addMonths(6));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("STELMAR_INSPECTION_WORKER"))
        return saveInspections();
    TestInspectionNumbering test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_inspectionnumbering.moc"

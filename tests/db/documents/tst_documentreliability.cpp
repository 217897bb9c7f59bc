#include "core/documents/documentkinds.h"
#include "core/documents/issuequantity.h"
#include "core/documents/stockrules.h"
#include "db/app/databasecheck.h"
#include "db/documents/documentlines.h"
#include "db/documents/documentnumbering.h"
#include "db/documents/documentsave.h"
#include "db/documents/exchangecards.h"
#include "db/documents/lotbalances.h"
#include "db/firebird/attachment.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/schema/schema.h"
#include "support/linefixture.h"
#include "support/serverworkers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QUuid>
#include <csignal>
#include <cstdio>
#include <functional>

// Saves of issue documents on a Firebird server, by separate processes: this executable run with
// STELMAR_SAVE_WORKER set saves documents (see saveDocuments) instead of running the tests.

using namespace stelmar;
using test::dec;
using test::savedLines;
using test::serverParams;

namespace {

// Shared by the worker that writes the lines and by verifyWholeDocuments, which counts them, so
// the two sides can't disagree on what a whole document is.
constexpr int kLinesPerDocument = 3;
const QDate kDay(2026, 5, 4);

const stelmar::documents::DocumentKind& issueKind()
{
    return *stelmar::documents::findDocumentKind(QStringLiteral("WYDANIE"));
}

// One save as the document screen's OK makes it, in one transaction: the header, its lines (one
// piece each from the tool's lot), the number, the stock of the tool recounted, commit. Returns
// the document's key and number.
QPair<int, int> saveOneDocument(db::Attachment& att, int narzPk, int lot)
{
    db::Transaction tr(att);
    db::documents::HeaderDraft draft = db::documents::createHeader(tr, issueKind(), QVariant(), kDay);
    draft.kontPk = -1;
    db::documents::insertHeader(tr, draft, 1);
    test::LineFixture fx(tr);
    for (int i = 0; i < kLinesPerDocument; ++i)
        fx.addLine(draft.wydPk, narzPk, Decimal(), dec("1"), lot);
    const auto numbered = db::documents::numberDocument(tr, draft.wydPk, issueKind());
    fx.exec(QStringLiteral(
                "UPDATE NARZ SET STAN_AKT = (SELECT COALESCE(SUM(COALESCE(PRZYCHOD, 0) - "
                "COALESCE(ROZCHOD, 0)), 0) FROM WYDP WHERE WYDP.NARZ_PK = NARZ.NARZ_PK) WHERE NARZ_PK = ?"),
            {narzPk});
    tr.commit();
    return {draft.wydPk, numbered.number};
}

// Worker: STELMAR_SAVE_WORKER="PATH NARZ_PK LOT COUNT" (COUNT 0: until killed). Prints
// "saved KEY NUMBER" after each commit; exit code 0 when every save succeeded.
int saveDocuments()
{
    const QStringList args = qEnvironmentVariable("STELMAR_SAVE_WORKER").split(u' ');
    if (args.size() != 4)
        return 2;
    return test::printSaves(args[0], args[3].toInt(), [&](db::Attachment& att) {
        return saveOneDocument(att, args[1].toInt(), args[2].toInt());
    });
}

// A stock worker's saves: COUNT documents, each written by `write` in its own transaction and
// saved by `save`; the first one waits after it is written until GO_FILE exists, so that every
// process saves against the same stock at the same moment. Prints "saved" or "refused TEXT" per
// document; returns the exit code (1 when the database failed).
int saveDocumentsAtOnce(const QString& path, int count, const QString& goFile,
                        const std::function<int(db::Transaction&)>& write,
                        const std::function<void(db::Transaction&, int wydPk)>& save)
{
    try {
        db::Attachment att = db::Attachment::connect(serverParams(path));
        for (int i = 0; i < count; ++i) {
            db::Transaction tr(att);
            const int wydPk = write(tr);
            if (i == 0) {
                QElapsedTimer waited;
                waited.start();
                while (!QFile::exists(goFile) && waited.elapsed() < 60000)
                    QThread::msleep(2);
            }
            try {
                save(tr, wydPk);
                tr.commit();
                std::printf("saved\n");
            } catch (const stelmar::documents::DocumentRefused& e) {
                tr.rollback();
                std::printf("refused %s\n", e.text().toUtf8().constData());
            }
            std::fflush(stdout);
        }
    } catch (const db::DbError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

// Worker: STELMAR_STOCK_WORKER="PATH NARZ_PK LOT COUNT GO_FILE". Issues of one piece of the lot
// as the document screen makes them (header, line, OK through saveDocument with issuing below
// stock forbidden).
int issueWithStockCheck()
{
    const QStringList args = qEnvironmentVariable("STELMAR_STOCK_WORKER").split(u' ');
    if (args.size() != 5)
        return 2;
    const int narzPk = args[1].toInt();
    const int lot = args[2].toInt();
    return saveDocumentsAtOnce(
        args[0], args[3].toInt(), args[4],
        [&](db::Transaction& tr) {
            db::documents::HeaderDraft draft = db::documents::createHeader(tr, issueKind(), QVariant(), kDay);
            draft.kontPk = -1;
            db::documents::insertHeader(tr, draft, 1);
            db::documents::NewLine line;
            line.wydPk = draft.wydPk;
            line.narzPk = narzPk;
            line.rozchod = dec("1");
            line.lot = lot;
            db::documents::insertLine(tr, line);
            return draft.wydPk;
        },
        [](db::Transaction& tr, int wydPk) {
            db::documents::SaveRequest rq;
            rq.kind = &issueKind();
            rq.wydPk = wydPk;
            rq.newDocument = true;
            rq.magPk = 1;
            rq.workingYear = kDay.year();
            rq.valueRecords = true;
            db::documents::saveDocument(tr, rq);
        });
}

// Worker: STELMAR_CARD_WORKER="PATH NARZ_PK LOT COUNT PERSON GO_FILE". Worn-tool exchange cards of
// one piece of the lot as the card screen makes them (the header posted, then OK through
// saveExchangeCard).
int exchangeCardsWithStockCheck()
{
    const QStringList args = qEnvironmentVariable("STELMAR_CARD_WORKER").split(u' ');
    if (args.size() != 6)
        return 2;
    const int narzPk = args[1].toInt();
    const int lot = args[2].toInt();
    const int person = args[4].toInt();
    return saveDocumentsAtOnce(
        args[0], args[3].toInt(), args[5],
        [&](db::Transaction& tr) {
            const int wydPk = int(db::nextGeneratorValue(tr, QStringLiteral("GEN_WYD_PK")));
            db::Statement head(
                tr, QStringLiteral("INSERT INTO WYD (WYD_PK, RODZAJ, ROZCHOD, MAG_PK, KONT_PK, DATA, "
                                   "TERMIN, ROK, RODZAJ_ZNISZCZENIA, EZT, KOSZT_UBOCZNY) VALUES "
                                   "(:ID, 'KZ', 'T', 1, :K, :D, :D, :R, 'N', 'N', 0)"));
            head.bind(QStringLiteral("ID"), wydPk)
                .bind(QStringLiteral("K"), person)
                .bind(QStringLiteral("D"), kDay)
                .bind(QStringLiteral("R"), kDay.year());
            head.execute();
            return wydPk;
        },
        [&](db::Transaction& tr, int wydPk) {
            db::documents::ExchangeCardLine line;
            line.wydPk = wydPk;
            line.narzPk = narzPk;
            line.quantity = dec("1");
            line.lot = lot;
            db::documents::saveExchangeCard(tr, line);
        });
}

} // namespace

class TestDocumentReliability : public QObject
{
    Q_OBJECT

private:
    QString m_path;
    // Parallel to m_lots: the lot at an index belongs to the tool at the same index.
    QList<int> m_tools;
    QList<int> m_lots;

    // Takes an index into m_tools and m_lots, not a tool key: startWorker(0, 300) passes tool 101,
    // its lot and the count 300. The process is a child of the test object, which frees it unless
    // the caller deletes it sooner.
    QProcess* startWorker(int tool, int count)
    {
        auto* p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("STELMAR_SAVE_WORKER",
                   QString("%1 %2 %3 %4").arg(m_path).arg(m_tools[tool]).arg(m_lots[tool]).arg(count));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QCoreApplication::applicationFilePath(), {});
        return p;
    }

    struct WorkerCounts
    {
        int saved = 0;
        int refused = 0;   // with the below-stock message
        int otherwise = 0; // refused with another message, or a worker that failed
    };

    // Starts `processes` workers of the kind `env` names with `args` and a go file appended, lets
    // them all save at the same moment and counts what they print.
    WorkerCounts runStockWorkers(const char* env, const QString& args, int processes)
    {
        const QString go = qEnvironmentVariable("STELMAR_TEST_SERVER_DIR") + "/go-" +
                           QUuid::createUuid().toString(QUuid::Id128);
        QList<QProcess*> workers;
        WorkerCounts counts;
        for (int i = 0; i < processes; ++i) {
            auto* p = new QProcess(this);
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(env), args + u' ' + go);
            p->setProcessEnvironment(environment);
            p->start(QCoreApplication::applicationFilePath(), {});
            if (!p->waitForStarted())
                ++counts.otherwise;
            workers << p;
        }
        QTest::qWait(1500); // every worker has its first document written and waits
        QFile(go).open(QIODevice::WriteOnly);
        for (QProcess* p : std::as_const(workers)) {
            if (!p->waitForFinished(300000) || p->exitStatus() != QProcess::NormalExit ||
                p->exitCode() != 0) {
                qWarning("a worker failed: %s", p->readAllStandardError().constData());
                ++counts.otherwise;
            }
            for (const QByteArray& line : p->readAllStandardOutput().split('\n')) {
                if (line == "saved") {
                    ++counts.saved;
                } else if (line.startsWith("refused")) {
                    if (QString::fromUtf8(line).contains(
                            QString::fromUtf8(stelmar::documents::kIssueQuantityRefusal))) {
                        ++counts.refused;
                    } else {
                        qWarning("%s", line.constData());
                        ++counts.otherwise;
                    }
                }
            }
        }
        QFile::remove(go);
        return counts;
    }

    // Every document whole: numbered, with all its lines; returns the numbers.
    QList<int> verifyWholeDocuments(db::Transaction& tr, int expectedDocuments)
    {
        // The LEFT JOIN keeps a header that has no lines, with a count of 0, so it is reported
        // instead of vanishing. Sorting by number lets callers compare position i with number i +
        // 1.
        db::Statement st(tr, "SELECT D.WYD_PK, D.DOKUMENT, COUNT(P.WYDP_PK) FROM WYD D LEFT JOIN WYDP P ON "
                             "P.WYD_PK = D.WYD_PK WHERE D.RODZAJ = 'W' GROUP BY 1, 2 ORDER BY 2");
        st.execute();
        QList<int> numbers;
        while (st.next()) {
            // A document that isn't whole only causes a warning here and is left out of the
            // result. The test fails later, when the caller compares the size of the list.
            if (st.isNull(1) || st.value(2).toInt() != kLinesPerDocument)
                qWarning("document %d: number %s, %d lines", st.value(0).toInt(),
                         qPrintable(st.value(1).toString()), st.value(2).toInt());
            else
                numbers << st.value(1).toInt();
        }
        // A negative expectation turns this check off, for a run whose number of documents isn't
        // known beforehand.
        if (expectedDocuments >= 0 && numbers.size() != expectedDocuments)
            qWarning("%lld whole documents, %d expected", qlonglong(numbers.size()), expectedDocuments);
        return numbers;
    }

    QStringList check()
    {
        db::Attachment att = db::Attachment::connect(serverParams(m_path));
        db::TransactionOptions snapshot;
        // Snapshot isolation gives all queries of the check one unchanging view of the database.
        snapshot.isolation = db::TransactionOptions::Isolation::Snapshot;
        db::Transaction tr(att, snapshot);
        return db::checkDatabase(tr);
    }

private slots:
    void initTestCase() { STELMAR_SKIP_WITHOUT_TEST_SERVER(); }

    void init()
    {
        // A database of its own for each test: two tools, each with a lot of 100 000 pieces.
        m_path = qEnvironmentVariable("STELMAR_TEST_SERVER_DIR") + "/saves-" +
                 QUuid::createUuid().toString(QUuid::Id128) + ".fdb";
        db::Attachment att = db::createDatabase(serverParams(m_path));
        db::Transaction tr(att);
        test::LineFixture fx(tr);
        m_tools = {101, 102};
        m_lots.clear();
        const int receipt = fx.addHeader("P", 1, kDay, {}, 1);
        for (int tool : m_tools) {
            fx.addTool(tool, 1, QString("NARZĘDZIE %1").arg(tool));
            m_lots << fx.addReceiptLine(receipt, tool, dec("100000"));
        }
        fx.exec("UPDATE NARZ SET STAN_AKT = 100000");
        tr.commit();
    }

    void cleanup()
    {
        try {
            db::Attachment::connect(serverParams(m_path)).dropDatabase();
        } catch (const db::DbError&) {
        }
    }

    void twoProcessesSaveOneSeries()
    {
        constexpr int kEach = 300;
        // The workers issue different tools, so they compete for the number series but not for the
        // same NARZ row.
        QProcess* a = startWorker(0, kEach);
        QProcess* b = startWorker(1, kEach);
        for (QProcess* p : {a, b}) {
            QVERIFY(p->waitForFinished(300000));
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                     p->readAllStandardError().constData());
        }
        const auto savedA = savedLines(a->readAllStandardOutput());
        const auto savedB = savedLines(b->readAllStandardOutput());
        QCOMPARE(savedA.size(), kEach);
        QCOMPARE(savedB.size(), kEach);

        db::Attachment att = db::Attachment::connect(serverParams(m_path));
        db::Transaction tr(att);
        QList<int> numbers = verifyWholeDocuments(tr, 2 * kEach);
        QCOMPARE(numbers.size(), 2 * kEach);
        // No number twice, no gap: 1 .. 600 exactly, and each process saw the number it stored.
        for (int i = 0; i < numbers.size(); ++i)
            QCOMPARE(numbers[i], i + 1);
        // A set drops duplicates, so its size reaches 600 only if no number was reported twice, by
        // one worker or by both.
        QSet<int> told;
        for (const auto& [key, number] : savedA + savedB)
            told.insert(number);
        QCOMPARE(told.size(), 2 * kEach);
        const QStringList faults = check();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // Issues of one lot saved at the same moment by several processes, with issuing below stock
    // forbidden: the stock is taken exactly once. `each` issues per process against a lot of
    // `stock` pieces: exactly min(processes * each, stock) are saved, the rest are refused with
    // the below-stock message, and the stock ends at stock - saved >= 0.
    void concurrentIssuesTakeTheStockOnce_data()
    {
        QTest::addColumn<int>("processes");
        QTest::addColumn<int>("each");
        QTest::addColumn<int>("stock");
        QTest::newRow("two processes, one piece") << 2 << 1 << 1;
        QTest::newRow("five processes, three pieces") << 5 << 1 << 3;
        QTest::newRow("four processes, enough for all") << 4 << 1 << 4;
        QTest::newRow("three processes x 40, fifty pieces") << 3 << 40 << 50;
    }

    void concurrentIssuesTakeTheStockOnce()
    {
        QFETCH(int, processes);
        QFETCH(int, each);
        QFETCH(int, stock);
        int narzPk = 0;
        int lot = 0;
        {
            db::Attachment att = db::Attachment::connect(serverParams(m_path));
            db::Transaction tr(att);
            test::LineFixture fx(tr);
            narzPk = 201;
            fx.addTool(narzPk, 1, QStringLiteral("WIERTŁO KRĘTE 5"));
            const int receipt = fx.addHeader("P", 1, kDay, {}, 2);
            lot = fx.addReceiptLine(receipt, narzPk, Decimal::fromInt(stock));
            tr.commit();
        }
        const WorkerCounts counts =
            runStockWorkers("STELMAR_STOCK_WORKER",
                            QString("%1 %2 %3 %4").arg(m_path).arg(narzPk).arg(lot).arg(each), processes);
        QCOMPARE(counts.otherwise, 0);
        const int saved = counts.saved;
        const int refused = counts.refused;
        QCOMPARE(saved, std::min(processes * each, stock));
        QCOMPARE(saved + refused, processes * each);

        db::Attachment att = db::Attachment::connect(serverParams(m_path));
        db::Transaction tr(att);
        test::LineFixture fx(tr);
        const Decimal left = fx.scalar("SELECT SUM(PRZYCHOD - ROZCHOD) FROM WYDP WHERE NARZ_PK = ?", {narzPk})
                                 .value<Decimal>();
        QCOMPARE(left, Decimal::fromInt(stock - saved));
        QCOMPARE(db::documents::lotBalance(tr, narzPk, lot), Decimal::fromInt(stock - saved));
        QCOMPARE(fx.scalar("SELECT STAN_AKT FROM NARZ WHERE NARZ_PK = ?", {narzPk}).value<Decimal>(),
                 Decimal::fromInt(stock - saved));
        QCOMPARE(fx.scalar("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'W' AND DOKUMENT IS NOT NULL").toInt(),
                 saved);
        const QStringList faults = check();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // Worn-tool exchange cards of one lot saved at the same moment by several processes: the lot
    // is taken exactly once, the rest refused with the below-stock message, and the cards are
    // numbered 1..saved without a repeat.
    void concurrentExchangeCardsTakeTheLotOnce_data()
    {
        QTest::addColumn<int>("processes");
        QTest::addColumn<int>("each");
        QTest::addColumn<int>("stock");
        QTest::newRow("two processes, one piece") << 2 << 1 << 1;
        QTest::newRow("three processes x 10, twelve pieces") << 3 << 10 << 12;
    }

    void concurrentExchangeCardsTakeTheLotOnce()
    {
        QFETCH(int, processes);
        QFETCH(int, each);
        QFETCH(int, stock);
        const int narzPk = 301;
        int lot = 0;
        int person = 0;
        {
            db::Attachment att = db::Attachment::connect(serverParams(m_path));
            db::Transaction tr(att);
            test::LineFixture fx(tr);
            fx.addTool(narzPk, 1, QStringLiteral("FREZ TARCZOWY"));
            lot = fx.addReceiptLine(fx.addHeader("P", 1, kDay, {}, 3), narzPk, Decimal::fromInt(stock));
            person = int(db::nextGeneratorValue(tr, QStringLiteral("GEN_KONT_PK")));
            fx.exec("INSERT INTO KONT (KONT_PK, KONT, NAZWA, AKTYWNY, FIRMY_ID) VALUES (?, ?, 'NOWAK JAN', "
                    "'T', 1)",
                    {person, person});
            tr.commit();
        }
        const WorkerCounts counts = runStockWorkers(
            "STELMAR_CARD_WORKER",
            QString("%1 %2 %3 %4 %5").arg(m_path).arg(narzPk).arg(lot).arg(each).arg(person), processes);
        QCOMPARE(counts.otherwise, 0);
        const int saved = counts.saved;
        const int refused = counts.refused;
        QCOMPARE(saved, std::min(processes * each, stock));
        QCOMPARE(saved + refused, processes * each);
        db::Attachment att = db::Attachment::connect(serverParams(m_path));
        db::Transaction tr(att);
        test::LineFixture fx(tr);
        QCOMPARE(db::documents::lotBalance(tr, narzPk, lot), Decimal::fromInt(stock - saved));
        QCOMPARE(fx.scalar("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'KZ' AND DOKUMENT IS NOT NULL").toInt(),
                 saved);
        QCOMPARE(fx.scalar("SELECT COUNT(DISTINCT DOKUMENT) FROM WYD WHERE RODZAJ = 'KZ'").toInt(), saved);
        QCOMPARE(fx.scalar("SELECT MAX(DOKUMENT) FROM WYD WHERE RODZAJ = 'KZ'").toInt(), saved);
        const QStringList faults = check();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    void killedDuringSaves()
    {
        // SIGKILL at random moments of a process saving documents one after another: what it
        // committed stays whole, what it did not is gone, and the check finds nothing.
        QSet<int> committed;
        for (int round = 0; round < 20; ++round) {
            QProcess* p = startWorker(round % 2, 0);
            QVERIFY(p->waitForStarted());
            QTest::qWait(int(QRandomGenerator::global()->bounded(150, 900)));
            ::kill(pid_t(p->processId()), SIGKILL);
            QVERIFY(p->waitForFinished(30000));
            for (const auto& [key, number] : savedLines(p->readAllStandardOutput()))
                committed.insert(key);
            delete p;
        }
        db::Attachment att = db::Attachment::connect(serverParams(m_path));
        db::Transaction tr(att);
        test::LineFixture fx(tr);
        const int headers = fx.scalar("SELECT COUNT(*) FROM WYD WHERE RODZAJ = 'W'").toInt();
        const QList<int> numbers = verifyWholeDocuments(tr, -1);
        QCOMPARE(numbers.size(), headers);    // no torn document
        QVERIFY(headers >= committed.size()); // every save reported as done is there
        for (int key : std::as_const(committed))
            QCOMPARE(fx.scalar("SELECT COUNT(*) FROM WYD WHERE WYD_PK = ?", {key}).toInt(), 1);
        for (int i = 0; i < numbers.size(); ++i)
            QCOMPARE(numbers[i], i + 1);
        qInfo("%d documents saved by 20 processes killed at random", headers);
        const QStringList faults = check();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("STELMAR_SAVE_WORKER"))
        return saveDocuments();
    if (qEnvironmentVariableIsSet("STELMAR_STOCK_WORKER"))
        return issueWithStockCheck();
    if (qEnvironmentVariableIsSet("STELMAR_CARD_WORKER"))
        return exchangeCardsWithStockCheck();
    TestDocumentReliability test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_documentreliability.moc"

#include "db/app/databasecheck.h"
#include "db/firebird/attachment.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/invoicing/invoices.h"
#include "db/schema/schema.h"
#include "support/invoicefixture.h"
#include "support/serverworkers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QUuid>
#include <csignal>
#include <cstdio>

// Saves of invoices on a Firebird server by separate processes: this executable run with
// STELMAR_INVOICE_WORKER set saves invoices (see saveInvoices) instead of running the tests.

using namespace stelmar;
namespace inv = stelmar::db::invoicing;
using test::savedLines;
using test::serverParams;

namespace {

constexpr int kLinesPerInvoice = 3;
const QDate kDay(2026, 5, 4);

Decimal dec(const char* text)
{
    return test::InvoiceFixture::d(text);
}

// One invoice as OK of the screen saves it, in one transaction: the header, its lines, the save
// (document, stock check under the lock of the tool, totals, number), commit. A rental invoice
// (`contract` not 0) bills the rental document and takes its number from the rental series.
QPair<int, int> saveOneInvoice(db::Attachment& att, int narzPk, int lot, int kontPk, int rentalDoc,
                               int contract, int priceList)
{
    db::Transaction tr(att);
    inv::InvoiceHeaderValues h;
    h.draft = inv::createInvoiceDraft(tr, inv::InvoiceType::Sales, 1, 1, kDay);
    h.date = kDay;
    h.kontPk = kontPk;
    h.sposobZapPk = 1;
    if (contract) {
        h.najemUmowyPk = contract;
        h.wydPk = rentalDoc;
    }
    inv::insertInvoiceHeader(tr, h);
    for (int i = 0; i < kLinesPerInvoice; ++i) {
        inv::InvoiceLineValues l;
        l.faPk = h.draft.faPk;
        l.narzPk = narzPk;
        l.quantity = dec("1");
        l.price = dec("12.5");
        l.cenaEwid = dec("4");
        if (contract) {
            l.najemCenyPk = priceList;
            l.rentalUnits = dec("3");
        } else {
            l.lot = lot;
        }
        inv::insertInvoiceLine(tr, l);
    }
    inv::InvoiceSaveRequest rq;
    rq.mode = contract ? inv::InvoiceMode::Rental : inv::InvoiceMode::Sales;
    rq.faPk = h.draft.faPk;
    rq.magPk = 1;
    rq.valueRecords = true;
    const auto out = inv::saveInvoice(tr, rq);
    tr.commit();
    return {out.faPk, out.number};
}

// Worker: STELMAR_INVOICE_WORKER="PATH NARZ_PK LOT KONT_PK RENTAL_DOC CONTRACT PRICE_LIST COUNT"
// (CONTRACT 0: sales invoices; COUNT 0: until killed). Prints "saved KEY NUMBER" after each commit.
int saveInvoices()
{
    const QStringList a = qEnvironmentVariable("STELMAR_INVOICE_WORKER").split(u' ');
    if (a.size() != 8)
        return 2;
    return test::printSaves(a[0], a[7].toInt(), [&](db::Attachment& att) {
        return saveOneInvoice(att, a[1].toInt(), a[2].toInt(), a[3].toInt(), a[4].toInt(), a[5].toInt(),
                              a[6].toInt());
    });
}

} // namespace

class TestInvoiceReliability : public QObject
{
    Q_OBJECT

private:
    QString m_path;
    QList<int> m_tools;
    QList<int> m_lots;
    int m_buyer = 0;
    int m_rentalDoc = 0;
    int m_contract = 0;
    int m_priceList = 0;

    QProcess* startWorker(int tool, bool rental, int count)
    {
        return test::startWorker(this, "STELMAR_INVOICE_WORKER",
                                 QString("%1 %2 %3 %4 %5 %6 %7 %8")
                                     .arg(m_path)
                                     .arg(m_tools[tool])
                                     .arg(m_lots[tool])
                                     .arg(m_buyer)
                                     .arg(m_rentalDoc)
                                     .arg(rental ? m_contract : 0)
                                     .arg(m_priceList)
                                     .arg(count));
    }

    // Every numbered invoice whole: its lines, and a sales invoice its movement document with the
    // same number and a line for each; returns the numbers in order. No invoice without a number
    // was committed.
    QList<int> verifyWholeInvoices(db::Transaction& tr)
    {
        test::InvoiceFixture fx(tr);
        if (const int unnumbered = fx.count("SELECT COUNT(*) FROM FA_FA WHERE NR <= 0"))
            qWarning("%d invoices committed without a number", unnumbered);
        db::Statement st(tr,
                         "SELECT F.FA_PK, F.NR, (SELECT COUNT(*) FROM FA_PO P WHERE P.FA_PK = F.FA_PK), "
                         "F.NAJEM_UMOWY_PK, W.DOKUMENT, (SELECT COUNT(*) FROM WYDP X WHERE X.WYD_PK = "
                         "W.WYD_PK) FROM FA_FA F LEFT JOIN WYD W ON W.WYD_PK = F.WYD_PK AND W.RODZAJ = 'FV' "
                         "ORDER BY F.NR");
        st.execute();
        QList<int> numbers;
        while (st.next()) {
            const bool rental = !st.isNull(3);
            const bool whole = st.value(2).toInt() == kLinesPerInvoice &&
                               (rental || (st.value(4).toInt() == st.value(1).toInt() &&
                                           st.value(5).toInt() == kLinesPerInvoice));
            if (!whole)
                qWarning("invoice %d (number %d) is not whole", st.value(0).toInt(), st.value(1).toInt());
            else
                numbers << st.value(1).toInt();
        }
        return numbers;
    }

    QStringList check()
    {
        db::Attachment att = db::Attachment::connect(serverParams(m_path));
        db::TransactionOptions snapshot;
        snapshot.isolation = db::TransactionOptions::Isolation::Snapshot;
        db::Transaction tr(att, snapshot);
        return db::checkDatabase(tr);
    }

    int count(const QString& sql)
    {
        db::Attachment att = db::Attachment::connect(serverParams(m_path));
        db::Transaction tr(att);
        return test::InvoiceFixture(tr).count(sql);
    }

private slots:
    void initTestCase() { STELMAR_SKIP_WITHOUT_TEST_SERVER(); }

    void init()
    {
        // A database of its own for each test: two tools, each with a lot of 100 000 pieces, a buyer,
        // a rental document with its contract and a price list.
        m_path = qEnvironmentVariable("STELMAR_TEST_SERVER_DIR") + "/invoices-" +
                 QUuid::createUuid().toString(QUuid::Id128) + ".fdb";
        db::Attachment att = db::createDatabase(serverParams(m_path));
        db::Transaction tr(att);
        test::InvoiceFixture fx(tr);
        m_tools.clear();
        m_lots.clear();
        for (int i = 0; i < 2; ++i) {
            m_tools << fx.tool(1, QString("NARZĘDZIE %1").arg(i));
            m_lots << fx.stock(1, m_tools.last(), "100000", "4", kDay);
        }
        m_buyer = fx.buyer("NABYWCA");
        m_rentalDoc = fx.documents().document("WYNAJEM", 1, m_buyer, kDay);
        m_contract = fx.documents().contract(m_rentalDoc);
        m_priceList = fx.documents().priceList("DOBA", fx.documents().rentalUnit("DZIEŃ"));
        tr.commit();
    }

    void cleanup()
    {
        try {
            db::Attachment::connect(serverParams(m_path)).dropDatabase();
        } catch (const db::DbError&) {
        }
    }

    // Two processes saving 300 invoices each in the one series of the warehouse and year: sales
    // invoices on both, or sales invoices on one and rental invoices (numbered by the rental rule
    // over both types) on the other. Numbers 1 to 600, none twice, none missing.
    void twoProcessesSaveOneSeries_data()
    {
        QTest::addColumn<bool>("secondRental");
        QTest::newRow("sales and sales") << false;
        QTest::newRow("sales and rental") << true;
    }
    void twoProcessesSaveOneSeries()
    {
        QFETCH(bool, secondRental);
        constexpr int kEach = 300;
        QProcess* a = startWorker(0, false, kEach);
        QProcess* b = startWorker(1, secondRental, kEach);
        for (QProcess* p : {a, b}) {
            QVERIFY(p->waitForFinished(600000));
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                     p->readAllStandardError().constData());
        }
        const auto savedA = savedLines(a->readAllStandardOutput());
        const auto savedB = savedLines(b->readAllStandardOutput());
        QCOMPARE(savedA.size(), kEach);
        QCOMPARE(savedB.size(), kEach);
        db::Attachment att = db::Attachment::connect(serverParams(m_path));
        db::Transaction tr(att);
        const QList<int> numbers = verifyWholeInvoices(tr);
        QCOMPARE(numbers.size(), 2 * kEach);
        for (int i = 0; i < numbers.size(); ++i)
            QCOMPARE(numbers[i], i + 1);
        QSet<int> told;
        for (const auto& [key, number] : savedA + savedB)
            told.insert(number);
        QCOMPARE(told.size(), 2 * kEach);
        // How often the series passed from one process to the other: the saves overlapped.
        QSet<int> ofA;
        for (const auto& [key, number] : savedA)
            ofA.insert(number);
        int turns = 0;
        for (int n = 2; n <= 2 * kEach; ++n)
            turns += ofA.contains(n) != ofA.contains(n - 1);
        qInfo("the series passed between the processes %d times", turns);
        QVERIFY(turns > 0);
        QCOMPARE(count("SELECT COUNT(*) FROM FA_FA WHERE NAJEM_UMOWY_PK IS NOT NULL"),
                 secondRental ? kEach : 0);
        const QStringList faults = check();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // SIGKILL at random moments of a process saving invoices one after another, 20 times: each
    // invoice is whole with its document or absent, the numbers of the killed saves are given to
    // the next ones (1..N without a gap), and the check finds nothing.
    void killedDuringSaves()
    {
        QSet<int> committed;
        for (int round = 0; round < 20; ++round) {
            QProcess* p = startWorker(round % 2, false, 0);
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
        test::InvoiceFixture fx(tr);
        const int invoices = fx.count("SELECT COUNT(*) FROM FA_FA");
        const QList<int> numbers = verifyWholeInvoices(tr);
        QCOMPARE(numbers.size(), invoices); // none torn
        QVERIFY(invoices >= committed.size());
        for (int key : std::as_const(committed))
            QCOMPARE(fx.count(QString("SELECT COUNT(*) FROM FA_FA WHERE FA_PK = %1").arg(key)), 1);
        for (int i = 0; i < numbers.size(); ++i)
            QCOMPARE(numbers[i], i + 1);
        // No movement document left behind by a killed save.
        QCOMPARE(
            fx.count("SELECT COUNT(*) FROM WYD W WHERE W.RODZAJ = 'FV' AND NOT EXISTS (SELECT 1 FROM FA_FA F "
                     "WHERE F.WYD_PK = W.WYD_PK)"),
            0);
        qInfo("%d invoices saved by 20 processes killed at random", invoices);
        const QStringList faults = check();
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("STELMAR_INVOICE_WORKER"))
        return saveInvoices();
    TestInvoiceReliability test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_invoicereliability.moc"

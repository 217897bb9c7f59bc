#include "db/app/databasecheck.h"
#include "db/firebird/attachment.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/invoicing/invoices.h"
#include "db/invoicing/rentalinvoices.h"
#include "db/schema/schema.h"
#include "support/rentalfixture.h"
#include "support/serverworkers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QUuid>
#include <cstdio>

// Rental invoices saved by two processes on a Firebird server at once: each process rents the same
// tool out, invoices the rental and changes its pieces on the invoice, so the write-back to the
// rental document checks and recounts the stock of that tool under its lock while the other process
// does the same. This executable run with STELMAR_RENTAL_INVOICE_WORKER set is such a process.

using namespace stelmar;
namespace inv = stelmar::db::invoicing;
using test::savedLines;
using test::serverParams;

namespace {

const QDate kDay(2026, 5, 4);

// One rental (2 pieces, saved and committed as the document screen's OK), then its invoice as the
// rental invoice editor's OK saves it: the pieces changed to 3 on the invoice line, written back to
// the document under the stock check, numbered, committed.
QPair<int, int> rentAndInvoice(db::Attachment& att, int narzPk, int kontPk, int priceList)
{
    int wydPk = 0;
    {
        db::Transaction tr(att);
        test::RentalFixture f(tr);
        wydPk = f.rental(kontPk, {{narzPk, "2", "3", "10", priceList}}, true, kDay);
        db::Statement(tr, QString("UPDATE NAJEM_UMOWY SET SPOSOB_ZAP_PK = 1 WHERE WYD_PK = %1").arg(wydPk))
            .execute();
        tr.commit();
    }
    db::Transaction tr(att);
    inv::RentalInvoiceRequest rq;
    rq.wydPk = wydPk;
    rq.magPk = 1;
    rq.today = kDay;
    const int faPk = inv::openRentalInvoice(tr, rq).faPk;
    db::Statement(tr, QString("UPDATE FA_PO SET ROZCHOD = 3, ILOSC = 3 WHERE FA_PK = %1").arg(faPk))
        .execute();
    inv::InvoiceSaveRequest save;
    save.mode = inv::InvoiceMode::Rental;
    save.faPk = faPk;
    save.magPk = 1;
    const auto out = inv::saveInvoice(tr, save);
    tr.commit();
    return {out.faPk, out.number};
}

// Worker: STELMAR_RENTAL_INVOICE_WORKER="PATH NARZ_PK KONT_PK PRICE_LIST COUNT". Prints "saved KEY
// NUMBER" after each invoice committed.
int workerMain()
{
    const QStringList a = qEnvironmentVariable("STELMAR_RENTAL_INVOICE_WORKER").split(u' ');
    if (a.size() != 5)
        return 2;
    return test::printSaves(a[0], a[4].toInt(), [&](db::Attachment& att) {
        return rentAndInvoice(att, a[1].toInt(), a[2].toInt(), a[3].toInt());
    });
}

} // namespace

class TestRentalInvoiceReliability : public QObject
{
    Q_OBJECT

private:
    QString m_path;
    int m_tool = 0;
    int m_party = 0;
    int m_list = 0;

private slots:
    void init()
    {
        STELMAR_SKIP_WITHOUT_TEST_SERVER();
        const QString dir = qEnvironmentVariable("STELMAR_TEST_SERVER_DIR");
        m_path = dir + "/rental-invoices-" + QUuid::createUuid().toString(QUuid::Id128) + ".fdb";
        db::Attachment att = db::createDatabase(serverParams(m_path));
        db::Transaction tr(att);
        test::RentalFixture f(tr);
        const int rate = f.rate("23", QStringLiteral("A"));
        m_list = f.priceList(QStringLiteral("DOBOWY"), f.unit(QStringLiteral("DOBA")), rate);
        m_party = f.f.person(QStringLiteral("BUDEX"));
        m_tool = f.tool(QStringLiteral("RUSZTOWANIE"), "100000");
        tr.commit();
    }

    void cleanup()
    {
        if (m_path.isEmpty())
            return;
        try {
            db::Attachment::connect(serverParams(m_path)).dropDatabase();
        } catch (const db::DbError&) {
        }
    }

    // Two processes, 150 rentals and invoices each, on one tool and one series: the invoices are
    // numbered 1 to 300, each document line holds the 3 pieces of its invoice line, the stored stock
    // is what the lines leave, and the database check finds nothing.
    void twoProcessesInvoiceRentalsOfOneTool()
    {
        constexpr int kEach = 150;
        const QString args =
            QString("%1 %2 %3 %4 %5").arg(m_path).arg(m_tool).arg(m_party).arg(m_list).arg(kEach);
        QProcess* a = test::startWorker(this, "STELMAR_RENTAL_INVOICE_WORKER", args);
        QProcess* b = test::startWorker(this, "STELMAR_RENTAL_INVOICE_WORKER", args);
        for (QProcess* p : {a, b}) {
            QVERIFY(p->waitForFinished(600000));
            QVERIFY2(p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0,
                     p->readAllStandardError().constData());
        }
        const auto saved = savedLines(a->readAllStandardOutput()) + savedLines(b->readAllStandardOutput());
        QCOMPARE(saved.size(), 2 * kEach);
        QSet<int> numbers;
        for (const auto& [key, number] : saved)
            numbers.insert(number);
        QCOMPARE(numbers.size(), 2 * kEach);
        for (int n = 1; n <= 2 * kEach; ++n)
            QVERIFY(numbers.contains(n));

        db::Attachment att = db::Attachment::connect(serverParams(m_path));
        db::TransactionOptions snapshot;
        snapshot.isolation = db::TransactionOptions::Isolation::Snapshot;
        db::Transaction tr(att, snapshot);
        const auto scalar = [&tr](const QString& sql) {
            db::Statement st(tr, sql);
            st.execute();
            return st.next() ? st.value(0) : QVariant();
        };
        QCOMPARE(
            scalar("SELECT COUNT(*) FROM FA_PO P JOIN WYDP W ON W.WYDP_PK = P.WYDP_PK WHERE P.ROZCHOD = 3 "
                   "AND W.ROZCHOD = 3")
                .toInt(),
            2 * kEach);
        QCOMPARE(scalar(QString("SELECT CAST(STAN_AKT AS INTEGER) FROM NARZ WHERE NARZ_PK = %1").arg(m_tool))
                     .toInt(),
                 100000 - 3 * 2 * kEach);
        const QStringList faults = db::checkDatabase(tr);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("STELMAR_RENTAL_INVOICE_WORKER")) {
        QCoreApplication app(argc, argv);
        return workerMain();
    }
    QCoreApplication app(argc, argv);
    TestRentalInvoiceReliability t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_rentalinvoicereliability.moc"

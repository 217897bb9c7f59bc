// stelmar-admin paragon BAZA WYD_PK as a process: a saved rental document's receipt sent to a
// printer simulator named by the workstation file, the messages on stderr and the exit code.

#include "core/rental/fiscalreceipt.h"
#include "support/fiscalprinterfixture.h"
#include "support/rentalfixture.h"
#include "support/testdatabase.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

using namespace stelmar;
namespace text = stelmar::rental::receipttext;

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run paragon(const QString& database, const QString& wydPk, const QString& workstationFile)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("STELMAR_STANOWISKO_INI"), workstationFile);
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("STELMAR_BIN_DIR") + QStringLiteral("/stelmar-admin"),
            {QStringLiteral("paragon"), database, wydPk});
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestParagonCommand : public QObject
{
    Q_OBJECT

private slots:
    void sendsTheSavedRental()
    {
        test::TestDatabase db;
        int wyd = 0;
        int draft = 0;
        int empty = 0;
        {
            test::RentalFixture r(db.transaction());
            const int list =
                r.priceList(QStringLiteral("DOBOWY"), r.unit(QStringLiteral("DOBA")), r.rate("23", "A"));
            const int party = r.f.person(QStringLiteral("BUDEX"));
            const int drill = r.tool(QStringLiteral("WIERTARKA"));
            wyd = r.rental(party, {{drill, "2", "3", "10", list}, {drill, "1", "5", "4", list}});
            draft = r.rental(party, {{drill, "1", "1", "10", list}}, false);
            empty = r.rental(party, {{drill, "1", "2", "10", list}, {drill, "1", "0", "10", list}});
            db.transaction().commit();
        }
        const QString database = db.path();
        db.close(); // the program opens the file itself

        test::FiscalPrinterSimulator printer;
        QVERIFY(printer.start());
        Run run = paragon(database, QString::number(wyd), printer.workstationFile());
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(
            run.out.trimmed(),
            QStringLiteral("Paragon wydrukowany na %1: pozycji 2, suma 98.40 zł.").arg(printer.portPath()));
        QCOMPARE(printer.sequences(), (QList<int>{32, 6, 6, 7, 36}));
        QCOMPARE(printer.frames().first(), test::expectedFiscalFrame(32, 1, QByteArray::fromHex("70260000")));

        // Refusals: a message on stderr, exit code 1, nothing sent.
        const int sent = int(printer.frames().size());
        run = paragon(database, QString::number(empty), printer.workstationFile());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.err.trimmed(), QString::fromUtf8(text::kQuantityNotPositive));
        run = paragon(database, QString::number(draft), printer.workstationFile());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains(QStringLiteral("zapisanej umowy wynajmu")), qPrintable(run.err));
        run = paragon(database, QStringLiteral("x"), printer.workstationFile());
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(printer.frames().size(), sent);

        // The printer refusing the opening: its message and the link's reason.
        QVERIFY(printer.start({"nak:9"}));
        run = paragon(database, QString::number(wyd), printer.workstationFile());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith(QString::fromUtf8(text::kOpeningRefused) + u'\n'), qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("sekwencja 32: drukarka odpowiedziała NAK (błąd 9)")),
                 qPrintable(run.err));

        // No printer at the port.
        const QString ini = printer.workstationFile();
        printer.stop();
        run = paragon(database, QString::number(wyd), ini);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.startsWith(QString::fromUtf8(text::kPortNotOpened) + u'\n'), qPrintable(run.err));
    }
};

QTEST_GUILESS_MAIN(TestParagonCommand)
#include "tst_paragoncommand.moc"

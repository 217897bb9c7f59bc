#include "db/app/databasecheck.h"
#include "db/app/stockrecalculation.h"
#include "db/firebird/dberror.h"
#include "support/linefixture.h"
#include "support/testdatabase.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace stelmar;
using test::dec;
using test::LineFixture;

namespace {

// A small crib in which everything agrees: two warehouses, a receipt of two tools, two numbered
// issues, a transfer of one tool into the other warehouse (MM- and its MM+), stock recalculated.
struct Crib
{
    QMap<QString, int> keys; // named keys the planted faults refer to

    explicit Crib(db::Transaction& tr)
    {
        LineFixture fx(tr);
        fx.addWarehouse(2, 2);
        fx.addTool(1001, 1, "WIERTŁO");
        fx.addTool(1002, 1, "FREZ");
        fx.addTool(2001, 2, "WIERTŁO", dec("10"), 1001);
        const int p = fx.addHeader("P", 1, QDate(2010, 3, 1), {}, 1);
        keys["A"] = fx.addReceiptLine(p, 1001, dec("10"));
        keys["B"] = fx.addReceiptLine(p, 1002, dec("5"));
        keys["ISSUE"] =
            fx.addLine(fx.addHeader("W", 1, QDate(2010, 3, 2), {}, 1), 1001, {}, dec("2"), keys["A"]);
        keys["W2"] = fx.addHeader("W", 1, QDate(2010, 3, 3), {}, 2);
        fx.addLine(keys["W2"], 1002, {}, dec("1"), keys["B"]);
        const int out = keys["OUT"] = fx.addHeader("MM-", 1, QDate(2010, 3, 4), {}, 1);
        const int in = keys["IN"] = fx.addHeader("MM+", 2, QDate(2010, 3, 4), out, 1);
        fx.exec("UPDATE WYD SET WYD_LINK_PK = ? WHERE WYD_PK = ?", {in, out});
        keys["MINUS"] = fx.addLine(out, 1001, {}, dec("3"), keys["A"]);
        keys["PLUS"] = fx.addLine(in, 2001, dec("3"), {}, keys["A"], keys["MINUS"]);
        db::recalculateStock(tr, QDate(2010, 3, 5));
        tr.commit();
    }

    // Works on a copy, for SQL and expected report lines alike. A name in braces that is not among
    // the keys stays in the text as it is.
    QString fill(QString sql) const
    {
        for (auto it = keys.begin(); it != keys.end(); ++it)
            sql.replace(QLatin1Char('{') + it.key() + QLatin1Char('}'), QString::number(it.value()));
        return sql;
    }
};

// STELMAR_BIN_DIR has to name the directory of the built programs.
QString adminProgram()
{
    return qEnvironmentVariable("STELMAR_BIN_DIR") + QStringLiteral("/stelmar-admin");
}

} // namespace

class TestDatabaseCheck : public QObject
{
    Q_OBJECT

private slots:
    void consistentCribHasNoDiscrepancies()
    {
        test::TestDatabase db;
        Crib crib(db.transaction());
        const QStringList found = db::checkDatabase(db.transaction());
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void plantedDiscrepancyIsReported_data()
    {
        QTest::addColumn<QStringList>("plant");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected"); // a line of the report ({NAME} is a key of the crib)

        QTest::newRow("card stock") << QStringList{"UPDATE NARZ SET STAN_AKT = 99 WHERE NARZ_PK = 1002"} << 1
                                    << "Kartoteka 1002: STAN_AKT 99.000, suma pozycji 4.000";
        // Lot B already has a balance of 4, so the added row makes 5.5: rows of one lot are
        // summed. The card stock is untouched, hence one finding.
        QTest::newRow("lot balance")
            << QStringList{"INSERT INTO NARZ_PARTIE_STAN VALUES (1002, {B}, 1.5)"} << 1
            << "Partia {B} kartoteki 1002: stan partii 5.500, suma pozycji partii 4.000";
        QTest::newRow("balance of a lot without lines")
            << QStringList{"INSERT INTO NARZ_PARTIE_STAN VALUES (1002, NULL, 2)"} << 1
            << "Partia (bez partii) kartoteki 1002: stan partii 2.000, suma pozycji partii 0.000";
        QTest::newRow("lot missing")
            << QStringList{"UPDATE WYDP SET WYDP_PK_ZAKUP = 999999 WHERE WYDP_PK = {ISSUE}"} << 1
            << "Pozycja {ISSUE}: partia 999999 nie istnieje";
        QTest::newRow("lot of another tool")
            << QStringList{"UPDATE WYDP SET WYDP_PK_ZAKUP = {B} WHERE WYDP_PK = {ISSUE}"} << 1
            << "Pozycja {ISSUE} (kartoteka 1001): partia {B} należy do innego narzędzia (kartoteka 1002)";
        // Two findings: without the link, the MM- line is also left with no line mirroring it. The
        // same holds for the next row.
        QTest::newRow("MM+ line mirrors nothing")
            << QStringList{"UPDATE WYDP SET WYDP_LINK_PK = NULL WHERE WYDP_PK = {PLUS}"} << 2
            << "Pozycja {PLUS} dokumentu MM+ {IN}: nie odzwierciedla żadnej pozycji MM-";
        QTest::newRow("MM+ line mirrors a line that is gone")
            << QStringList{"UPDATE WYDP SET WYDP_LINK_PK = 999999 WHERE WYDP_PK = {PLUS}"} << 2
            << "Pozycja {PLUS} dokumentu MM+ {IN}: brak pozycji MM- 999999, którą odzwierciedla";
        QTest::newRow("MM+ quantity")
            << QStringList{"UPDATE WYDP SET PRZYCHOD = 4 WHERE WYDP_PK = {PLUS}"} << 2
            << "Pozycja {PLUS} dokumentu MM+ {IN}: ilość 4.000, a na pozycji MM- 3.000";
        QTest::newRow("MM+ lot") << QStringList{"UPDATE WYDP SET WYDP_PK_ZAKUP = NULL WHERE WYDP_PK = {PLUS}"}
                                 << 1 << "Pozycja {PLUS} dokumentu MM+ {IN}: inna partia niż na pozycji MM-";
        QTest::newRow("MM- line not mirrored")
            << QStringList{"DELETE FROM WYDP WHERE WYDP_PK = {PLUS}"} << 1
            << "Pozycja {MINUS} dokumentu MM- {OUT}: odzwierciedlona 0 razy w "
               "dokumencie MM+ {IN}";
        // The index has to be switched off first, or the repeated number would be refused. The
        // second W issue then takes number 1 from the first. The expected text stops before the
        // document keys, since only the beginning of a line is compared.
        QTest::newRow("number repeated in its series")
            << QStringList{"ALTER INDEX WYD_IDX_NR_UNQ INACTIVE",
                           "UPDATE WYD SET DOKUMENT = 1 WHERE WYD_PK = {W2}"}
            << 1 << "Numer 1 serii W roku 2010 magazynu 1 nadany 2 razy (dokumenty";
    }

    // A card below 0 is reported while the site forbids issuing below stock, and only then.
    void negativeStockReported_data()
    {
        QTest::addColumn<QString>("belowStock");
        QTest::addColumn<int>("count");
        QTest::newRow("forbidden") << "N" << 1;
        QTest::newRow("allowed") << "T" << 0;
    }

    void negativeStockReported()
    {
        QFETCH(QString, belowStock);
        QFETCH(int, count);
        test::TestDatabase db;
        Crib crib(db.transaction());
        LineFixture fx(db.transaction());
        fx.exec("UPDATE FIRMY SET WYDAJ_PONIZEJ_STANOW = ?", {belowStock});
        // Two more FREZ than the 4 in stock, the card's stored stock kept in step.
        fx.addLine(crib.keys["W2"], 1002, {}, dec("6"), crib.keys["B"]);
        fx.exec("UPDATE NARZ SET STAN_AKT = -2 WHERE NARZ_PK = 1002");
        db.transaction().commit();
        const QStringList found = db::checkDatabase(db.transaction());
        QCOMPARE(found.size(), count);
        if (count)
            QCOMPARE(found.first(), QStringLiteral("Kartoteka 1002: stan -2.000 poniżej zera, choć wydawanie "
                                                   "poniżej stanów jest wyłączone"));
    }

    // A purchase lot below 0 is reported while the site forbids issuing below stock and keeps value
    // records, also when the card's total is not below 0; only then.
    void negativeLotReported_data()
    {
        QTest::addColumn<QString>("belowStock");
        QTest::addColumn<QString>("valueRecords");
        QTest::addColumn<int>("count");
        QTest::newRow("forbidden, value records") << "N"
                                                  << "T" << 1;
        QTest::newRow("allowed") << "T"
                                 << "T" << 0;
        QTest::newRow("no value records") << "N"
                                          << "N" << 0;
    }

    void negativeLotReported()
    {
        QFETCH(QString, belowStock);
        QFETCH(QString, valueRecords);
        QFETCH(int, count);
        test::TestDatabase db;
        Crib crib(db.transaction());
        LineFixture fx(db.transaction());
        fx.exec("UPDATE FIRMY SET WYDAJ_PONIZEJ_STANOW = ?, EWIDENCAJA_WARTOSCIOWA = ?",
                {belowStock, valueRecords});
        // Lot A holds 5 of WIERTŁO; 6 are issued from it while a new lot of 10 comes in: the card holds
        // 9, lot A -1.
        fx.addLine(crib.keys["W2"], 1001, {}, dec("6"), crib.keys["A"]);
        fx.addReceiptLine(fx.addHeader("P", 1, QDate(2010, 3, 6), {}, 2), 1001, dec("10"));
        fx.exec("UPDATE NARZ SET STAN_AKT = 9 WHERE NARZ_PK = 1001");
        db.transaction().commit();
        const QStringList found = db::checkDatabase(db.transaction());
        QCOMPARE(found.size(), count);
        if (count)
            QCOMPARE(found.first(), crib.fill("Kartoteka 1001, partia {A}: stan -1.000 poniżej zera, choć "
                                              "wydawanie poniżej stanów jest wyłączone"));
    }

    // A database of an older schema is not checked column by column ("Column unknown"): the check
    // says that it needs the upgrade first.
    void olderSchemaNeedsTheUpgrade()
    {
        QTemporaryDir dir;
        const db::ConnectionParams old = test::createVersion2Database(dir.filePath("stara.fdb"));
        {
            db::Attachment att = db::Attachment::connect(old);
            db::Transaction tr(att);
            try {
                db::checkDatabase(tr);
                QFAIL("an older database was checked");
            } catch (const db::DbError& e) {
                QVERIFY2(
                    e.message().startsWith("Baza danych jest w wersji 2, a sprawdzenie wymaga wersji 96. "
                                           "Najpierw zaktualizuj bazę"),
                    qPrintable(e.message()));
            }
        }
        QProcess p;
        p.start(adminProgram(), {"check", old.path});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains("sprawdzenie wymaga wersji 96") && !err.contains("Column unknown"),
                 qPrintable(err));
    }

    void plantedDiscrepancyIsReported()
    {
        QFETCH(QStringList, plant);
        QFETCH(int, count);
        QFETCH(QString, expected);
        test::TestDatabase db;
        Crib crib(db.transaction());
        QCOMPARE(crib.keys.value("W2"), 3); // the document keys the expected lines name
        for (const QString& sql : plant) {
            LineFixture(db.transaction()).exec(crib.fill(sql));
            db.transaction().commit();
        }
        const QStringList found = db::checkDatabase(db.transaction());
        QCOMPARE(found.size(), count);
        const QString line = crib.fill(expected);
        QVERIFY2(
            std::any_of(found.begin(), found.end(), [&](const QString& f) { return f.startsWith(line); }),
            qPrintable(found.join(u'\n')));
    }

    void adminCommandPrintsAndExits()
    {
        test::TestDatabase db;
        Crib crib(db.transaction());
        const QString path = db.path();
        db.close();
        auto run = [&](int& code) {
            QProcess p;
            p.start(adminProgram(), {"check", path});
            if (!p.waitForFinished(60000))
                return QString("(did not finish)");
            code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
            return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
        };
        int code = -1;
        QString output = run(code);
        QCOMPARE(output, QString("Niezgodności: 0\n"));
        QCOMPARE(code, 0);

        {
            db::Attachment att = db::Attachment::connect(db.params());
            db::Transaction tr(att);
            LineFixture(tr).exec("UPDATE NARZ SET STAN_AKT = 7 WHERE NARZ_PK IN (1001, 1002)");
            tr.commit();
        }
        output = run(code);
        QCOMPARE(output, QString("Kartoteka 1001: STAN_AKT 7.000, suma pozycji 5.000\n"
                                 "Kartoteka 1002: STAN_AKT 7.000, suma pozycji 4.000\n"
                                 "Niezgodności: 2\n"));
        QCOMPARE(code, 1);
    }
};

QTEST_GUILESS_MAIN(TestDatabaseCheck)
#include "tst_databasecheck.moc"

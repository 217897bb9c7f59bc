// stelmar-admin's data exchange commands, run as a process against a database another process (this
// test) has open.

#include "core/exchange/collectormodel.h"
#include "db/exchange/collectorexport.h"
#include "db/firebird/statement.h"
#include "support/dbffixtures.h"
#include "support/documentfixture.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace stelmar;

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

Run admin(const QStringList& args, const QString& workingDirectory = {})
{
    QProcess p;
    if (!workingDirectory.isEmpty())
        p.setWorkingDirectory(workingDirectory);
    p.start(qEnvironmentVariable("STELMAR_BIN_DIR") + QStringLiteral("/stelmar-admin"), args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {-2, {}, QStringLiteral("timeout")};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

class TestExchangeCommands : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_files;
    std::unique_ptr<test::TestDatabase> m_db;

    QString file(const char* name) const { return QDir(m_files.path()).filePath(QString::fromLatin1(name)); }
    int committedCount(const QString& sql)
    {
        return m_db->committedValue(sql).value_or(QVariant(-1)).toInt();
    }

private slots:
    void initTestCase()
    {
        const QString problem = test::makeDbfFixtures(m_files.path());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    void init() { m_db = std::make_unique<test::TestDatabase>(); }
    void cleanup() { m_db.reset(); }

    void importGmm()
    {
        Run r = admin({"import-gmm", m_db->path(), file("ki_i.dbf")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out.trimmed(),
                 QStringLiteral("Zaimportowano 3 rekordów (pominięto: 1 usuniętych, 1 bez SIM)."));
        QCOMPARE(committedCount("SELECT COUNT(*) FROM KI"), 2);
        r = admin({"import-gmm", m_db->path(), file("ki_i_bledy.dbf")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Rekord 2: SIM „123456789012” ma więcej niż 10 znaków")),
                 qPrintable(r.err));
        QVERIFY(r.err.contains(QStringLiteral("Nic nie zaimportowano.")));
    }

    // A staging table with rows is added to only when asked; the code page comes from konfig.ini of
    // the current directory.
    void importStaging()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(file("kartot.dbf"), QDir(dir.path()).filePath("KARTOT.DBF")));
        Run r = admin({"import-dbf", m_db->path(), dir.path(), "kartot"});
        QCOMPARE(r.exitCode, 0);
        r = admin({"import-dbf", m_db->path(), dir.path(), "kartot"});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Tabela KARTOT zawiera już 3 wierszy")), qPrintable(r.err));
        r = admin({"import-dbf", m_db->path(), dir.path(), "kartot", "--dopisz"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(committedCount("SELECT COUNT(*) FROM KARTOT"), 6);

        QTemporaryDir work;
        QVERIFY(QFile::copy(file("cp852_bez_strony.dbf"), QDir(work.path()).filePath("ki_i.dbf")));
        QFile konfig(QDir(work.path()).filePath("konfig.ini"));
        QVERIFY(konfig.open(QIODevice::WriteOnly));
        konfig.write("[IMPORT]\r\nSTRONA_KODOWA=CP852\r\n");
        konfig.close();
        r = admin({"import-gmm", m_db->path(), "ki_i.dbf"}, work.path());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(m_db->committedValue("SELECT NAZWA FROM KI")->toString(), QStringLiteral("ŻÓŁTA ŚRUBA Ą Ć"));
        QCOMPARE(admin({"import-dbf", m_db->path(), dir.path(), "kartotka"}).exitCode, 2);
    }

    // The bytes "Wyślij" writes, for the model of the parameters or the one given.
    void collectorExport()
    {
        {
            test::DocumentFixture fx(m_db->transaction());
            const int key = fx.tool(1, "WIERTŁO");
            db::Statement st(m_db->transaction(),
                             "UPDATE NARZ SET BARCODE = 'Ab-590123456789' WHERE NARZ_PK = :K");
            st.bind("K", key);
            st.execute();
            m_db->transaction().commit();
        }
        const QString out = file("eksport.txt");
        Run r = admin({"kolektor-eksport", m_db->path(), "1", out});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Nie wybrano modelu kolektora")), qPrintable(r.err));
        r = admin({"kolektor-eksport", m_db->path(), "1", out, "--model", "Bitatek IT-7000"});
        QCOMPARE(r.exitCode, 0);
        QFile f(out);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("WIERT\xA3O ;ab-590123456789\r\n"));
        QCOMPARE(f.readAll(), QByteArray());
        f.close();
        db::Statement(m_db->transaction(), "UPDATE FIRMY SET KOLEKTOR_DANYCH = 'mobilny magazynier'")
            .execute();
        m_db->transaction().commit();
        r = admin({"kolektor-eksport", m_db->path(), "1", out});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), db::exchange::collectorExportBytes(
                                  m_db->transaction(), 1, exchange::CollectorModel::MobileStorekeeper));
    }

    // The review as tab-separated text; nothing is saved.
    void collectorCheck()
    {
        int issue = 0;
        {
            test::DocumentFixture fx(m_db->transaction());
            const int drill = fx.tool(1, "WIERTŁO");
            db::Statement st(m_db->transaction(),
                             "UPDATE NARZ SET BARCODE = 'W1', INDEKS = 'W-001' WHERE NARZ_PK = :K");
            st.bind("K", drill);
            st.execute();
            fx.receipt(1, drill, "4", "10", QDate(2010, 2, 1));
            issue = fx.draft("WYDANIE", 1, fx.person("KOWALSKI"), QDate(2010, 3, 1));
            m_db->transaction().commit();
        }
        QFile readings(file("odczyty.txt"));
        QVERIFY(readings.open(QIODevice::WriteOnly));
        readings.write("w1,3\r\nNIE-MA\r\n");
        readings.close();
        Run r = admin({"kolektor-sprawdz", m_db->path(), QString::number(issue), readings.fileName()});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.out.split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{"Kod kreskowy\tOdczytów\tIndeks\tNazwa\tIlość\tDostępne\tUwagi\tZapisać",
                              "W1\t1\tW-001\tWIERTŁO\t3\t4\tDo zapisu\ttak",
                              "NIE-MA\t1\t\t\t1\t\tNieznany kod\tnie"}));
        QVERIFY2(r.err.contains(QStringLiteral("Odczyty z uwagami: 1 z 2.")), qPrintable(r.err));
        QCOMPARE(committedCount("SELECT COUNT(*) FROM IMPORT_KOLEKTOR"), 0);
        QCOMPARE(committedCount(QString("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(issue)), 0);
        r = admin({"kolektor-sprawdz", m_db->path(), "999999", readings.fileName()});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("nagłówek")), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TestExchangeCommands)
#include "tst_exchangecommands.moc"

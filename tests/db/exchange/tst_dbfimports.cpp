#include "db/exchange/dbfimports.h"
#include "db/firebird/statement.h"
#include "support/dbffixtures.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace stelmar;
using namespace stelmar::db::exchange;
using stelmar::exchange::CodePage;
using stelmar::exchange::DbfCodePageRule;

namespace {

QStringList rows(db::Transaction& tr, const QString& sql)
{
    db::Statement st(tr, sql);
    st.execute();
    QStringList out;
    while (st.next()) {
        QStringList fields;
        for (int c = 0; c < st.columnCount(); ++c) {
            const QVariant v = st.value(c);
            fields << (v.isNull() ? QStringLiteral("NULL")
                       : v.canConvert<Decimal>() && v.userType() == qMetaTypeId<Decimal>()
                           ? v.value<Decimal>().toString()
                       : v.userType() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate)
                                                          : v.toString());
        }
        out << fields.join(u'|');
    }
    return out;
}

} // namespace

class TestDbfImports : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_files;
    std::unique_ptr<test::TestDatabase> m_db;

    QString file(const char* name) const { return QDir(m_files.path()).filePath(QString::fromLatin1(name)); }
    QStringList committed(const QString& sql)
    {
        db::Attachment other = m_db->connectAgain();
        db::Transaction tr(other);
        return rows(tr, sql);
    }
    // A folder holding only the named files of the fixtures, under the names given.
    QString folderWith(QTemporaryDir& dir, const QList<std::pair<const char*, const char*>>& files)
    {
        for (const auto& [from, to] : files)
            QFile::copy(file(from), QDir(dir.path()).filePath(QString::fromLatin1(to)));
        return dir.path();
    }

private slots:
    void initTestCase()
    {
        const QString problem = test::makeDbfFixtures(m_files.path());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    void init() { m_db = std::make_unique<test::TestDatabase>(); }
    void cleanup() { m_db.reset(); }

    void simGroups_data()
    {
        QTest::addColumn<QString>("sim");
        QTest::addColumn<QString>("grouped");
        QTest::newRow("ten") << "1234567890"
                             << "123-456-7890";
        QTest::newRow("five") << "12345"
                              << "123-45-";
        QTest::newRow("three") << "123"
                               << "123--";
        QTest::newRow("seven") << "1234567"
                               << "123-456-7";
    }
    void simGroups()
    {
        QFETCH(QString, sim);
        QFETCH(QString, grouped);
        QCOMPARE(regroupSim(sim), grouped);
    }

    // NAZWA_PEL becomes the name, the SIM is regrouped, an empty SIM and deleted records are passed
    // over and counted, the same SIM twice keeps the last record; committed on its own.
    void gmm()
    {
        db::Transaction& trMain = m_db->transaction();
        db::Statement(trMain, "INSERT INTO KI (SIM, NAZWA, JM) VALUES ('123-45-', 'STARA NAZWA', 'kg')")
            .execute();
        trMain.commit();
        db::Statement(trMain, "UPDATE FIRMY SET NAZWA = 'NIEZATWIERDZONE'").execute(); // a screen's open work
        const DbfImportOutcome o = importGmm(m_db->attachment(), file("ki_i.dbf"), {});
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(o.message, QStringLiteral("Zaimportowano 3 rekordów (pominięto: 1 usuniętych, 1 bez SIM)."));
        QCOMPARE(
            committed("SELECT SIM, NAZWA, JM FROM KI ORDER BY SIM"),
            (QStringList{"123-45-|Młotek ślusarski 500 g|szt", "123-456-7890|WIERTŁO KRĘTE FI 5,5|szt"}));
        // trMain's own work was neither committed nor lost.
        QCOMPARE(committed("SELECT COUNT(*) FROM FIRMY WHERE NAZWA = 'NIEZATWIERDZONE'"), QStringList{"0"});
        QCOMPARE(rows(trMain, "SELECT COUNT(*) FROM FIRMY WHERE NAZWA = 'NIEZATWIERDZONE'"),
                 QStringList{"1"});
        // The index of the table it filled plans with its real selectivity.
        QCOMPARE(committed("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'KI_IDX1' "
                           "AND RDB$STATISTICS > 0"),
                 QStringList{"1"});
    }

    void gmmBadRecords_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("SIM, name, unit")
            << "ki_i_bledy.dbf"
            << QStringList{"Rekord 2: SIM „123456789012” ma więcej niż 10 znaków",
                           "Rekord 3: pole NAZWA_PEL: tekst ma 101 znaków, a zmieści się 100",
                           "Rekord 4: pole JM: tekst ma 11 znaków, a zmieści się 10",
                           "Nic nie zaimportowano."};
        QStringList first20;
        for (int i = 1; i <= 20; ++i)
            first20 << QString("Rekord %1: SIM „1234567890%2” ma więcej niż 10 znaków")
                           .arg(i)
                           .arg(i - 1, 2, 10, QLatin1Char('0'));
        QTest::newRow("25 bad records, 20 listed")
            << "ki_i_25.dbf"
            << first20 + QStringList{"… i 5 dalszych błędnych rekordów.", "Nic nie zaimportowano."};
        QTest::newRow("truncated file")
            << "uciety.dbf"
            << QStringList{
                   QString("Plik %1: plik jest ucięty: nagłówek zapowiada 5 rekordów (%2 bajtów), plik ma %3 "
                           "bajtów.")
                       .arg(QDir(m_files.path()).filePath("uciety.dbf"))
                       .arg(QFileInfo(file("ki_i.dbf")).size() - 1)
                       .arg(QFileInfo(file("uciety.dbf")).size()),
                   "Nic nie zaimportowano."};
        QTest::newRow("CP852 box character")
            << "cp852_ramka.dbf"
            << QStringList{
                   "Rekord 1: pole NAZWA_PEL: Tekst zawiera znaki, których baza danych nie może zapisać: ╬",
                   "Nic nie zaimportowano."};
    }
    void gmmBadRecords()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, lines);
        const DbfImportOutcome o = importGmm(m_db->attachment(), file(name.toLatin1().constData()), {});
        QVERIFY(!o.ok);
        QCOMPARE(o.message.split(u'\n'), lines);
        QCOMPARE(committed("SELECT COUNT(*) FROM KI"), QStringList{"0"});
    }

    // One Polish name under each code page reaches the index as it was meant.
    void gmmCodePages_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("fallback");
        for (const char* n : {"cp852.dbf", "cp852_23.dbf", "cp852_1f.dbf", "mazovia.dbf"})
            QTest::newRow(n) << n << int(CodePage::Windows1250);
        QTest::newRow("no byte, setting CP852") << "cp852_bez_strony.dbf" << int(CodePage::Cp852);
    }
    void gmmCodePages()
    {
        QFETCH(QString, name);
        QFETCH(int, fallback);
        const DbfCodePageRule rule{CodePage(fallback), false, {}};
        const DbfImportOutcome o = importGmm(m_db->attachment(), file(name.toLatin1().constData()), rule);
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(committed("SELECT NAZWA FROM KI"), QStringList{"ŻÓŁTA ŚRUBA Ą Ć"});
    }

    // The staging tables: text in upper case with Polish letters, numbers exact, dates; rows added.
    void staging()
    {
        QTemporaryDir dir;
        const QString folder = folderWith(dir, {{"kartot.dbf", "KARTOT.DBF"}, {"stanyk.dbf", "Stanyk.dbf"}});
        DbfImportOutcome o = importStaging(m_db->attachment(), folder, StagingTable::Kartot, {});
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(o.message, QStringLiteral("Zaimportowano 3 rekordów (pominięto: 1 usuniętych)."));
        QCOMPARE(committed("SELECT INDEKS, NAZWA, WYMIAR, JM, ILOSC FROM KARTOT ORDER BY KARTOT_PK"),
                 (QStringList{"W-001|WIERTŁO KRĘTE|FI 5,5|szt|12.500", "M-002|MŁOTEK|500 G|szt|3.000",
                              "P-004|PUSTA ILOŚĆ||szt|NULL"}));
        o = importStaging(m_db->attachment(), folder, StagingTable::Stanyk, {});
        QVERIFY2(o.ok, qPrintable(o.message));
        QCOMPARE(committed("SELECT NAZWISKO, LP, NAZWA, DATA, ILOSC, WYMIAR, INDEKS, JM FROM STANYK "
                           "ORDER BY STANYK_PK"),
                 (QStringList{"KOWALSKI JAN|A1|WIERTŁO|2010-03-01|2.500|fi 5|W-001|szt",
                              "NOWAK EWA|2|KLUCZ PŁASKI|NULL|1.000|13|K-013|szt"}));
        // A second run adds the rows again; the screen asks first.
        QCOMPARE(stagingRowCount(m_db->transaction(), StagingTable::Kartot), 3);
        QCOMPARE(stagingAppendQuestion(StagingTable::Kartot, 3),
                 QStringLiteral("Tabela KARTOT zawiera już 3 wierszy. Dopisać mimo to?"));
        QVERIFY(importStaging(m_db->attachment(), folder, StagingTable::Kartot, {}).ok);
        QCOMPARE(committed("SELECT COUNT(*) FROM KARTOT"), QStringList{"6"});
    }

    void stagingRefused_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("table");
        QTest::addColumn<QString>("message");
        QTest::newRow("no file") << "" << int(StagingTable::Kartot) << "nie ma pliku kartot.dbf";
        QTest::newRow("not a number") << "kartot_liczba.dbf" << int(StagingTable::Kartot)
                                      << "Rekord 2: pole ILOSC_N: „12a.000” nie jest liczbą";
        QTest::newRow("not a date") << "stanyk_data.dbf" << int(StagingTable::Stanyk)
                                    << "Rekord 1: pole DATA: „20101340” nie jest datą";
    }
    void stagingRefused()
    {
        QFETCH(QString, source);
        QFETCH(int, table);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QByteArray from = source.toLatin1();
        const char* to = StagingTable(table) == StagingTable::Kartot ? "kartot.dbf" : "stanyk.dbf";
        const QString folder = source.isEmpty() ? dir.path() : folderWith(dir, {{from.constData(), to}});
        const DbfImportOutcome o = importStaging(m_db->attachment(), folder, StagingTable(table), {});
        QVERIFY(!o.ok);
        QVERIFY2(o.message.contains(message), qPrintable(o.message));
        QVERIFY(o.message.endsWith(QStringLiteral("Nic nie zaimportowano.")));
        QCOMPARE(
            committed(
                "SELECT (SELECT COUNT(*) FROM KARTOT) + (SELECT COUNT(*) FROM STANYK) FROM RDB$DATABASE"),
            QStringList{"0"});
    }

    // A database error in the middle undoes the rows written before it.
    void failingWriteLeavesNothing()
    {
        m_db->transaction().commit();
        {
            db::Transaction ddl(m_db->attachment());
            db::Statement(ddl, "CREATE EXCEPTION E_TEST_IMPORTU 'odmowa'").execute();
            ddl.commit();
        }
        {
            db::Transaction ddl(m_db->attachment());
            db::Statement(ddl, "CREATE TRIGGER KARTOT_TEST FOR KARTOT BEFORE INSERT AS BEGIN "
                               "IF (NEW.INDEKS = 'M-002') THEN EXCEPTION E_TEST_IMPORTU; END")
                .execute();
            ddl.commit();
        }
        QTemporaryDir dir;
        const QString folder = folderWith(dir, {{"kartot.dbf", "kartot.dbf"}});
        const DbfImportOutcome o = importStaging(m_db->attachment(), folder, StagingTable::Kartot, {});
        QVERIFY(!o.ok);
        QVERIFY2(o.message.startsWith(QStringLiteral("Rekord 2: baza danych odmówiła zapisu")),
                 qPrintable(o.message));
        QVERIFY2(o.message.contains(QStringLiteral("odmowa")), qPrintable(o.message));
        QVERIFY(o.message.endsWith(QStringLiteral("Nic nie zaimportowano.")));
        QCOMPARE(committed("SELECT COUNT(*) FROM KARTOT"), QStringList{"0"});
    }
};

QTEST_GUILESS_MAIN(TestDbfImports)
#include "tst_dbfimports.moc"

#include "core/exchange/collectormodel.h"
#include "db/exchange/collectorexport.h"
#include "db/firebird/statement.h"
#include "support/documentfixture.h"
#include "support/testdatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>

using namespace stelmar;
using namespace stelmar::db::exchange;
using stelmar::exchange::CollectorModel;
using stelmar::exchange::ExportFormat;
using stelmar::test::DocumentFixture;

namespace {

const QDate kMarch(2010, 3, 1);

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<brak pliku>");
}

} // namespace

class TestCollectorExport : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<test::TestDatabase> m_db;
    std::unique_ptr<DocumentFixture> m_fx;

    db::Transaction& tr() { return m_db->transaction(); }
    void exec(const QString& sql, const QVariantList& values = {})
    {
        db::Statement st(tr(), sql);
        for (int i = 0; i < values.size(); ++i)
            st.bind(i, values[i]);
        st.execute();
    }
    int tool(int magPk, const QString& name, const QVariant& barcode, const QVariant& liquidated = "N",
             const QString& opis = {})
    {
        const int key = m_fx->tool(magPk, name);
        exec(
            "UPDATE NARZ SET BARCODE = ?, ZLIKWIDOWANE = ?, OPIS = ?, INDEKS = ?, STAN_AKT = 2, CENA = 1.005 "
            "WHERE NARZ_PK = ?",
            {barcode, liquidated, opis, QString("I%1").arg(key), key});
        return key;
    }
    int party(const QString& name, const QVariant& barcode, bool active = true)
    {
        const int key = m_fx->person(name);
        exec("UPDATE KONT SET BARCODE = ?, AKTYWNY = ? WHERE KONT_PK = ?",
             {barcode, active ? "T" : "N", key});
        return key;
    }

private slots:
    void init()
    {
        m_db = std::make_unique<test::TestDatabase>();
        m_fx = std::make_unique<DocumentFixture>(tr());
        m_fx->warehouse(2, 2);
    }
    void cleanup()
    {
        m_fx.reset();
        m_db.reset();
    }

    // The tools of the warehouse asked for: not liquidated (an empty flag is not liquidated), with a
    // barcode that is neither empty nor "0", by name and then key.
    void toolList()
    {
        tool(2, "WIERTŁO", "W2");
        tool(2, "ADAPTER", "A2", QVariant());
        tool(2, "ADAPTER", "A3");
        tool(2, "BRZESZCZOT", "B2", "T");
        tool(2, "CĘGI", "");
        tool(2, "DŁUTO", "0");
        tool(2, "ELEKTRODA", QVariant());
        tool(1, "FREZ", "F1");
        const QByteArray bytes = collectorExportBytes(tr(), 2, CollectorModel::Cipherlab);
        QCOMPARE(bytes,
                 QByteArray("ADAPTER ,A2,2,0,0,0\r\nADAPTER ,A3,2,0,0,0\r\nWIERT\xA3O ,W2,2,0,0,0\r\n"));
    }

    // The registers of the sectioned file, and what parties hold in warehouse 1 whatever warehouse
    // is exported: each group's own balance on issues, returns and rentals, zero groups left out.
    void sectionedRegisters()
    {
        const int place = m_fx->place("HALA A");
        const int place2 = m_fx->place("HALA B");
        exec("UPDATE MIEJSCE SET AKTYWNE = 'N' WHERE MIEJSCE_PK = ?", {place2});
        const int anna = party("ANNA", "P-1");
        const int bolek = party("BOLEK", "P-2");
        party("CEZARY", "0");
        party("DAREK", "P-4", false);
        const int noBadge = party("EWA", QVariant());
        exec("INSERT INTO OPER (OPER_PK, LOGIN, HASLO, AKTYWNY) VALUES (50, 'ZOSIA', 'sekret', 'T')");
        exec("INSERT INTO OPER (OPER_PK, LOGIN, HASLO, AKTYWNY) VALUES (51, 'ADAM', 'sekret', 'T')");
        exec("INSERT INTO OPER (OPER_PK, LOGIN, HASLO, AKTYWNY) VALUES (52, 'BEATA', 'sekret', 'N')");
        const int drill = tool(1, "WIERTŁO", "W1");
        const int gone = tool(1, "PIŁA", "S1", "T");
        const int assembled = tool(1, "ZESTAW", "Z1");
        exec("UPDATE NARZ SET SKLADANE = 'T' WHERE NARZ_PK = ?", {assembled});
        const int elsewhere = tool(2, "FREZ", "F2");
        tool(2, "KLUCZ", "K2");
        // Anna: 3 out, 1 back, a reservation that is no loan; Bolek: one piece, returned; each of
        // two people holding one piece of the same tool shows 1.
        const int out = m_fx->document("WYDANIE", 1, anna, kMarch, place);
        m_fx->line(out, drill, "0", "3");
        m_fx->line(out, gone, "0", "1");
        m_fx->line(out, assembled, "0", "1");
        const int back = m_fx->document("ZWROT", 1, anna, kMarch, place);
        m_fx->line(back, drill, "1", "0");
        const int reserved = m_fx->document("REZERWACJA", 1, anna, kMarch, place);
        m_fx->line(reserved, drill, "0", "5");
        const int rent = m_fx->document("WYNAJEM", 1, bolek, kMarch, place);
        m_fx->line(rent, drill, "0", "1");
        const int bolekOut = m_fx->document("WYDANIE", 1, bolek, kMarch, place2);
        m_fx->line(bolekOut, drill, "0", "1");
        const int bolekBack = m_fx->document("ZWROT", 1, bolek, kMarch, place2);
        m_fx->line(bolekBack, drill, "1", "0");
        const int ewaOut = m_fx->document("WYDANIE", 1, noBadge, kMarch, place);
        m_fx->line(ewaOut, drill, "0", "1");
        const int inTwo = m_fx->document("WYDANIE", 2, anna, kMarch, place);
        m_fx->line(inTwo, elsewhere, "0", "1");
        // Two records of one tool in warehouse 1 (an older database's duplicate card): one row.
        const int saw = tool(1, "PILNIK", "F1");
        const int sawCopy = tool(1, "PILNIK", "F1B");
        exec("UPDATE NARZ SET NARZPRZ_PK = ? WHERE NARZ_PK = ?", {saw, sawCopy});
        const int files = m_fx->document("WYDANIE", 1, bolek, kMarch, place);
        m_fx->line(files, saw, "0", "1");
        m_fx->line(files, sawCopy, "0", "2");

        const auto c = readCollectorCatalogue(tr(), 2, ExportFormat::Sectioned);
        QCOMPARE(c.tools.size(), 2);
        QCOMPARE(c.tools[0].name, QStringLiteral("FREZ"));
        QStringList parties;
        for (const auto& p : c.parties)
            parties << p.barcode + u'=' + p.name;
        QCOMPARE(parties, (QStringList{"P-1=ANNA", "P-2=BOLEK"}));
        QCOMPARE(c.operatorLogins, (QStringList{"ADAM", "ZOSIA"}));
        QStringList places;
        for (const auto& p : c.places)
            places << p.name;
        QCOMPARE(places, (QStringList{"HALA A", "MAGAZYN"})); // MAGAZYN: the schema's own place
        QCOMPARE(c.kinds.size(), m_fx->count("SELECT COUNT(*) FROM RODZAJ_DOK"));
        QStringList holdings;
        for (const auto& h : c.holdings)
            holdings << QString("%1|%2|%3|%4|%5")
                            .arg(h.partyBarcode)
                            .arg(h.placeKey ? *h.placeKey : -1)
                            .arg(h.toolName, h.toolBarcode, h.quantity.toString(3));
        QCOMPARE(holdings, (QStringList{QString("P-1|%1|WIERTŁO|W1|2.000").arg(place),
                                        QString("P-2|%1|PILNIK|F1|3.000").arg(place),
                                        QString("P-2|%1|WIERTŁO|W1|1.000").arg(place)}));
        // The file never carries a password.
        QVERIFY(!collectorExportBytes(tr(), 2, CollectorModel::MobileStorekeeper).contains("sekret"));
    }

    // "Wyślij": the file replaces the old one whole, then the command runs without a shell in the
    // folder; "mobilny magazynier" starts nothing.
    void writesThenStartsTheCommand()
    {
        tool(1, "WIERTŁO", "W1");
        QTemporaryDir dir;
        const QString fake = QCoreApplication::applicationDirPath() + QStringLiteral("/fake_collector");
        const QString command = QStringLiteral("%1 argumenty wyslano.txt kolektor_eksport.txt").arg(fake);
        CollectorExportOutcome o = exportForCollector(tr(), 1, CollectorModel::Bitatek, dir.path(), command);
        QVERIFY2(o.written && o.error.isEmpty(), qPrintable(o.error));
        QVERIFY(o.commandStarted);
        QCOMPARE(o.tools, 1);
        QCOMPARE(readFile(QDir(dir.path()).filePath("kolektor_eksport.txt")),
                 QByteArray("WIERT\xA3O ;w1\r\n"));
        QTRY_COMPARE(readFile(QDir(dir.path()).filePath("wyslano.txt")),
                     QByteArray("argumenty\nwyslano.txt\nkolektor_eksport.txt\n"));

        QFile::remove(QDir(dir.path()).filePath("wyslano.txt"));
        o = exportForCollector(tr(), 1, CollectorModel::MobileStorekeeper, dir.path(), command);
        QVERIFY(o.written);
        QVERIFY(!o.commandStarted);
        QTest::qWait(100);
        QVERIFY(!QFile::exists(QDir(dir.path()).filePath("wyslano.txt")));
        QVERIFY(readFile(QDir(dir.path()).filePath("kolektor_eksport.txt")).startsWith("KARTOTEKI\r\n"));
    }

    void commandFailsLater()
    {
        tool(1, "WIERTŁO", "W1");
        QTemporaryDir dir;
        const QString fake = QCoreApplication::applicationDirPath() + QStringLiteral("/fake_collector");
        QString failure;
        const CollectorExportOutcome o = exportForCollector(tr(), 1, CollectorModel::Cipherlab, dir.path(),
                                                            fake + QStringLiteral(" blad 3"),
                                                            [&failure](const QString& m) { failure = m; });
        QVERIFY(o.commandStarted);
        QTRY_VERIFY(!failure.isEmpty());
        QVERIFY2(failure.contains(QStringLiteral("kod wyjścia 3")), qPrintable(failure));
        QVERIFY2(failure.contains(QStringLiteral("brak połączenia")), qPrintable(failure));
    }

    // A file that cannot be written: the old one stays whole, nothing is started; without a model
    // nothing is written at all.
    void nothingHalfWritten()
    {
        tool(1, "WIERTŁO", "W1");
        QTemporaryDir dir;
        const QString file = QDir(dir.path()).filePath("kolektor_eksport.txt");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("STARY\r\n");
        }
        // The folder refuses new files: read-only for an ordinary user, immutable for root.
        const bool root = ::geteuid() == 0;
        if (root)
            QVERIFY2(QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), dir.path()}) == 0,
                     "chattr +i (e2fsprogs) is needed when the tests run as root");
        else
            QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
        const QString fake = QCoreApplication::applicationDirPath() + QStringLiteral("/fake_collector");
        const CollectorExportOutcome o = exportForCollector(tr(), 1, CollectorModel::Cipherlab, dir.path(),
                                                            fake + QStringLiteral(" argumenty wyslano.txt"));
        if (root)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), dir.path()});
        else
            ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        QVERIFY(!o.written);
        QVERIFY(!o.commandStarted);
        QVERIFY2(o.error.contains(QStringLiteral("brak uprawnień")), qPrintable(o.error));
        QCOMPARE(readFile(file), QByteArray("STARY\r\n"));
        QVERIFY(!QFile::exists(QDir(dir.path()).filePath("wyslano.txt")));

        const CollectorExportOutcome none = exportForCollector(tr(), 1, CollectorModel::None, dir.path(), {});
        QVERIFY(!none.written);
        QVERIFY2(none.error.contains(QStringLiteral("Nie wybrano modelu kolektora")), qPrintable(none.error));
        QCOMPARE(readFile(file), QByteArray("STARY\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestCollectorExport)
#include "tst_collectorexport.moc"

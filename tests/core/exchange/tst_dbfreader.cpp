#include "core/exchange/dbfreader.h"
#include "support/dbffixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace stelmar;
using namespace stelmar::exchange;

Q_DECLARE_METATYPE(stelmar::exchange::DbfNeededField)

namespace {

const QList<DbfNeededField> kGmm = {{QStringLiteral("SIM"), DbfValueKind::Text},
                                    {QStringLiteral("NAZWA_PEL"), DbfValueKind::Text},
                                    {QStringLiteral("JM"), DbfValueKind::Text}};

QString shown(const DbfValue& v)
{
    if (v.isNull)
        return QStringLiteral("NULL");
    if (!v.text.isNull())
        return v.text;
    if (v.date.isValid())
        return v.date.toString(Qt::ISODate);
    return v.number.toString();
}

} // namespace

class TestDbfReader : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString file(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

    // Every record that is not deleted, its values joined by "|"; the error of the first bad one.
    QStringList records(const DbfTable& table, QString* error)
    {
        QStringList out;
        for (int r = 0; r < table.recordCount(); ++r) {
            QList<DbfValue> values;
            if (!table.read(r, &values, error)) {
                out << QStringLiteral("(usunięty)");
                continue;
            }
            if (!error->isEmpty())
                return out;
            QStringList fields;
            for (const DbfValue& v : values)
                fields << shown(v);
            out << fields.join(u'|');
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString problem = test::makeDbfFixtures(m_dir.path());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void reads_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("codePage");
        const QString polish = QStringLiteral("ŻÓŁTA ŚRUBA Ą Ć");
        QTest::newRow("Windows-1250, a deleted record")
            << "ki_i.dbf"
            << QStringList{"1234567890|WIERTŁO KRĘTE FI 5,5|szt", "12345|Młotek ślusarski|szt",
                           "|NIE DO ZAPISU|kg", "(usunięty)", "12345|Młotek ślusarski 500 g|szt"}
            << int(CodePage::Windows1250);
        QTest::newRow("CP852 (0x64)")
            << "cp852.dbf" << QStringList{"1|" + polish + "|szt"} << int(CodePage::Cp852);
        QTest::newRow("CP852 (0x23)")
            << "cp852_23.dbf" << QStringList{"1|" + polish + "|szt"} << int(CodePage::Cp852);
        QTest::newRow("CP852 (0x1F)")
            << "cp852_1f.dbf" << QStringList{"1|" + polish + "|szt"} << int(CodePage::Cp852);
        QTest::newRow("Mazovia (0x69)")
            << "mazovia.dbf" << QStringList{"1|" + polish + "|szt"} << int(CodePage::Mazovia);
        QTest::newRow("no language byte: the default")
            << "bez_strony.dbf"
            << QStringList{"1234567890|WIERTŁO KRĘTE FI 5,5|szt", "12345|Młotek ślusarski|szt",
                           "|NIE DO ZAPISU|kg", "(usunięty)", "12345|Młotek ślusarski 500 g|szt"}
            << int(CodePage::Windows1250);
        QTest::newRow("field names in other cases")
            << "KI_MALE.DBF" << QStringList{"1234567890|WIERTŁO|szt"} << int(CodePage::Windows1250);
        QTest::newRow("empty table") << "pusta.dbf" << QStringList{} << int(CodePage::Windows1250);
        QTest::newRow("Visual FoxPro, a memo not needed")
            << "vfp.dbf" << QStringList{"1|WIERTŁO|szt"} << int(CodePage::Windows1250);
    }
    void reads()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, expected);
        QFETCH(int, codePage);
        QString error;
        const auto table = DbfTable::open(file(name), kGmm, {}, &error);
        QVERIFY2(table, qPrintable(error));
        QCOMPARE(int(table->codePage()), codePage);
        QCOMPARE(records(*table, &error), expected);
        QCOMPARE(error, QString());
    }

    void refused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown version") << "wersja.dbf"
                                         << "to nie jest tabela dBASE (bajt wersji 0x7F)";
        QTest::newRow("truncated") << "uciety.dbf"
                                   << "plik jest ucięty: nagłówek zapowiada 5 rekordów";
        QTest::newRow("record length") << "dlugosc_rekordu.dbf"
                                       << "opis pól nie zgadza się z długością rekordu";
        QTest::newRow("no end of the fields") << "bez_konca_pol.dbf"
                                              << "brak końca opisu pól";
        QTest::newRow("four bytes") << "krotki.dbf"
                                    << "za krótki na tabelę dBASE (4 bajtów)";
        QTest::newRow("a needed field missing") << "bez_jm.dbf"
                                                << "brak pola JM";
        QTest::newRow("unknown code page") << "obca_strona.dbf"
                                           << "nieznaną stronę kodową (bajt sterownika języka 0x57)";
        QTest::newRow("no such file") << "nie_ma.dbf"
                                      << "nie ma takiego pliku";
        QTest::newRow("a folder") << "folder.dbf"
                                  << "to nie jest zwykły plik";
        QTest::newRow("a FIFO") << "kolejka.dbf"
                                << "to nie jest zwykły plik";
    }
    void refused()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QDir(m_dir.path()).mkdir(QStringLiteral("folder.dbf"));
        ::mkfifo(QFile::encodeName(file(QStringLiteral("kolejka.dbf"))).constData(), 0600);
        QString error;
        QVERIFY(!DbfTable::open(file(name), kGmm, {}, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY2(error.contains(name), qPrintable(error));
    }

    // A needed field of a type that cannot hold what is needed is refused by its name.
    void fieldTypes_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("memo") << "UWAGI" << int(DbfValueKind::Text) << "pole UWAGI ma typ M";
        QTest::newRow("double") << "B_POLE" << int(DbfValueKind::Number) << "pole B_POLE ma typ B";
        QTest::newRow("integer") << "I_POLE" << int(DbfValueKind::Number) << "pole I_POLE ma typ I";
        QTest::newRow("currency") << "Y_POLE" << int(DbfValueKind::Number) << "pole Y_POLE ma typ Y";
        QTest::newRow("date-time") << "T_POLE" << int(DbfValueKind::Date) << "pole T_POLE ma typ T";
        QTest::newRow("text is no date")
            << "SIM" << int(DbfValueKind::Date) << "potrzebuje w nim daty (typ D)";
    }
    void fieldTypes()
    {
        QFETCH(QString, field);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QString error;
        QVERIFY(!DbfTable::open(file(QStringLiteral("vfp.dbf")), {{field, DbfValueKind(kind)}}, {}, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
    }

    void codePageSetting_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("fallback");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<QString>("result"); // the name of the first record, or the error
        QTest::newRow("no byte, CP852 set")
            << "cp852_bez_strony.dbf" << int(CodePage::Cp852) << true << "ŻÓŁTA ŚRUBA Ą Ć";
        QTest::newRow("unknown byte, setting forces one")
            << "obca_strona.dbf" << int(CodePage::Windows1250) << true << "WIERTŁO KRĘTE FI 5,5";
        QTest::newRow("a known byte wins over the setting")
            << "cp852.dbf" << int(CodePage::Mazovia) << true << "ŻÓŁTA ŚRUBA Ą Ć";
    }
    void codePageSetting()
    {
        QFETCH(QString, name);
        QFETCH(int, fallback);
        QFETCH(bool, forced);
        QFETCH(QString, result);
        QString error;
        const auto table = DbfTable::open(file(name), kGmm, {CodePage(fallback), forced, {}}, &error);
        QVERIFY2(table, qPrintable(error));
        QList<DbfValue> values;
        QVERIFY(table->read(0, &values, &error));
        QCOMPARE(error, QString());
        QCOMPARE(values[1].text, result);
    }

    void badSettingRefusesTablesThatNeedIt()
    {
        QString error;
        const DbfCodePageRule rule{CodePage::Windows1250, false,
                                   QStringLiteral("Nieznana strona kodowa „UTF8”")};
        QVERIFY(!DbfTable::open(file(QStringLiteral("bez_strony.dbf")), kGmm, rule, &error));
        QVERIFY2(error.contains(QStringLiteral("UTF8")), qPrintable(error));
        QVERIFY2(DbfTable::open(file(QStringLiteral("ki_i.dbf")), kGmm, rule, &error), qPrintable(error));
    }

    // Values that are not what their field holds stop the record with the field's name.
    void badValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QList<DbfNeededField>>("needed");
        QTest::addColumn<QString>("message");
        QTest::newRow("box character of CP852")
            << "cp852_ramka.dbf" << kGmm
            << "pole NAZWA_PEL: Tekst zawiera znaki, których baza danych nie może zapisać: ╬";
        QTest::newRow("unassigned byte of Windows-1250")
            << "bajt_81.dbf" << kGmm
            << "pole NAZWA_PEL: bajt 0x81 nie jest znakiem strony kodowej Windows-1250";
        QTest::newRow("not a number")
            << "kartot_liczba.dbf" << QList<DbfNeededField>{{QStringLiteral("ILOSC_N"), DbfValueKind::Number}}
            << "pole ILOSC_N: „12a.000” nie jest liczbą";
        QTest::newRow("not a date") << "stanyk_data.dbf"
                                    << QList<DbfNeededField>{{QStringLiteral("DATA"), DbfValueKind::Date}}
                                    << "pole DATA: „20101340” nie jest datą";
    }
    void badValues()
    {
        QFETCH(QString, name);
        QFETCH(QList<DbfNeededField>, needed);
        QFETCH(QString, message);
        QString error;
        const auto table = DbfTable::open(file(name), needed, {}, &error);
        QVERIFY2(table, qPrintable(error));
        records(*table, &error);
        QCOMPARE(error, message);
    }

    void numbersAndDates()
    {
        QString error;
        auto kartot = DbfTable::open(file(QStringLiteral("kartot.dbf")),
                                     {{QStringLiteral("INDEKS"), DbfValueKind::Text},
                                      {QStringLiteral("ILOSC_N"), DbfValueKind::Number}},
                                     {}, &error);
        QVERIFY2(kartot, qPrintable(error));
        QCOMPARE(records(*kartot, &error),
                 (QStringList{"W-001|12.500", "M-002|3.000", "(usunięty)", "P-004|NULL"}));
        auto stanyk = DbfTable::open(
            file(QStringLiteral("stanyk.dbf")),
            {{QStringLiteral("DATA"), DbfValueKind::Date}, {QStringLiteral("ILOSC"), DbfValueKind::Number}},
            {}, &error);
        QVERIFY2(stanyk, qPrintable(error));
        QCOMPARE(records(*stanyk, &error), (QStringList{"2010-03-01|2.50", "NULL|1.00"}));
        auto textNumber = DbfTable::open(file(QStringLiteral("kartot_c.dbf")),
                                         {{QStringLiteral("ILOSC_N"), DbfValueKind::Number}}, {}, &error);
        QVERIFY2(textNumber, qPrintable(error));
        QCOMPARE(records(*textNumber, &error), QStringList{"7.25"});
    }

    void fileNamesInAnyCase()
    {
        QString error;
        QCOMPARE(findFileIgnoringCase(m_dir.path(), QStringLiteral("ki_male.dbf"), &error),
                 file(QStringLiteral("KI_MALE.DBF")));
        QCOMPARE(findFileIgnoringCase(m_dir.path(), QStringLiteral("ki_i.dbf"), &error),
                 file(QStringLiteral("ki_i.dbf")));
        QCOMPARE(findFileIgnoringCase(m_dir.path(), QStringLiteral("brak.dbf"), &error), QString());
        QTemporaryDir twice;
        for (const char* n : {"Kartot.dbf", "KARTOT.DBF"}) {
            QFile f(QDir(twice.path()).filePath(QString::fromLatin1(n)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(findFileIgnoringCase(twice.path(), QStringLiteral("kartot.dbf"), &error), QString());
        QVERIFY2(error.contains(QStringLiteral("KARTOT.DBF, Kartot.dbf")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestDbfReader)
#include "tst_dbfreader.moc"

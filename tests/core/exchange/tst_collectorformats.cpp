#include "core/exchange/collectorexport.h"
#include "core/exchange/collectormodel.h"
#include "core/exchange/exchangesettings.h"

#include <QTest>

using namespace stelmar;
using namespace stelmar::exchange;

namespace {

Decimal d(const char* text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

// "WIERTŁO KRĘTE" + "FI 5,5 HSS", barcode "Ab-590123456789", price 12.345, stock 12.5.
ExportTool drill()
{
    return ExportTool{QStringLiteral("WIERTŁO KRĘTE"),
                      QStringLiteral("FI 5,5 HSS"),
                      QStringLiteral("Ab-590123456789"),
                      QStringLiteral("W-001"),
                      d("12.500"),
                      d("12.3450")};
}

// A name in Windows-1250 bytes: Ł = A3, Ę = CA.
const QByteArray kDrillName = "WIERT\xA3O KR\xCATE";

} // namespace

class TestCollectorFormats : public QObject
{
    Q_OBJECT

private slots:
    void models_data()
    {
        QTest::addColumn<QString>("parameter");
        QTest::addColumn<int>("model");
        QTest::newRow("stored Cipherlab") << "Cipherlab8000" << int(CollectorModel::Cipherlab);
        QTest::newRow("shown Cipherlab") << "Cipherlab 8000,8300" << int(CollectorModel::Cipherlab);
        QTest::newRow("stored Bitatek") << "Bitatek7000" << int(CollectorModel::Bitatek);
        QTest::newRow("shown Bitatek") << "Bitatek IT-7000" << int(CollectorModel::Bitatek);
        QTest::newRow("stored Korico") << "KoricoAT570" << int(CollectorModel::Korico);
        QTest::newRow("shown Korico, two blanks") << "Korico  AT570" << int(CollectorModel::Korico);
        QTest::newRow("Korico with one blank is no name") << "Korico AT570" << int(CollectorModel::None);
        QTest::newRow("mobile") << "mobilny magazynier" << int(CollectorModel::MobileStorekeeper);
        QTest::newRow("case and blanks") << "  CIPHERLAB8000 " << int(CollectorModel::Cipherlab);
        QTest::newRow("empty") << "" << int(CollectorModel::None);
        QTest::newRow("other") << "Zebra MC3300" << int(CollectorModel::None);
    }
    void models()
    {
        QFETCH(QString, parameter);
        QFETCH(int, model);
        QCOMPARE(int(collectorModel(parameter)), model);
    }

    void whatEachModelDoes()
    {
        QCOMPARE(exportFormat(CollectorModel::Cipherlab), ExportFormat::Comma);
        QCOMPARE(exportFormat(CollectorModel::Bitatek), ExportFormat::Semicolon);
        QCOMPARE(exportFormat(CollectorModel::Korico), ExportFormat::Semicolon);
        QCOMPARE(exportFormat(CollectorModel::MobileStorekeeper), ExportFormat::Sectioned);
        QCOMPARE(exportFormat(CollectorModel::None), ExportFormat::None);
        QCOMPARE(readingsSeparator(CollectorModel::Cipherlab), QChar(u','));
        QCOMPARE(readingsSeparator(CollectorModel::Bitatek), QChar(u';'));
        QCOMPARE(readingsSeparator(CollectorModel::Korico), QChar(u';'));
        QCOMPARE(readingsSeparator(CollectorModel::MobileStorekeeper), QChar(u','));
        QVERIFY(modelRunsCommands(CollectorModel::Korico));
        QVERIFY(!modelRunsCommands(CollectorModel::MobileStorekeeper));
        QVERIFY(!modelRunsCommands(CollectorModel::None));
    }

    void kolektorOffered_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("model");
        QTest::addColumn<bool>("command");
        QTest::addColumn<bool>("offered");
        for (const char* kind : {"WYDANIE", "KOREKTA_ZAKUPU", "LIKWIDACJA", "ZUZYCIE", "ZWROT"}) {
            QTest::addRow("%s, Cipherlab with command", kind)
                << kind << int(CollectorModel::Cipherlab) << true << true;
            QTest::addRow("%s, Cipherlab without", kind)
                << kind << int(CollectorModel::Cipherlab) << false << false;
            QTest::addRow("%s, mobile", kind)
                << kind << int(CollectorModel::MobileStorekeeper) << false << true;
        }
        QTest::newRow("receipt") << "PRZYJECIE" << int(CollectorModel::Bitatek) << true << false;
        QTest::newRow("transfer") << "Przeniesienie" << int(CollectorModel::MobileStorekeeper) << true
                                  << false;
        QTest::newRow("rental") << "WYNAJEM" << int(CollectorModel::Cipherlab) << true << false;
        QTest::newRow("no model, command") << "WYDANIE" << int(CollectorModel::None) << true << false;
    }
    void kolektorOffered()
    {
        QFETCH(QString, kind);
        QFETCH(int, model);
        QFETCH(bool, command);
        QFETCH(bool, offered);
        QCOMPARE(collectorImportOffered(kind, CollectorModel(model), command), offered);
    }

    void plainNumbers_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("12.500") << "12.500"
                                << "12.5";
        QTest::newRow("3.000") << "3.000"
                               << "3";
        QTest::newRow("0.000") << "0.000"
                               << "0";
        QTest::newRow("no grouping") << "1234567.125"
                                     << "1234567.125";
        QTest::newRow("negative") << "-2.250"
                                  << "-2.25";
        QTest::newRow("small") << "0.001"
                               << "0.001";
        QTest::newRow("integer") << "40"
                                 << "40";
    }
    void plainNumbers()
    {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QCOMPARE(plainNumber(*Decimal::fromString(value)), text);
    }

    void kindClasses()
    {
        for (const char* code : {"P", "Z", "MM-", "FVK", "PZK"})
            QCOMPARE(kindClass(QString::fromLatin1(code)), QStringLiteral("P"));
        for (const char* code : {"W", "R", "L", "V", "Y", "MM+", "FV", "KZ"})
            QCOMPARE(kindClass(QString::fromLatin1(code)), QStringLiteral("R"));
    }

    void commaFormat()
    {
        CollectorCatalogue c;
        c.tools = {drill(),
                   // without OPIS the blank after the name stays; the stock is cut to 13 characters
                   ExportTool{QStringLiteral("MŁOTEK"), QString(), QStringLiteral("7"), {}, d("3.000"), {}},
                   ExportTool{QStringLiteral("A,B\tC"),
                              QStringLiteral("x"),
                              QStringLiteral("1\n2"),
                              {},
                              d("12345678901.125"),
                              {}}};
        const QByteArray expected = kDrillName + " FI 5.5,Ab-5901234567,12.5,0,0,0\r\n"
                                                 "M\xA3OTEK ,7,3,0,0,0\r\n"
                                                 "A.B C x,1 2,12345678901.1,0,0,0\r\n";
        QCOMPARE(collectorExportFile(ExportFormat::Comma, c), expected);
    }

    // Cuts count characters, not bytes: twenty letters of which five are Polish.
    void cutsCountCharacters()
    {
        CollectorCatalogue c;
        c.tools = {ExportTool{QStringLiteral("ŻÓŁĆĘABCDEFGHIJKLMNOP"),
                              QStringLiteral("Q"),
                              QStringLiteral("1"),
                              {},
                              d("1"),
                              {}}};
        QCOMPARE(collectorExportFile(ExportFormat::Comma, c), QByteArray("\xAF\xD3\xA3\xC6\xCA"
                                                                         "ABCDEFGHIJKLMNO,1,1,0,0,0\r\n"));
    }

    void semicolonFormat()
    {
        CollectorCatalogue c;
        c.tools = {drill(), ExportTool{QStringLiteral("KLUCZ; PŁASKI"),
                                       QStringLiteral("13,17"),
                                       QStringLiteral("ABCDEFGHIJKLMNOPQRSTU"),
                                       {},
                                       d("1"),
                                       {}}};
        const QByteArray expected = kDrillName + " FI 5.5 HSS;ab-590123456789\r\n"
                                                 "KLUCZ  P\xA3"
                                                 "ASKI 13.17;abcdefghijklmnop\r\n";
        QCOMPARE(collectorExportFile(ExportFormat::Semicolon, c), expected);
    }

    // The whole file, section by section: titles, two empty lines after each but the last, fields
    // separated by "|" that never appears inside a field, quotes cleaned in tool names only, an
    // empty password field.
    void sectionedFormat()
    {
        CollectorCatalogue c;
        ExportTool pipe{QStringLiteral("NÓŻ \"Ł\" 'X'|Y"),
                        QStringLiteral("A;B,C"),
                        QStringLiteral("12|34"),
                        QStringLiteral("N|1"),
                        d("-0.005"),
                        d("0.0050")};
        c.tools = {drill(), pipe};
        c.parties = {{QStringLiteral("P-1"), QStringLiteral("KOWALSKI \"JAN\"; BRYGADA 2,3")}};
        c.operatorLogins = {QStringLiteral("ADAM"), QStringLiteral("EWA")};
        c.kinds = {{QStringLiteral("W"), QStringLiteral("Rw        "), QStringLiteral("Wydanie z magazynu")},
                   {QStringLiteral("MM-"), QStringLiteral("MM-"), QStringLiteral("Przesunięcie")}};
        c.places = {{4, QStringLiteral("HALA|A")}};
        c.holdings = {{QStringLiteral("P-1"), 4, QStringLiteral("WIERTŁO \"X\""), QStringLiteral("W-001"),
                       QStringLiteral("Ab-590123456789"), d("2")},
                      {QStringLiteral("P-1"), std::nullopt, QStringLiteral("NÓŻ"), QString(),
                       QStringLiteral("9"), d("0.5")}};
        const QByteArray expected = "KARTOTEKI\r\n"
                                    "Ab-590123456789|" +
                                    kDrillName +
                                    " FI 5.5 HSS|W-001|12.35|12.500\r\n"
                                    "12 34|N\xD3\xAF  \xA3   X  Y A B.C|N 1|0.01|-0.005\r\n"
                                    "\r\n\r\n"
                                    "KONTRAHENCI\r\n"
                                    "P-1|KOWALSKI \"JAN\"  BRYGADA 2.3\r\n"
                                    "\r\n\r\n"
                                    "OPERATORZY\r\n"
                                    "ADAM|\r\n"
                                    "EWA|\r\n"
                                    "\r\n\r\n"
                                    "RODZAJE_DOK\r\n"
                                    "W|R|Rw|Wydanie z magazynu\r\n"
                                    "MM-|P|MM-|Przesuni\xEA"
                                    "cie\r\n"
                                    "\r\n\r\n"
                                    "MIEJSCA\r\n"
                                    "4|HALA A\r\n"
                                    "\r\n\r\n"
                                    "STANYPR\r\n"
                                    "P-1|4|WIERT\xA3O  X |W-001|Ab-590123456789|2.000\r\n"
                                    "P-1||N\xD3\xAF||9|0.500\r\n";
        QCOMPARE(collectorExportFile(ExportFormat::Sectioned, c), expected);
    }

    void settings_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("importCommand");
        QTest::addColumn<int>("codePage");
        QTest::addColumn<bool>("forced");
        QTest::addColumn<bool>("error");
        QTest::newRow("nothing set") << ""
                                     << "" << int(CodePage::Windows1250) << false << false;
        QTest::newRow("commands and a code page")
            << "[kolektor]\neksport = wyslij 'a b'\nIMPORT=/usr/local/bin/pobierz "
               "-x\n[IMPORT]\nSTRONA_KODOWA=cp852\n"
            << "/usr/local/bin/pobierz -x" << int(CodePage::Cp852) << true << false;
        QTest::newRow("the default written out") << "[IMPORT]\nSTRONA_KODOWA=CP1250\n"
                                                 << "" << int(CodePage::Windows1250) << true << false;
        QTest::newRow("an unknown code page") << "[IMPORT]\nSTRONA_KODOWA=UTF-8\n"
                                              << "" << int(CodePage::Windows1250) << false << true;
    }
    void settings()
    {
        QFETCH(QString, ini);
        QFETCH(QString, importCommand);
        QFETCH(int, codePage);
        QFETCH(bool, forced);
        QFETCH(bool, error);
        const ExchangeSettings s = ExchangeSettings::fromIni(IniFile::fromText(ini));
        QCOMPARE(s.importCommand, importCommand);
        QCOMPARE(int(s.codePage), codePage);
        QCOMPARE(s.codePageForced, forced);
        QCOMPARE(!s.codePageError.isEmpty(), error);
    }

    void emptySectionedFile()
    {
        QCOMPARE(
            collectorExportFile(ExportFormat::Sectioned, {}),
            QByteArray(
                "KARTOTEKI\r\n\r\n\r\nKONTRAHENCI\r\n\r\n\r\nOPERATORZY\r\n\r\n\r\nRODZAJE_DOK\r\n\r\n\r\n"
                "MIEJSCA\r\n\r\n\r\nSTANYPR\r\n"));
        QCOMPARE(collectorExportFile(ExportFormat::Comma, {}), QByteArray());
        CollectorCatalogue c;
        c.tools = {drill()};
        QCOMPARE(collectorExportFile(ExportFormat::None, c), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestCollectorFormats)
#include "tst_collectorformats.moc"

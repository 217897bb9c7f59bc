// The mail settings of the upgrade report in konfig.ini.

#include "core/app/mailsettings.h"

#include <QTest>

using namespace stelmar;

class TestMailSettings : public QObject
{
    Q_OBJECT

private slots:
    void fromIni_data();
    void fromIni();
};

void TestMailSettings::fromIni_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("complete");
    // Another section alone leaves the defaults: empty host and address, port 25.
    QTest::newRow("no section") << "[IBSERWER]\nPATH=x\n"
                                << "" << 25 << "" << false;
    QTest::newRow("all keys") << "[POCZTA]\nSERWER=poczta.firma.pl\nPORT=2525\nADRES=pomoc@firma.pl\n"
                              << "poczta.firma.pl" << 2525 << "pomoc@firma.pl" << true;
    // Section and key names match in lower case too, blanks around "=" are dropped, and CRLF line
    // ends leave nothing in the values.
    QTest::newRow("port missing") << "[poczta]\r\nserwer = 10.0.0.5\r\nadres=a@b.pl\r\n"
                                  << "10.0.0.5" << 25 << "a@b.pl" << true;
    // An unreadable port falls back to 25 and does not make the settings incomplete.
    QTest::newRow("port not a number") << "[POCZTA]\nSERWER=h\nPORT=dwadzieścia\nADRES=a@b.pl\n"
                                       << "h" << 25 << "a@b.pl" << true;
    // 70000 is above 65535, the highest port. The default is expected, not the 4464 left by
    // cutting it to 16 bits. The settings are incomplete because of the missing address, not the
    // port.
    QTest::newRow("port out of range") << "[POCZTA]\nSERWER=h\nPORT=70000\n"
                                       << "h" << 25 << "" << false;
    QTest::newRow("address missing") << "[POCZTA]\nSERWER=h\n"
                                     << "h" << 25 << "" << false;
}

void TestMailSettings::fromIni()
{
    QFETCH(QString, ini);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, address);
    QFETCH(bool, complete);
    const MailReportSettings m = MailReportSettings::fromIni(IniFile::fromText(ini));
    QCOMPARE(m.host, host);
    // The cast gives both sides of QCOMPARE the same type.
    QCOMPARE(int(m.port), port);
    QCOMPARE(m.supportAddress, address);
    QCOMPARE(m.isComplete(), complete);
}

QTEST_GUILESS_MAIN(TestMailSettings)
#include "tst_mailsettings.moc"

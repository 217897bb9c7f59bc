/*
 * Checks what the program learns from its installation: texts read from an ini file, the web and
 * mail links made from them, and the edition, told by a documentation file in the program's
 * folder. The link tests set the InstallationInfo field directly, so they do not depend on the ini
 * keys. A setting that gives no usable link results in an empty URL.
 */
#include "core/app/installation.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace stelmar;

class TestInstallation : public QObject
{
    Q_OBJECT

private slots:
    void settingsFromKonfig()
    {
        const IniFile ini = IniFile::fromText("[IBSERWER]\r\nPATH=x\r\n[program]\r\nPRODUCENT=Zakład ABC\r\n"
                                              "podstawy=Instrukcja.pdf\r\nSTRONA_WWW=www.example.pl\r\n");
        // Section and key are written in lower and upper case here, and both spellings must be
        // found.
        const InstallationInfo info = InstallationInfo::fromIni(ini);
        QCOMPARE(info.maker, "Zakład ABC");
        QCOMPARE(info.guideFile, "Instrukcja.pdf");
        QCOMPARE(info.supportEmail, "");
        // An ini file without the key gives the default guide file, while the mail address and the
        // printer command stay empty.
        QCOMPARE(InstallationInfo::fromIni(IniFile()).guideFile, QString(kDefaultGuideFile));
        QCOMPARE(info.dataMatrixCommand, "");
        // The label printer's command, as it stands but for blanks at its ends.
        const IniFile labels =
            IniFile::fromText("[PROGRAM]\nETYKIETY_DATAMATRIX=  lp -d ETYKIETY -o raw dmkod.prn \n");
        QCOMPARE(InstallationInfo::fromIni(labels).dataMatrixCommand, "lp -d ETYKIETY -o raw dmkod.prn");
    }

    void webPage_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("url"); // empty: no link
        QTest::newRow("host only") << "www.example.pl"
                                   << "https://www.example.pl";
        QTest::newRow("http") << "http://example.pl/pomoc"
                              << "http://example.pl/pomoc";
        QTest::newRow("none") << ""
                              << "";
        QTest::newRow("a local program is not a web page") << "file:///usr/bin/xterm"
                                                           << "";
        QTest::newRow("another scheme") << "javascript://x"
                                        << "";
    }

    void webPage()
    {
        QFETCH(QString, setting);
        QFETCH(QString, url);
        InstallationInfo info;
        info.webPage = setting;
        QCOMPARE(helpWebPageUrl(info).toString(), url);
    }

    void supportMail_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("url");
        // Blanks around the address are cut, otherwise they would end up in the link.
        QTest::newRow("plain address") << " serwis@example.pl "
                                       << "mailto:serwis@example.pl";
        QTest::newRow("none") << ""
                              << "";
        // In a mailto link everything after '?' is read as header fields such as cc. The whole
        // setting is refused, not cut down to the address.
        QTest::newRow("extra headers are not passed on") << "a@example.pl?cc=b@example.pl"
                                                         << "";
        QTest::newRow("not an address") << "serwis"
                                        << "";
    }

    void supportMail()
    {
        QFETCH(QString, setting);
        QFETCH(QString, url);
        InstallationInfo info;
        info.supportEmail = setting;
        QCOMPARE(supportMailUrl(info).toString(), url);
    }

    void edition()
    {
        QTemporaryDir dir;
        // With no marker in the folder the edition is Tavr.
        QCOMPARE(editionOf(dir.path()), Edition::Tavr);
        QCOMPARE(documentationFile(Edition::Tavr), "Dokumentacja_Kirvano.pdf");
        QFile marker(dir.filePath("Dokumentacja_Kirvano_DXR.pdf"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        // The marker is left empty: its presence decides, not its content.
        marker.close();
        QCOMPARE(editionOf(dir.path()), Edition::Dxr);
        QCOMPARE(editionCode(Edition::Dxr), "DXR");
        QCOMPARE(documentationFile(Edition::Dxr), "Dokumentacja_Kirvano_DXR.pdf");
    }
};

QTEST_GUILESS_MAIN(TestInstallation)
#include "tst_installation.moc"

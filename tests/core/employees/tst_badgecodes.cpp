// Badge codes of both readers, PINs and their digests, the reader port names and when a document
// needs the employee's confirmation.

#include "core/app/konfig.h"
#include "core/documents/issueauthorization.h"
#include "core/employees/badgecode.h"
#include "core/employees/pin.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace stelmar;

// A test data column stores its values as QVariant, so addColumn and QFETCH below need the ROM
// array declared as a metatype.
Q_DECLARE_METATYPE(stelmar::TouchMemoryRom)

class TestBadgeCodes : public QObject
{
    Q_OBJECT

private slots:
    void touchMemoryCodes_data()
    {
        QTest::addColumn<TouchMemoryRom>("rom");
        QTest::addColumn<QString>("code");
        // The ROM lists byte 0, the family, first, while the code prints the bytes from 7 down to
        // 0. 01 23 ... CD EF therefore becomes EF CD ... 23 01, and the family ends the code.
        QTest::newRow("last byte first")
            << TouchMemoryRom{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF} << "EFCDAB8967452301";
        // Bit 7 of the family byte is ignored when the family is checked but still printed: 0x81
        // passes like 0x01, and the code ends in 81.
        QTest::newRow("family 81 passes")
            << TouchMemoryRom{0x81, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0A, 0xB9} << "B90A000000000081";
        QTest::newRow("leading zeros kept")
            << TouchMemoryRom{0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00} << "0000000000000001";
        QTest::newRow("another family")
            << TouchMemoryRom{0x28, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF} << "";
        QTest::newRow("family 02 is not 01") << TouchMemoryRom{0x02, 1, 2, 3, 4, 5, 6, 7} << "";
        // 0x41 without its top bit is still 0x41, so it fails; a mask that also dropped bit 6
        // would let it pass as 0x01.
        QTest::newRow("family 41: bit 6 counts") << TouchMemoryRom{0x41, 1, 2, 3, 4, 5, 6, 7} << "";
    }

    void touchMemoryCodes()
    {
        QFETCH(TouchMemoryRom, rom);
        QFETCH(QString, code);
        QCOMPARE(touchMemoryCode(rom), code);
    }

    void touchMemoryAddresses()
    {
        TouchMemoryRom rom{};
        // The address text has the bytes in ROM order, two hex digits each, and a line end after
        // them is accepted. touchMemoryCode then turns the order round: 01 00 00 DE AD BE EF B9
        // gives B9EFBEADDE000001.
        QVERIFY(parseTouchMemoryAddress("010000DEADBEEFB9\n", &rom));
        QCOMPARE(touchMemoryCode(rom), QString("B9EFBEADDE000001"));
        QVERIFY(!parseTouchMemoryAddress("010000DEADBEEF", &rom));
        QVERIFY(!parseTouchMemoryAddress("010000DEADBEEFXY", &rom));
        QVERIFY(!parseTouchMemoryAddress("", &rom));
    }

    void serialCodes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("code");
        QTest::newRow("plain") << QByteArray("12345678") << "12345678";
        QTest::newRow("blanks at both ends removed") << QByteArray("  AB12 ") << "AB12";
        QTest::newRow("blanks only") << QByteArray("   ") << "";
        QTest::newRow("controls dropped (STX ... ETX framing)") << QByteArray("\x02"
                                                                              "AB12\x03")
                                                                << "AB12";
        QTest::newRow("control inside dropped") << QByteArray("A\x02"
                                                              "B")
                                                << "AB";
        QTest::newRow("NUL at the end") << QByteArray("AB\0", 3) << "AB";
        QTest::newRow("high bytes as %XX") << QByteArray("1\xA5\xB9") << "1%A5%B9";
        QTest::newRow("DEL dropped") << QByteArray("A\x7f") << "A";
    }

    void serialCodes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, code);
        QCOMPARE(serialReaderCode(bytes), code);
    }

    // Codes are assembled up to their end of line or a pause; the pieces a 9600-baud reader's
    // bytes come in make no difference.
    void assembledCodes_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces"); // read one after another, 1 ms apart
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("CR LF, in three reads")
            << QList<QByteArray>{"1", "23456", "78\r\n"} << QStringList{"12345678"};
        QTest::newRow("LF only") << QList<QByteArray>{"AB\n"} << QStringList{"AB"};
        QTest::newRow("two codes in one read")
            << QList<QByteArray>{"AAAA\rBBBB\r"} << QStringList{"AAAA", "BBBB"};
        QTest::newRow("ten characters are one code")
            << QList<QByteArray>{"ABCDEFGHIJ\r"} << QStringList{"ABCDEFGHIJ"};
        QTest::newRow("an empty line is no code") << QList<QByteArray>{"\r\n", "  \r"} << QStringList{};
        QTest::newRow("64 bytes") << QList<QByteArray>{QByteArray(64, 'X') + "\r"}
                                  << QStringList{QString(64, 'X')};
        QTest::newRow("65 bytes dropped whole, the next one read")
            << QList<QByteArray>{QByteArray(40, 'X'), QByteArray(25, 'Y') + "\r", "OK\r"}
            << QStringList{"OK"};
    }

    void assembledCodes()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QStringList, codes);
        SerialCodeAssembler a;
        QStringList got;
        qint64 now = 1000;
        for (const QByteArray& piece : pieces) {
            got << a.feed(piece, now);
            got << a.flushIfQuiet(++now);
        }
        QCOMPARE(got, codes);
    }

    // A reader that ends its codes with nothing: the code is complete after a pause of 100 ms.
    void codeEndsAfterAPause()
    {
        SerialCodeAssembler a;
        QCOMPARE(a.feed("1234", 1000), QStringList());
        QCOMPARE(a.flushIfQuiet(1099), QStringList());
        QCOMPARE(a.feed("5678", 1099), QStringList()); // still the same code
        QCOMPARE(a.flushIfQuiet(1198), QStringList());
        QCOMPARE(a.flushIfQuiet(1199), QStringList{"12345678"});
        QVERIFY(!a.isPending());
        QCOMPARE(a.flushIfQuiet(5000), QStringList());
        // An over-long code is dropped at the pause as well.
        QCOMPARE(a.feed(QByteArray(70, 'Z'), 6000), QStringList());
        QCOMPARE(a.flushIfQuiet(6100), QStringList());
        QCOMPARE(a.feed("AB", 6200), QStringList());
        QCOMPARE(a.flushIfQuiet(6300), QStringList{"AB"});
    }

    // ---- PINs -------------------------------------------------------------------------------------

    void pinDigests()
    {
        const QString digest = pinDigest("ab12");
        QVERIFY(isPinDigest(digest));
        QVERIFY(!digest.contains("AB12"));
        QVERIFY(!digest.contains("ab12"));
        QVERIFY(digest.size() <= 128);                   // KONT.KARTA_MAGN holds 128 characters
        // Two digests of one PIN differ, so a stored digest cannot be checked by comparing
        // strings; that takes pinMatches.
        QVERIFY(pinDigest("1234") != pinDigest("1234")); // salted
    }

    void pinChecks_data()
    {
        QTest::addColumn<QString>("stored"); // "digest:" + PIN: the digest of that PIN
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("matches");
        QTest::newRow("right") << "digest:4711"
                               << "4711" << true;
        QTest::newRow("wrong") << "digest:4711"
                               << "4712" << false;
        QTest::newRow("prefix only") << "digest:4711"
                                     << "471" << false;
        QTest::newRow("longer") << "digest:4711"
                                << "47110" << false;
        QTest::newRow("empty entry") << "digest:4711"
                                     << "" << false;
        // Case is folded on both sides: abc1 typed matches ABC1 stored, and the next row has the
        // digest made from the lower-case form.
        QTest::newRow("lower case typed, upper stored") << "digest:ABC1"
                                                        << "abc1" << true;
        QTest::newRow("set in lower case") << "digest:abc1"
                                           << "ABC1" << true;
        QTest::newRow("20 characters") << "digest:ABCDEFGHIJ0123456789"
                                       << "ABCDEFGHIJ0123456789" << true;
        QTest::newRow("20 stored, 19 typed") << "digest:ABCDEFGHIJ0123456789"
                                             << "ABCDEFGHIJ012345678" << false;
        // Stored and entered are equal here, yet the result is false: an entry of 21 characters is
        // over the limit of 20.
        QTest::newRow("21 characters never") << "21CHARACTERSXXXXXXXXX"
                                             << "21CHARACTERSXXXXXXXXX" << false;
        // An empty stored value means that no PIN is set. It must not match an empty entry, or an
        // employee without a PIN could confirm by typing nothing.
        QTest::newRow("no PIN, empty entry") << ""
                                             << "" << false;
        QTest::newRow("no PIN, some entry") << ""
                                            << "1234" << false;
        QTest::newRow("legacy plain, right") << "4711"
                                             << "4711" << true;
        QTest::newRow("legacy plain, lower typed") << "AB7"
                                                   << "ab7" << true;
        QTest::newRow("legacy plain, wrong") << "4711"
                                             << "4711 " << false;
        QTest::newRow("legacy plain, empty entry") << "4711"
                                                   << "" << false;
        QTest::newRow("badge code is no PIN") << "EFCDAB8967452301"
                                              << "EFCDAB896745230" << false;
    }

    void pinChecks()
    {
        QFETCH(QString, stored);
        QFETCH(QString, entered);
        QFETCH(bool, matches);
        // A digest changes with each call because of its salt, so the table cannot hold one. It is
        // built here instead: mid(7) drops the seven characters of the marker, leaving 4711 of
        // digest:4711.
        if (stored.startsWith("digest:"))
            stored = pinDigest(stored.mid(7));
        QCOMPARE(pinMatches(stored, entered), matches);
    }

    // pinMatches accepts digests and plain stored PINs, so no PIN may look like a digest.
    // Upper-casing turns $argon2id$ into $ARGON2ID$, which isPinDigest refuses.
    void plainPinsAreNeverDigests()
    {
        // A PIN holds no lower-case letters, a digest begins with "$argon2id$".
        QVERIFY(!isPinDigest(normalizedPin("$argon2id$v=19")));
        QVERIFY(!isPinDigest("1234"));
    }

    // ---- Ports ------------------------------------------------------------------------------------

    void serialPortPaths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("path kept") << "/dev/ttyUSB0"
                                   << "/dev/ttyUSB0";
        QTest::newRow("by-id path kept") << "/dev/serial/by-id/usb-FTDI-if00"
                                         << "/dev/serial/by-id/usb-FTDI-if00";
        // A bare device name gets /dev/ in front; a name that is already a path stays as it is.
        QTest::newRow("device name") << "ttyUSB1"
                                     << "/dev/ttyUSB1";
        // COM ports count from 1 and ttyS devices from 0, so the number drops by one: COM1 is
        // ttyS0, COM10 is ttyS9.
        QTest::newRow("COM1") << "COM1"
                              << "/dev/ttyS0";
        QTest::newRow("com3, blanks") << " com3 "
                                      << "/dev/ttyS2";
        QTest::newRow("COM10") << "COM10"
                               << "/dev/ttyS9";
        // COM0 would give ttyS-1, so it is handled as an ordinary device name.
        QTest::newRow("COM0 is a name") << "COM0"
                                        << "/dev/COM0";
        // Empty stays empty instead of becoming the directory /dev/.
        QTest::newRow("empty") << ""
                               << "";
    }

    void serialPortPaths()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QCOMPARE(serialPortPath(name), path);
    }

    void oneWirePorts()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("stanowisko.ini");
        QCOMPARE(oneWirePort(ini), QString()); // no file: not configured
        QFile f(ini);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[CZYTNIK]\nCOM=/dev/ttyUSB0\nOWFS=localhost:4304\n");
        f.close();
        QCOMPARE(oneWirePort(ini), QString("localhost:4304"));
        // The COM entry of the file wins over the name passed in, which alone would give
        // /dev/ttyS0.
        QCOMPARE(readerPort("COM1", ini), QString("/dev/ttyUSB0"));
    }

    // ---- When a document is confirmed ---------------------------------------------------------------

    void confirmationRequired_data()
    {
        QTest::addColumn<QString>("autoryzacja");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("newDocument");
        QTest::addColumn<bool>("required");
        QTest::newRow("badge, new issue") << "T"
                                          << "WYDANIE" << true << true;
        QTest::newRow("PIN, new return") << "P"
                                         << "ZWROT" << true << true;
        QTest::newRow("PIN, consumption") << "P"
                                          << "ZUZYCIE" << true << true;
        QTest::newRow("badge, purchase correction") << "T"
                                                    << "KOREKTA_ZAKUPU" << true << true;
        QTest::newRow("saved issue corrected") << "T"
                                               << "WYDANIE" << false << false;
        QTest::newRow("saved return corrected, PIN") << "P"
                                                     << "ZWROT" << false << false;
        QTest::newRow("no confirmation") << "N"
                                         << "WYDANIE" << true << false;
        QTest::newRow("empty parameter") << ""
                                         << "WYDANIE" << true << false;
        QTest::newRow("rental only shows the button") << "T"
                                                      << "WYNAJEM" << true << false;
        QTest::newRow("receipt") << "T"
                                 << "PRZYJECIE" << true << false;
        QTest::newRow("liquidation") << "P"
                                     << "LIKWIDACJA" << true << false;
    }

    void confirmationRequired()
    {
        QFETCH(QString, autoryzacja);
        QFETCH(QString, kind);
        QFETCH(bool, newDocument);
        QFETCH(bool, required);
        // The raw parameter goes through authorizationMode first, so the table covers the reading
        // of T, P, N and empty as well as the rule itself.
        QCOMPARE(
            documents::confirmationRequired(documents::authorizationMode(autoryzacja), kind, newDocument),
            required);
    }
};

QTEST_GUILESS_MAIN(TestBadgeCodes)
#include "tst_badgecodes.moc"

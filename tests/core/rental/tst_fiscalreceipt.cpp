#include "core/rental/fiscalreceipt.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(stelmar::rental::ReceiptPosition)

using namespace stelmar;
using namespace stelmar::rental;

namespace {

Decimal dec(const char* text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

WideDecimal wide(const char* text)
{
    return WideDecimal(dec(text));
}

QByteArray bytes(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// A position with the quantity and gross price given directly.
ReceiptPosition position(const char* quantity, const char* price,
                         const QString& name = QStringLiteral("WIERTŁO"),
                         const QString& unit = QStringLiteral("DOBA"), char vat = '1')
{
    return ReceiptPosition{name, wide(quantity), unit, wide(price), vat};
}

} // namespace

class TestFiscalReceipt : public QObject
{
    Q_OBJECT

private slots:
    void wideDecimalIsExact();

    void quantityEncoding_data();
    void quantityEncoding();
    void groszeRoundHalfToEven_data();
    void groszeRoundHalfToEven();
    void positionValue_data();
    void positionValue();

    void rentalLinePosition();
    void openingDataBytes_data();
    void openingDataBytes();
    void positionFrameBytes();
    void namesAndUnits_data();
    void namesAndUnits();
    void vatCodes_data();
    void vatCodes();

    void checksInTheirOrder_data();
    void checksInTheirOrder();
    void hugeValuesAreRefusedNotWrapped();

    void printerPortFromTheWorkstationFile_data();
    void printerPortFromTheWorkstationFile();
};

void TestFiscalReceipt::wideDecimalIsExact()
{
    // Four 18-digit values multiplied: far beyond 64 (and 128) bits, still exact.
    const WideDecimal big = wide("922337203685477.5807");
    const WideDecimal product = big * big * big * big;
    QCOMPARE(product.scale(), 16);
    QVERIFY(product > WideDecimal::fromInt(std::numeric_limits<qint64>::max()));
    QCOMPARE((product * WideDecimal::fromInt(0)).isZero(), true);
    QCOMPARE(wide("2.2500").normalized().toString(), QStringLiteral("2.25"));
    QCOMPARE(wide("3.000").decimalCount(), 0);
    QCOMPARE(wide("0.0500").decimalCount(), 2);
    QCOMPARE((wide("0.1") + wide("0.2")).toString(), QStringLiteral("0.3"));
    QCOMPARE((wide("1.005") - wide("2")).toString(), QStringLiteral("-0.995"));
    QCOMPARE(wide("12.30").shifted(2).toString(), QStringLiteral("1230"));
    QVERIFY(wide("1.50") == wide("1.5"));
    QCOMPARE(wide("-2.5").roundedHalfEven(), WideDecimal::Integer(-2));
    QCOMPARE(wide("-3.5").roundedHalfEven(), WideDecimal::Integer(-4));
}

void TestFiscalReceipt::quantityEncoding_data()
{
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("pieces");
    QTest::addColumn<uint>("mantissa");
    QTest::addColumn<int>("decimals");
    QTest::newRow("3") << "3"
                       << "1" << 3u << 0;
    QTest::newRow("0.5") << "0.5"
                         << "1" << 5u << 1;
    QTest::newRow("2.25") << "2.25"
                          << "1" << 225u << 2;
    QTest::newRow("trailing zeros dropped") << "2.2500"
                                            << "1.000" << 225u << 2;
    QTest::newRow("999999") << "999999"
                            << "1" << 999999u << 0;
    QTest::newRow("2 pieces x 3 days") << "3"
                                       << "2" << 6u << 0;
    QTest::newRow("0.25 days x 3 pieces") << "0.25"
                                          << "3" << 75u << 2;
    QTest::newRow("0.125 x 0.5") << "0.125"
                                 << "0.5" << 625u << 4;
}

void TestFiscalReceipt::quantityEncoding()
{
    QFETCH(QString, time);
    QFETCH(QString, pieces);
    QFETCH(uint, mantissa);
    QFETCH(int, decimals);
    const ReceiptPosition p =
        rentalReceiptPosition(QStringLiteral("X"), *Decimal::fromString(time), *Decimal::fromString(pieces),
                              dec("1"), std::nullopt, {}, {});
    const auto q = encodeQuantity(p.quantity);
    QVERIFY(q);
    QCOMPARE(q->mantissa, mantissa);
    QCOMPARE(int(q->decimals), decimals);
}

void TestFiscalReceipt::groszeRoundHalfToEven_data()
{
    QTest::addColumn<QString>("zloty");
    QTest::addColumn<uint>("expected");
    QTest::newRow("12.30") << "12.30" << 1230u;
    QTest::newRow("half down to even") << "3.365" << 336u;
    QTest::newRow("half up to even") << "3.375" << 338u;
    QTest::newRow("above the half") << "3.36501" << 337u;
    QTest::newRow("0.005") << "0.005" << 0u;
    QTest::newRow("0.015") << "0.015" << 2u;
    QTest::newRow("12.50 at 23 % gross") << "15.375" << 1538u;
    QTest::newRow("largest") << "42949672.95" << 4294967295u;
}

void TestFiscalReceipt::groszeRoundHalfToEven()
{
    QFETCH(QString, zloty);
    QFETCH(uint, expected);
    QCOMPARE(grosze(WideDecimal(*Decimal::fromString(zloty))), std::optional<quint32>(expected));
}

void TestFiscalReceipt::positionValue_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<uint>("value");
    QTest::newRow("2.5 at 12.30") << "2.5"
                                  << "12.30" << 3075u;
    QTest::newRow("0.25 at 13.46: 336.5 to even") << "0.25"
                                                  << "13.46" << 336u;
    QTest::newRow("0.75 at 13.46: 1009.5 to even") << "0.75"
                                                   << "13.46" << 1010u;
    QTest::newRow("whole quantity") << "3"
                                    << "4.92" << 1476u;
    // The price is rounded to grosze first, as the printer multiplies what it was sent.
    QTest::newRow("price rounded first") << "10"
                                         << "1.005" << 1000u;
}

void TestFiscalReceipt::positionValue()
{
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    QFETCH(uint, value);
    const ReceiptPosition p{QStringLiteral("X"),
                            WideDecimal(*Decimal::fromString(quantity)),
                            {},
                            WideDecimal(*Decimal::fromString(price)),
                            0};
    QCOMPARE(positionValueGrosze(p), std::optional<quint32>(value));
}

void TestFiscalReceipt::rentalLinePosition()
{
    // 12.50 a day, 4 days, 2 pieces, 23 %: net 100.00, gross 123.00.
    const ReceiptPosition p =
        rentalReceiptPosition(QStringLiteral("WIERTARKA"), dec("4"), dec("2.000"), dec("12.5000"),
                              dec("23.0000"), QStringLiteral("A"), QStringLiteral("DOBA"));
    QCOMPARE(p.quantity, wide("8"));
    QCOMPARE(p.price, wide("15.375"));
    QCOMPARE(p.vatCode, '1');
    Receipt r;
    addPosition(r, p);
    QCOMPARE(r.total, wide("123"));
    // A line without a price row: the net price, no VAT group, no unit.
    const ReceiptPosition bare = rentalReceiptPosition(QStringLiteral("X"), dec("1"), dec("1"), dec("7.3300"),
                                                       std::nullopt, QString(), QString());
    QCOMPARE(bare.price, wide("7.33"));
    QCOMPARE(bare.vatCode, char(0));
    QCOMPARE(positionData(bare).mid(35, 4), QByteArray("    "));
    QCOMPARE(positionData(bare).at(44), char(0));
    QCOMPARE(positionData(bare).mid(39, 4), bytes("dd 02 00 00")); // 733 grosze
}

void TestFiscalReceipt::openingDataBytes_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("655.35") << "655.35" << bytes("ff ff 00 00");
    QTest::newRow("9 999 999.99") << "9999999.99" << bytes("ff c9 9a 3b");
    QTest::newRow("0.01") << "0.01" << bytes("01 00 00 00");
    QTest::newRow("unrounded total") << "98.405" << bytes("70 26 00 00"); // 9840.5 to even: 9840
}

void TestFiscalReceipt::openingDataBytes()
{
    QFETCH(QString, total);
    QFETCH(QByteArray, expected);
    Receipt r;
    r.total = WideDecimal(*Decimal::fromString(total));
    QCOMPARE(openingData(r), expected);
}

void TestFiscalReceipt::positionFrameBytes()
{
    const QByteArray data =
        positionData(position("2.5", "12.30", QStringLiteral("WIERTARKA"), QStringLiteral("DOBA"), '1'));
    QCOMPARE(data.size(), kPositionDataLength);
    QCOMPARE(data, bytes("20"                                                          // a blank
                         "57 49 45 52 54 41 52 4b 41 20 20 20 20 20 20 20 20 20 20 20" // WIERTARKA...
                         "20 20 20 20 20 20 20 20"                                     // ...28
                         "00"                                                          // 0
                         "19 00 00 00 01"                                              // 25, 1 decimal
                         "44 4f 42 41"                                                 // DOBA
                         "ce 04 00 00"                                                 // 1230 grosze
                         "1b 31"                                                       // ESC, '1'
                         "03 0c 00 00"));                                              // 3075 grosze
}

void TestFiscalReceipt::namesAndUnits_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QByteArray>("nameBytes");
    QTest::addColumn<QByteArray>("unitBytes");
    QTest::newRow("name over 28 is cut")
        << QString(30, u'A') + u'B' << "DZIEŃ" << QByteArray(28, 'A') << QByteArray("DZIE");
    QTest::newRow("short name padded, Polish letters in Windows-1250") << "ŁĄCZNIK śruba"
                                                                       << "SZT"
                                                                       << QByteArray("\xa3\xa5"
                                                                                     "CZNIK \x9c"
                                                                                     "ruba") +
                                                                              QByteArray(15, ' ')
                                                                       << QByteArray("SZT ");
    QTest::newRow("control characters become blanks")
        << "A\tB\nC\x1b"
        << "D\rY" << QByteArray("A B C ") + QByteArray(22, ' ') << QByteArray("D Y ");
    QTest::newRow("a character the code page lacks")
        << "Ø 10"
        << "" << QByteArray("? 10") + QByteArray(24, ' ') << QByteArray("    ");
}

void TestFiscalReceipt::namesAndUnits()
{
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(QByteArray, nameBytes);
    QFETCH(QByteArray, unitBytes);
    const QByteArray data = positionData(position("1", "1", name, unit));
    QCOMPARE(data.size(), kPositionDataLength);
    QCOMPARE(data.mid(1, 28), nameBytes);
    QCOMPARE(data.at(29), char(0));
    QCOMPARE(data.mid(35, 4), unitBytes);
}

void TestFiscalReceipt::vatCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("byte");
    const char* letters = "ABCDEF";
    for (int i = 0; i < 6; ++i)
        QTest::addRow("%c", letters[i]) << QString(QLatin1Char(letters[i])) << int('1' + i);
    QTest::newRow("G") << "G" << 0;
    QTest::newRow("lower case") << "a" << 0;
    QTest::newRow("none") << "" << 0;
    QTest::newRow("two letters") << "AB" << 0;
}

void TestFiscalReceipt::vatCodes()
{
    QFETCH(QString, code);
    QFETCH(int, byte);
    QCOMPARE(int(printerVatCode(code)), byte);
    QCOMPARE(int(rentalReceiptPosition({}, dec("1"), dec("1"), dec("1"), dec("23"), code, {}).vatCode), byte);
}

void TestFiscalReceipt::checksInTheirOrder_data()
{
    using namespace receipttext;
    QTest::addColumn<QList<ReceiptPosition>>("positions");
    QTest::addColumn<bool>("none"); // no receipt at all
    QTest::addColumn<QString>("expected");
    const auto row = [](const char* name, QList<ReceiptPosition> p, const char* message) {
        QTest::newRow(name) << p << false << QString::fromUtf8(message);
    };
    QTest::newRow("no receipt") << QList<ReceiptPosition>{} << true << QString::fromUtf8(kNoReceipt);
    row("no positions", {}, kNoPositions);
    row("total 0", {position("1", "0")}, kTotalNotPositive);
    row("total below 0", {position("1", "-1")}, kTotalNotPositive);
    row("total 9 999 999.99 is accepted", {position("1", "9999999.99")}, "");
    row("total 10 000 000.00", {position("1", "10000000.00")}, kTotalTooLarge);
    row("total checked before positions", {position("0", "1"), position("1", "10000000")}, kTotalTooLarge);
    row("quantity 0", {position("1", "5"), position("0", "5")}, kQuantityNotPositive);
    row("quantity below 0", {position("2", "5"), position("-1", "5")}, kQuantityNotPositive);
    row("quantity 999999 is accepted", {position("999999", "0.01")}, "");
    row("quantity 999999.5", {position("999999.5", "0.01")}, kQuantityTooLarge);
    row("value 0", {position("1", "5"), position("1", "0")}, kValueNotPositive);
    row("value of a position above the limit", {position("1", "10000000"), position("1", "-5")},
        kValueTooLarge);
    row("the first position's failure wins", {position("999999.5", "0.01"), position("0", "5")},
        kQuantityTooLarge);
    // Four bytes on the wire: a mantissa or a price above 4 294 967 295 would wrap.
    row("mantissa beyond 32 bits", {position("999.9998001", "0.01")}, kDoesNotFit);
    row("price beyond 32 bits", {position("0.001", "50000000")}, kDoesNotFit);
    row("unrounded value checked", {position("1", "0.004")}, "");
}

void TestFiscalReceipt::checksInTheirOrder()
{
    QFETCH(QList<ReceiptPosition>, positions);
    QFETCH(bool, none);
    QFETCH(QString, expected);
    Receipt r;
    for (const ReceiptPosition& p : positions)
        addPosition(r, p);
    QCOMPARE(receiptRefusal(none ? nullptr : &r), expected);
}

void TestFiscalReceipt::hugeValuesAreRefusedNotWrapped()
{
    // The widest values the columns hold: no overflow on the way, a refusal at the end.
    const ReceiptPosition p = rentalReceiptPosition(QStringLiteral("X"), dec("99999999999999.9999"),
                                                    dec("999999999999.999"), dec("922337203685477.5807"),
                                                    dec("922337203685477.5807"), QStringLiteral("A"), {});
    Receipt r;
    addPosition(r, p);
    addPosition(r, p);
    QCOMPARE(receiptRefusal(&r), QString::fromUtf8(receipttext::kTotalTooLarge));
    QVERIFY(!encodeQuantity(p.quantity));
    QVERIFY(!grosze(p.price));
}

void TestFiscalReceipt::printerPortFromTheWorkstationFile_data()
{
    QTest::addColumn<QString>("content"); // empty: no file
    QTest::addColumn<QString>("port");
    QTest::newRow("no file") << ""
                             << "/dev/ttyS0";
    QTest::newRow("no section") << "[CZYTNIK]\nCOM=/dev/ttyUSB0\n"
                                << "/dev/ttyS0";
    QTest::newRow("empty key") << "[DRUKARKA_FISKALNA]\nPORT=\n"
                               << "/dev/ttyS0";
    QTest::newRow("a path") << "[DRUKARKA_FISKALNA]\nPORT=/dev/serial/by-id/usb-X-port0\n"
                            << "/dev/serial/by-id/usb-X-port0";
    QTest::newRow("a bare device") << "[drukarka_fiskalna]\nport = ttyUSB1\n"
                                   << "/dev/ttyUSB1";
    QTest::newRow("a Windows name") << "[DRUKARKA_FISKALNA]\nPORT=COM2\n"
                                    << "/dev/ttyS1";
}

void TestFiscalReceipt::printerPortFromTheWorkstationFile()
{
    QFETCH(QString, content);
    QFETCH(QString, port);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stanowisko.ini"));
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content.toUtf8());
    }
    QCOMPARE(fiscalPrinterPort(path), port);
}

QTEST_APPLESS_MAIN(TestFiscalReceipt)
#include "tst_fiscalreceipt.moc"

// The fiscal printer link and the sending of a receipt against a printer simulator on a socat
// pseudo-terminal pair: every frame compared byte for byte with the printer's rule, the simulator
// checking LEN, BCC and ETX of each.

#include "devices/fiscalprinter.h"
#include "support/fiscalprinterfixture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

using namespace stelmar;
using namespace stelmar::rental;
using devices::ReceiptOutcome;
using devices::SerialFiscalPrinterLink;
using Result = ReceiptOutcome::Result;
namespace text = stelmar::rental::receipttext;

Q_DECLARE_METATYPE(stelmar::rental::ReceiptPosition)

namespace {

Decimal dec(const char* t)
{
    return *Decimal::fromString(QString::fromLatin1(t));
}

QByteArray hex(const char* h)
{
    return QByteArray::fromHex(QByteArray(h).replace(' ', ""));
}

// A position as the document's line gives it: name, rental time × pieces, net price, the price
// list's rate and letter (none: a line without a price row), its unit.
ReceiptPosition line(const QString& name, const char* time, const char* pieces, const char* price,
                     std::optional<const char*> rate = "23", const char* letter = "A",
                     const QString& unit = "DOBA")
{
    return rentalReceiptPosition(name, dec(time), dec(pieces), dec(price),
                                 rate ? std::optional<Decimal>(dec(*rate)) : std::nullopt,
                                 QString::fromLatin1(letter), unit);
}

// A position with its gross price given directly.
ReceiptPosition gross(const char* quantity, const char* price, const QString& name = QStringLiteral("KLUCZ"))
{
    return ReceiptPosition{name, WideDecimal(dec(quantity)), QStringLiteral("SZT"), WideDecimal(dec(price)),
                           '1'};
}

Receipt receiptOf(const QList<ReceiptPosition>& positions)
{
    Receipt r;
    for (const ReceiptPosition& p : positions)
        addPosition(r, p);
    return r;
}

QStringList texts(const ReceiptOutcome& outcome)
{
    QStringList list;
    for (const ReceiptOutcome::Message& m : outcome.messages)
        list << m.text;
    return list;
}

// Counts the openings of the real link.
class CountingLink : public devices::FiscalPrinterLink
{
public:
    explicit CountingLink(const QString& path) : m_link(path) {}
    QString open() override
    {
        ++opened;
        return m_link.open();
    }
    Answer sequence(quint8 number, quint8 mode, const QByteArray& data) override
    {
        return m_link.sequence(number, mode, data);
    }
    void close() override { m_link.close(); }
    bool isOpen() const { return m_link.isOpen(); }
    int opened = 0;

private:
    SerialFiscalPrinterLink m_link;
};

const QByteArray kClose = hex("02 07 00 00 00 07 03");
const QByteArray kFinish = hex("02 24 01 00 00 25 03");

} // namespace

class TestFiscalPrinter : public QObject
{
    Q_OBJECT

private:
    test::FiscalPrinterSimulator m_printer;

    ReceiptOutcome send(const Receipt& receipt, int* opened = nullptr)
    {
        CountingLink link(m_printer.portPath());
        const ReceiptOutcome outcome = devices::sendFiscalReceipt(&receipt, link);
        if (opened)
            *opened = link.opened;
        // The port is released on every end.
        if (link.isOpen())
            qWarning("the port was left open");
        return outcome;
    }

    // The port is free: another link opens it at once.
    static bool portFree(const QString& path)
    {
        SerialFiscalPrinterLink probe(path);
        return probe.open().isEmpty();
    }

private slots:
    void cleanup() { m_printer.stop(); }

    void frameRule();

    void receiptBytes_data();
    void receiptBytes();
    void refusedBeforeThePort_data();
    void refusedBeforeThePort();
    void printerRefusals_data();
    void printerRefusals();
    void portRefusals();
    void inputFlushedWhenOpened();
    void unpluggedMidReceipt();
    void oneReceiptAtATime();
};

void TestFiscalPrinter::frameRule()
{
    // The link's own frames follow the rule as the printer reads it.
    QCOMPARE(devices::fiscalFrame(32, 1, hex("ff ff 00 00")), hex("02 20 01 04 00 ff ff 00 00 25 03"));
    QCOMPARE(devices::fiscalFrame(7, 0, {}), kClose);
    QCOMPARE(devices::fiscalFrame(36, 1, {}), kFinish);
    const QByteArray data(300, '\x5a');
    QCOMPARE(devices::fiscalFrame(6, 0, data), test::expectedFiscalFrame(6, 0, data)); // LEN over 255
}

void TestFiscalPrinter::receiptBytes_data()
{
    QTest::addColumn<QList<ReceiptPosition>>("positions");
    QTest::addColumn<QByteArray>("opening");     // data of sequence 32
    QTest::addColumn<QList<QByteArray>>("data"); // data of each sequence 6

    // 49 data bytes: blank, name (28), 0, mantissa (4), decimals, unit (4), price (4), ESC, VAT, value (4).
    const auto pos = [](const char* name28, const char* mantissa, const char* decimals, const char* unit,
                        const char* price, const char* vat, const char* value) {
        QByteArray d(" ");
        d += QByteArray(name28).leftJustified(28, ' ');
        d += '\0';
        d += hex(mantissa) + hex(decimals) + QByteArray(unit) + hex(price) + '\x1b' + hex(vat) + hex(value);
        return d;
    };
    QTest::newRow("total 655.35") << QList<ReceiptPosition>{gross("1", "655.35")} << hex("ff ff 00 00")
                                  << QList<QByteArray>{pos("KLUCZ", "01000000", "00", "SZT ", "ffff0000",
                                                           "31", "ffff0000")};
    QTest::newRow("total 9 999 999.99")
        << QList<ReceiptPosition>{gross("1", "9999999.99")} << hex("ff c9 9a 3b")
        << QList<QByteArray>{pos("KLUCZ", "01000000", "00", "SZT ", "ffc99a3b", "31", "ffc99a3b")};
    QTest::newRow("quantities 3, 0.5, 2.25, 999999")
        << QList<ReceiptPosition>{gross("3", "1.00"), gross("0.5", "2.00"), gross("2.25", "4.00"),
                                  gross("999999", "0.01")}
        << hex("53 47 0f 00") // 3 + 1 + 9 + 9 999.99 = 10 012.99
        << QList<QByteArray>{pos("KLUCZ", "03000000", "00", "SZT ", "64000000", "31", "2c010000"),
                             pos("KLUCZ", "05000000", "01", "SZT ", "c8000000", "31", "64000000"),
                             pos("KLUCZ", "e1000000", "02", "SZT ", "90010000", "31", "84030000"),
                             pos("KLUCZ", "3f420f00", "00", "SZT ", "01000000", "31", "3f420f00")};
    QTest::newRow("2.5 at gross 12.30")
        << QList<ReceiptPosition>{gross("2.5", "12.30")} << hex("03 0c 00 00")
        << QList<QByteArray>{pos("KLUCZ", "19000000", "01", "SZT ", "ce040000", "31", "030c0000")};
    // A rental line: 2 pieces × 3 days at 10.00 net, 23 % ("A"): 6 days at 12.30 gross.
    QTest::newRow("rental line, pieces times days")
        << QList<ReceiptPosition>{line("WIERTARKA UDAROWA", "3", "2", "10")} << hex("d4 1c 00 00")
        << QList<QByteArray>{
               pos("WIERTARKA UDAROWA", "06000000", "00", "DOBA", "ce040000", "31", "d41c0000")};
    QTest::newRow("name over 28, unit DZIEŃ, no price row")
        << QList<ReceiptPosition>{line("KLUCZ DYNAMOMETRYCZNY 1/2 CALA 40-200 NM", "2", "1", "7.5", "23", "B",
                                       QStringLiteral("DZIEŃ")),
                                  line("SZLIFIERKA", "1", "1", "20", std::nullopt, "", QString())}
        << hex("05 0f 00 00") // 2 × 9.225 + 20 = 38.45 → 3845
        << QList<QByteArray>{
               pos("KLUCZ DYNAMOMETRYCZNY 1/2 CA", "02000000", "00", "DZIE", "9a030000", "32", "34070000"),
               pos("SZLIFIERKA", "01000000", "00", "    ", "d0070000", "00", "d0070000")};
}

void TestFiscalPrinter::receiptBytes()
{
    QFETCH(QList<ReceiptPosition>, positions);
    QFETCH(QByteArray, opening);
    QFETCH(QList<QByteArray>, data);
    QVERIFY(m_printer.start());
    const ReceiptOutcome outcome = send(receiptOf(positions));
    QCOMPARE(texts(outcome), QStringList());
    QCOMPARE(outcome.result, Result::Printed);

    QList<QByteArray> expected{test::expectedFiscalFrame(32, 1, opening)};
    for (const QByteArray& d : data)
        expected << test::expectedFiscalFrame(6, 0, d);
    expected << kClose << kFinish;
    QCOMPARE(m_printer.frames(), expected);
    QCOMPARE(m_printer.faults(), QStringList());
    QVERIFY(portFree(m_printer.portPath()));
}

void TestFiscalPrinter::refusedBeforeThePort_data()
{
    QTest::addColumn<QList<ReceiptPosition>>("positions");
    QTest::addColumn<QString>("message");
    QTest::newRow("total 10 000 000.00")
        << QList<ReceiptPosition>{gross("1", "10000000.00")} << QString::fromUtf8(text::kTotalTooLarge);
    QTest::newRow("quantity 999999.5")
        << QList<ReceiptPosition>{gross("999999.5", "0.01")} << QString::fromUtf8(text::kQuantityTooLarge);
    QTest::newRow("a line with rental quantity 0")
        << QList<ReceiptPosition>{line("A", "2", "1", "5"), line("B", "0", "1", "5")}
        << QString::fromUtf8(text::kQuantityNotPositive);
    QTest::newRow("no positions") << QList<ReceiptPosition>{} << QString::fromUtf8(text::kNoPositions);
}

void TestFiscalPrinter::refusedBeforeThePort()
{
    QFETCH(QList<ReceiptPosition>, positions);
    QFETCH(QString, message);
    QVERIFY(m_printer.start());
    int opened = -1;
    const ReceiptOutcome outcome = send(receiptOf(positions), &opened);
    QCOMPARE(outcome.result, Result::Refused);
    QCOMPARE(texts(outcome), QStringList{message});
    QCOMPARE(opened, 0); // the port never opened
    QCOMPARE(m_printer.frames().size(), 0);

    // No receipt at all.
    CountingLink link(m_printer.portPath());
    const ReceiptOutcome none = devices::sendFiscalReceipt(nullptr, link);
    QCOMPARE(texts(none), QStringList{QString::fromUtf8(text::kNoReceipt)});
    QCOMPARE(link.opened, 0);
}

void TestFiscalPrinter::printerRefusals_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<int>>("sequences");
    QTest::addColumn<QStringList>("messages");
    const QStringList opening{QString::fromUtf8(text::kOpeningRefused)};
    const QStringList position{QString::fromUtf8(text::kPositionRefused), QString::fromUtf8(text::kLeftOpen)};
    const QStringList closing{QString::fromUtf8(text::kClosingUnconfirmed)};
    const auto row = [](const char* name, QStringList answers, Result result, QList<int> sequences,
                        QStringList messages) {
        QTest::newRow(name) << answers << int(result) << sequences << messages;
    };
    // Three positions.
    row("32 refused by its status", {"status:1"}, Result::OpeningRefused, {32}, opening);
    row("32 refused by NAK", {"nak:4"}, Result::OpeningRefused, {32}, opening);
    row("32 not answered", {"silence"}, Result::OpeningRefused, {32}, opening);
    row("2nd position refused by its status", {"ack", "ack", "status:3"}, Result::PositionRefused, {32, 6, 6},
        position);
    row("2nd position refused by NAK", {"ack", "ack", "nak:7"}, Result::PositionRefused, {32, 6, 6},
        position);
    row("2nd position not answered", {"ack", "ack", "silence"}, Result::PositionRefused, {32, 6, 6},
        position);
    row("a short answer", {"ack", "short"}, Result::PositionRefused, {32, 6}, position);
    row("garbage for an answer", {"ack", "ack", "ack", "garbage"}, Result::PositionRefused, {32, 6, 6, 6},
        position);
    row("7 refused, 36 still sent", {"ack", "ack", "ack", "ack", "status:1"}, Result::ClosingUnconfirmed,
        {32, 6, 6, 6, 7, 36}, closing);
    row("36 refused", {"ack", "ack", "ack", "ack", "ack", "nak:1"}, Result::ClosingUnconfirmed,
        {32, 6, 6, 6, 7, 36}, closing);
}

void TestFiscalPrinter::printerRefusals()
{
    QFETCH(QStringList, answers);
    QFETCH(int, result);
    QFETCH(QList<int>, sequences);
    QFETCH(QStringList, messages);
    QVERIFY(m_printer.start(answers));
    const Receipt receipt = receiptOf({gross("1", "1.00"), gross("2", "2.00"), gross("3", "3.00")});
    const ReceiptOutcome outcome = send(receipt);
    QCOMPARE(int(outcome.result), result);
    QCOMPARE(texts(outcome), messages);
    QCOMPARE(outcome.messages.first().kind, result == int(Result::ClosingUnconfirmed)
                                                ? ReceiptOutcome::Message::Kind::Warning
                                                : ReceiptOutcome::Message::Kind::Information);
    QVERIFY(!outcome.details.isEmpty());
    // Nothing after a refused 32 or position; 36 after 7 whatever 7's answer.
    QCOMPARE(m_printer.sequences(), sequences);
    QCOMPARE(m_printer.faults(), QStringList());
    // Released, and the next receipt opens the port again (the simulator now accepts everything).
    QVERIFY(portFree(m_printer.portPath()));
    const int before = int(m_printer.frames().size());
    const ReceiptOutcome next = send(receiptOf({gross("1", "5.00")}));
    QCOMPARE(next.result, Result::Printed);
    QCOMPARE(m_printer.sequences().mid(before), (QList<int>{32, 6, 7, 36}));
}

void TestFiscalPrinter::portRefusals()
{
    QVERIFY(m_printer.start());
    const Receipt receipt = receiptOf({gross("1", "1.00")});
    const QString portNotOpened = QString::fromUtf8(text::kPortNotOpened);

    // Held by another link (another window, another Stelmar process): refused, nothing sent.
    SerialFiscalPrinterLink holder(m_printer.portPath());
    QCOMPARE(holder.open(), QString());
    ReceiptOutcome busy = send(receipt);
    QCOMPARE(busy.result, Result::PortNotOpened);
    QCOMPARE(
        texts(busy),
        QStringList{portNotOpened +
                    QStringLiteral("\nPort %1 jest zajęty przez inny program.").arg(m_printer.portPath())});
    holder.close();
    QCOMPARE(send(receipt).result, Result::Printed);

    // A port that does not exist, and a file that is no serial port.
    SerialFiscalPrinterLink missing(QStringLiteral("/dev/nie-ma-takiego-portu"));
    busy = devices::sendFiscalReceipt(&receipt, missing);
    QCOMPARE(texts(busy),
             QStringList{portNotOpened + QStringLiteral("\nPort /dev/nie-ma-takiego-portu nie istnieje.")});
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plik"));
    QFile(plain).open(QIODevice::WriteOnly);
    SerialFiscalPrinterLink file(plain);
    QCOMPARE(file.open(), QStringLiteral("%1 nie jest portem szeregowym.").arg(plain));
    QCOMPARE(m_printer.sequences(), (QList<int>{32, 6, 7, 36}));
}

// Bytes the printer sent before the receipt (switched on, a late answer) are no answer to it.
void TestFiscalPrinter::inputFlushedWhenOpened()
{
    QVERIFY(m_printer.start({}, true));
    const ReceiptOutcome outcome = send(receiptOf({gross("1", "3.00")}));
    QCOMPARE(texts(outcome), QStringList());
    QCOMPARE(m_printer.sequences(), (QList<int>{32, 6, 7, 36}));
}

// The adapter pulled out while the printer should answer the first position: a refusal, no hang
// beyond the time-out, no crash, the port released.
void TestFiscalPrinter::unpluggedMidReceipt()
{
    QVERIFY(m_printer.start({"ack", "hangup"}));
    ReceiptOutcome outcome;
    std::thread sender([&] { outcome = send(receiptOf({gross("1", "1.00"), gross("1", "2.00")})); });
    QVERIFY(m_printer.waitForExit());
    m_printer.unplug();
    sender.join();
    QCOMPARE(outcome.result, Result::PositionRefused);
    QCOMPARE(m_printer.sequences(), (QList<int>{32, 6}));
}

// While one receipt is being sent, another is refused at once and sends nothing.
void TestFiscalPrinter::oneReceiptAtATime()
{
    QVERIFY(m_printer.start({"delay:400"}));
    std::atomic<bool> started{false};
    ReceiptOutcome first;
    std::thread sender([&] {
        CountingLink link(m_printer.portPath());
        started = true;
        first = devices::sendFiscalReceipt(nullptr, link); // refused at once: warms up nothing
        const Receipt r = receiptOf({gross("1", "1.00")});
        first = devices::sendFiscalReceipt(&r, link);
    });
    // Wait until the first receipt's opening sequence reached the printer.
    QTRY_VERIFY(started && !m_printer.frames().isEmpty());
    int opened = -1;
    const ReceiptOutcome second = send(receiptOf({gross("1", "9.00")}), &opened);
    sender.join();
    QCOMPARE(second.result, Result::Busy);
    QCOMPARE(texts(second), QStringList{devices::receiptBusyText()});
    QCOMPARE(opened, 0);
    QCOMPARE(first.result, Result::Printed);
    QCOMPARE(m_printer.sequences(), (QList<int>{32, 6, 7, 36}));
}

QTEST_GUILESS_MAIN(TestFiscalPrinter)
#include "tst_fiscalprinter.moc"

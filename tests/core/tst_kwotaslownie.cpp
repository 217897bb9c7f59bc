/*
 * Compares amounts spelled out in Polish words with a table of expected texts, and checks that
 * negative amounts end in std::invalid_argument. Qt Test runs each of the two test slots once per
 * row of the slot with the same name plus _data, and the test fetches its columns by name. The
 * table is built around the places where the wording changes: noun endings, teens, empty groups of
 * three digits, and rounding to two decimals.
 */
#include "core/invoicing/kwotaslownie.h"

#include <QTest>
#include <stdexcept>

using stelmar::Decimal;
using stelmar::KwotaSlownie;

class TestKwotaSlownie : public QObject
{
    Q_OBJECT

private slots:
    void words_data();
    void words();
    void negativeIsRefused_data();
    void negativeIsRefused();
};

// The text has to be a valid decimal number, because the parsed result is dereferenced at once.
static Decimal dec(const char* text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

void TestKwotaSlownie::words_data()
{
    QTest::addColumn<Decimal>("amount");
    QTest::addColumn<QString>("expected");
    // The amount text doubles as the row name, so a failure names the amount. The expected text
    // holds Polish letters and is therefore read as UTF-8.
    const auto row = [](const char* amount, const char* expected) {
        QTest::newRow(amount) << dec(amount) << QString::fromUtf8(expected);
    };
    row("0", "zero złotych zero groszy");
    row("1", "jeden złoty zero groszy");
    row("2", "dwa złote zero groszy");
    row("5", "pięć złotych zero groszy");
    row("11", "jedenaście złotych zero groszy");
    // Only the number 1 itself takes "złoty"; 21 and 101 also end in one but take "złotych".
    row("21", "dwadzieścia jeden złotych zero groszy");
    row("22", "dwadzieścia dwa złote zero groszy");
    row("101", "sto jeden złotych zero groszy");
    // 112 ends in 2 like 22, but 12 to 14 take the "many" form.
    row("112", "sto dwanaście złotych zero groszy");
    row("1000", "jeden tysiąc złotych zero groszy");
    row("1001", "jeden tysiąc jeden złotych zero groszy");
    row("2000000", "dwa miliony złotych zero groszy");
    row("1000001", "jeden milion jeden złotych zero groszy");
    row("1234.56", "jeden tysiąc dwieście trzydzieści cztery złote pięćdziesiąt sześć groszy");
    // A single decimal counts tenths: .5 is fifty grosze, not five.
    row("12.5", "dwanaście złotych pięćdziesiąt groszy");
    row("0.01", "zero złotych jeden grosz");
    row("0.02", "zero złotych dwa grosze");
    row("0.12", "zero złotych dwanaście groszy");
    row("0.21", "zero złotych dwadzieścia jeden groszy");
    row("0.22", "zero złotych dwadzieścia dwa grosze");
    row("999999999999.99",
        "dziewięćset dziewięćdziesiąt dziewięć miliardów dziewięćset dziewięćdziesiąt dziewięć milionów "
        "dziewięćset dziewięćdziesiąt dziewięć tysięcy dziewięćset dziewięćdziesiąt dziewięć złotych "
        "dziewięćdziesiąt dziewięć groszy");
    // Groups of the "many" form, empty groups inside a number, teens in higher groups.
    row("1.01", "jeden złoty jeden grosz");
    row("10", "dziesięć złotych zero groszy");
    row("15.15", "piętnaście złotych piętnaście groszy");
    row("100", "sto złotych zero groszy");
    // The last group is 1, yet the noun follows the whole number 2001, hence "złotych" and not
    // "złoty".
    row("2001", "dwa tysiące jeden złotych zero groszy");
    row("5000", "pięć tysięcy złotych zero groszy");
    row("12000", "dwanaście tysięcy złotych zero groszy");
    row("21000", "dwadzieścia jeden tysięcy złotych zero groszy");
    row("22000", "dwadzieścia dwa tysiące złotych zero groszy");
    row("101000", "sto jeden tysięcy złotych zero groszy");
    row("1000000000", "jeden miliard złotych zero groszy");
    row("3000000000.04", "trzy miliardy złotych cztery grosze");
    row("1000000000000", "jeden bilion złotych zero groszy");
    row("5000000000000000", "pięć biliardów złotych zero groszy");
    // Rounded to grosze before the words are written.
    row("0.005", "zero złotych jeden grosz");
    row("2.994", "dwa złote dziewięćdziesiąt dziewięć groszy");
    // The carry reaches the złote: 1.999 becomes 2.00, so the noun has to be chosen after
    // rounding.
    row("1.999", "dwa złote zero groszy");
}

void TestKwotaSlownie::words()
{
    QFETCH(Decimal, amount);
    QFETCH(QString, expected);
    const QString text = KwotaSlownie(amount);
    QCOMPARE(text, expected);
    // Reached only when the text equals the expected one, so these two checks also guard the table
    // against a stray blank.
    QVERIFY(!text.contains(QStringLiteral("  ")));
    QCOMPARE(text, text.trimmed());
}

void TestKwotaSlownie::negativeIsRefused_data()
{
    QTest::addColumn<Decimal>("amount");
    QTest::newRow("-1") << dec("-1");
    // The złote part is zero here, so the sign cannot be judged from that part alone.
    QTest::newRow("-0.01") << dec("-0.01");
    QTest::newRow("-1234.56") << dec("-1234.56");
}

void TestKwotaSlownie::negativeIsRefused()
{
    QFETCH(Decimal, amount);
    try {
        KwotaSlownie(amount);
        // QFAIL does not raise std::invalid_argument, so the handler below cannot swallow this
        // failure.
        QFAIL("a negative amount was written out");
    } catch (const std::invalid_argument& e) {
        const QString message = QString::fromUtf8(e.what());
        QVERIFY2(message.contains(QStringLiteral("nie może być ujemna")), qPrintable(message));
    }
}

QTEST_APPLESS_MAIN(TestKwotaSlownie)
#include "tst_kwotaslownie.moc"

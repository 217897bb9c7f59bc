/*
 * Checks rounding to two decimals, first on a table of single values and then inside the price
 * calculation of a rental line. The table test compares the value and also the scale, which has to
 * be 2 even for whole numbers.
 */
#include "core/invoicing/round2.h"

#include <QTest>

using stelmar::Decimal;
using stelmar::Round2;

namespace stelmar {
// Qt Test finds this overload through the namespace of Decimal when a QCOMPARE fails, and frees
// the returned buffer itself.
char* toString(const Decimal& d)
{
    return QTest::toString(QStringLiteral("%1 (scale %2)").arg(d.toString()).arg(d.scale()));
}
} // namespace stelmar

class TestRound2 : public QObject
{
    Q_OBJECT

private slots:
    void rounds_data();
    void rounds();
    void rentalLine();
};

static Decimal dec(const char* text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

void TestRound2::rounds_data()
{
    QTest::addColumn<Decimal>("x");
    QTest::addColumn<Decimal>("expected");
    const auto row = [](const char* x, const char* expected) { QTest::newRow(x) << dec(x) << dec(expected); };
    row("1.2349", "1.23"); // only the third decimal decides
    row("1.235", "1.24");
    row("1.2351", "1.24");
    row("1.234", "1.23");
    row("1.239", "1.24");
    row("1.005", "1.01"); // exact: no binary fraction slips below the half
    row("2.675", "2.68");
    row("0.004", "0.00");
    row("0.005", "0.01");
    // Rounding digit by digit would go wrong here: 0.0049999 would become 0.005 and then 0.01.
    row("0.0049999", "0.00");
    row("0.999", "1.00");
    row("12.5", "12.50");
    row("7", "7.00");
    row("60.0000", "60.00");
    row("73.8000", "73.80");
    // The carry runs through all the nines and adds a digit in front.
    row("99999999.995", "100000000.00");
    row("-1.234", "-1.23");
    // Adding a half and rounding down would give -1.23 here.
    row("-1.235", "-1.24"); // symmetric for negative amounts
    row("-1.239", "-1.24");
    row("-0.004", "0.00");
}

void TestRound2::rounds()
{
    QFETCH(Decimal, x);
    QFETCH(Decimal, expected);
    const Decimal result = Round2(x);
    QCOMPARE(result, expected);
    QCOMPARE(result.scale(), 2);
}

// A rental line of price 10.00, no discount, 3 days, 2 items at 23 %: value 60.00, gross 73.80.
void TestRound2::rentalLine()
{
    const Decimal price = dec("10.0000");
    const Decimal discount = dec("0");
    const Decimal days = dec("3.000");
    const Decimal items = dec("2.000");
    const Decimal hundredth = dec("0.01");
    // Rounded once, at the end: (10 - 0) * 3 * 2 = 60.
    const Decimal value = Round2(((price - price * discount * hundredth) * days) * items);
    QCOMPARE(value, dec("60.00"));
    Decimal gross;
    // The sum starts from a default-constructed Decimal, which has to be zero: 0 + 60.00 + 60.00 *
    // 23 * 0.01 = 73.80.
    gross = Round2(gross + value + value * dec("23") * hundredth);
    QCOMPARE(gross, dec("73.80"));
}

QTEST_APPLESS_MAIN(TestRound2)
#include "tst_round2.moc"

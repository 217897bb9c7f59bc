/*
 * Checks a decimal number kept as a 64-bit count of units and a scale, so that 12.5 is 125 units
 * at scale 1. Most slots come in pairs: the one ending in _data fills a table, and Qt Test runs
 * its partner once per row. The tables sit at the edges where such a type breaks: both ends of
 * qint64, 18 decimals, halves when rounding and operands of different scale. Bad text gives an
 * empty optional, while a result that does not fit throws std::overflow_error.
 */
#include "core/decimal.h"

#include <QTest>
#include <QVariant>
#include <stdexcept>

using stelmar::Decimal;

namespace stelmar {
// Readable QCOMPARE failures.
char* toString(const Decimal& d)
{
    // QCOMPARE finds this overload through the namespace of Decimal, so it must stay in stelmar.
    // The caller frees the returned text, and QTest::toString allocates it the way QCOMPARE
    // expects.
    return QTest::toString(QStringLiteral("%1 (scale %2)").arg(d.toString()).arg(d.scale()));
}
} // namespace stelmar

class TestDecimal : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void rejects_data();
    void rejects();
    void format_data();
    void format();
    void rescale_data();
    void rescale();
    void arithmetic_data();
    void arithmetic();
    void overflow_data();
    void overflow();
    void compare_data();
    void compare();
    void largeValueIsExact();
    void travelsInVariant();
};

void TestDecimal::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<int>("scale");
    QTest::newRow("negative dot") << "-12.345" << qint64(-12345) << 3;
    QTest::newRow("polish comma") << "12,5" << qint64(125) << 1;
    QTest::newRow("blanks") << "  7.00 \t" << qint64(700) << 2;
    QTest::newRow("plus sign") << "+3" << qint64(3) << 0;
    // Digits may be missing on one side of the separator, but not on both; see the separator-only
    // row in rejects_data.
    QTest::newRow("leading separator") << ".5" << qint64(5) << 1;
    QTest::newRow("trailing separator") << "5." << qint64(5) << 0;
    QTest::newRow("zero") << "0" << qint64(0) << 0;
    // The whole part is zero, so the sign has to be kept apart from it; otherwise the result would
    // be +5.
    QTest::newRow("negative zero fraction") << "-0.05" << qint64(-5) << 2;
    QTest::newRow("int64 max") << "9223372036854775807" << std::numeric_limits<qint64>::max() << 0;
    // The magnitude 9223372036854775808 is one above the qint64 maximum, so it cannot be built as
    // a positive qint64 and negated afterwards.
    QTest::newRow("int64 min") << "-922337203685477.5808" << std::numeric_limits<qint64>::min() << 4;
    QTest::newRow("eighteen decimals") << "0.000000000000000001" << qint64(1) << 18;
}

void TestDecimal::parse()
{
    QFETCH(QString, text);
    QFETCH(qint64, units);
    QFETCH(int, scale);
    const std::optional<Decimal> d = Decimal::fromString(text);
    QVERIFY(d.has_value());
    QCOMPARE(d->units(), units);
    QCOMPARE(d->scale(), scale);
}

void TestDecimal::rejects_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << "   ";
    QTest::newRow("sign only") << "-";
    QTest::newRow("separator only") << ",";
    QTest::newRow("two separators") << "1.2,3";
    QTest::newRow("letters") << "12a";
    QTest::newRow("inner blank") << "1 000";
    QTest::newRow("double sign") << "--1";
    QTest::newRow("exponent") << "1e5";
    // Nineteen decimals are one over the largest scale; the text is refused, not rounded.
    QTest::newRow("too many decimals") << "0.0000000000000000001";
    QTest::newRow("too big") << "9223372036854775808";
    QTest::newRow("too small") << "-9223372036854775809";
}

void TestDecimal::rejects()
{
    QFETCH(QString, text);
    QVERIFY(!Decimal::fromString(text).has_value());
}

void TestDecimal::format_data()
{
    QTest::addColumn<Decimal>("value");
    QTest::addColumn<int>("decimals"); // -1: all digits of the scale
    QTest::addColumn<QString>("expected");
    QTest::newRow("all digits") << Decimal(150, 2) << -1 << "1.50";
    QTest::newRow("scale zero") << Decimal(-42, 0) << -1 << "-42";
    QTest::newRow("leading zeros") << Decimal(5, 3) << -1 << "0.005";
    QTest::newRow("negative fraction") << Decimal(-5, 3) << -1 << "-0.005";
    QTest::newRow("min") << Decimal(std::numeric_limits<qint64>::min(), 4) << -1 << "-922337203685477.5808";
    QTest::newRow("pad") << Decimal(15, 1) << 3 << "1.500";
    QTest::newRow("round half up") << Decimal(12345, 3) << 2 << "12.35";
    // Halves go away from zero: -12.345 becomes -12.35, where rounding halves upwards would give
    // -12.34.
    QTest::newRow("round half away negative") << Decimal(-12345, 3) << 2 << "-12.35";
    QTest::newRow("round down") << Decimal(12344, 3) << 2 << "12.34";
    QTest::newRow("to integer") << Decimal(-5, 1) << 0 << "-1";
    QTest::newRow("small to zero") << Decimal(4, 1) << 0 << "0";
}

void TestDecimal::format()
{
    QFETCH(Decimal, value);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(decimals < 0 ? value.toString() : value.toString(decimals), expected);
}

void TestDecimal::rescale_data()
{
    QTest::addColumn<Decimal>("value");
    QTest::addColumn<int>("scale");
    QTest::addColumn<qint64>("units");
    QTest::newRow("up") << Decimal(125, 1) << 4 << qint64(125000);
    QTest::newRow("half away from zero") << Decimal(125, 1) << 0 << qint64(13);
    QTest::newRow("negative half") << Decimal(-125, 1) << 0 << qint64(-13);
    QTest::newRow("below half") << Decimal(-1249, 2) << 1 << qint64(-125);
    // The divisor is 10^18 and the quotient about 9.22. Adding half the divisor before dividing
    // would overflow here, so rounding cannot be done that way in 64 bits.
    QTest::newRow("max down") << Decimal(std::numeric_limits<qint64>::max(), 18) << 0 << qint64(9);
    QTest::newRow("min down") << Decimal(std::numeric_limits<qint64>::min(), 1) << 0
                              << qint64(-922337203685477581);
    QTest::newRow("same") << Decimal(7, 3) << 3 << qint64(7);
}

void TestDecimal::rescale()
{
    QFETCH(Decimal, value);
    QFETCH(int, scale);
    QFETCH(qint64, units);
    const Decimal r = value.rescaled(scale);
    QCOMPARE(r.units(), units);
    QCOMPARE(r.scale(), scale);
}

void TestDecimal::arithmetic_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<char>("op");
    QTest::addColumn<QString>("b");
    QTest::addColumn<QString>("expected"); // exact text, so the scale is checked too
    // Both operands go to the larger scale first: 150 + 225 = 375 at scale 2.
    QTest::newRow("add scales") << "1.5" << '+' << "2.25"
                                << "3.75";
    QTest::newRow("add negative") << "-1.005" << '+' << "1"
                                  << "-0.005";
    QTest::newRow("sub") << "10" << '-' << "0.01"
                         << "9.99";
    // Units multiply and scales add: 15 * 225 = 3375 at scale 1 + 2 = 3. Trailing zeros stay,
    // which gives -2.0 and 38.97000 in the rows below.
    QTest::newRow("mul scale sum") << "1.5" << '*' << "2.25"
                                   << "3.375";
    QTest::newRow("mul sign") << "-0.5" << '*' << "4"
                              << "-2.0";
    QTest::newRow("mul price qty") << "12.99" << '*' << "3.000"
                                   << "38.97000";
    // Scales 10 + 9 make 19, one too many, so the product of 15 units at scale 19 is rounded to 2
    // at scale 18.
    QTest::newRow("mul beyond 18 rounds") << "0.0000000001" << '*' << "0.000000015"
                                          << "0.000000000000000002";
    // The largest integer whose square fits in qint64; the mul case of overflow() uses the next
    // one, 3037000500.
    QTest::newRow("mul big") << "3037000499" << '*' << "3037000499"
                             << "9223372030926249001";
}

void TestDecimal::arithmetic()
{
    QFETCH(QString, a);
    QFETCH(char, op);
    QFETCH(QString, b);
    QFETCH(QString, expected);
    const Decimal x = *Decimal::fromString(a);
    const Decimal y = *Decimal::fromString(b);
    const Decimal r = op == '+' ? x + y : op == '-' ? x - y : x * y;
    QCOMPARE(r.toString(), expected);
}

void TestDecimal::overflow_data()
{
    // The number picks a case in overflow(). A row without a case of its own would pass without
    // checking anything.
    QTest::addColumn<int>("operation");
    QTest::newRow("add") << 0;
    QTest::newRow("sub") << 1;
    QTest::newRow("mul") << 2;
    QTest::newRow("negate min") << 3;
    QTest::newRow("rescale up") << 4;
    QTest::newRow("add needs rescale") << 5;
}

void TestDecimal::overflow()
{
    QFETCH(int, operation);
    const Decimal max(std::numeric_limits<qint64>::max(), 0);
    const Decimal min(std::numeric_limits<qint64>::min(), 0);
    switch (operation) {
    case 0:
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, max + Decimal::fromInt(1));
        break;
    case 1:
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, min - Decimal::fromInt(1));
        break;
    case 2:
        QVERIFY_THROWS_EXCEPTION(std::overflow_error,
                                 Decimal::fromInt(3037000500) * Decimal::fromInt(3037000500));
        break;
    case 3:
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, -min);
        break;
    case 4:
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, Decimal::fromInt(10).rescaled(18));
        break;
    case 5:
        // Both operands are small, but the sum needs scale 18, where 10 takes 10^19 units; the
        // qint64 maximum is about 9.22 * 10^18.
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, Decimal(1, 18) + Decimal::fromInt(10));
        break;
    }
}

void TestDecimal::compare_data()
{
    QTest::addColumn<Decimal>("a");
    QTest::addColumn<Decimal>("b");
    QTest::addColumn<int>("order"); // -1, 0, 1
    QTest::newRow("equal across scales") << Decimal(15, 1) << Decimal(150, 2) << 0;
    // 149 units are more than 15, yet 1.49 is less than 1.5: comparing units alone gives the wrong
    // order.
    QTest::newRow("less across scales") << Decimal(149, 2) << Decimal(15, 1) << -1;
    QTest::newRow("negative") << Decimal(-1, 0) << Decimal(-1, 18) << -1;
    // Scaling the left side to 18 decimals would overflow qint64, and still the comparison must
    // give an order instead of throwing.
    QTest::newRow("extreme scales") << Decimal(std::numeric_limits<qint64>::max(), 0)
                                    << Decimal(std::numeric_limits<qint64>::max(), 18) << 1;
    QTest::newRow("zeros") << Decimal(0, 0) << Decimal(0, 5) << 0;
}

void TestDecimal::compare()
{
    QFETCH(Decimal, a);
    QFETCH(Decimal, b);
    QFETCH(int, order);
    const auto cmp = a <=> b;
    QCOMPARE(cmp < 0 ? -1 : cmp > 0 ? 1 : 0, order);
    // Equality must agree with the ordering: 1.5 and 1.50 are equal though units and scale differ.
    QCOMPARE(a == b, order == 0);
    const auto reverse = b <=> a;
    QCOMPARE(reverse < 0 ? -1 : reverse > 0 ? 1 : 0, -order);
}

void TestDecimal::largeValueIsExact()
{
    // Eighteen digits are more than a double can keep, so a detour through double would show in
    // the last digits.
    const Decimal d = *Decimal::fromString(u"12345678901234.5678");
    QCOMPARE(d.units(), qint64(123456789012345678));
    QCOMPARE(d.scale(), 4);
    QCOMPARE(d.toString(), QStringLiteral("12345678901234.5678"));
    QCOMPARE((d + Decimal(1, 4)).toString(), QStringLiteral("12345678901234.5679"));
    QCOMPARE((-d).toString(2), QStringLiteral("-12345678901234.57"));
    QVERIFY(!d.isZero());
    QVERIFY(Decimal(0, 4).isZero());
    QCOMPARE(Decimal(-25, 1).toDouble(), -2.5);
}

void TestDecimal::travelsInVariant()
{
    const QVariant v = QVariant::fromValue(Decimal(1234, 2));
    QVERIFY(v.canConvert<Decimal>());
    QCOMPARE(v.value<Decimal>(), Decimal(1234, 2));
    // Variants compare by the value of the number: 12.34 equals 12.340.
    QCOMPARE(v, QVariant::fromValue(Decimal(12340, 3)));
    QVERIFY(v != QVariant::fromValue(Decimal(1235, 2)));
}

QTEST_APPLESS_MAIN(TestDecimal)
#include "tst_decimal.moc"

#include "core/invoicing/money.h"

#include <QTest>
#include <limits>
#include <stdexcept>

using stelmar::Decimal;
using stelmar::Money;

namespace stelmar {
char* toString(const Money& m)
{
    return QTest::toString(QStringLiteral("%1 (scale %2)").arg(m.toString()).arg(m.scale()));
}
} // namespace stelmar

namespace {

Money m(const char* text)
{
    const auto value = Money::fromString(QString::fromLatin1(text));
    if (!value)
        qFatal("bad money literal %s", text);
    return *value;
}

Decimal dec(const char* text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

} // namespace

class TestMoney : public QObject
{
    Q_OBJECT

private slots:
    void textRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << "0"
                              << "0";
        QTest::newRow("scale kept") << "1.50"
                                    << "1.50";
        QTest::newRow("comma") << "0,5"
                               << "0.5";
        QTest::newRow("negative fraction") << "-0.0001"
                                           << "-0.0001";
        QTest::newRow("24 decimals") << "1.000000000000000000000001"
                                     << "1.000000000000000000000001";
        QTest::newRow("beyond 64 bits") << "123456789012345678901234.5"
                                        << "123456789012345678901234.5";
    }
    void textRoundTrip()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto value = Money::fromString(text);
        QVERIFY(value);
        QCOMPARE(value->toString(), expected);
    }

    void badText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("two separators") << "1.2.3";
        QTest::newRow("letter") << "12a";
        QTest::newRow("25 decimals") << "0.0000000000000000000000001";
        QTest::newRow("beyond 128 bits") << "1000000000000000000000000000000000000000";
    }
    void badText()
    {
        QFETCH(QString, text);
        QVERIFY(!Money::fromString(text));
    }

    // The discounted line value and its VAT at the columns' scales: 13 and 19 decimals, where
    // Decimal stopped with "Decimal overflow in multiplication".
    void invoiceArithmeticIsExact()
    {
        const Money price = dec("10.0000");
        const Money discount = dec("10.0000");
        const Money quantity = dec("3.000");
        const Money rate = dec("22.0000");
        const Money discounted = price - (price * discount).percent();
        const Money value = discounted * quantity;
        QCOMPARE(value.scale(), 13);
        QCOMPARE(value, m("27"));
        const Money vat = (value * rate).percent();
        QCOMPARE(vat.scale(), 19);
        QCOMPARE(vat, m("5.94"));
        QCOMPARE(value + vat, m("32.94"));
        // The same with Decimal: the VAT step leaves 64-bit units.
        const Decimal c = dec("10.0000");
        const Decimal hundredth(1, 2);
        const Decimal decimalValue = (c - c * dec("10.0000") * hundredth) * dec("3.000");
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, decimalValue * dec("22.0000") * hundredth);
    }

    void comparesAcrossScales_data()
    {
        QTest::addColumn<Money>("a");
        QTest::addColumn<Money>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("equal at two scales") << m("1.5") << m("1.500000000000000000000000") << 0;
        QTest::newRow("negative below positive") << m("-0.1") << m("0.05") << -1;
        QTest::newRow("last decimal decides") << m("2.000000000000000000000001") << m("2") << 1;
        QTest::newRow("negatives") << m("-2.5") << m("-2.45") << -1;
        QTest::newRow("large at small scale")
            << m("99999999999999999999999999") << m("1.000000000000000000000001") << 1;
    }
    void comparesAcrossScales()
    {
        QFETCH(Money, a);
        QFETCH(Money, b);
        QFETCH(int, order);
        const auto result = a <=> b;
        QCOMPARE(result < 0 ? -1 : result > 0 ? 1 : 0, order);
    }

    void roundsHalfAwayFromZero_data()
    {
        QTest::addColumn<Money>("value");
        QTest::addColumn<int>("scale");
        QTest::addColumn<Money>("expected");
        QTest::newRow("1.00495 to 4") << m("1.00495") << 4 << m("1.0050");
        QTest::newRow("-1.00495 to 4") << m("-1.00495") << 4 << m("-1.0050");
        QTest::newRow("just below half") << m("1.004949999999999999999999") << 4 << m("1.0049");
        QTest::newRow("to grosze") << m("2.675") << 2 << m("2.68");
        QTest::newRow("negative to grosze") << m("-0.005") << 2 << m("-0.01");
        QTest::newRow("widened") << m("1.5") << 4 << m("1.5000");
    }
    void roundsHalfAwayFromZero()
    {
        QFETCH(Money, value);
        QFETCH(int, scale);
        QFETCH(Money, expected);
        const Money r = value.rounded(scale);
        QCOMPARE(r.scale(), scale);
        QCOMPARE(r, expected);
    }

    void round2TakesTheThirdDecimal_data()
    {
        QTest::addColumn<Money>("value");
        QTest::addColumn<Money>("expected");
        QTest::newRow("1.2349") << m("1.2349") << m("1.23");
        QTest::newRow("1.235") << m("1.235") << m("1.24");
        QTest::newRow("1.005") << m("1.005") << m("1.01");
        QTest::newRow("19 decimals") << m("0.0049999999999999999") << m("0.00");
        QTest::newRow("-1.235") << m("-1.235") << m("-1.24");
        QTest::newRow("-1.234") << m("-1.234") << m("-1.23");
        QTest::newRow("scale 1") << m("7.5") << m("7.50");
    }
    void round2TakesTheThirdDecimal()
    {
        QFETCH(Money, value);
        QFETCH(Money, expected);
        const Money r = stelmar::Round2(value);
        QCOMPARE(r.scale(), 2);
        QCOMPARE(r, expected);
    }

    void overflowIsRefused()
    {
        const Money big = m("100000000000000000000"); // 10^20
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, big * big);
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, m("0.0000000000001") * m("0.000000000001"));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, Money(1, 23).percent());
        const Money nearLimit(MoneyUnitsMax(), 0);
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, nearLimit + Money::fromInt(1));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, (-nearLimit) - Money::fromInt(2));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, m("1").rounded(24) * m("1000000000000000"));
        QVERIFY_THROWS_EXCEPTION(std::overflow_error, m("922337203685477.58075").toDecimal(4));
        QCOMPARE(m("922337203685477.58065").toDecimal(4), Decimal(std::numeric_limits<qint64>::max(), 4));
    }

    void amountColumnLimit_data()
    {
        QTest::addColumn<Money>("value");
        QTest::addColumn<bool>("fits");
        QTest::newRow("largest") << m("99999999999999.9999") << true;
        QTest::newRow("smallest") << m("-99999999999999.9999") << true;
        QTest::newRow("rounds up to 10^14") << m("99999999999999.99995") << false;
        QTest::newRow("10^14") << m("100000000000000") << false;
        QTest::newRow("far beyond") << m("123456789012345678901234") << false;
        QTest::newRow("zero") << m("0") << true;
    }
    void amountColumnLimit()
    {
        QFETCH(Money, value);
        QFETCH(bool, fits);
        QCOMPARE(stelmar::fitsAmountColumn(value), fits);
    }

private:
    static stelmar::MoneyUnits MoneyUnitsMax()
    {
        __extension__ typedef unsigned __int128 Unsigned;
        return stelmar::MoneyUnits(~Unsigned(0) >> 1);
    }
};

QTEST_APPLESS_MAIN(TestMoney)
#include "tst_money.moc"

/*
 * Checks formatNumber, which prints a number by a picture: 0 is a digit that is shown in any case,
 * # one that may be left out, and a comma groups thousands. The result has a decimal comma and
 * no-break spaces between the groups, whatever signs the picture uses for them.
 */
#include "core/format.h"

#include <QTest>

using stelmar::Decimal;
using stelmar::formatNumber;

class TestFormat : public QObject
{
    Q_OBJECT

private slots:
    void pictures_data();
    void pictures();
    void integers();
};

void TestFormat::pictures_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("expected");
    // A no-break space cannot be told from a blank in the source, so the expected texts write _
    // and this swaps it in.
    const auto row = [](const char* value, const char* picture, const char* expected) {
        QTest::newRow(
            qPrintable(QStringLiteral("%1 %2").arg(QString::fromUtf8(picture), QLatin1String(value))))
            << QString::fromLatin1(value) << QString::fromUtf8(picture)
            << QString::fromUtf8(expected).replace(u'_', QChar(0x00A0));
    };
    row("1234567", "#,###", "1_234_567");
    row("123", "#,###", "123");
    row("1000", "#,###", "1_000");
    row("12.6", "#,###", "13");
    // There is no 0 in the picture, so zero prints nothing.
    row("0", "#,###", "");
    row("-1234", "#,###", "-1_234");
    row("5", "#0.00", "5,00");
    row("0.5", "#0.00", "0,50");
    row("1234.567", "#0.00", "1234,57");
    // The value rounds to zero, and the minus goes with it.
    row("-0.004", "#0.00", "0,00");
    row("1234.5", "#,##0.00", "1_234,50");
    row("1234567.891", "#,##0.00", "1_234_567,89");
    row("0", "#,##0.00", "0,00");
    row("-1234.5", "#,##0.00", "-1_234,50");
    row("0.005", "0.00", "0,01");
    row("0", "0.00", "0,00");
    row("12.345", "0.00", "12,35");
    row("1.5", "#0.###", "1,5");
    row("2", "#0.###", "2");
    // Unused # decimals vanish together with the comma.
    row("2.000", "#0.###", "2");
    row("0.1234", "#0.###", "0,123");
    row("1.0005", "#0.###", "1,001");
    row("1234.5", "#,##0.00 zł", "1_234,50 zł");
}

void TestFormat::pictures()
{
    QFETCH(QString, value);
    QFETCH(QString, picture);
    QFETCH(QString, expected);
    QCOMPARE(formatNumber(*Decimal::fromString(value), picture), expected);
}

void TestFormat::integers()
{
    QCOMPARE(formatNumber(qint64(9876543), u"#,###"), QStringLiteral("9\u00A0876\u00A0543"));
    QCOMPARE(formatNumber(qint64(7), u"#0.00"), QStringLiteral("7,00"));
}

QTEST_APPLESS_MAIN(TestFormat)
#include "tst_format.moc"

#include "core/invoicing/correction.h"
#include "core/invoicing/invoicetotals.h"
#include "core/invoicing/kwotaslownie.h"

#include <QTest>

using namespace stelmar;
using namespace stelmar::invoicing;

namespace {

Decimal dec(const char* text)
{
    const auto value = Decimal::fromString(QString::fromLatin1(text));
    if (!value)
        qFatal("bad decimal literal %s", text);
    return *value;
}

VatRate rate(const char* percent, const char* code, const char* name = nullptr, bool exempt = false)
{
    return VatRate{dec(percent), QString::fromUtf8(name ? name : percent), QString::fromLatin1(code), exempt};
}

InvoiceLine line(const char* price, const char* discount, const char* quantity, const VatRate& r)
{
    InvoiceLine l;
    l.price = dec(price);
    l.discount = dec(discount);
    l.quantity = dec(quantity);
    l.rate = r;
    return l;
}

InvoiceLine rental(const char* price, const char* discount, const char* units, const char* pieces,
                   const VatRate& r, int priceList = 1)
{
    InvoiceLine l = line(price, discount, pieces, r);
    l.rentalUnits = dec(units);
    l.priceList = priceList;
    return l;
}

const VatRate kA22 = rate("22", "A");
const VatRate kB7 = rate("7", "B");
const VatRate kE = rate("0", "E", "ZW", true);

} // namespace

Q_DECLARE_METATYPE(QList<stelmar::invoicing::InvoiceLine>)

class TestInvoiceTotals : public QObject
{
    Q_OBJECT

private slots:
    // The sales totals as stored (four decimals) and as shown (grosze).
    void salesTotals_data()
    {
        QTest::addColumn<QList<InvoiceLine>>("lines");
        QTest::addColumn<QString>("netto");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("brutto");
        QTest::newRow("10.00, 10 %, 3 at 22 %") << QList{line("10", "10", "3", kA22)} << "27.0000"
                                                << "5.9400"
                                                << "32.9400";
        QTest::newRow("22 % and 7 %")
            << QList{line("100", "0", "1", kA22), line("50", "0", "2", kB7)} << "200.0000"
            << "29.0000"
            << "229.0000";
        QTest::newRow("exempt") << QList{line("80", "0", "1.5", kE)} << "120.0000"
                                << "0.0000"
                                << "120.0000";
        QTest::newRow("no lines") << QList<InvoiceLine>{} << "0.0000"
                                  << "0.0000"
                                  << "0.0000";
        // 0.0999 x 10.05 = 1.003995 (13 decimals exact); VAT 22 % = 0.2208789: each rounded once.
        QTest::newRow("rounded once when stored") << QList{line("0.0999", "0", "10.05", kA22)} << "1.0040"
                                                  << "0.2209"
                                                  << "1.2249";
        QTest::newRow("full discount") << QList{line("12.3456", "100", "7", kA22)} << "0.0000"
                                       << "0.0000"
                                       << "0.0000";
        // 4 places of price and discount, 3 of quantity: the 13th decimal of the value counts.
        QTest::newRow("discount with four decimals")
            << QList{line("9.9999", "33.3333", "1.001", kA22)} << "6.6733"
            << "1.4681"
            << "8.1414";
    }
    void salesTotals()
    {
        QFETCH(QList<InvoiceLine>, lines);
        QFETCH(QString, netto);
        QFETCH(QString, vat);
        QFETCH(QString, brutto);
        const StoredTotals t = storedTotals(invoicing::salesTotals(lines));
        QCOMPARE(t.netto.toString(), netto);
        QCOMPARE(t.vat.toString(), vat);
        QCOMPARE(t.brutto.toString(), brutto);
    }

    void perCodeColumns()
    {
        const StoredTotals t = storedTotals(invoicing::salesTotals(
            {line("100", "0", "1", kA22), line("50", "0", "2", kB7), line("1", "0", "1", kA22)}));
        QCOMPARE(t.nettoByCode[0], dec("101"));
        QCOMPARE(t.vatByCode[0], dec("22.22"));
        QCOMPARE(t.nettoByCode[1], dec("100"));
        QCOMPARE(t.vatByCode[1], dec("7"));
        for (int i = 2; i < kRateCodes; ++i) {
            QCOMPARE(t.nettoByCode[size_t(i)], Decimal());
            QCOMPARE(t.vatByCode[size_t(i)], Decimal());
        }
        QCOMPARE(t.vat, t.vatByCode[0] + t.vatByCode[1]);
    }

    // Two rate rows with one code (22 % before the change to 23 %, and 23 %) are two groups of the
    // rate table and one pair of columns, holding both.
    void twoRatesOfOneCodeAreSummed()
    {
        const InvoiceTotals exact =
            invoicing::salesTotals({line("100", "0", "1", kA22), line("100", "0", "1", rate("23", "A"))});
        QCOMPARE(exact.groups.size(), 2);
        const StoredTotals t = storedTotals(exact);
        QCOMPARE(t.nettoByCode[0], dec("200"));
        QCOMPARE(t.vatByCode[0], dec("45"));
        QCOMPARE(t.vat, dec("45"));
        QCOMPARE(t.brutto, dec("245"));
    }

    // The rate table's rows are each shown to grosze, "Razem" shows the stored totals: the rows
    // can miss "Razem" by a grosz per rate.
    void rateRowsCanMissTheSumByAGrosz()
    {
        const InvoiceTotals exact = invoicing::salesTotals(
            {line("0.05", "0", "1", rate("10", "A")), line("0.10", "0", "1", rate("5", "B"))});
        Decimal rows;
        for (const RateGroup& g : exact.groups)
            rows += shownAmount(g.vat);
        QCOMPARE(rows, dec("0.02"));                                 // 0.005 and 0.005, each 0.01
        QCOMPARE(shownAmount(storedTotals(exact).vat), dec("0.01")); // 0.0100
    }

    void shownAmounts_data()
    {
        QTest::addColumn<Decimal>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1.0050") << dec("1.0050") << "1.01";
        QTest::newRow("1.0049") << dec("1.0049") << "1.00";
        QTest::newRow("-1.0050") << dec("-1.0050") << "-1.01";
        QTest::newRow("-0.0040 is not -0.00") << dec("-0.0040") << "0.00";
    }
    void shownAmounts()
    {
        QFETCH(Decimal, stored);
        QFETCH(QString, shown);
        QCOMPARE(shownAmount(stored).toString(), shown);
    }

    // A line printed alone shows what its one-line invoice stores and prints: 1.00495 is 1.0050, so 1,01.
    void shownLineValueRoundsLikeTheTotal()
    {
        const Money value = salesLineValue(line("1.00495", "0", "1", kA22));
        QCOMPARE(shownAmount(value), dec("1.01"));
        QCOMPARE(shownAmount(storedTotals(invoicing::salesTotals({line("1.00495", "0", "1", kA22)})).netto),
                 dec("1.01"));
    }

    void discountedPriceShown_data()
    {
        QTest::addColumn<Decimal>("price");
        QTest::addColumn<Decimal>("discount");
        QTest::addColumn<Decimal>("shown");
        QTest::newRow("10 % of 10.00") << dec("10") << dec("10") << dec("9.00");
        QTest::newRow("third decimal decides") << dec("1.2349") << dec("0") << dec("1.23");
        QTest::newRow("1.235") << dec("1.2350") << dec("0") << dec("1.24");
        QTest::newRow("33.3333 % of 9.9999") << dec("9.9999") << dec("33.3333") << dec("6.67");
    }
    void discountedPriceShown()
    {
        QFETCH(Decimal, price);
        QFETCH(Decimal, discount);
        QFETCH(Decimal, shown);
        QCOMPARE(shownDiscountedPrice(price, discount), shown);
    }

    void rateLabels()
    {
        QCOMPARE(rateLabel(kA22), QStringLiteral("22%"));
        QCOMPARE(rateLabel(kE), QStringLiteral("ZW"));
        QCOMPARE(rateLabel(rate("23", "A", "23 %")), QStringLiteral("23 %"));
        QCOMPARE(rateLabel(rate("8", "B", " 8% ")), QStringLiteral("8%"));
        QCOMPARE(rateCodeIndex(QStringLiteral("a")), 0);
        QCOMPARE(rateCodeIndex(QStringLiteral("F")), 5);
        QCOMPARE(rateCodeIndex(QStringLiteral("G")), -1);
        QCOMPARE(rateCodeIndex(QString()), -1);
    }

    void amountBeyondTheColumnsIsRefused()
    {
        // 9 999 999.999 pieces at 99 999 999.9999 zł: about 10^15, beyond NUMERIC(18,4).
        const InvoiceTotals exact = invoicing::salesTotals({line("99999999.9999", "0", "9999999.999", kA22)});
        try {
            storedTotals(exact);
            QFAIL("stored");
        } catch (const AmountOutOfRange& e) {
            QVERIFY2(e.text().contains(QStringLiteral("przekracza zakres")), qPrintable(e.text()));
        }
    }

    // Rental totals: lines rounded with Round2, the gross running line by line, the groups unrounded.
    void rentalTotals_data()
    {
        QTest::addColumn<QList<InvoiceLine>>("lines");
        QTest::addColumn<QString>("netto");
        QTest::addColumn<QString>("brutto");
        QTest::addColumn<QString>("vat");
        const VatRate a23 = rate("23", "A");
        QTest::newRow("10.00 x 3 days x 2 at 23 %") << QList{rental("10", "0", "3", "2", a23)} << "60.0000"
                                                    << "73.8000"
                                                    << "13.8000";
        QTest::newRow("two lines: 60.00 and 20.00")
            << QList{rental("10", "0", "3", "2", a23), rental("4", "0", "5", "1", a23)} << "80.0000"
            << "98.4000"
            << "18.4000";
        // 0.333 a day: the line is 0.33, its group keeps 0.333 (VAT 0.07659).
        QTest::newRow("line rounded, group not") << QList{rental("0.333", "0", "1", "1", a23)} << "0.3300"
                                                 << "0.4100"
                                                 << "0.0766";
        // The gross is rounded after every line: three lines of 0.01 at 50 % give 0.02, 0.04, 0.06
        // where the sum rounded once would be 0.05.
        const VatRate a50 = rate("50", "A");
        QTest::newRow("gross rounded line by line")
            << QList{rental("0.01", "0", "1", "1", a50), rental("0.01", "0", "1", "1", a50),
                     rental("0.01", "0", "1", "1", a50)}
            << "0.0300"
            << "0.0600"
            << "0.0150";
    }
    void rentalTotals()
    {
        QFETCH(QList<InvoiceLine>, lines);
        QFETCH(QString, netto);
        QFETCH(QString, brutto);
        QFETCH(QString, vat);
        const StoredTotals t = storedTotals(invoicing::rentalTotals(lines));
        QCOMPARE(t.netto.toString(), netto);
        QCOMPARE(t.brutto.toString(), brutto);
        QCOMPARE(t.vat.toString(), vat);
    }

    void rentalGroupsByPriceList()
    {
        const VatRate a23 = rate("23", "A");
        const InvoiceTotals t =
            invoicing::rentalTotals({rental("10", "0", "1", "1", a23, 1), rental("10", "0", "1", "1", a23, 2),
                                     rental("5", "0", "1", "1", a23, 1)});
        QCOMPARE(t.groups.size(), 2);
        QCOMPARE(t.groups[0].net, Money::fromInt(15));
        QCOMPARE(t.groups[1].net, Money::fromInt(10));
        QCOMPARE(storedTotals(t).nettoByCode[0], dec("25"));
    }

    // Corrections: the differences of the whole invoice after and before, the discount in both.
    void corrections_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<InvoiceLine>>("asItStands");
        QTest::addColumn<QList<Decimal>>("newValues");
        QTest::addColumn<QString>("netto");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("brutto");
        QTest::addColumn<int>("lines");
        const int I = int(CorrectionKind::Quantity);
        const int C = int(CorrectionKind::Price);
        QTest::newRow("10 x 5.00 at 22 % to 8")
            << I << QList{line("5", "0", "10", kA22)} << QList{dec("8")} << "-10.0000"
            << "-2.2000"
            << "-12.2000" << 1;
        // The discount enters both values: 9.00 is what was billed for the two pieces.
        QTest::newRow("10 x 5.00 at 10 % to 8")
            << I << QList{line("5", "10", "10", kA22)} << QList{dec("8")} << "-9.0000"
            << "-1.9800"
            << "-10.9800" << 1;
        QTest::newRow("nothing changes") << I << QList{line("5", "0", "10", kA22), line("3", "0", "1", kB7)}
                                         << QList{dec("10"), dec("1")} << "0.0000"
                                         << "0.0000"
                                         << "0.0000" << 0;
        QTest::newRow("price 5.00 to 4.50 on 10, 7 %")
            << C << QList{line("5", "0", "10", kB7)} << QList{dec("4.5")} << "-5.0000"
            << "-0.3500"
            << "-5.3500" << 1;
        QTest::newRow("one of two lines to 0")
            << I << QList{line("5", "0", "10", kA22), line("3", "0", "1", kB7)} << QList{dec("10"), dec("0")}
            << "-3.0000"
            << "-0.2100"
            << "-3.2100" << 1;
        // Rounded as stored on both sides: 1.003995 stood as 1.0040, 0 after.
        QTest::newRow("rounding of the invoice taken back whole")
            << I << QList{line("0.0999", "0", "10.05", kA22)} << QList{dec("0")} << "-1.0040"
            << "-0.2209"
            << "-1.2249" << 1;
    }
    void corrections()
    {
        QFETCH(int, kind);
        QFETCH(QList<InvoiceLine>, asItStands);
        QFETCH(QList<Decimal>, newValues);
        QFETCH(QString, netto);
        QFETCH(QString, vat);
        QFETCH(QString, brutto);
        QFETCH(int, lines);
        const auto k = CorrectionKind(kind);
        QList<TWartosc> records;
        for (int i = 0; i < asItStands.size(); ++i) {
            TWartosc w = wartoscOf(k, i + 1, asItStands[i]);
            QVERIFY(newValueRefusal(k, w.bylo, newValues[i]).isEmpty());
            w.jest = newValues[i];
            records << w;
        }
        const StoredTotals t = correctionTotals(k, records);
        QCOMPARE(t.netto.toString(), netto);
        QCOMPARE(t.vat.toString(), vat);
        QCOMPARE(t.brutto.toString(), brutto);
        QCOMPARE(reducedRecords(records).size(), lines);
    }

    void correctionLineValues_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Decimal>("jest");
        QTest::addColumn<QList<Decimal>>("expected"); // ilosc, rozchod, przychod, cena
        QTest::newRow("quantity 10 to 8")
            << int(CorrectionKind::Quantity) << dec("8") << QList{dec("8"), dec("8"), dec("2"), dec("5")};
        QTest::newRow("quantity 5 to 3")
            << int(CorrectionKind::Quantity) << dec("3") << QList{dec("3"), dec("3"), dec("7"), dec("5")};
        QTest::newRow("price 5.00 to 4.50")
            << int(CorrectionKind::Price) << dec("4.5") << QList{dec("10"), dec("10"), dec("0"), dec("4.5")};
    }
    void correctionLineValues()
    {
        QFETCH(int, kind);
        QFETCH(Decimal, jest);
        QFETCH(QList<Decimal>, expected);
        TWartosc w = wartoscOf(CorrectionKind(kind), 7, line("5", "0", "10", kA22));
        w.jest = jest;
        const CorrectionLineValues v = invoicing::correctionLineValues(CorrectionKind(kind), w);
        QCOMPARE(v.ilosc, expected[0]);
        QCOMPARE(v.rozchod, expected[1]);
        QCOMPARE(v.przychod, expected[2]);
        QCOMPARE(v.cenaZbytu, expected[3]);
    }

    // A chain: each correction's "Było" is the line as the earlier ones left it, so the invoice
    // plus its corrections sums to the invoice as it stands, and a second 10 -> 8 takes nothing
    // again.
    void chainSumsToTheInvoiceAsItStands()
    {
        const InvoiceLine original = line("5.5555", "12.5", "10", kA22);
        StoredTotals sum = storedTotals(invoicing::salesTotals({original}));
        InvoiceLine stands = original;
        const auto correct = [&](CorrectionKind k, const char* value) {
            TWartosc w = wartoscOf(k, 1, stands);
            w.jest = dec(value);
            QVERIFY(newValueRefusal(k, w.bylo, w.jest).isEmpty());
            const StoredTotals c = correctionTotals(k, {w});
            QVERIFY(!(c.netto > Decimal()));
            QVERIFY(!(c.brutto > Decimal()));
            sum = sum + c;
            stands = lineAfter(k, w);
        };
        correct(CorrectionKind::Quantity, "8");
        correct(CorrectionKind::Price, "4.1234");
        correct(CorrectionKind::Quantity, "8"); // as it stands: nothing
        correct(CorrectionKind::Quantity, "2.5");
        QCOMPARE(stands.quantity, dec("2.5"));
        QCOMPARE(stands.price, dec("4.1234"));
        QCOMPARE(sum, storedTotals(invoicing::salesTotals({stands})));
    }

    void newValueRefusals_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Decimal>("bylo");
        QTest::addColumn<Decimal>("jest");
        QTest::addColumn<bool>("refused");
        const int I = int(CorrectionKind::Quantity);
        const int C = int(CorrectionKind::Price);
        QTest::newRow("7 where 5 was") << I << dec("5") << dec("7") << true;
        QTest::newRow("equal") << I << dec("5") << dec("5") << false;
        QTest::newRow("zero") << I << dec("5") << dec("0") << false;
        QTest::newRow("negative") << I << dec("5") << dec("-1") << true;
        QTest::newRow("three decimals") << I << dec("5") << dec("4.125") << false;
        QTest::newRow("four decimals of a quantity") << I << dec("5") << dec("4.1251") << true;
        QTest::newRow("trailing zeros do not count") << I << dec("5") << dec("4.1250000") << false;
        QTest::newRow("four decimals of a price") << C << dec("5") << dec("4.1251") << false;
        QTest::newRow("five decimals of a price") << C << dec("5") << dec("4.12511") << true;
        QTest::newRow("price above") << C << dec("5") << dec("5.0001") << true;
    }
    void newValueRefusals()
    {
        QFETCH(int, kind);
        QFETCH(Decimal, bylo);
        QFETCH(Decimal, jest);
        QFETCH(bool, refused);
        QCOMPARE(!newValueRefusal(CorrectionKind(kind), bylo, jest).isEmpty(), refused);
    }

    void signedWords()
    {
        QCOMPARE(signedAmountInWords(dec("-10.00")), QStringLiteral("minus dziesięć złotych zero groszy"));
        QCOMPARE(signedAmountInWords(dec("32.94")),
                 QStringLiteral("trzydzieści dwa złote dziewięćdziesiąt cztery grosze"));
        QCOMPARE(signedAmountInWords(dec("-0.004")), QStringLiteral("zero złotych zero groszy"));
    }
};

QTEST_APPLESS_MAIN(TestInvoiceTotals)
#include "tst_invoicetotals.moc"

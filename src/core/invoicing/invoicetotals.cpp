#include "core/invoicing/invoicetotals.h"

#include <algorithm>

namespace stelmar::invoicing {

namespace {

const Money kHundred = Money::fromInt(100);

// Sales groups: one per code, percent, name and exempt flag.
bool sameSalesGroup(const RateGroup& g, const InvoiceLine& line)
{
    return g.rate == line.rate;
}

bool sameRentalGroup(const RateGroup& g, const InvoiceLine& line)
{
    return g.priceList == line.priceList && g.rate.code == line.rate.code &&
           g.rate.percent == line.rate.percent;
}

void addToCodes(InvoiceTotals& t, const RateGroup& g)
{
    const int index = rateCodeIndex(g.rate.code);
    if (index < 0)
        return;
    t.nettoByCode[size_t(index)] += g.net;
    t.vatByCode[size_t(index)] += g.vat;
}

Decimal stored(const Money& value)
{
    if (!fitsAmountColumn(value))
        throw AmountOutOfRange(amountOutOfRangeText(value));
    return value.toDecimal(4);
}

} // namespace

int rateCodeIndex(const QString& code)
{
    const QString c = code.trimmed().toUpper();
    if (c.size() != 1 || c[0] < u'A' || c[0] > u'F')
        return -1;
    return c[0].unicode() - u'A';
}

QString rateCodeLetter(int index)
{
    return QString(QChar(u'A' + index));
}

QString rateLabel(const VatRate& rate)
{
    const QString name = rate.name.trimmed();
    // A name typed with its sign ("23 %") keeps it; "23 %%" was printed.
    return rate.exempt || name.endsWith(u'%') ? name : name + u'%';
}

Money discountedPrice(const Decimal& price, const Decimal& discount)
{
    const Money p(price);
    return p - (p * Money(discount)).percent();
}

Decimal shownDiscountedPrice(const Decimal& price, const Decimal& discount)
{
    return Round2(discountedPrice(price, discount)).toDecimal(2);
}

Money salesLineValue(const InvoiceLine& line)
{
    return discountedPrice(line.price, line.discount) * Money(line.quantity);
}

Money rentalLineValue(const InvoiceLine& line)
{
    return Round2(discountedPrice(line.price, line.discount) * Money(line.rentalUnits) *
                  Money(line.quantity));
}

Money vatOf(const Money& value, const Decimal& percent)
{
    return (value * Money(percent)).percent();
}

InvoiceTotals salesTotals(const QList<InvoiceLine>& lines)
{
    InvoiceTotals t;
    for (const InvoiceLine& line : lines) {
        const Money value = salesLineValue(line);
        auto it = std::find_if(t.groups.begin(), t.groups.end(),
                               [&](const RateGroup& g) { return sameSalesGroup(g, line); });
        if (it == t.groups.end()) {
            t.groups.append(RateGroup{line.rate, 0, Money(), Money()});
            it = t.groups.end() - 1;
        }
        it->net += value;
    }
    std::stable_sort(t.groups.begin(), t.groups.end(), [](const RateGroup& a, const RateGroup& b) {
        const int ca = rateCodeIndex(a.rate.code) < 0 ? kRateCodes : rateCodeIndex(a.rate.code);
        const int cb = rateCodeIndex(b.rate.code) < 0 ? kRateCodes : rateCodeIndex(b.rate.code);
        if (ca != cb)
            return ca < cb;
        return a.rate.percent > b.rate.percent;
    });
    for (RateGroup& g : t.groups) {
        g.vat = vatOf(g.net, g.rate.percent);
        t.netto += g.net;
        t.vat += g.vat;
        t.brutto += g.gross();
        addToCodes(t, g);
    }
    return t;
}

InvoiceTotals rentalTotals(const QList<InvoiceLine>& lines)
{
    InvoiceTotals t;
    Money gross;
    for (const InvoiceLine& line : lines) {
        const Money value = rentalLineValue(line);
        t.netto += value;
        gross = Round2(gross + value + vatOf(value, line.rate.percent));
        auto it = std::find_if(t.groups.begin(), t.groups.end(),
                               [&](const RateGroup& g) { return sameRentalGroup(g, line); });
        if (it == t.groups.end()) {
            t.groups.append(RateGroup{line.rate, line.priceList, Money(), Money()});
            it = t.groups.end() - 1;
        }
        it->net +=
            discountedPrice(line.price, line.discount) * Money(line.rentalUnits) * Money(line.quantity);
    }
    t.brutto = gross;
    for (RateGroup& g : t.groups) {
        g.vat = vatOf(g.net, g.rate.percent);
        t.vat += g.vat;
        addToCodes(t, g);
    }
    return t;
}

StoredTotals::StoredTotals()
{
    nettoByCode.fill(Decimal(0, 4));
    vatByCode.fill(Decimal(0, 4));
}

StoredTotals operator+(const StoredTotals& a, const StoredTotals& b)
{
    StoredTotals r;
    r.netto = a.netto + b.netto;
    r.vat = a.vat + b.vat;
    r.brutto = a.brutto + b.brutto;
    for (size_t i = 0; i < kRateCodes; ++i) {
        r.nettoByCode[i] = a.nettoByCode[i] + b.nettoByCode[i];
        r.vatByCode[i] = a.vatByCode[i] + b.vatByCode[i];
    }
    return r;
}

StoredTotals operator-(const StoredTotals& a, const StoredTotals& b)
{
    StoredTotals r;
    r.netto = a.netto - b.netto;
    r.vat = a.vat - b.vat;
    r.brutto = a.brutto - b.brutto;
    for (size_t i = 0; i < kRateCodes; ++i) {
        r.nettoByCode[i] = a.nettoByCode[i] - b.nettoByCode[i];
        r.vatByCode[i] = a.vatByCode[i] - b.vatByCode[i];
    }
    return r;
}

StoredTotals storedTotals(const InvoiceTotals& totals)
{
    StoredTotals r;
    r.netto = stored(totals.netto);
    r.vat = stored(totals.vat);
    r.brutto = stored(totals.brutto);
    for (size_t i = 0; i < kRateCodes; ++i) {
        r.nettoByCode[i] = stored(totals.nettoByCode[i]);
        r.vatByCode[i] = stored(totals.vatByCode[i]);
    }
    return r;
}

StoredTotals correctionTotals(const QList<InvoiceLine>& before, const QList<InvoiceLine>& after)
{
    return storedTotals(salesTotals(after)) - storedTotals(salesTotals(before));
}

Decimal shownAmount(const Decimal& stored)
{
    return stored.rescaled(2);
}

Decimal shownAmount(const Money& exact)
{
    return shownAmount(exact.toDecimal(4));
}

QString amountOutOfRangeText(const Money& amount)
{
    const QString digits = amount.rounded(0).toString();
    return QStringLiteral("Kwota %1 zł przekracza zakres kwot faktury (najwyżej 99 999 999 999 999,9999 zł).")
        .arg(digits);
}

} // namespace stelmar::invoicing

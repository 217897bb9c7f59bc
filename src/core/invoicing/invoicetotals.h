#pragma once

#include "core/decimal.h"
#include "core/invoicing/money.h"

#include <QList>
#include <QString>
#include <array>
#include <stdexcept>

namespace stelmar::invoicing {

// The VAT rate a line was stored with (copied from STAWKI_VAT, or from the rental price list, when
// the line was stored), so that a later change of the rates table never changes an issued invoice.
struct VatRate
{
    Decimal percent; // STAWKA
    QString name;    // NAZWA, printed before "%" ("22"); "ZW" for the exempt rate
    QString code;    // KOD_STAWKI: the column pair A..F of the totals
    bool exempt = false;

    bool operator==(const VatRate&) const = default;
};

// The column pair of a rate code: 0..5 for "A".."F" (either case, blanks ignored), -1 for any other.
int rateCodeIndex(const QString& code);
inline constexpr int kRateCodes = 6;
// "A".."F" for 0..5.
QString rateCodeLetter(int index);
// The rate as an invoice prints it: "22%", and the exempt rate by its name alone ("ZW").
QString rateLabel(const VatRate& rate);

// One line of an invoice as the totals see it.
struct InvoiceLine
{
    Decimal price;    // CENA_ZBYTU: net unit price (rental: per unit of the rental period)
    Decimal discount; // BONIFIKATA, percent of the price
    Decimal quantity; // sales: ILOSC; rental: ROZCHOD (pieces)
    Decimal rentalUnits = Decimal::fromInt(1); // rental: NAJEM_ILOSC (days, ...)
    VatRate rate;
    int priceList = 0; // rental: NAJEM_CENY_PK, the line's rate group
};

// price − price × discount / 100, exactly.
Money discountedPrice(const Decimal& price, const Decimal& discount);
// "Cena z rabatem" and the printed "Cena netto": Round2 of the discounted price.
Decimal shownDiscountedPrice(const Decimal& price, const Decimal& discount);
// Sales line value: (price − price × discount / 100) × quantity, exactly.
Money salesLineValue(const InvoiceLine& line);
// Rental line value: Round2(((price − price × discount / 100) × rental units) × pieces).
Money rentalLineValue(const InvoiceLine& line);
// value × percent / 100, exactly.
Money vatOf(const Money& value, const Decimal& percent);

// A rate group of the rate table: lines of one rate (sales: one code, percent, name and exempt
// flag; rental: one price list, code and percent), net unrounded and its VAT.
struct RateGroup
{
    VatRate rate;
    int priceList = 0; // rental groups only
    Money net;
    Money vat;
    Money gross() const { return net + vat; }
};

// Totals of an invoice, exact. NETTO and the per-code pairs of codes A..F; a line whose code is
// none of them counts in NETTO, VAT and BRUTTO (the save refuses such lines).
struct InvoiceTotals
{
    Money netto;
    Money vat;
    Money brutto;
    std::array<Money, kRateCodes> nettoByCode{};
    std::array<Money, kRateCodes> vatByCode{};
    QList<RateGroup> groups; // in the order of the rate codes, then the percent
};

// Sales and correction invoices: NETTO = sum of the line values; per group VAT = percent × value
// / 100; BRUTTO = sum over the groups of value + VAT. No rounding. Two groups of one code are
// summed into its columns.
InvoiceTotals salesTotals(const QList<InvoiceLine>& lines);

// Rental invoices: NETTO = sum of the rounded line values; BRUTTO runs line by line as
// g = Round2(g + v + v × r / 100); the groups (one per price list, code and percent, in the order
// they first occur) hold the unrounded values and give the per-code columns and VAT. NETTO, the sum
// of the per-code nets and BRUTTO − VAT may therefore differ by the roundings of the lines.
InvoiceTotals rentalTotals(const QList<InvoiceLine>& lines);

// An amount beyond what the amount columns hold (NUMERIC(18,4)).
class AmountOutOfRange : public std::runtime_error
{
public:
    explicit AmountOutOfRange(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The totals as the header stores them: each rounded once to the columns' four decimals, half
// away from zero (as Firebird rounds a NUMERIC(18,4) it is given: 1.00495 becomes 1.0050).
struct StoredTotals
{
    Decimal netto = Decimal(0, 4);
    Decimal vat = Decimal(0, 4);
    Decimal brutto = Decimal(0, 4);
    std::array<Decimal, kRateCodes> nettoByCode{};
    std::array<Decimal, kRateCodes> vatByCode{};

    StoredTotals();
    friend StoredTotals operator+(const StoredTotals& a, const StoredTotals& b);
    friend StoredTotals operator-(const StoredTotals& a, const StoredTotals& b);
    bool operator==(const StoredTotals&) const = default;
};

// Throws AmountOutOfRange (with the Polish message naming the amount) when a total does not fit.
StoredTotals storedTotals(const InvoiceTotals& totals);

// A correction's totals: what the invoice holds after it minus what it held before, each side
// rounded once as it would be stored. So the invoice plus all its corrections always sums to the
// stored totals of the invoice as it stands, and a correction that changes nothing is 0.
StoredTotals correctionTotals(const QList<InvoiceLine>& before, const QList<InvoiceLine>& after);

// An amount as screens, printouts, the register and its spreadsheet show it: the stored value to
// grosze, half away from zero (1.0050 -> 1.01), never "-0,00".
Decimal shownAmount(const Decimal& stored);
Decimal shownAmount(const Money& exact);

// The Polish text of an amount that does not fit the amount columns.
QString amountOutOfRangeText(const Money& amount);

} // namespace stelmar::invoicing

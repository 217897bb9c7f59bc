#pragma once

#include "core/decimal.h"

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <compare>
#include <optional>

namespace stelmar {

__extension__ typedef __int128 MoneyUnits;

// An exact amount for invoice arithmetic: a signed 128-bit count of 10^-scale units, scale 0..24.
// Invoice sums need more than Decimal holds: at the columns' scales the discounted line value
// (price − price × discount / 100) × quantity has 13 decimals and its VAT 19, far beyond 64-bit
// units. Nothing is ever rounded by an operation: a product takes the sum of the scales, a
// percentage two more. Every result that does not fit (more than 24 decimals, beyond 128 bits)
// throws std::overflow_error; rounding happens only where a rule asks for it (rounded(), toDecimal()).
class Money
{
public:
    static constexpr int kMaxScale = 24;

    Money() = default;
    // Throws std::invalid_argument when scale is outside 0..24.
    Money(MoneyUnits units, int scale);
    // Exactly the Decimal's value.
    Money(const Decimal& value); // NOLINT: every Decimal is a Money

    static Money fromInt(qint64 value) { return Money(value, 0); }
    // "-12.345", "7", "0,5": as Decimal::fromString, up to 24 decimals.
    static std::optional<Money> fromString(QStringView text);

    MoneyUnits units() const { return m_units; }
    int scale() const { return m_scale; }
    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }

    // Dot as the separator, every digit of the scale.
    QString toString() const;

    // The value at another scale; fewer decimals round half away from zero.
    Money rounded(int scale) const;
    // The value rounded half away from zero to `scale` decimals (0..18) as a Decimal; throws
    // std::overflow_error when it does not fit a Decimal.
    Decimal toDecimal(int scale) const;
    // The value without trailing zero decimals (1.5000 -> 1.5): the same number, a smaller scale.
    Money normalized() const;

    Money operator-() const;
    friend Money operator+(const Money& a, const Money& b);
    friend Money operator-(const Money& a, const Money& b);
    friend Money operator*(const Money& a, const Money& b);
    Money& operator+=(const Money& other) { return *this = *this + other; }
    Money& operator-=(const Money& other) { return *this = *this - other; }
    // The value divided by 100, exactly (two more decimals): x × rate / 100 is `(x * rate).percent()`.
    Money percent() const;

    friend std::strong_ordering operator<=>(const Money& a, const Money& b);
    friend bool operator==(const Money& a, const Money& b) { return (a <=> b) == 0; }

private:
    MoneyUnits m_units = 0;
    int m_scale = 0;
};

// Rounding to grosze by the third decimal digit (the rule Round2 of Decimal follows, on an exact
// amount): trunc(x × 1000), its last digit above 4 rounds the grosze up (away from zero); the
// result has two decimals.
Money Round2(const Money& x);

// The largest magnitude an amount column (NUMERIC(18,4)) holds: 14 digits before the point.
bool fitsAmountColumn(const Money& value);

} // namespace stelmar

Q_DECLARE_METATYPE(stelmar::Money)

#pragma once

#include "core/decimal.h"

#include <QString>
#include <boost/multiprecision/cpp_int.hpp>
#include <compare>
#include <optional>

namespace stelmar {

// An exact decimal number of any size: an arbitrary-precision integer count of 10^-scale units.
// For products and sums of Decimal values that 64 bits cannot hold (a receipt's quantity × gross
// price: four values of up to 18 digits each), where a Decimal would throw. Nothing is ever
// rounded unless asked for.
class WideDecimal
{
public:
    using Integer = boost::multiprecision::cpp_int;

    WideDecimal() = default;
    WideDecimal(const Decimal& value); // NOLINT: every Decimal is a WideDecimal
    WideDecimal(Integer units, int scale);
    static WideDecimal fromInt(qint64 value) { return WideDecimal(Integer(value), 0); }

    const Integer& units() const { return m_units; }
    int scale() const { return m_scale; }

    // The same value without trailing zeros after the point (2.2500 becomes 2.25, 3.000 becomes 3).
    WideDecimal normalized() const;
    // Digits after the point once trailing zeros are removed (2.2500: 2; 3.0: 0).
    int decimalCount() const { return normalized().m_scale; }
    // The value × 10^digits (exact: only the scale changes).
    WideDecimal shifted(int digits) const;
    // Rounded to a whole number, a half going to the even neighbour (336.5 gives 336, 337.5 338).
    Integer roundedHalfEven() const;

    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }

    // Dot as the separator, every digit of the scale.
    QString toString() const;

    friend WideDecimal operator+(const WideDecimal& a, const WideDecimal& b);
    friend WideDecimal operator-(const WideDecimal& a, const WideDecimal& b);
    friend WideDecimal operator*(const WideDecimal& a, const WideDecimal& b);
    WideDecimal& operator+=(const WideDecimal& other) { return *this = *this + other; }
    // The exact quotient by 100 (a percent of a value).
    WideDecimal percent() const { return WideDecimal(m_units, m_scale + 2); }

    friend std::strong_ordering operator<=>(const WideDecimal& a, const WideDecimal& b);
    friend bool operator==(const WideDecimal& a, const WideDecimal& b) { return (a <=> b) == 0; }

private:
    Integer m_units = 0;
    int m_scale = 0;
};

} // namespace stelmar

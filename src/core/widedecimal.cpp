#include "core/widedecimal.h"

#include <stdexcept>

namespace stelmar {

namespace {

using Integer = WideDecimal::Integer;

Integer powerOfTen(int digits)
{
    Integer p = 1;
    for (int i = 0; i < digits; ++i)
        p *= 10;
    return p;
}

// Both values at the larger scale.
std::pair<Integer, Integer> aligned(const WideDecimal& a, const WideDecimal& b)
{
    if (a.scale() == b.scale())
        return {a.units(), b.units()};
    if (a.scale() < b.scale())
        return {a.units() * powerOfTen(b.scale() - a.scale()), b.units()};
    return {a.units(), b.units() * powerOfTen(a.scale() - b.scale())};
}

} // namespace

WideDecimal::WideDecimal(const Decimal& value) : m_units(value.units()), m_scale(value.scale()) {}

WideDecimal::WideDecimal(Integer units, int scale) : m_units(std::move(units)), m_scale(scale)
{
    if (scale < 0)
        throw std::invalid_argument("WideDecimal: negative scale");
}

WideDecimal WideDecimal::normalized() const
{
    WideDecimal r = *this;
    if (r.m_units == 0) {
        r.m_scale = 0;
        return r;
    }
    while (r.m_scale > 0 && r.m_units % 10 == 0) {
        r.m_units /= 10;
        --r.m_scale;
    }
    return r;
}

WideDecimal WideDecimal::shifted(int digits) const
{
    if (digits <= m_scale)
        return WideDecimal(m_units, m_scale - digits);
    return WideDecimal(m_units * powerOfTen(digits - m_scale), 0);
}

Integer WideDecimal::roundedHalfEven() const
{
    if (m_scale == 0)
        return m_units;
    const Integer divisor = powerOfTen(m_scale);
    const bool negative = m_units < 0;
    const Integer magnitude = negative ? Integer(-m_units) : m_units;
    Integer whole = magnitude / divisor;
    const Integer rest = magnitude % divisor;
    const Integer twice = rest * 2;
    if (twice > divisor || (twice == divisor && whole % 2 != 0))
        ++whole;
    return negative ? Integer(-whole) : whole;
}

QString WideDecimal::toString() const
{
    const bool negative = m_units < 0;
    std::string digits = (negative ? Integer(-m_units) : m_units).str();
    if (m_scale > 0) {
        if (int(digits.size()) <= m_scale)
            digits.insert(0, size_t(m_scale - int(digits.size()) + 1), '0');
        digits.insert(digits.size() - size_t(m_scale), 1, '.');
    }
    return (negative ? QStringLiteral("-") : QString()) + QString::fromStdString(digits);
}

WideDecimal operator+(const WideDecimal& a, const WideDecimal& b)
{
    const auto [x, y] = aligned(a, b);
    return WideDecimal(x + y, std::max(a.scale(), b.scale()));
}

WideDecimal operator-(const WideDecimal& a, const WideDecimal& b)
{
    const auto [x, y] = aligned(a, b);
    return WideDecimal(x - y, std::max(a.scale(), b.scale()));
}

WideDecimal operator*(const WideDecimal& a, const WideDecimal& b)
{
    return WideDecimal(a.units() * b.units(), a.scale() + b.scale());
}

std::strong_ordering operator<=>(const WideDecimal& a, const WideDecimal& b)
{
    const auto [x, y] = aligned(a, b);
    if (x < y)
        return std::strong_ordering::less;
    if (x > y)
        return std::strong_ordering::greater;
    return std::strong_ordering::equal;
}

} // namespace stelmar

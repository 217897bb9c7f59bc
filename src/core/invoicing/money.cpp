#include "core/invoicing/money.h"

#include "core/decimaltext.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace stelmar {

namespace {

__extension__ typedef unsigned __int128 Magnitude;

constexpr int kMaxPow = 38; // 10^38 < 2^127

constexpr MoneyUnits pow10(int n)
{
    MoneyUnits p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

[[noreturn]] void overflow(const char* what)
{
    throw std::overflow_error(std::string("Money overflow in ") + what);
}

void checkScale(int scale)
{
    if (scale < 0 || scale > Money::kMaxScale)
        throw std::invalid_argument("Money scale must be 0..24");
}

MoneyUnits scaledUp(MoneyUnits units, int digits, const char* what)
{
    if (digits > kMaxPow)
        overflow(what);
    MoneyUnits result = 0;
    if (__builtin_mul_overflow(units, pow10(digits), &result))
        overflow(what);
    return result;
}

// Divides by 10^digits, rounding half away from zero.
MoneyUnits divideRounded(MoneyUnits units, int digits)
{
    if (digits == 0)
        return units;
    if (digits > kMaxPow)
        return 0;
    const MoneyUnits divisor = pow10(digits);
    const MoneyUnits quotient = units / divisor;
    const MoneyUnits remainder = units % divisor; // the sign of units
    const Magnitude absRemainder = remainder < 0 ? Magnitude(-(remainder + 1)) + 1 : Magnitude(remainder);
    if (absRemainder >= Magnitude(divisor) - absRemainder)
        return units < 0 ? quotient - 1 : quotient + 1;
    return quotient;
}

Magnitude magnitudeOf(MoneyUnits units)
{
    return units < 0 ? Magnitude(-(units + 1)) + 1 : Magnitude(units);
}

// Both values at the larger scale.
std::pair<MoneyUnits, MoneyUnits> aligned(const Money& a, const Money& b, int* scale, const char* what)
{
    *scale = std::max(a.scale(), b.scale());
    return {scaledUp(a.units(), *scale - a.scale(), what), scaledUp(b.units(), *scale - b.scale(), what)};
}

} // namespace

Money::Money(MoneyUnits units, int scale) : m_units(units), m_scale(scale)
{
    checkScale(scale);
}

Money::Money(const Decimal& value) : m_units(value.units()), m_scale(value.scale()) {}

std::optional<Money> Money::fromString(QStringView text)
{
    const auto parsed = parseDecimalText<MoneyUnits>(text, kMaxScale);
    // The most negative count has no positive counterpart: kept out, as every operation negates.
    MoneyUnits negated = 0;
    if (!parsed || __builtin_mul_overflow(parsed->first, MoneyUnits(-1), &negated))
        return std::nullopt;
    return Money(parsed->first, parsed->second);
}

QString Money::toString() const
{
    Magnitude m = magnitudeOf(m_units);
    std::string digits;
    do {
        digits.push_back(char('0' + int(m % 10)));
        m /= 10;
    } while (m != 0);
    while (int(digits.size()) <= m_scale)
        digits.push_back('0');
    std::reverse(digits.begin(), digits.end());
    if (m_scale > 0)
        digits.insert(digits.size() - size_t(m_scale), 1, '.');
    if (m_units < 0)
        digits.insert(digits.begin(), '-');
    return QString::fromLatin1(digits);
}

Money Money::rounded(int scale) const
{
    checkScale(scale);
    if (scale >= m_scale)
        return Money(scaledUp(m_units, scale - m_scale, "rounded"), scale);
    return Money(divideRounded(m_units, m_scale - scale), scale);
}

Decimal Money::toDecimal(int scale) const
{
    if (scale < 0 || scale > Decimal::kMaxScale)
        throw std::invalid_argument("Decimal scale must be 0..18");
    const Money r = rounded(scale);
    if (r.m_units > MoneyUnits(std::numeric_limits<qint64>::max()) ||
        r.m_units < MoneyUnits(std::numeric_limits<qint64>::min()))
        overflow("toDecimal");
    return Decimal(qint64(r.m_units), scale);
}

Money Money::normalized() const
{
    Money r = *this;
    while (r.m_scale > 0 && r.m_units % 10 == 0) {
        r.m_units /= 10;
        --r.m_scale;
    }
    return r;
}

Money Money::operator-() const
{
    MoneyUnits result = 0;
    if (__builtin_sub_overflow(MoneyUnits(0), m_units, &result))
        overflow("negation");
    return Money(result, m_scale);
}

Money operator+(const Money& a, const Money& b)
{
    int scale = 0;
    const auto [x, y] = aligned(a, b, &scale, "addition");
    MoneyUnits result = 0;
    if (__builtin_add_overflow(x, y, &result))
        overflow("addition");
    return Money(result, scale);
}

Money operator-(const Money& a, const Money& b)
{
    int scale = 0;
    const auto [x, y] = aligned(a, b, &scale, "subtraction");
    MoneyUnits result = 0;
    if (__builtin_sub_overflow(x, y, &result))
        overflow("subtraction");
    return Money(result, scale);
}

Money operator*(const Money& a, const Money& b)
{
    const int scale = a.m_scale + b.m_scale;
    if (scale > Money::kMaxScale)
        overflow("multiplication (scale)");
    MoneyUnits result = 0;
    if (__builtin_mul_overflow(a.m_units, b.m_units, &result))
        overflow("multiplication");
    return Money(result, scale);
}

Money Money::percent() const
{
    if (m_scale + 2 > kMaxScale)
        overflow("percent (scale)");
    return Money(m_units, m_scale + 2);
}

std::strong_ordering operator<=>(const Money& a, const Money& b)
{
    // Whole parts first, then the decimals at the common scale (below 10^24, so never beyond 128 bits).
    const MoneyUnits wholeA = a.m_units / pow10(a.m_scale);
    const MoneyUnits wholeB = b.m_units / pow10(b.m_scale);
    if (wholeA != wholeB)
        return wholeA <=> wholeB;
    const int scale = std::max(a.m_scale, b.m_scale);
    const MoneyUnits fractionA = (a.m_units % pow10(a.m_scale)) * pow10(scale - a.m_scale);
    const MoneyUnits fractionB = (b.m_units % pow10(b.m_scale)) * pow10(scale - b.m_scale);
    return fractionA <=> fractionB;
}

Money Round2(const Money& x)
{
    if (x.scale() <= 2)
        return x.rounded(2);
    // thousandths = trunc(x * 1000); a = trunc(x * 100); the last digit of the thousandths decides.
    const MoneyUnits thousandths = x.units() / pow10(x.scale() - 3);
    MoneyUnits cents = thousandths / 10;
    const int third = int(thousandths % 10);
    if (third > 4)
        ++cents;
    else if (third < -4)
        --cents;
    return Money(cents, 2);
}

bool fitsAmountColumn(const Money& value)
{
    static const Money kLimit(pow10(18), 4); // 10^14: 18 digits, 4 of them decimals
    const Money stored = value.scale() > 4 ? value.rounded(4) : value;
    return stored < kLimit && stored > -kLimit;
}

} // namespace stelmar

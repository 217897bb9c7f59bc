#include "core/decimal.h"

#include "core/decimaltext.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

namespace stelmar {

namespace {

// Computed at compile time. 10^18 is the largest power of ten that fits in qint64, so the scale
// limit cannot grow without a wider type.
constexpr std::array<qint64, Decimal::kMaxScale + 1> kPow10 = [] {
    std::array<qint64, Decimal::kMaxScale + 1> p{};
    p[0] = 1;
    for (int i = 1; i <= Decimal::kMaxScale; ++i)
        p[i] = p[i - 1] * 10;
    return p;
}();

__extension__ using Wide = __int128;

[[noreturn]] void overflow(const char* what)
{
    throw std::overflow_error(std::string("Decimal overflow in ") + what);
}

void checkScale(int scale)
{
    if (scale < 0 || scale > Decimal::kMaxScale)
        throw std::invalid_argument("Decimal scale must be 0..18");
}

// Divides by 10^digits, rounding half away from zero; never overflows.
qint64 divideRounded(qint64 units, int digits)
{
    if (digits == 0)
        return units;
    // For -125 and one digit the quotient is -12 and the remainder -5; 5 >= 10 - 5, so the result
    // is -13. For -124, 4 < 6 keeps -12.
    const qint64 divisor = kPow10[digits];
    const qint64 quotient = units / divisor;
    const qint64 remainder = units % divisor; // same sign as units
    // Compare |remainder| * 2 with the divisor without overflowing: divisor <= 10^18.
    const quint64 absRemainder = remainder < 0 ? quint64(-(remainder + 1)) + 1 : quint64(remainder);
    // The direction comes from units, because the quotient may be 0 and then has no sign: -7 with
    // one digit must give -1.
    if (absRemainder >= quint64(divisor) - absRemainder)
        return units < 0 ? quotient - 1 : quotient + 1;
    return quotient;
}

// The digits must lie in 0..18; callers pass the difference of two valid scales. `what` names the
// operation in the exception.
qint64 multiplyPow10(qint64 units, int digits, const char* what)
{
    qint64 result = 0;
    if (__builtin_mul_overflow(units, kPow10[digits], &result))
        overflow(what);
    return result;
}

} // namespace

Decimal::Decimal(qint64 units, int scale) : m_units(units), m_scale(scale)
{
    checkScale(scale);
}

std::optional<Decimal> Decimal::fromString(QStringView text)
{
    const auto parsed = parseDecimalText<qint64>(text, kMaxScale);
    if (!parsed)
        return std::nullopt;
    return Decimal(parsed->first, parsed->second);
}

QString Decimal::toString() const
{
    const bool negative = m_units < 0;
    // Negating the lowest qint64 directly would overflow; the 1 is added before the negation and
    // again afterwards in unsigned arithmetic.
    const quint64 magnitude = negative ? quint64(-(m_units + 1)) + 1 : quint64(m_units);
    QString digits = QString::number(magnitude);
    if (m_scale > 0) {
        // Zeros are added until a digit stands before the point: 5 units with scale 2 become "005"
        // and then "0.05".
        if (digits.size() <= m_scale)
            digits.prepend(QString(m_scale - digits.size() + 1, u'0'));
        digits.insert(digits.size() - m_scale, u'.');
    }
    if (negative)
        digits.prepend(u'-');
    return digits;
}

QString Decimal::toString(int decimals) const
{
    // 2.345 gives "2.35" with 2 decimals and "2.3450" with 4.
    return rescaled(decimals).toString();
}

Decimal Decimal::rescaled(int scale) const
{
    // Checked before either branch, because both use the difference of the scales as an index into
    // kPow10.
    checkScale(scale);
    if (scale >= m_scale)
        return Decimal(multiplyPow10(m_units, scale - m_scale, "rescaled"), scale);
    return Decimal(divideRounded(m_units, m_scale - scale), scale);
}

double Decimal::toDouble() const
{
    // Exactness ends here: 0.1 has no exact double, and units beyond 2^53 may already be rounded
    // when converted.
    return double(m_units) / double(kPow10[m_scale]);
}

Decimal Decimal::operator-() const
{
    qint64 result = 0;
    if (__builtin_sub_overflow(qint64(0), m_units, &result))
        overflow("negation");
    return Decimal(result, m_scale);
}

Decimal operator+(const Decimal& a, const Decimal& b)
{
    // 1.5 + 0.25 becomes 150 + 25 = 175 with scale 2. A large value with a small scale can already
    // throw while it is being aligned.
    const int scale = std::max(a.m_scale, b.m_scale);
    const qint64 x = multiplyPow10(a.m_units, scale - a.m_scale, "addition");
    const qint64 y = multiplyPow10(b.m_units, scale - b.m_scale, "addition");
    qint64 result = 0;
    if (__builtin_add_overflow(x, y, &result))
        overflow("addition");
    return Decimal(result, scale);
}

Decimal operator-(const Decimal& a, const Decimal& b)
{
    // Subtracts directly instead of adding -b, since negating the lowest qint64 would throw even
    // where the difference fits.
    const int scale = std::max(a.m_scale, b.m_scale);
    const qint64 x = multiplyPow10(a.m_units, scale - a.m_scale, "subtraction");
    const qint64 y = multiplyPow10(b.m_units, scale - b.m_scale, "subtraction");
    qint64 result = 0;
    if (__builtin_sub_overflow(x, y, &result))
        overflow("subtraction");
    return Decimal(result, scale);
}

Decimal operator*(const Decimal& a, const Decimal& b)
{
    int scale = a.m_scale + b.m_scale;
    Wide product = Wide(a.m_units) * Wide(b.m_units); // |product| < 2^126: cannot overflow
    if (scale > Decimal::kMaxScale) {
        // Scales 10 and 12 add up to 22, so four digits are dropped, with the same rounding as
        // divideRounded().
        const int drop = scale - Decimal::kMaxScale;
        const Wide divisor = kPow10[drop];
        Wide quotient = product / divisor;
        const Wide remainder = product % divisor;
        const Wide absRemainder = remainder < 0 ? -remainder : remainder;
        if (absRemainder * 2 >= divisor)
            quotient += product < 0 ? -1 : 1;
        product = quotient;
        scale = Decimal::kMaxScale;
    }
    // Tested only after the digits are dropped, so a product too wide for 64 bits at first may
    // still fit.
    if (product > std::numeric_limits<qint64>::max() || product < std::numeric_limits<qint64>::min())
        overflow("multiplication");
    return Decimal(qint64(product), scale);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b)
{
    // Values are compared, not their form: 1.5 and 1.50 both become 150 and are equal, though
    // toString() shows them differently. Unlike addition, aligning in 128 bits cannot throw.
    const int scale = std::max(a.m_scale, b.m_scale);
    // 10^18 * 2^63 < 2^127: the widened values cannot overflow.
    const Wide x = Wide(a.m_units) * kPow10[scale - a.m_scale];
    const Wide y = Wide(b.m_units) * kPow10[scale - b.m_scale];
    return x <=> y;
}

} // namespace stelmar

#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>
#include <compare>
#include <optional>

namespace stelmar {

// An exact decimal number: a 64-bit integer count of 10^-scale units. Money and quantities travel
// as Decimal between the database (NUMERIC/DECIMAL) and the screens, never as double.
// Every operation that cannot be represented throws std::overflow_error instead of wrapping.
class Decimal
{
public:
    static constexpr int kMaxScale = 18;

    Decimal() = default;
    // Throws std::invalid_argument when scale is outside 0..18.
    Decimal(qint64 units, int scale);

    static Decimal fromInt(qint64 value) { return Decimal(value, 0); }
    // Accepts "-12.345", "+7", "12,5" (Polish decimal comma), ".5", surrounding blanks; the scale is
    // the number of digits written after the separator. Anything else, or a value that does not
    // fit, gives nullopt.
    static std::optional<Decimal> fromString(QStringView text);

    // Dot as the separator, every digit of the scale ("1.50" for Decimal(150, 2)).
    QString toString() const;
    // Rounded (half away from zero) or padded to the given number of decimals (0..18).
    QString toString(int decimals) const;

    qint64 units() const { return m_units; }
    int scale() const { return m_scale; }

    // Same value at another scale, rounding half away from zero when digits are dropped.
    Decimal rescaled(int scale) const;

    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }
    // For display and charts only: not exact.
    double toDouble() const;

    Decimal operator-() const;
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    // The scale of a product is the sum of the scales, reduced (rounded) to 18 when larger.
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
    Decimal& operator-=(const Decimal& other) { return *this = *this - other; }
    Decimal& operator*=(const Decimal& other) { return *this = *this * other; }

    // Values compare equal regardless of scale: 1.5 == 1.50.
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
    friend bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

private:
    qint64 m_units = 0;
    int m_scale = 0;
};

} // namespace stelmar

Q_DECLARE_METATYPE(stelmar::Decimal)

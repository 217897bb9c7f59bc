#pragma once

#include <QStringView>
#include <optional>
#include <utility>

namespace stelmar {

// The units and scale of a decimal text as typed or stored ("-12,50", "3.000", "+7": a point or a
// comma, an optional sign, at least one digit), none when it is not one, has more than `maxScale`
// decimals or does not fit `Units` (any signed integer type, __int128 too). Digits accumulate
// below zero, so the most negative value of `Units` reads too.
template <class Units> std::optional<std::pair<Units, int>> parseDecimalText(QStringView text, int maxScale)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    qsizetype i = 0;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++i;
    }
    Units units = 0;
    int scale = 0;
    int digits = 0;
    bool separator = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' || c == u',') {
            if (separator)
                return std::nullopt;
            separator = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        if (__builtin_mul_overflow(units, Units(10), &units) ||
            __builtin_sub_overflow(units, Units(c.unicode() - u'0'), &units))
            return std::nullopt;
        ++digits;
        if (separator && ++scale > maxScale)
            return std::nullopt;
    }
    if (digits == 0)
        return std::nullopt;
    if (!negative && __builtin_mul_overflow(units, Units(-1), &units))
        return std::nullopt;
    return std::pair<Units, int>(units, scale);
}

} // namespace stelmar

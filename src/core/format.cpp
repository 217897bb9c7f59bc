/*
 * Turns a decimal into text by splitting the picture into prefix, digit body and suffix, rounding
 * the value, and then editing its digits as a string. The integer overload converts its value and
 * takes the same path.
 */
#include "core/format.h"

namespace stelmar {

namespace {

bool isPlaceholder(QChar c)
{
    return c == u'0' || c == u'#' || c == u',' || c == u'.';
}

} // namespace

QString formatNumber(const Decimal& value, QStringView picture)
{
    // A picture without any placeholder becomes all prefix, and the digits follow it.
    qsizetype first = 0;
    while (first < picture.size() && !isPlaceholder(picture[first]))
        ++first;
    qsizetype last = picture.size();
    while (last > first && !isPlaceholder(picture[last - 1]))
        --last;
    const QStringView prefix = picture.first(first);
    const QStringView suffix = picture.sliced(last);
    const QStringView body = picture.sliced(first, last - first);

    const qsizetype point = body.indexOf(u'.');
    const QStringView integerPart = point < 0 ? body : body.first(point);
    const QStringView fractionPart = point < 0 ? QStringView() : body.sliced(point + 1);
    const bool grouped = integerPart.contains(u',');
    const qsizetype minIntegerDigits = integerPart.count(u'0');
    const int minDecimals = int(fractionPart.count(u'0'));
    const int maxDecimals = minDecimals + int(fractionPart.count(u'#'));

    // Rounding comes before the text is cut, so a carry such as 9.999 to 10.00 is already in the
    // integer digits.
    const Decimal rounded = value.rescaled(maxDecimals);
    QString digits = rounded.toString();
    const bool negative = digits.startsWith(u'-');
    if (negative)
        digits.remove(0, 1);
    const qsizetype dot = digits.indexOf(u'.');
    QString integerDigits = dot < 0 ? digits : digits.left(dot);
    QString decimals = dot < 0 ? QString() : digits.mid(dot + 1);

    while (decimals.size() > minDecimals && decimals.endsWith(u'0'))
        decimals.chop(1);
    // A lone zero is dropped first and restored by the padding below when the picture holds a '0'.
    if (integerDigits == u"0")
        integerDigits.clear();
    if (integerDigits.size() < minIntegerDigits)
        integerDigits = integerDigits.rightJustified(minIntegerDigits, u'0');
    if (grouped) {
        // Runs from the right so that earlier positions stay valid: "1234567" is split at 4, then
        // at 1.
        for (qsizetype i = integerDigits.size() - 3; i > 0; i -= 3)
            integerDigits.insert(i, kThousandsSeparator);
    }

    QString result = prefix.toString();
    if (negative && !rounded.isZero())
        result += u'-';
    result += integerDigits;
    if (!decimals.isEmpty())
        result += kDecimalSeparator + decimals;
    result += suffix;
    return result;
}

QString formatNumber(qint64 value, QStringView picture)
{
    return formatNumber(Decimal::fromInt(value), picture);
}

} // namespace stelmar

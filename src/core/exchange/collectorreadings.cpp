#include "core/exchange/collectorreadings.h"

#include "core/win1250.h"

#include <QHash>
#include <stdexcept>

namespace stelmar::exchange {

namespace {

constexpr int kMaxDecimals = 3;
constexpr int kMaxIntegerDigits = 12;

} // namespace

std::optional<Decimal> readingQuantity(QStringView text, bool acceptComma)
{
    const QStringView t = text.trimmed();
    qsizetype point = -1;
    int digitsBefore = 0;
    int digitsAfter = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            (point < 0 ? digitsBefore : digitsAfter)++;
        } else if ((c == u'.' || (acceptComma && c == u',')) && point < 0) {
            point = i;
        } else {
            return std::nullopt;
        }
    }
    if (digitsBefore + digitsAfter == 0)
        return std::nullopt;
    QString digits = t.toString();
    if (point >= 0) {
        digits[point] = u'.';
        while (digits.endsWith(u'0'))
            digits.chop(1);
        if (digits.endsWith(u'.'))
            digits.chop(1);
        digitsAfter = point >= 0 && digits.size() > point ? int(digits.size() - point - 1) : 0;
    }
    int leading = 0; // leading zeros do not count as digits of the value
    while (leading < digitsBefore - 1 && digits[leading] == u'0')
        ++leading;
    if (digitsAfter > kMaxDecimals || digitsBefore - leading > kMaxIntegerDigits)
        return std::nullopt;
    const auto value = Decimal::fromString(digits.startsWith(u'.') ? u'0' + digits : digits);
    if (!value || value->isNegative() || value->isZero())
        return std::nullopt;
    return value->rescaled(kMaxDecimals);
}

QList<Reading> parseReadings(QByteArrayView bytes, QChar separator)
{
    while (!bytes.isEmpty() && (bytes.back() == '\x1a'))
        bytes.chop(1);
    const QString text = fromWin1250(bytes);
    QList<Reading> readings;
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringView line = lines[i].trimmed();
        if (line.isEmpty())
            continue;
        Reading r;
        r.line = int(i + 1);
        const qsizetype first = line.indexOf(separator);
        if (first < 0) {
            r.barcode = line.toString().toUpper();
            r.quantityText = QStringLiteral("1");
        } else {
            r.barcode = line.left(first).trimmed().toString().toUpper();
            const QStringView rest = line.mid(first + 1);
            const qsizetype next = rest.indexOf(separator);
            r.quantityText = (next < 0 ? rest : rest.left(next)).trimmed().toString();
        }
        r.quantity = readingQuantity(r.quantityText);
        readings.append(r);
    }
    return readings;
}

QList<ReadingGroup> groupReadings(const QList<Reading>& readings)
{
    QList<ReadingGroup> groups;
    QHash<QString, qsizetype> byBarcode;
    for (const Reading& r : readings) {
        auto it = byBarcode.constFind(r.barcode);
        if (it == byBarcode.cend()) {
            it = byBarcode.insert(r.barcode, groups.size());
            groups.append(ReadingGroup{r.barcode, 0, Decimal(0, 3), false});
        }
        ReadingGroup& g = groups[*it];
        ++g.readings;
        if (!r.quantity) {
            g.badQuantity = true;
            continue;
        }
        try {
            const Decimal sum = g.quantity + *r.quantity;
            if (!readingQuantity(sum.toString()))
                g.badQuantity = true; // beyond what a line holds
            else
                g.quantity = sum;
        } catch (const std::overflow_error&) {
            g.badQuantity = true;
        }
    }
    return groups;
}

} // namespace stelmar::exchange

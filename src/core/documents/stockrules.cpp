/*
 * Holds the quantity, loan-day and year-list rules as functions that work only on their arguments
 * and report refusals through their return values.
 */
#include "core/documents/stockrules.h"

namespace stelmar::documents {

std::optional<QList<IssuePart>> allocateFromLots(const QList<LotBalance>& lotsOldestFirst,
                                                 const Decimal& quantity)
{
    if (quantity <= Decimal::fromInt(0))
        return std::nullopt;
    // Summing first means a shortage is refused before any part is built. Negative balances are
    // left out, so they do not reduce the total.
    Decimal total;
    for (const LotBalance& l : lotsOldestFirst)
        if (l.stock > Decimal::fromInt(0))
            total += l.stock;
    if (total < quantity)
        return std::nullopt;
    QList<IssuePart> parts;
    Decimal rest = quantity;
    for (const LotBalance& l : lotsOldestFirst) {
        if (!(l.stock > Decimal::fromInt(0)))
            continue;
        // An exact fit ends here too, so no part of zero follows. Lots of 3, -1 and 4 asked for 5
        // give 3 and 2.
        if (rest <= l.stock) {
            parts.append(IssuePart{l.lot, rest, l.price});
            break;
        }
        parts.append(IssuePart{l.lot, l.stock, l.price});
        rest -= l.stock;
    }
    return parts;
}

bool returnQuantityAccepted(const Decimal& issued, const Decimal& returned, const Decimal& returning)
{
    return !returning.isNegative() && returning <= issued - returned;
}

ReturnDistribution distributeReturnQuantity(const QList<Decimal>& outstanding, const Decimal& quantity)
{
    ReturnDistribution d;
    Decimal rest = quantity;
    for (const Decimal& out : outstanding) {
        // Rows of 2, 5 and 1 given 4 take 2, 2 and 0; given 10 they take 2, 5 and 1, with 2 left.
        if (rest <= out) {
            d.returning.append(rest);
            rest = Decimal::fromInt(0);
        } else {
            d.returning.append(out);
            rest -= out;
        }
    }
    d.left = rest;
    return d;
}

std::optional<int> uniqueToolDays(const std::optional<QDate>& latestIssue, const QDate& returnDate)
{
    if (!latestIssue || !latestIssue->isValid() || !returnDate.isValid())
        return std::nullopt;
    // Same-day return gives 0, an earlier return date a negative count.
    return int(latestIssue->daysTo(returnDate));
}

QStringList yearsWithSavedDocument(const QStringList& years, int year)
{
    const QString text = QString::number(year);
    if (years.contains(text))
        return years;
    return years + QStringList{text};
}

} // namespace stelmar::documents

#include "core/exchange/collectorreview.h"

#include <QHash>

namespace stelmar::exchange {

QString reviewRemarkText(ReviewRemark remark)
{
    switch (remark) {
    case ReviewRemark::Ready:
        return QStringLiteral("Do zapisu");
    case ReviewRemark::UnknownCode:
        return QStringLiteral("Nieznany kod");
    case ReviewRemark::Liquidated:
        return QStringLiteral("Narzędzie zlikwidowane");
    case ReviewRemark::NotEnoughStock:
        return QStringLiteral("Za mało na stanie");
    case ReviewRemark::ReturnTooMuch:
        return QStringLiteral("Zwrot przekracza wypożyczoną ilość");
    case ReviewRemark::NotLent:
        return QStringLiteral("Nie wypożyczono temu pracownikowi");
    case ReviewRemark::BadQuantity:
        return QStringLiteral("Błędna ilość");
    }
    return {};
}

void reviewRows(QList<ReviewRow>& rows, bool isReturn)
{
    QHash<int, Decimal> taken; // per tool, what the saved rows above take
    for (ReviewRow& r : rows) {
        r.available = Decimal();
        if (!r.narzPk) {
            r.remark = r.liquidated ? ReviewRemark::Liquidated : ReviewRemark::UnknownCode;
        } else {
            r.available = r.stock - taken.value(*r.narzPk);
            if (isReturn && !r.lent)
                r.remark = ReviewRemark::NotLent;
            else if (!r.quantityValid || r.quantity <= Decimal())
                r.remark = ReviewRemark::BadQuantity;
            else if (r.quantity > r.available)
                r.remark = isReturn ? ReviewRemark::ReturnTooMuch : ReviewRemark::NotEnoughStock;
            else
                r.remark = ReviewRemark::Ready;
        }
        r.save = r.remark == ReviewRemark::Ready && !r.operatorUnticked;
        if (r.save)
            taken[*r.narzPk] += r.quantity;
    }
}

bool hasProblems(const QList<ReviewRow>& rows)
{
    for (const ReviewRow& r : rows)
        if (r.remark != ReviewRemark::Ready)
            return true;
    return false;
}

QList<ReviewRow> rowsToSave(const QList<ReviewRow>& rows)
{
    QList<ReviewRow> out;
    for (const ReviewRow& r : rows)
        if (r.save)
            out.append(r);
    return out;
}

} // namespace stelmar::exchange

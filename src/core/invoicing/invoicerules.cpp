#include "core/invoicing/invoicerules.h"

namespace stelmar::invoicing {

int decimalsUsed(const Decimal& value)
{
    qint64 units = value.units();
    int scale = value.scale();
    while (scale > 0 && units % 10 == 0) {
        units /= 10;
        --scale;
    }
    return scale;
}

QString lineValuesRefusal(const Decimal& price, const Decimal& discount, const Decimal& quantity)
{
    if (price.isNegative())
        return QStringLiteral("Cena zbytu nie może być ujemna.");
    if (decimalsUsed(price) > 4)
        return QStringLiteral("Cena zbytu może mieć najwyżej 4 miejsca po przecinku.");
    if (!(price < Decimal::fromInt(100000000000000LL)))
        return QStringLiteral("Cena zbytu może mieć najwyżej 14 cyfr przed przecinkiem.");
    if (discount.isNegative() || discount > Decimal::fromInt(100))
        return QStringLiteral("Bonifikata musi być między 0 a 100 %.");
    if (decimalsUsed(discount) > 4)
        return QStringLiteral("Bonifikata może mieć najwyżej 4 miejsca po przecinku.");
    if (!(quantity > Decimal()))
        return QStringLiteral("Ilość (rozchód) musi być większa od zera.");
    if (decimalsUsed(quantity) > 3)
        return QStringLiteral("Ilość (rozchód) może mieć najwyżej 3 miejsca po przecinku.");
    if (quantity > Decimal(9999999999LL, 3))
        return QStringLiteral("Ilość (rozchód) może mieć najwyżej 7 cyfr przed przecinkiem.");
    return {};
}

QString ratePercentRefusal(const Decimal& percent)
{
    if (percent.isNegative() || percent > Decimal::fromInt(100))
        return QStringLiteral("Stawka VAT musi być między 0 a 100 %.");
    if (decimalsUsed(percent) > 4)
        return QStringLiteral("Stawka VAT może mieć najwyżej 4 miejsca po przecinku.");
    return {};
}

} // namespace stelmar::invoicing

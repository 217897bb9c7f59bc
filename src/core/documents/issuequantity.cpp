/*
 * Checks a typed issue quantity against the stock and replaces it when it is too high.
 */
#include "core/documents/issuequantity.h"

namespace stelmar::documents {

IssueQuantityCheck checkIssueQuantity(const std::optional<Decimal>& stock,
                                      const std::optional<Decimal>& storedQuantity, bool justPicked,
                                      const Decimal& entered)
{
    IssueQuantityCheck check;
    check.quantity = entered.rescaled(3);
    if (!stock) {
        check.available = check.quantity;
        return check;
    }
    Decimal available = *stock;
    // Stock 3 with a stored 2 allows up to 5.
    if (storedQuantity && !justPicked)
        available += *storedQuantity;
    check.available = available.rescaled(3);
    if (check.quantity > check.available) {
        check.refused = true;
        // 1000 units at scale 3 are 1.000: entering 4 with 2.5 available leaves 1, not 2.5.
        check.quantity = Decimal(check.available >= Decimal::fromInt(1) ? 1000 : 0, 3);
    }
    return check;
}

} // namespace stelmar::documents

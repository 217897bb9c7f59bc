#pragma once

#include "core/decimal.h"

#include <QString>
#include <optional>

namespace stelmar::documents {

// The refusal of a typed issue quantity above the stock, and its title.
inline constexpr const char* kIssueQuantityRefusal = "Za niskie stany magazynowe, aby wydać narzędzie,";
inline constexpr const char* kIssueQuantityRefusalTitle = "Brak narzędzia";

struct IssueQuantityCheck
{
    bool refused = false;
    Decimal quantity;  // the quantity the line keeps: the entered one, or 1 / 0 after a refusal
    Decimal available; // what the check allowed, rounded to three decimals
};

// The check of a quantity typed on an outgoing line while issuing below stock is forbidden.
// `stock`: the stock of the picker row of the line (its lot with value records, its tool without);
// no value when the line has no lot or no tool, which is then not checked. `storedQuantity`: the
// ROZCHOD the line has in the database, no value for a line not stored yet; it counts as available
// unless the tool was `justPicked` for the line. Both sides are rounded to three decimals; an
// entered quantity above the available one is refused and becomes 1 when at least 1 is available,
// else 0.
IssueQuantityCheck checkIssueQuantity(const std::optional<Decimal>& stock,
                                      const std::optional<Decimal>& storedQuantity, bool justPicked,
                                      const Decimal& entered);

} // namespace stelmar::documents

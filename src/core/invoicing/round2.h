#pragma once

#include "core/decimal.h"

namespace stelmar {

// Rounding of an amount to grosze as the rental totals and discounted prices use it: only the third
// decimal digit decides (1.235 -> 1.24, 1.2349 -> 1.23). The value is exact, so 1.005 gives 1.01.
// Negative amounts round symmetrically (-1.235 -> -1.24). The result has scale 2.
Decimal Round2(const Decimal& x);

} // namespace stelmar

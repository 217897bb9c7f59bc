#pragma once

#include "core/decimal.h"

#include <QString>

namespace stelmar {

// The amount written out in Polish words with złoty and grosze, as printed on invoices ("słownie"):
// 1234.56 gives "jeden tysiąc dwieście trzydzieści cztery złote pięćdziesiąt sześć groszy".
// The amount is rounded to grosze first (half away from zero). A negative amount is refused with
// std::invalid_argument carrying a Polish message (UTF-8).
QString KwotaSlownie(const Decimal& amount);

// The words of an amount printed with its sign, as a correction invoice spells the (negative)
// amounts it prints: "minus " and the words of the magnitude for an amount below zero (after
// rounding to grosze), KwotaSlownie otherwise.
QString signedAmountInWords(const Decimal& amount);

} // namespace stelmar

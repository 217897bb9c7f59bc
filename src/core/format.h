#pragma once

#include "core/decimal.h"

#include <QString>
#include <QStringView>

namespace stelmar {

// Numbers formatted with a picture as printouts and screens write them, with Polish separators:
// a comma before the decimals and a no-break space (U+00A0) between thousands.
//   '0'  a digit that is always written      '#'  a digit written only when significant
//   ','  in the integer part: group thousands '.'  the decimal separator
// Text before the first and after the last placeholder is copied ("#,##0.00 zł").
// Examples: "#,###" 1234567 -> "1 234 567", 0 -> "" (no digit is required); "#0.00" 5 -> "5,00";
// "#,##0.00" 1234.5 -> "1 234,50"; "0.00" 0.005 -> "0,01"; "#0.###" 1.5 -> "1,5", 2 -> "2".
// Rounding is half away from zero; a value that rounds to zero carries no minus sign.
QString formatNumber(const Decimal& value, QStringView picture);
QString formatNumber(qint64 value, QStringView picture);

inline constexpr QChar kThousandsSeparator = QChar(0x00A0);
inline constexpr QChar kDecimalSeparator = u',';

} // namespace stelmar

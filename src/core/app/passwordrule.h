#pragma once

#include <QString>

namespace stelmar {

// The one rule every new password of an operator follows, wherever it is chosen (the first
// administrator, the operator register, the password change): at least this many characters.
inline constexpr int kMinPasswordLength = 6;

// Empty when the password may be used, otherwise the Polish reason.
QString passwordRuleError(const QString& password);

} // namespace stelmar

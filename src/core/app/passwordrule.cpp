/*
 * Checks a new password's length in UTF-16 code units, which is what QString::size() counts.
 */
#include "core/app/passwordrule.h"

namespace stelmar {

QString passwordRuleError(const QString& password)
{
    if (password.size() < kMinPasswordLength)
        return QStringLiteral("Hasło musi mieć co najmniej %1 znaków.").arg(kMinPasswordLength);
    return {};
}

} // namespace stelmar

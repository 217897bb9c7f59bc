/*
 * PINs are folded to upper case before hashing and before comparing, so both sides meet in one
 * form; digests are made, recognised and verified by the shared password functions.
 */
#include "core/employees/pin.h"

#include "core/app/passworddigest.h"

namespace stelmar {

QString normalizedPin(const QString& pin)
{
    return pin.toUpper();
}

QString pinDigest(const QString& pin)
{
    return passwordDigest(normalizedPin(pin));
}

bool isPinDigest(const QString& stored)
{
    return isPasswordDigest(stored);
}

bool pinMatches(const QString& stored, const QString& entered)
{
    // Refuses hopeless entries before any digest is computed.
    if (entered.isEmpty() || entered.size() > kPinMaxLength || stored.isEmpty())
        return false;
    return passwordMatches(stored, normalizedPin(entered));
}

} // namespace stelmar

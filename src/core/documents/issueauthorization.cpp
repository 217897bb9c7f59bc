/*
 * Decides from the site's setting, the kind and the document's newness whether saving needs the
 * employee's confirmation.
 */
#include "core/documents/issueauthorization.h"

namespace stelmar::documents {

AuthorizationMode authorizationMode(const QString& autoryzacja)
{
    // Blanks around the stored value are ignored, so "T " still means Badge, but a lower-case "t"
    // ends as None.
    const QString v = autoryzacja.trimmed();
    if (v == QLatin1String("T"))
        return AuthorizationMode::Badge;
    if (v == QLatin1String("P"))
        return AuthorizationMode::Pin;
    return AuthorizationMode::None;
}

bool kindIsConfirmed(const QString& kindName)
{
    return kindName == QLatin1String("WYDANIE") || kindName == QLatin1String("KOREKTA_ZAKUPU") ||
           kindName == QLatin1String("ZWROT") || kindName == QLatin1String("ZUZYCIE");
}

bool confirmationRequired(AuthorizationMode mode, const QString& kindName, bool newDocument)
{
    return mode != AuthorizationMode::None && newDocument && kindIsConfirmed(kindName);
}

} // namespace stelmar::documents

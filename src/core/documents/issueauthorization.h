#pragma once

#include <QString>

namespace stelmar::documents {

// How a site confirms issues (FIRMY.AUTORYZACJA): "T" with a badge, "P" with a PIN, anything else
// not at all.
enum class AuthorizationMode { None, Badge, Pin };
AuthorizationMode authorizationMode(const QString& autoryzacja);

// The kinds whose new documents the employee confirms in person before they are saved:
// "WYDANIE", "KOREKTA_ZAKUPU", "ZWROT" and "ZUZYCIE".
bool kindIsConfirmed(const QString& kindName);

// Whether saving a document needs the confirmation: the site confirms, the kind is confirmed and
// the document is the new one of the editor. A saved document being corrected is saved with OK
// without a new confirmation.
bool confirmationRequired(AuthorizationMode mode, const QString& kindName, bool newDocument);

} // namespace stelmar::documents

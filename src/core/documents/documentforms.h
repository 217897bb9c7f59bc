#pragma once

#include "core/decimal.h"

#include <QDate>
#include <QString>

namespace stelmar::documents {

// The printed form of a kind: the rental contract for rentals, the liquidation protocol for
// liquidations, the movement document for every other kind.
enum class DocumentForm { Movement, Liquidation, RentalContract };
DocumentForm documentFormOf(const QString& kindName);

// The label of the issuing side's signature: "Wydał" for issues, transfers and consumption,
// "Przyjął" for every other kind.
QString issuingSideLabel(const QString& kindName);

// The label of the receiving side's signature (the party's). Reservations and purchase corrections
// have no label of their own in the old forms: a reservation is signed by whoever ordered the tools
// ("Zamówił"), a purchase correction by the supplier who takes them back ("Odebrał").
QString receivingSideLabel(const QString& kindName);

// The return deadline as printed: "bezterminowo" when the deadline equals the document date (or is
// empty), else the date "yyyy.MM.dd".
QString returnDeadlineText(const QDate& date, const QDate& deadline);

// The pallet layout of the movement document belongs to the company whose name holds "Hobrin Trade".
bool palletLayoutFor(const QString& companyName);

// The whole part of a quantity (toward zero), as the pallet layout counts pallets.
qint64 wholeQuantity(const Decimal& quantity);

// A number typed into a text column (INDEKS_GMM, NR_DKJ): its whole value, 0 when it is empty or
// not a number.
qint64 wholeNumberOf(const QString& text);

} // namespace stelmar::documents

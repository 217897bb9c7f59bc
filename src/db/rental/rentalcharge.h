#pragma once

#include "core/decimal.h"

#include <QVariant>

namespace stelmar::db {

class Transaction;

namespace rental {

// The charge of a rental line whenever its price list is chosen or changed (also when choosing the
// party moves the choice to the party's own list, KONT.NAJEM_CENY_PK): the price is first 0.00;
// when the chosen list has a price for the line's tool, the line takes that price (NAJEM_CENA) and
// the list (NAJEM_CENY_PK); otherwise the price stays 0.00 and the line keeps the list it had.
// The line's charge is then NAJEM_CENA × NAJEM_ILOSC × ROZCHOD, net; its VAT is the list's rate.
struct RentalLineCharge
{
    Decimal price;      // NAJEM_CENA
    QVariant priceList; // NAJEM_CENY_PK
};
RentalLineCharge chargeRentalLine(Transaction& tr, const QVariant& chosenList, int narzPk,
                                  const QVariant& lineList);

} // namespace rental
} // namespace stelmar::db

#include "db/rental/rentalcharge.h"

#include "db/documents/editordatasets.h"

namespace stelmar::db::rental {

RentalLineCharge chargeRentalLine(Transaction& tr, const QVariant& chosenList, int narzPk,
                                  const QVariant& lineList)
{
    RentalLineCharge charge{Decimal(0, 2), lineList};
    if (chosenList.isNull() || !chosenList.isValid() || narzPk == 0)
        return charge;
    if (const auto price = documents::rentalPrice(tr, chosenList.toInt(), narzPk)) {
        charge.price = *price;
        charge.priceList = chosenList.toInt();
    }
    return charge;
}

} // namespace stelmar::db::rental

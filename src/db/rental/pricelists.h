#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

namespace stelmar::db {

class Dataset;
class Transaction;

namespace rental {

// The rental price lists (NAJEM_CENY) of the screen "Kartoteka cen", on the given transaction
// (trMain):
// - qrCennik: every price list, editable, key NAJEM_CENY_PK from GEN_NAJEM_CENY_PK; "Nazwa" and
//   "Stawka vat" required; choosing its rate (STAWKA_VAT_PK) copies the rate's percent and letter
//   into STAWKA_VAT and KOD_STAWKI (copies: a later change of the rate does not follow); deleting a
//   list still used is refused (deletePriceList);
// - qrJednostki: the rental units by name (NAJEM_JADN_PK, NAZWA);
// - qrStawki: the VAT rates by letter (NAZWA, STAWKI_VAT_PK, STAWKA, KOD_STAWKI).
struct PriceListDatasets
{
    Dataset* qrCennik = nullptr;
    Dataset* qrJednostki = nullptr;
    Dataset* qrStawki = nullptr;
};
PriceListDatasets createPriceListDatasets(Transaction& tr, QObject* parent);

inline constexpr const char* kPriceListInUse = "Cennik jest używany - nie można go usunąć.";

// Whether the price list is still used: by a rental line (WYDP.NAJEM_CENY_PK), an invoice line
// (FA_PO.NAJEM_CENY_PK) or as a party's own list (KONT.NAJEM_CENY_PK). The lines refer to it
// without a foreign key, so the database would let it go and an invoice would drop those lines
// from its VAT groups.
bool priceListInUse(Transaction& tr, const QVariant& najemCenyPk);
// Deletes the price list with its tools' prices (NAJEM_CENNIK); a list still used is refused with
// kPriceListInUse (DbError) and nothing is deleted. Throws DbError.
void deletePriceList(Transaction& tr, const QVariant& najemCenyPk);

} // namespace rental
} // namespace stelmar::db

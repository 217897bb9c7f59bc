#pragma once

#include "core/decimal.h"
#include "db/invoicing/invoices.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

namespace stelmar::db {

class Transaction;

namespace invoicing {

// Rental invoices: they bill a saved rental document (WYD.RODZAJ 'Y') and its contract
// (NAJEM_UMOWY), as FA_TYPDOK_PK 1 with NAJEM_UMOWY_PK and WYD_PK set. Their lines are built from
// the document's lines; what the invoice stores is written back to the document (each line to its
// WYDP line, the header to the contract and the document) by the save (saveInvoice in the rental
// mode calls writeBackRentalInvoice), under the document services' line and stock checks.

// The newest invoice of a rental document (max FA_PK of FA_FA.WYD_PK), none when it has none.
std::optional<int> rentalInvoiceOfDocument(Transaction& tr, int wydPk);
// The number of the latest numbered invoice of the rental document, empty when it has none.
QString issuedRentalInvoiceNumber(Transaction& tr, int wydPk);
// Asked before "Nowa Faktura" makes a second invoice of a rental; followed by the first's number.
inline constexpr char kSecondRentalInvoiceQuestion[] =
    "Wynajem ma już fakturę %1. Czy na pewno wystawić kolejną fakturę tego wynajmu?";

// Whether the warehouse has any rental invoice ("Podgląd faktur wynajmu" opens only then).
bool hasRentalInvoices(Transaction& tr, int magPk);

struct RentalInvoiceRequest
{
    int wydPk = 0;
    bool newInvoice = false; // "Nowa Faktura": a new invoice even when the document has one
    int magPk = 0;
    int firmyId = 1;
    QDate today;
    // Right 16 ("Poprawianie i usuwanie dokumentów"): without it an invoice already numbered is
    // not rebuilt (its lines would change while its totals stay).
    bool mayChangeIssued = true;
};

struct RentalInvoiceOpening
{
    int faPk = 0;
    bool newInvoice = false;
    int lines = 0;
};

// The opening of the rental invoice editor for a rental document, in the caller's transaction
// (nothing is committed; the editor's Cancel rolls it back):
//  1. the document's invoice (unless a new one is asked for): its lines' discounts and
//     descriptions are kept per tool and its lines are deleted;
//  2. otherwise a new header with its provisional number;
//  3. the header from the document: buyer := the document's party, WYD_PK, MAG_PK, type 1, KOREKTA
//     'N', the contract's SPOSOB_ZAP_PK and TERMIN_ZAP, NAJEM_UMOWY_PK := the contract;
//  4. one line per line of the document that issues pieces (ROZCHOD > 0), in order: tool, price
//     list and its rate (a line without a list: its tool's rate), CENA_ZBYTU := NAJEM_CENA,
//     NAJEM_ILOSC, WYDP_PK, ROZCHOD = ILOSC := the line's ROZCHOD, CENA_EWID 0; the first kept
//     record of the same tool gives BONIFIKATA and OPIS_TOWARU.
// Refused (InvoiceRefused, nothing written): not a saved rental document, no contract, a locked
// invoice, a line without any rate (no rate table: kNoRateRefusal with the tool), no line to bill.
RentalInvoiceOpening openRentalInvoice(Transaction& tr, const RentalInvoiceRequest& request);

// The check of an invoice line's "Ilość" (pieces) while issuing below stock is forbidden: the
// rental document's line gives its pieces back first (checkIssueQuantity with the line's stored
// ROZCHOD), its lot with value records, its tool record without. Empty when allowed; else the
// documents' refusal (kIssueQuantityRefusal) naming the tool and what is available.
QString rentalQuantityRefusal(Transaction& tr, const QVariant& wydpPk, int narzPk, const Decimal& pieces,
                              bool valueRecords);

// The write-back of a rental invoice being saved (called by saveInvoice): every line with its
// document line sets that line's NAJEM_ILOSC, NAJEM_CENA := CENA_ZBYTU and ROZCHOD; the contract
// takes the payment method and due date (SPOSOB_ZAP_PK, TERMIN_ZAP), the document the buyer
// (KONT_PK). When pieces changed, the document's lines then meet the document services' checks
// (checkDocumentLines of the rental kind in the document's warehouse and, with issuing below stock forbidden,
// lockAndCheckStock), and the stored stock of its tools is recounted. Throws InvoiceRefused with the first
// refusal.
void writeBackRentalInvoice(Transaction& tr, int faPk, bool belowStockAllowed, bool valueRecords);

} // namespace invoicing
} // namespace stelmar::db

#pragma once

#include "core/invoicing/invoicenumber.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

namespace stelmar::db {

class Dataset;
class Transaction;

namespace invoicing {

using stelmar::invoicing::InvoiceType;

// What the datasets of the invoice screen need to know of the session.
struct InvoiceScreenContext
{
    InvoiceType type = InvoiceType::Sales;
    int magPk = 0;
    int firmyId = 1;
    bool valueRecords = false;      // EWIDENCAJA_WARTOSCIOWA: a line takes its lot
    bool belowStockAllowed = false; // WYDAJ_PONIZEJ_STANOW
    QVariant operatorPk;
    // Rental invoices (NAJEM_UMOWY_PK set, all types of the warehouse) instead of one type of sales
    // or corrections; `onlyInvoice` limits the list to that invoice (opened for a rental document; the
    // parameter "ONE", 0 for all).
    bool rental = false;
    int onlyInvoice = 0;
};

// The datasets of TfrmFaktura, all on the screen's transaction (trMain):
// - qrFaktury: the headers of one type in the current warehouse (not rental invoices), by key;
//   the buyer's, payment method's, bank's and corrected invoice's texts looked up. A new row is a
//   header being made: today in its three dates, the provisional number, the default bank.
// - qrFakturyPoz: the lines of the current header (master qrFaktury by FA_PK), with the tool's
//   index, name and unit and the calculated "STAWKA" (the rate as printed), "CENA_Z_RABATEM" and
//   "WARTOSC" (net). Before a line is stored (its post check) it must have a tool and values
//   that lineValuesRefusal accepts; it takes its tool's current rate (none: kNoRateRefusal),
//   ILOSC := ROZCHOD; the quantity must be in stock (with issuing below stock forbidden), and the
//   invoice's totals must still fit the amount columns.
// - qrXFaktury: the numbered sales invoices of the warehouse that can be corrected (buyer and
//   payment method, not rental), newest first.
// - qrXBanki: the own company's bank accounts, the default first; qrXSposobZaplaty: the payment
//   methods by name.
// - qrNarz: the goods picker over the lot balances of the warehouse (barcode first, a scanned code
//   found through its index), one row per lot with value records, per tool record without.
// Rental invoices (context.rental): qrFaktury lists the rental invoices of the warehouse with
// "NUMER_UMOWY" (the contract as "number/UW/year"); the lines carry "Ilość dni" (NAJEM_ILOSC), the
// price list with its unit (JM2) and rate (STAWKA2), their value is the rental line value, and
// their post check is rentalInvoiceLineRefusal.
struct InvoiceScreenDatasets
{
    Dataset* qrFaktury = nullptr;
    Dataset* qrFakturyPoz = nullptr;
    Dataset* qrXFaktury = nullptr;
    Dataset* qrXBanki = nullptr;
    Dataset* qrXSposobZaplaty = nullptr;
    Dataset* qrNarz = nullptr;
    QList<Dataset*> all() const;
};

InvoiceScreenDatasets createInvoiceScreenDatasets(Transaction& tr, const InvoiceScreenContext& context,
                                                  QObject* parent);

// The refusal of the line being edited in qrFakturyPoz (empty: it may be stored), with the
// columns its rate and ILOSC fill written into the row. Exposed for the screen's own early checks.
QString invoiceLineRefusal(Dataset& lines, const InvoiceScreenContext& context);
// The same for a rental invoice's line: values, "Ilość dni" above 0, the rate of its price list
// (its tool's without one), the pieces within the stock (rentalQuantityRefusal) and totals that fit.
QString rentalInvoiceLineRefusal(Dataset& lines, const InvoiceScreenContext& context);

// The columns of qrFakturyPoz holding the line values the operator types, and the Polish names
// the refusals use for them.
inline constexpr char kLineQuantityColumn[] = "ROZCHOD";
inline constexpr char kLinePriceColumn[] = "CENA_ZBYTU";
inline constexpr char kLineDiscountColumn[] = "BONIFIKATA";

} // namespace invoicing
} // namespace stelmar::db

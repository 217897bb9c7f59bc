#pragma once

#include <QObject>
#include <QString>

namespace stelmar::db {

class Dataset;
class Transaction;

namespace invoicing {

// The invoicing dictionaries, all on the given transaction (trMain: the screens' OK commits it).

// qrStawki: the VAT rates of company `firmyId` in code order; only name, percentage and activity
// change (no insert, no delete; ZWOLNIONA and KOD_STAWKI read only). A percentage outside 0..100 or
// with more than four decimals is refused before it is stored. A new percentage applies to lines
// stored from then on: issued invoices keep the rate of each line.
Dataset* createRatesDataset(Transaction& tr, int firmyId, QObject* parent);

// IB_Query1: the payment methods. A method named on an invoice or a rental contract is not
// deleted (a Polish refusal instead of the foreign key's text).
Dataset* createPaymentMethodsDataset(Transaction& tr, QObject* parent);

// qrFirmy (the own companies, ordered by ID, NAZWA (the default) or MIASTO) and qrBanki (the bank
// accounts of the current company, a detail by FIRMY_PK; a new account is the default one). A
// bank account named on an invoice is not deleted.
struct CompanyDatasets
{
    Dataset* qrFirmy = nullptr;
    Dataset* qrBanki = nullptr;
};
CompanyDatasets createCompanyDatasets(Transaction& tr, QObject* parent);

// The refusals of the deletes.
inline constexpr char kPaymentMethodInUse[] =
    "Ten sposób zapłaty jest wybrany na fakturach lub umowach najmu: nie można go usunąć.";
inline constexpr char kBankAccountInUse[] = "To konto bankowe jest podane na fakturach: nie można go usunąć.";
inline constexpr char kCompanyInUse[] = "Ta firma ma konta bankowe: usuń najpierw je.";

} // namespace invoicing
} // namespace stelmar::db

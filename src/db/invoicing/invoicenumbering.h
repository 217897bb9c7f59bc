#pragma once

#include "core/invoicing/invoicenumber.h"
#include "core/invoicing/invoicerules.h"

#include <QString>
#include <optional>

namespace stelmar::db {

class Transaction;

namespace invoicing {

using stelmar::invoicing::InvoiceRefused;
using stelmar::invoicing::InvoiceType;
using stelmar::invoicing::NumberForm;
using stelmar::invoicing::NumberSeries;

// The type of the invoices of a series: corrections are type 2, sales and rental invoices type 1.
InvoiceType seriesType(NumberSeries series);

// The prefix of the numbers of a type: RODZAJ_DOK.CO of 'FV' / 'FVK' (the row with the smallest
// key) without trailing blanks, "FA" / "FAK" when there is no row or it is empty.
QString invoicePrefix(Transaction& tr, InvoiceType type);

// The next number of a series in a warehouse and year: the largest NR + 1, 1 for none. Sales and
// corrections read their own type; a rental invoice the largest of both types. Numbers below 1
// (invoices being made, not numbered yet) do not count.
int nextInvoiceNumber(Transaction& tr, int magPk, NumberSeries series, int year);

struct InvoiceNumbering
{
    int number = 0;
    int year = 0;
    QString text;      // FAKTURA
    int conflicts = 0; // numbers another workstation took first
};

// Numbers the invoice being saved, in the saving transaction, as the last step before the commit:
// NR := the next number of the series of its warehouse and the year of DATA_FAKTURY, ROK := that
// year, FAKTURA := the number's text; and, when the invoice has a movement document (`wydPk`), its
// DOKUMENT := the same number. When another workstation saved that number first, the unique index
// of the invoices (UNQ1_FA_FA) or of the documents (WYD_IDX_NR_UNQ) refuses the statement (after
// waiting for the other save's commit at most) and the next number is tried: both keep one number.
// Throws InvoiceRefused when the text would be longer than 20 characters, DbError otherwise.
InvoiceNumbering numberInvoice(Transaction& tr, int faPk, NumberSeries series, NumberForm form,
                               std::optional<int> wydPk);

} // namespace invoicing
} // namespace stelmar::db

#pragma once

#include <QtGlobal>
#include <functional>

namespace stelmar::db {

class Transaction;

namespace invoicing {

// Sales invoices and corrections for a generated crib (`stelmar-admin generate ... --invoices N`),
// made through the invoice services exactly as the screens make them: header, lines taken from
// lots that hold the stock, the save (movement document, number, totals, stock). Buyers are
// contractors of their own; tools without a VAT rate get one. About one invoice in twenty is
// followed by a correction of an earlier invoice of its warehouse (quantity or price).
struct InvoiceGeneration
{
    int invoices = 0; // sales invoices, corrections not counted
    quint64 seed = 1;
    // All invoices dated in this year (up to yesterday when it is the current one); 0: spread over
    // the period of the crib's documents.
    int year = 0;
    int correctionEvery = 20; // one correction after every so many invoices, on average
};

struct InvoiceGenerationSummary
{
    int invoices = 0;
    int corrections = 0;
    qint64 lines = 0;
};

// Runs in the caller's transaction (the crib's), which must not write lines in bulk mode.
// `tick` is called after every invoice (progress, a stop). Throws DbError.
InvoiceGenerationSummary generateInvoices(Transaction& tr, const InvoiceGeneration& generation,
                                          const std::function<void()>& tick = {});

} // namespace invoicing
} // namespace stelmar::db

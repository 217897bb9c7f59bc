#pragma once

#include <QStringList>

namespace stelmar::db {

class Transaction;

namespace invoicing {

// The invoices' part of `stelmar-admin check`, each discrepancy as one Polish line:
// - every numbered sales and rental invoice stores the totals its lines give (with the rate each
//   line was stored with), rounded once;
// - a sales invoice plus all its corrections stores what the invoice as it stands gives;
// - every line has its rate with a code A to F, and a correction line names a line of the
//   invoice it corrects;
// - a sales or correction invoice's movement document (FV / FVK) carries its number and year, and
//   holds exactly one line per invoice line that moves goods, with the same tool and quantity.
void checkInvoices(Transaction& tr, QStringList& out);

} // namespace invoicing
} // namespace stelmar::db

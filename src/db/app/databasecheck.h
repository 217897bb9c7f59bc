#pragma once

#include <QString>
#include <QStringList>

namespace stelmar::db {

class Transaction;

// What `stelmar-admin check` verifies after a crash, each discrepancy as one Polish line:
// - every card's NARZ.STAN_AKT equals the sum of PRZYCHOD - ROZCHOD of its lines;
// - every lot balance (NARZ_PARTIE_STAN of the schema extension) equals the sum of its lot's lines;
// - a line's purchase lot is an existing line of the same tool (NARZPRZ_PK, the tool in every
//   warehouse);
// - every line of an MM+ document mirrors a line of its MM- (WYDP_LINK_PK: same tool, lot and
//   quantity) and every line of an MM- that has its MM+ is mirrored exactly once;
// - no card's stock, and with value records no lot's balance, is below 0 while the site forbids
//   issuing below stock (FIRMY.WYDAJ_PONIZEJ_STANOW other than 'T'; read from the lot balances);
// - a numbered document's number is unique in its series (warehouse, code, year; legacy numbers
//   marked NR_DAWNY left out);
// - an inspection number is given once (numbers that two workstations gave by MAX + 1 before the
//   numbering sequence stay in old databases and are listed).
// Reads only; run it in one snapshot so that the sums and balances are of one moment.
QStringList checkDatabase(Transaction& tr);

// The parts of checkDatabase, in its order; each appends its discrepancies to `out`.
void checkCardStock(Transaction& tr, QStringList& out);
void checkLotBalances(Transaction& tr, QStringList& out); // nothing without the schema extension
void checkLotOwners(Transaction& tr, QStringList& out);
void checkTransfers(Transaction& tr, QStringList& out);
void checkDocumentNumbers(Transaction& tr, QStringList& out);
void checkNegativeStock(Transaction& tr, QStringList& out); // nothing without the schema extension
// A purchase lot's balance below 0 while issuing below stock is forbidden and stock is kept per lot
// (value records on): a lot can go below zero while the card's total does not.
void checkNegativeLots(Transaction& tr, QStringList& out);
// A database of an older schema cannot be checked (its columns differ): DbError saying that it
// needs the upgrade first (a newer one: requireSupportedSchema's message). checkDatabase asks first.
void requireCheckableSchema(Transaction& tr);

} // namespace stelmar::db

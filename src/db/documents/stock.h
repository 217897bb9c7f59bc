#pragma once

#include "core/decimal.h"
#include "core/documents/stockrules.h"

#include <QList>
#include <QSet>
#include <optional>

namespace stelmar::db {

class Transaction;

namespace documents {

// The stock of a tool record and of a purchase lot. The definition is the sum of PRZYCHOD minus
// ROZCHOD over the lines; every rule that needs a balance reads it through these functions, which
// read the balance table the line triggers keep (NARZ_PARTIE_STAN, the same sums in the saving
// transaction: committed lines and its own).

// The stock of a tool record: all of its lines, whatever the kind of their documents.
Decimal toolStock(Transaction& tr, int narzPk);

// The stock of a purchase lot in a warehouse: its lines on documents of that warehouse.
Decimal lotStock(Transaction& tr, int lotPk, int magPk);

// The lots of a tool record in a warehouse that hold stock, oldest first by the date of their
// latest document (then by lot key), each at its receipt line's price as the tool picker shows it
// (the record's price for stock without a lot), from the balance table. The quantity on lines
// without a lot is one more entry without a lot; a record of another warehouse has none.
QList<stelmar::documents::LotBalance> lotsInStock(Transaction& tr, int narzPk, int magPk);

// NARZ.STAN_AKT := the stock of each tool record given (its balance rows; the card is updated only
// when the stock differs).
void recountToolStock(Transaction& tr, const QSet<int>& narzPks);

// From now on in this transaction a deleted line's card is recounted by the commit, not by the
// delete (see the schema extension's NARZ_DO_PRZELICZENIA): the card's row is not locked while the
// document is being made. The document services call it before they delete lines.
void recountDeletedLinesAtCommit(Transaction& tr);

// The tool records on a document's lines.
QSet<int> documentTools(Transaction& tr, int wydPk);

// RecountDocumentStock: the stored stock of every tool on the document's lines and of the tool
// records whose lines were deleted from it (`removedTools`). Does not commit: the save commits it
// together with the lines, so the stored stock never disagrees with committed lines.
void recountDocumentStock(Transaction& tr, int wydPk, const QSet<int>& removedTools = {});

} // namespace documents
} // namespace stelmar::db

#pragma once

#include "core/decimal.h"

#include <QSet>
#include <optional>

namespace stelmar::db {

class Transaction;

namespace documents {

// The documents the save writes on its own, refreshed in place when their source is saved again
// (found through WYD_LINK_PK). None of them commits: they are steps of the one save.

// The tool record of the same tool (NARZPRZ_PK) in warehouse `magPk`, copied there from
// `narzPk` when the warehouse has none (every column of the source that is not empty; the
// stored stock `initialStock` until the save recounts it).
int toolRecordInWarehouse(Transaction& tr, int narzPk, int magPk, const Decimal& initialStock);

// CreateTransferReceipt: the MM- document `mmMinusPk` (code MM-, NR_ROZCHODU := its number)
// brings its quantities into `targetMag`: tool records missing there are copied, the MM+ header
// is created with the next number of the target warehouse (code MM+, or P when RODZAJ_DOK has no
// 'MM+' row) or refreshed when the MM- links to one, and its lines are rebuilt, one per MM- line
// (PRZYCHOD := PRZYCHOD + ROZCHOD, price and lot carried, WYDP_LINK_PK := the MM- line). The two
// headers link to each other. Returns the MM+ key. Throws DbError.
int createTransferReceipt(Transaction& tr, int mmMinusPk, int targetMag);

// CreateLiquidationFromReturn: the liquidation (code L) mirroring return `zwrotPk` in warehouse
// `magPk`: created with the next number or refreshed when the return links to one, its lines
// rebuilt (ROZCHOD := the return line's PRZYCHOD, price and lot carried), the unique tools marked
// liquidated, the return linked to it. A return already passed on to another warehouse (its link
// names another kind of document) is refused with DocumentRefused: its tools are in the other
// warehouse now. Returns the liquidation's key.
int createLiquidationFromReturn(Transaction& tr, int zwrotPk, int magPk);

// PassReturnToWarehouse: the tools returned on `zwrotPk` go on to the follow-on warehouse
// `followMag`: the return's DOMAG_PK := followMag; an MM- document in the return's warehouse
// (code MM-, or W when RODZAJ_DOK has no 'MM-' row) is created with its number or refreshed, its
// lines rebuilt from the return's lines (ROZCHOD := PRZYCHOD, WYDP_LINK_PK := the return line),
// and that MM- is completed into the follow-on warehouse as createTransferReceipt does. A return
// linked to a liquidation is refused (DocumentRefused): liquidated tools cannot go out twice.
struct OnwardTransfer
{
    int mmMinus = 0;
    int mmPlus = 0;
};
OnwardTransfer passReturnToWarehouse(Transaction& tr, int zwrotPk, int followMag);

// Deletes a document with the documents the save made from it, in the caller's transaction: an
// MM- with its MM+; a return with its liquidation (its unique tools are no longer liquidated) or
// with the MM- and MM+ that passed it on. A generated MM+ is never deleted on its own
// (kDerivedReadOnly); when what an MM+ brought into its warehouse has gone out again since, the
// deletion is refused (kDerivedStockMovedOn with the MM+ number): deleting it would leave that
// stock below 0. Refusals (DocumentRefused) come before anything is deleted. `rental` deletes the
// contract and invoice drafts of a rental too; a rental with a numbered invoice is refused
// (kInvoicedRentalKept). Returns the tool records of every deleted line, for the
// stock recount at save.
QSet<int> deleteDocumentWithDerived(Transaction& tr, int wydPk, bool rental);

// The follow-on warehouse of a warehouse (MAG.MAG_PRZENIESIENIE_PK), none when empty or itself.
std::optional<int> followOnWarehouse(Transaction& tr, int magPk);

} // namespace documents
} // namespace stelmar::db

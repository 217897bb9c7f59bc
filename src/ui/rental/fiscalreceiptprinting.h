#pragma once

class QWidget;

namespace stelmar::db {
class Session;
}

namespace stelmar::ui::rental {

// What the document screen's "Paragon" does for the saved rental document shown: the receipt is
// built from the document's committed lines (refused with kReceiptOfUnsavedChanges while trMain
// holds changes of them not saved yet) and sent to the fiscal printer on the
// workstation's port ([DRUKARKA_FISKALNA] PORT of the workstation file) on a thread of its own,
// while a small modal window over `parent` says so: the screens stay painted and nothing can be
// pressed meanwhile. Then every message of the outcome is shown, in order. Returns true when the
// printer confirmed the whole receipt.
//
// Nothing is sent twice: while a receipt is being sent (from any window) a second call sends
// nothing and returns false at once. Nothing is written to the database.
bool printFiscalReceipt(QWidget* parent, db::Session& session, int wydPk);
// Whether a receipt is being sent now (the screen keeps "Paragon" disabled meanwhile).
bool fiscalReceiptInProgress();

} // namespace stelmar::ui::rental

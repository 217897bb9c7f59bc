#pragma once

#include "print/documents/documentprints.h"

namespace stelmar::ui {

class TfrmWyd;

// Connects the site's devices and printed forms to a document screen about to be shown:
// - with badge confirmation ("T") the screen's own badge reader (a child of the screen, so closing
//   the screen stops it) hands every code to badgeRead(); an unknown code is reported for the
//   serial reader only, the touch-memory reader stays silent;
// - "Autoryzacja" asks the document's employee to confirm in person (IssueConfirmation) with that
//   reader or, in PIN mode ("P"), with the PIN dialog;
// - "Kolektor" reads the data collector's readings into the document shown, where the site's
//   settings offer the collector for the kind;
// - on a rental, "Fakturuj" and "Nowa Faktura" open the rental invoice editor for the saved document
//   (TfrmFakturaWynajem::invoiceRentalDocument) and "Paragon" prints its fiscal receipt
//   (rental::printFiscalReceipt; disabled while a receipt is being sent);
// - the forms a save or "Drukuj" asks for are printed to `output` (the print preview over the screen
//   unless told otherwise) with the screen's "Drukować ceny"; a failure is shown and the saved
//   documents stay as they are.
void attachDocumentScreen(TfrmWyd& screen, const print::DocumentPrintOutput& output = {});

} // namespace stelmar::ui

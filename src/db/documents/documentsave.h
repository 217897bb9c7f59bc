#pragma once

#include "core/documents/documentkinds.h"
#include "db/documents/derivedocuments.h"
#include "db/documents/documentnumbering.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace stelmar::db {

class Transaction;

namespace documents {

// What the document screen's OK hands to the save.
struct SaveRequest
{
    const DocumentKind* kind = nullptr; // the kind the screen was opened with
    int wydPk = 0;
    bool newDocument = false; // created since the screen was opened: numbered, return rows turned into lines
    int magPk = 0;            // the current warehouse
    int workingYear = 0;
    bool createLiquidation = false; // "Utwórz dokument likwidacji" on a return
    bool otForms = false;           // FIRMY.DRUKOWACOT: hand-over numbers for a new issue
    QSet<int> removedTools;         // tools of lines deleted from the saved document (and their mirrors)
};

// A printout the save asks for, in the order the screen prints them once the save is committed.
struct Printout
{
    enum class Form { Document, OtForm };
    int wydPk = 0;
    QString kindName; // the kind the document prints as ("LIKWIDACJA" for a return's liquidation)
    Form form = Form::Document;
};

struct SaveOutcome
{
    NumberingResult numbering;
    int year = 0; // the document's year: joins the year selector and becomes the working year
    std::optional<int> transferReceipt; // the MM+ of a transfer
    std::optional<int> liquidation;     // made from a return
    QString liquidationError;           // the liquidation failed (kLiquidationFailed); the save went on
    std::optional<OnwardTransfer> onward;
    QString onwardError; // passing the return on failed; the return itself is saved
    int otOnLines = 0;
    QList<Printout> printouts;
};

// The save of a document (OK of the document screen), every step in its order:
//  1. a kind other than a return without lines is refused (kNoLinesRefusal, DocumentRefused);
//  2. MAG_PK := the current warehouse, ROK := the year of DATA;
//  3. a new document: a return's rows with a quantity become lines and its rows go; the document
//     is numbered (a saved one keeps its number; a rental is brought to its 'Y' row); a new
//     liquidation marks its unique tools liquidated;
//  4. a transfer (new, or a saved MM-) is completed into its target warehouse (CreateTransferReceipt);
//  5. a new issue with the hand-over forms on gets its OT/ON numbers;
//  6. a return with "Utwórz dokument likwidacji" gets its liquidation (CreateLiquidationFromReturn);
//     a failure is undone on its own and reported in `liquidationError`, the save goes on;
//  7. a return in a warehouse with a follow-on warehouse is passed on (PassReturnToWarehouse),
//     unless it was saved as liquidated (liquidated tools cannot leave the stock twice); a failure
//     is undone on its own and reported in `onwardError`;
//  8. the stored stock of every tool touched is recounted (RecountDocumentStock, MM+ and onward
//     documents included).
// Nothing is committed: the caller commits right after, so lines, numbers, derived documents and
// stored stock become visible together or not at all, and prints `printouts` afterwards. Any
// other error undoes everything the save wrote (a savepoint) and is thrown: the document is as it
// was before OK, still in the open transaction. Throws DocumentRefused (nothing written) or
// DbError.
SaveOutcome saveDocument(Transaction& tr, const SaveRequest& request);

} // namespace documents
} // namespace stelmar::db

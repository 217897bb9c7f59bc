#pragma once

#include "core/documents/documentkinds.h"
#include "core/documents/issueauthorization.h"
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
    bool belowStockAllowed = false; // FIRMY.WYDAJ_PONIZEJ_STANOW "T": an issue may take a stock below 0
    bool valueRecords = false;      // FIRMY.EWIDENCAJA_WARTOSCIOWA "T": stock is checked lot by lot
    // FIRMY.AUTORYZACJA and the employee's confirmation of a new document of a confirmed kind: the
    // badge code to store in WYD.KARTA_MAGN (empty after a PIN). No value: not confirmed.
    stelmar::documents::AuthorizationMode authorization = stelmar::documents::AuthorizationMode::None;
    std::optional<QString> confirmation;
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
//  1. refusals before anything is written (DocumentRefused with the Polish text): a generated MM+
//     (it follows its MM-); a numbered document re-dated into another year (kYearChangeRefusal);
//     a new document of a kind the site confirms without the employee's confirmation
//     (kConfirmationMissing);
//  2. MAG_PK := the current warehouse, ROK := the year of DATA;
//  3. a new document (the request says so, or the header has no number yet, whatever row the
//     screen shows): a return's rows with a quantity become lines and its rows go;
//  4. a document without lines is refused (kNoLinesRefusal), a return too; every line is checked
//     (checkDocumentLines) and the first refusal is thrown; on an outgoing kind with issuing below
//     stock forbidden the tool records of its lines are locked (a second save of the same tools
//     waits for this one's commit) and the stock they leave must not fall below 0 (per lot with
//     value records);
//  5. the confirming badge goes into KARTA_MAGN; a new document is numbered (a saved one keeps its
//     number; a rental is brought to its 'Y' row); a new liquidation marks its unique tools
//     liquidated;
//  6. a transfer (new, or a saved MM-) is completed into its target warehouse (CreateTransferReceipt);
//  7. a new issue with the hand-over forms on gets its OT/ON numbers;
//  8. a return with "Utwórz dokument likwidacji" gets its liquidation (CreateLiquidationFromReturn);
//     a failure is undone on its own and reported in `liquidationError`, the save goes on;
//  9. a return in a warehouse with a follow-on warehouse is passed on (PassReturnToWarehouse),
//     unless it was saved as liquidated (liquidated tools cannot leave the stock twice); a failure
//     is undone on its own and reported in `onwardError`;
// 10. the stored stock of every tool touched is recounted (RecountDocumentStock, MM+ and onward
//     documents included).
// Nothing is committed: the caller commits right after, so lines, numbers, derived documents and
// stored stock become visible together or not at all, and prints `printouts` afterwards. Any
// other error undoes everything the save wrote (a savepoint) and is thrown: the document is as it
// was before OK, still in the open transaction. Throws DocumentRefused (nothing written) or
// DbError.
SaveOutcome saveDocument(Transaction& tr, const SaveRequest& request);

// The rules every line of a document meets before it is saved, whatever screen or program wrote
// it: the tool record exists and belongs to warehouse `magPk`; no quantity is negative; the
// quantity the kind moves is above 0 (ROZCHOD on the outgoing kinds, PRZYCHOD on receipts and
// returns); an assembled tool is never a line of an outgoing document or a receipt (its parts
// are); on the kinds that hand tools to a person, no instrument past its control date while the
// program parameters forbid it (inspections::overdueLinesRefusal). Returns the refusal of the
// first line that breaks one (its text names the tool), empty when every line is right.
QString checkDocumentLines(Transaction& tr, int wydPk, const DocumentKind& kind, int magPk);

// The stock check of an outgoing document with issuing below stock forbidden, safe against other
// workstations: the tool records of the lines are locked in key order (SELECT ... WITH LOCK; a
// second save of the same tools waits for the first one's commit and then reads its lines), and
// what the lines leave must not be below 0: per tool record and lot with value records (a line without a lot:
// its tool record), per tool record without them; only tools the document takes out are checked. Returns the
// refusal (kIssueQuantityRefusal with the tool's name), empty when the stock allows it. Throws
// DocumentRefused when another workstation keeps a tool locked beyond the lock timeout.
QString lockAndCheckStock(Transaction& tr, int wydPk, bool valueRecords);

// The refusal of a header whose date left the year of its number: a numbered document cannot
// move into another year's series (kYearChangeRefusal with both years), empty otherwise; nothing
// for a header without a number. `newDate` is the date about to be stored.
QString yearChangeRefusal(Transaction& tr, int wydPk, const QDate& newDate);

} // namespace documents
} // namespace stelmar::db

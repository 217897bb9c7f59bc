#pragma once

#include "core/exchange/collectorreadings.h"
#include "core/exchange/collectorreview.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace stelmar::db {

class Dataset;
class Transaction;

namespace exchange {

// The collector's readings applied to the document open on the document screen, in that screen's
// transaction (trMain): first a review of every barcode against the database, then, for the rows
// the operator keeps, the collector rows (IMPORT_KOLEKTOR) and the document's lines (issue kinds)
// or returned quantities (returns) under one savepoint. Nothing is committed: the document's OK
// keeps it, its Cancel discards it.

// The document the readings go to, as stored in the transaction.
struct CollectorDocument
{
    int wydPk = 0;
    QString kindName; // "WYDANIE", "KOREKTA_ZAKUPU", "LIKWIDACJA", "ZUZYCIE" or "ZWROT"
    int magPk = 0;    // the document's warehouse: tools are looked for there
    QDate date;
    int kontPk = 0;
    std::optional<int> miejscePk;
    bool isReturn() const { return kindName == QLatin1String("ZWROT"); }
};

// Reads the header. Refuses (stelmar::documents::DocumentRefused, nothing written) a document that
// is not stored, a kind the collector does not fill, and a return that has its number already (its
// outstanding loans are turned into lines only when a new return is saved). A new return gets its
// outstanding loans loaded when it has none yet.
CollectorDocument collectorDocument(Transaction& tr, int wydPk);

// One row per barcode: the tool is the smallest key among the warehouse's records carrying the
// barcode (compared in upper case on both sides) that are not liquidated (an empty ZLIKWIDOWANE is
// not liquidated); its stock as the allocation will see it (per lot with value records), or for a
// return what the party still holds of it on this return and is not yet being returned. Then
// reviewRows().
QList<stelmar::exchange::ReviewRow>
reviewCollectorReadings(Transaction& tr, const CollectorDocument& doc,
                        const QList<stelmar::exchange::ReadingGroup>& groups, bool valueRecords);

// "Narzędzie": row `row` takes the tool record `narzPk` (a record of the document's warehouse that
// is not liquidated; false and nothing changed otherwise); the rows are reviewed again.
bool setReviewTool(Transaction& tr, const CollectorDocument& doc, QList<stelmar::exchange::ReviewRow>& rows,
                   qsizetype row, int narzPk, bool valueRecords);

// The facts of every row read again (stock taken meanwhile), then reviewRows().
void refreshReview(Transaction& tr, const CollectorDocument& doc, QList<stelmar::exchange::ReviewRow>& rows,
                   bool valueRecords);

struct CollectorApplyResult
{
    bool ok = false;
    QString refusal; // Polish, when nothing was saved
    int savedRows = 0;
    QList<int> lines; // the lines added (issue kinds)
};

// "Zapisz": the ticked rows, whatever the caller made of them, save only a valid quantity of a
// record of the document's warehouse that is not liquidated (else nothing is saved). Then under a
// savepoint: one IMPORT_KOLEKTOR row per ticked row (the code as read, the quantity saved, the
// tool's name), then per row AllocateIssueLines (issue kinds: oldest lot first with value records;
// it never issues more than the stock as it is now) or the returned quantity added to ZWRACA of the
// tool's outstanding-loan rows in their order, never above what a row has outstanding (a unique
// tool gets its days). A row that cannot be applied (stock taken by another workstation since the
// review) undoes everything the call wrote, and `rows` come back re-checked, so the refusal can be
// shown on the table at once.
CollectorApplyResult applyCollectorReview(Transaction& tr, const CollectorDocument& doc,
                                          QList<stelmar::exchange::ReviewRow>& rows, bool valueRecords);

// The picker of "Narzędzie" on `tr`, not opened: for issue kinds the warehouse's tool records that
// are neither liquidated nor assembled, by name; for a return its outstanding-loan rows. Column
// NARZ_PK is the tool record.
Dataset* createCollectorToolPicker(Transaction& tr, const CollectorDocument& doc, QObject* parent);

} // namespace exchange
} // namespace stelmar::db

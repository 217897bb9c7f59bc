#pragma once

#include "core/decimal.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace stelmar::db {

class Transaction;

namespace documents {

// A line as the services write it: the columns a new line of the document screen gets, with the
// defaults of a new line for the rest (NAJEM_ILOSC 1, NAJEM_CENA 0).
struct NewLine
{
    int wydPk = 0;
    int narzPk = 0;
    Decimal przychod;
    Decimal rozchod;
    Decimal cenaZakupu;
    std::optional<int> lot;    // WYDP_PK_ZAKUP
    std::optional<int> linkTo; // WYDP_LINK_PK: the line this one mirrors
    std::optional<int> liczbaDni;
};
// Inserts the line and returns its key (GEN_WYDP_PK). Throws DbError.
int insertLine(Transaction& tr, const NewLine& line);

struct AllocationResult
{
    bool ok = false;
    QList<int> lines; // keys of the lines added, in order
};

// AllocateIssueLines: issue lines of `quantity` of tool record `narzPk` on document `wydPk`.
// With value records the lots of the record in warehouse `magPk` give their stock oldest first,
// one line per lot at the lot's price; without them one line at the record's price (its lot the
// record's smallest line key). When the stock does not cover the quantity nothing is added and
// the result is a failure.
AllocationResult allocateIssueLines(Transaction& tr, int wydPk, int narzPk, int magPk, bool valueRecords,
                                    const Decimal& quantity);

// A scanned tool whose typed quantity is more than its line's lot holds: the line (`wydpPk`, when
// it is stored) gives way to lines taken from the record's lots oldest first (allocateIssueLines
// with value records). When the lots together hold less, nothing changes and the result is a
// failure.
AllocationResult reallocateIssueLine(Transaction& tr, std::optional<int> wydpPk, int wydPk, int narzPk,
                                     int magPk, const Decimal& quantity);

struct ExplosionResult
{
    bool ok = true;                     // false: a component lacked stock (kAssembledToolRefusal)
    QList<int> lines;                   // lines added, for every component that could be issued
    std::optional<int> failedComponent; // the component that stopped it
};

// ExplodeAssembledTool: the components of an assembled tool (NARZ_SKL) go out through
// allocateIssueLines, each with its quantity. The first component without enough stock stops it;
// the lines of the components before it stay. A tool without components adds nothing. The
// assembled tool itself never becomes a line.
ExplosionResult explodeAssembledTool(Transaction& tr, int wydPk, int assembledPk, int magPk,
                                     bool valueRecords);

// The path of a tool record picked as an ordinary tool that turns out to be assembled: the
// database procedure WYD_SKL adds the component lines for one piece; when it added any, the line
// that held the assembled tool (`holdingLine`, when it was stored) is deleted. Returns WYD_SKL's
// DOPISANO: 0 means too little stock (kAssembledToolRefusal) and nothing changed.
int issueAssembledWithProcedure(Transaction& tr, int wydPk, int narzPk, std::optional<int> holdingLine);

// The purchase price typed on a receipt line: written into the tool record and into every line of
// the line's lot. A line without a lot becomes its own lot first. Throws DbError.
void setReceiptPrice(Transaction& tr, int wydpPk, const Decimal& price);
// The same for the lot's lines only, as the document screen writes it while the receipt is typed:
// the tool record is not written (and so not locked against other workstations' saves until OK);
// the save takes the prices into the records (takeReceiptPricesIntoCards).
void setLotPrice(Transaction& tr, int wydpPk, const Decimal& price);
// At the save of a receipt: each tool record on it takes the price of its latest line there.
void takeReceiptPricesIntoCards(Transaction& tr, int wydPk);

// Before a receipt line with a tool is posted: an empty lot becomes the line's own key.
void makeReceiptLineItsOwnLot(Transaction& tr, int wydpPk);

// Deletes a line with every line that mirrors it (WYDP_LINK_PK), and their mirrors in turn (a
// return line, its onward MM- line and that one's MM+ line). Mirrors live in the documents the
// line's document links to (WYD_LINK_PK), so they are found through the document keys.
// Returns the tool records of every deleted line, for the stock recount at save. A line billed on
// a numbered invoice is refused (DocumentRefused, kInvoicedLineKept).
QSet<int> deleteLineWithMirrors(Transaction& tr, int wydpPk);

// Unique tool records on the document's lines become liquidated in the warehouse.
void markUniqueToolsLiquidated(Transaction& tr, int wydPk, int magPk);

} // namespace documents
} // namespace stelmar::db

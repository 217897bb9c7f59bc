#pragma once

#include "core/decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace stelmar::db {

class Transaction;

namespace documents {

// A place of use at which a party still holds tools.
struct Place
{
    int key = 0;
    QString name;
};

// The places of a return: where the party still holds tools of this warehouse (issues, returns
// and rentals; a tool with less returned than issued), ordered by name.
QList<Place> returnPlaces(Transaction& tr, int kontPk, int magPk);

// Loads the outstanding loans of a new return once: the procedure ZWROT inserts one WYDP_ZWROT
// row per tool record and lot the party holds at the place in the warehouse. A return that has
// rows already is left as it is (the rows keep what was typed). Returns the number of rows.
int loadOutstandingLoans(Transaction& tr, int zwrotWydPk, int kontPk, int magPk,
                         std::optional<int> miejscePk);

// One row of the outstanding-loan grid.
struct OutstandingLoan
{
    int key = 0; // WYDP_ZWROT_PK
    int narzPk = 0;
    Decimal wydano;
    Decimal zwrocono;
    Decimal zwraca;
    std::optional<int> lot;
    Decimal cenaZakupu;
    std::optional<int> liczbaDni;
    Decimal outstanding() const { return wydano - zwrocono; }
};
// The rows of a return in grid order (the order ZWROT inserted them).
QList<OutstandingLoan> outstandingLoans(Transaction& tr, int zwrotWydPk);

// A return quantity typed on a row: refused (false, nothing written) when it is negative or more
// than is outstanding on the row (kReturnTooMuch); the row keeps its previous value then.
bool setReturnQuantity(Transaction& tr, int wydpZwrotPk, const Decimal& quantity);

// "Przebieg: cykli/dni" typed on a row: the days (or cycles) the return line will carry; none
// clears them. A negative number is refused (false, nothing written).
bool setReturnDays(Transaction& tr, int wydpZwrotPk, std::optional<int> days);

// "Zwróc wszystko": every row of the return returns all that is outstanding; every row of a unique
// tool gets its days (applyUniqueToolDays).
void returnEverything(Transaction& tr, int zwrotWydPk);

// The outstanding-loan rows of a return are thrown away (its party or place changed): the next
// loadOutstandingLoans reads them for the new ones.
void discardOutstandingLoans(Transaction& tr, int zwrotWydPk);

// DistributeReturnQuantity: `quantity` of a tool over its rows in grid order (the first rows
// first). True when the rows took all of it.
bool distributeReturnQuantity(Transaction& tr, int zwrotWydPk, int narzPk, const Decimal& quantity);

// Days a unique tool was out on the return date: the return date minus the date of the latest
// issue or rental line of that tool record. No value for a tool that is not unique or was never
// issued.
std::optional<int> uniqueToolDays(Transaction& tr, int narzPk, const QDate& returnDate);

// The same written into LICZBA_DNI of an outstanding-loan row (entering a row of a unique tool).
std::optional<int> applyUniqueToolDays(Transaction& tr, int wydpZwrotPk, const QDate& returnDate);

// At OK of a new return: every row with a return quantity becomes a return line (PRZYCHOD, with
// the row's price, lot and days) and the return's rows are removed. A row that returns more than
// is outstanding, or more than the return's own party holds at its place (rows loaded for another
// party), is refused with kReturnTooMuch (DocumentRefused) before anything is written.
// Returns the number of lines added.
int turnReturnRowsIntoLines(Transaction& tr, int zwrotWydPk);

} // namespace documents
} // namespace stelmar::db

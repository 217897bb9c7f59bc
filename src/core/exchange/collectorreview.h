#pragma once

#include "core/decimal.h"

#include <QList>
#include <QString>
#include <optional>

namespace stelmar::exchange {

// The review of a collector's readings before anything is saved ("Odczyty z kolektora"): one row
// per barcode with what the database says about it, and whether it can be saved.

enum class ReviewRemark {
    Ready,          // "Do zapisu"
    UnknownCode,    // "Nieznany kod": no tool record of the warehouse carries the barcode
    Liquidated,     // "Narzędzie zlikwidowane": only liquidated records carry it
    NotEnoughStock, // "Za mało na stanie"
    ReturnTooMuch,  // "Zwrot przekracza wypożyczoną ilość"
    NotLent,        // "Nie wypożyczono temu pracownikowi": the return's party does not hold the tool
    BadQuantity,    // "Błędna ilość"
};
QString reviewRemarkText(ReviewRemark remark);

struct ReviewRow
{
    // From the readings.
    QString barcode;
    int readings = 0;
    Decimal quantity;
    bool quantityValid = true;

    // The tool of the row: found by the barcode, or picked by the operator ("Narzędzie").
    std::optional<int> narzPk;
    bool toolPicked = false; // chosen with "Narzędzie" rather than found by the barcode
    QString index;
    QString name;
    bool liquidated = false; // the barcode names liquidated records of the warehouse only
    bool lent = true;        // returns: the tool is among the return's outstanding loans
    // The tool's stock (issues), or what is outstanding and not yet being returned (returns),
    // before the rows above take their part.
    Decimal stock;

    // Worked out by reviewRows().
    Decimal available; // stock less what the rows above that will be saved take of the same tool
    ReviewRemark remark = ReviewRemark::Ready;
    bool save = false;             // "Zapisać"
    bool operatorUnticked = false; // the operator took the tick off a row that could be saved
};

// Works out "Dostępne", "Uwagi" and "Zapisać" of every row, top to bottom: a row that can be saved
// is ticked unless the operator took the tick off; a row with a problem is never ticked.
void reviewRows(QList<ReviewRow>& rows, bool isReturn);

// Whether any row has a problem ("Uwagi" other than "Do zapisu").
bool hasProblems(const QList<ReviewRow>& rows);

// The rows that will be saved.
QList<ReviewRow> rowsToSave(const QList<ReviewRow>& rows);

} // namespace stelmar::exchange

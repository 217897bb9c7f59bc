#pragma once

#include "core/decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace stelmar::documents {

// Texts of the line and return rules.
inline constexpr const char* kAssembledToolRefusal = "Za niskie stany magazynowe, aby wydać to narzędzie";
inline constexpr const char* kReturnTooMuch = "Nie można zwrócić więcej niż wydano !!!";
inline constexpr const char* kReturnTooMuchTitle = "Uwaga";
inline constexpr const char* kNoLinesRefusal =
    "Nie można zapisać dokumentu ponieważ nie istnieją dla dokumentu wybrane pozycje. Proszę wybrać "
    "pozycje dokumentu!";
inline constexpr const char* kNegativeQuantity = "Ilość nie może być ujemna, narzędzie";
inline constexpr const char* kZeroQuantity = "Podaj ilość większą od zera, narzędzie";
inline constexpr const char* kAssembledLine =
    "Narzędzie składane wydaje się przez jego części, nie może być pozycją dokumentu:";
inline constexpr const char* kToolOfAnotherWarehouse = "Narzędzie nie należy do bieżącego magazynu:";
inline constexpr const char* kToolMissing =
    "Wybrane narzędzie nie istnieje w kartotece narzędziowej, więc pozycja nie może zostać dodana!";
inline constexpr const char* kConfirmationMissing =
    "Dokument musi potwierdzić pracownik: zapisz go przyciskiem \"Autoryzacja\".";
inline constexpr const char* kYearChangeRefusal =
    "Dokument ma już numer w roku %1: jego data nie może przejść na rok %2. Wpisz datę z roku %1.";
inline constexpr const char* kDerivedReadOnly =
    "Dokument MM+ powstaje z przeniesienia w magazynie źródłowym i nie może być zmieniany ani "
    "usuwany. Zmień lub usuń jego dokument MM-.";
// Followed by the invoice's number: a rental billed on a numbered (tax) invoice stays; the invoice
// is deleted first where the invoice rules allow it.
// Followed by the invoice's number.
inline constexpr const char* kInvoicedLineKept =
    "Pozycja jest zafakturowana na fakturze %1: nie można jej usunąć z dokumentu.";
inline constexpr const char* kInvoicedRentalKept =
    "Wynajem jest zafakturowany (faktura %1): usuń najpierw fakturę, dokumentu nie można usunąć.";
inline constexpr const char* kDerivedStockMovedOn =
    "Nie można usunąć dokumentu: narzędzia przyjęte dokumentem %1 zostały już wydane z magazynu "
    "docelowego.";
inline constexpr const char* kToolBusy =
    "Narzędzie jest właśnie zapisywane na innym stanowisku. Spróbuj ponownie za chwilę:";
inline constexpr const char* kLiquidationFailed =
    "Nie udało sie utworzyć dokumentu likwidacji do dokumentu zwrotu!";

// A save or a line refused by a rule, with the Polish text the operator is shown. Nothing was
// written when it is thrown.
class DocumentRefused : public std::runtime_error
{
public:
    explicit DocumentRefused(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// One purchase lot of a tool record in a warehouse, as the issue allocation sees it: its balance
// and price. `lot` is empty for the quantity that belongs to no lot.
struct LotBalance
{
    std::optional<int> lot;
    Decimal stock;
    Decimal price;
};

// One issue line the allocation asks for.
struct IssuePart
{
    std::optional<int> lot;
    Decimal quantity;
    Decimal price;
};

// Takes `quantity` from the lots in the order given (oldest first), each part at its lot's price:
// a lot gives all of its balance while more is needed, the last one what is left. Lots without a
// positive balance are passed over. No value when the lots together hold less than the quantity
// (or the quantity is not positive): then nothing is to be issued at all.
std::optional<QList<IssuePart>> allocateFromLots(const QList<LotBalance>& lotsOldestFirst,
                                                 const Decimal& quantity);

// Whether a return quantity typed on an outstanding-loan row is accepted: not negative and at
// most what is still out (issued minus returned).
bool returnQuantityAccepted(const Decimal& issued, const Decimal& returned, const Decimal& returning);

// Spreads a returned quantity of one tool over its outstanding-loan rows in grid order: a row that
// holds at least what is left takes it all (and the rows after it take 0), otherwise a row takes
// its whole outstanding quantity and the rest goes on. `outstanding` is issued minus returned of
// each row; the result has one return quantity per row, and `left` what no row could take.
struct ReturnDistribution
{
    QList<Decimal> returning;
    Decimal left;
    bool complete() const { return left.isZero(); }
};
ReturnDistribution distributeReturnQuantity(const QList<Decimal>& outstanding, const Decimal& quantity);

// Whole days a unique tool was out: the return date minus the date of its latest issue or
// rental. No value when the tool was never issued.
std::optional<int> uniqueToolDays(const std::optional<QDate>& latestIssue, const QDate& returnDate);

// The year selector of the main window after a document of `year` was saved: the year is added
// when no document had it yet (the list keeps its order otherwise).
QStringList yearsWithSavedDocument(const QStringList& years, int year);

} // namespace stelmar::documents

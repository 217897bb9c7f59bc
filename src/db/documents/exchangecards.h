#pragma once

#include "core/decimal.h"
#include "core/reportdata.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>

namespace stelmar::db {

class Dataset;
class Transaction;

namespace documents {

// Worn-tool exchange cards: documents of kind "KZ" with one line taking the quantity out of one
// purchase lot of the current warehouse.

inline constexpr auto kExchangeCardCode = "KZ";
inline constexpr auto kExchangeCardDeleteQuestion = "Czy na pewno chcesz wykasować ten dokument ?\?!!?\?";
inline constexpr auto kExchangeCardSaveFailed = "Nie udało sie zapisać dokumentu!";
inline constexpr auto kExchangeCardQuantityRefusal = "Ilość sztuk musi być większa od zera!";

// The kinds of damage: "N", "S", "P" and their texts; an empty text for anything else.
QString damageKindText(const QString& code);

struct ExchangeCardDatasets
{
    Dataset* qrExchangeCards = nullptr; // the cards of the warehouse and year, with line, person and tool
    Dataset* qrKont = nullptr;          // active persons with department and workstation
    Dataset* qrNarz = nullptr;    // stock of the warehouse per tool and purchase lot, no assembled tools
    Dataset* qrMiejsce = nullptr; // places of use
};
// The datasets of the exchange card screen on `tr` (trMain), for warehouse `magPk` and the working
// year. The card dataset writes WYD only (the line is written by writeExchangeCardLine); its delete
// removes the line and the header. Nothing is opened.
ExchangeCardDatasets createExchangeCardDatasets(Transaction& tr, QObject* parent, int magPk, int workingYear);

// The next card number of the warehouse and year: the largest KZ number + 1, 1 for none.
int nextExchangeCardNumber(Transaction& tr, int magPk, int year);

// The RODZAJ_DOK row of "KZ" (the smallest key of the code); null when there is none.
QVariant exchangeCardKindRow(Transaction& tr);

// The first refusal of OK for the card being saved ("Musisz wybrać kontrahenta!", "Musisz wybrać
// narzędzie!", "Musisz wybrać rodzaj zniszczenia!"), empty when it may be saved.
QString exchangeCardRefusal(const QVariant& kontPk, const QVariant& narzPk, const QString& damageKind);

struct ExchangeCardLine
{
    int wydPk = 0;
    int narzPk = 0;
    Decimal quantity;
    QVariant lot; // WYDP_PK_ZAKUP
    Decimal price;
};
// Writes the card's one line: inserted when the card has none (returns true), else updated.
bool writeExchangeCardLine(Transaction& tr, const ExchangeCardLine& line);

// The number a card's header is posted with: a new card, or a card whose date moved into another
// year than `storedYear`, takes the next number of the series of its date's year; any other card
// keeps `storedNumber`.
int exchangeCardNumber(Transaction& tr, int magPk, const QDate& date, bool newCard,
                       const QVariant& storedNumber, const QVariant& storedYear);

// OK of a card whose header is posted, whatever screen or program writes it: the stored header
// must have an employee, a tool and a kind of damage (exchangeCardRefusal), the quantity is above
// 0 (kExchangeCardQuantityRefusal), the tool is not an instrument past its control date while the
// program parameters forbid it (inspections::overdueLinesRefusal), and at most what the lot holds (the tool
// record is locked meanwhile, so two cards of one lot cannot take it twice; kIssueQuantityRefusal); then the
// line is written and a new card is numbered in the series of the year of its date (past numbers other
// workstations took). Throws DocumentRefused with nothing written, or DbError. Returns true for a new card
// (its line inserted).
bool saveExchangeCard(Transaction& tr, const ExchangeCardLine& line);

// The printout "Karta wymiany zużytego narzędzia" of a card; `quantity` is the quantity shown on
// the screen (a card not yet saved prints with it). Read in `tr`, so unsaved work prints too.
ReportData exchangeCardReportData(Transaction& tr, int wydPk, const Decimal& quantity);

} // namespace documents
} // namespace stelmar::db

#pragma once

#include "core/decimal.h"
#include "db/firebird/transaction.h"
#include "db/reports/reportcommon.h"
#include "support/documentfixture.h"

#include <QDate>
#include <QString>
#include <optional>

namespace stelmar::test {

// A crib for the report tests, filled as the counter fills it: every document is made by the
// document services (a header, its lines by the issue allocation or the return proposal, then
// saveDocument), so the reports read what the program writes.
class ReportFixture : public DocumentFixture
{
public:
    // Value records are on (FIRMY.EWIDENCAJA_WARTOSCIOWA), as the generated cribs have them.
    explicit ReportFixture(db::Transaction& tr) : DocumentFixture(tr) { valueRecords(true); }

    int magPk = 1;

    // A tool card with its index, kind and group (null: none).
    int card(const QString& name, const QString& index, std::optional<int> rodzajPk = std::nullopt,
             std::optional<int> grupaPk = std::nullopt, bool unique = false, const char* price = "10");
    int kind(const QString& name);  // RODZAJ
    int group(const QString& name); // GRUPA
    // A receipt of `qty` at `price`; returns the document.
    int receive(int narzPk, const char* qty, const char* price, const QDate& date);
    // An outgoing document of a kind ("WYDANIE", "WYNAJEM", "LIKWIDACJA", "ZUZYCIE", "KOREKTA_ZAKUPU")
    // of `qty` taken lot by lot; `deadline` is its TERMIN (the editor's default is the date: no
    // deadline). Returns the document.
    int issue(const char* kindName, int kontPk, std::optional<int> miejscePk, int narzPk, const char* qty,
              const QDate& date, std::optional<QDate> deadline = std::nullopt);
    // A return of `qty` of a tool the party holds at the place, through the return proposal; its
    // TERMIN is its date, as the editor dates it.
    int giveBack(int kontPk, std::optional<int> miejscePk, int narzPk, const char* qty, const QDate& date);
    // A worn-tool exchange card (KZ) of `qty` from the lot `lot`, as its screen saves it; `damage`
    // "N", "S" or "P", `cardNumber` its NR_PRZYCHODU. Returns the card.
    int exchangeCard(int kontPk, int narzPk, int lot, const char* qty, const QDate& date, const char* damage,
                     const QString& cardNumber = {});
    // The lot (receipt line) of the last receive().
    int lastLot = 0;
    // Sets columns of a saved document (the header fields the screen edits: CEL, MPK_PK, ...).
    void setHeader(int wydPk, const QString& assignments);
    void setCard(int narzPk, const QString& assignments);

    // The context of the reports: warehouse 1 "MAGAZYN GŁÓWNY", value records as set.
    db::reports::ReportContext context(const QDate& today = QDate(2024, 6, 30)) const;

private:
    void save(int wydPk, const char* kindName, bool isNew = true);
};

} // namespace stelmar::test

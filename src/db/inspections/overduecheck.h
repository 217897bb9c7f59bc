#pragma once

#include <QDate>
#include <QString>

namespace stelmar::db {

class Transaction;

namespace inspections {

// "Nie wydawaj przyrządów po terminie kontroli" (FIRMY.NIE_WYDAWAJ_PO_TERMINIE of the program
// parameters): while it is on, no document hands a person an instrument whose control date
// (NARZ.TERMIN_KONTR) is earlier than the document's date. On the control date itself the tool
// is still issued; a card without a control date is never refused. Only the documents that hand a
// tool to a person are checked (an issue W, a rental Y, the new tool of a worn-tool card KZ, a
// reservation turned into an issue): returns, receipts, liquidations, consumption and transfers
// are never refused, since an overdue instrument must be able to reach its calibration.

inline constexpr auto kOverdueParameter = "NIE_WYDAWAJ_PO_TERMINIE";
// "Przyrząd {indeks} {nazwa}: termin kontroli minął {yyyy.MM.dd}. Wydanie zablokowane (Parametry
// programu)."
QString overdueRefusalText(const QString& indeks, const QString& nazwa, const QDate& controlDate);

// Whether the parameter is on in the company row the program works with (the first by FIRMY_ID);
// read in `tr` at every call, so a change committed anywhere counts at once.
bool overdueCheckOn(Transaction& tr);

// The kinds (WYD.RODZAJ) whose lines hand a tool to a person.
bool handsToolsToPerson(const QString& code);

// The refusal of the first line of document `wydPk` (in line order) whose tool's control date is
// earlier than the document's date, empty when there is none or the parameter is off. Every
// component of an assembled tool is a line of its own, so each one is checked.
QString overdueLinesRefusal(Transaction& tr, int wydPk);

} // namespace inspections
} // namespace stelmar::db

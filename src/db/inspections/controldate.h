#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace stelmar::db {

class Transaction;

namespace inspections {

// "Zmiana przyrządu pomiarowego": the control date of an instrument set by hand (from the employee
// registry's turnover). The date stands until a later inspection of the tool is saved (see
// saveInspection).

struct InstrumentCard
{
    int narzPk = 0;
    QString indeks;
    QString nazwa; // as stored; the screen shows it in upper case
    QString opis;
    QString nrDkj;
    QDate controlDate;
};
// The tool card, read in `tr`; nothing when there is no such card.
std::optional<InstrumentCard> readInstrument(Transaction& tr, int narzPk);

// NARZ.TERMIN_KONTR := `date` (a date only). Throws InspectionRefused for an invalid date or a card
// that is gone, DbError for the database.
void setControlDate(Transaction& tr, int narzPk, const QDate& date);

} // namespace inspections
} // namespace stelmar::db

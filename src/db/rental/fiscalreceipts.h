#pragma once

#include "core/rental/fiscalreceipt.h"

#include <QString>
#include <stdexcept>

namespace stelmar::db {

class Transaction;

namespace rental {

// "Paragon" while the screen holds changes of the document's lines not saved yet: the receipt is
// made of the saved lines only.
inline constexpr const char* kReceiptOfUnsavedChanges =
    "Paragon powstaje z zapisanych pozycji wynajmu: zapisz najpierw zmiany dokumentu (OK) albo je "
    "anuluj.";

// A document a receipt cannot be made of (missing, not a rental, not saved), with the reason in
// Polish.
class ReceiptDocumentRefused : public std::runtime_error
{
public:
    explicit ReceiptDocumentRefused(const QString& text)
        : std::runtime_error(text.toStdString()), m_text(text)
    {}
    QString text() const { return m_text; }

private:
    QString m_text;
};

// The fiscal receipt of a saved rental document, read in `tr` from its stored lines, first to
// last (the lines with PRZYCHOD or ROZCHOD other than 0, in the order they were entered): per line
// the tool's name (NARZ.NAZWA), quantity = NAJEM_ILOSC × ROZCHOD (the rental time of every piece),
// the unit and rate of the line's price list (NAJEM_CENY, its unit's name; a line without one: no
// unit, rate 0, no VAT group), gross price = NAJEM_CENA + rate × NAJEM_CENA / 100; the total is the
// sum of gross price × quantity, unrounded. Nothing is written. Throws ReceiptDocumentRefused and
// DbError.
stelmar::rental::Receipt receiptOfRentalDocument(Transaction& tr, int wydPk);

} // namespace rental
} // namespace stelmar::db

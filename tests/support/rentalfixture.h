#pragma once

#include "support/documentfixture.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

namespace stelmar::test {

// Rentals for the tests of price lists, receipts and loan periods: units, VAT rates, price lists
// (with the rate's copies), tools in stock in warehouse 1 and saved rental documents whose lines
// carry pieces, rental time, price and price list.
class RentalFixture
{
public:
    explicit RentalFixture(db::Transaction& tr) : f(tr) {}

    int unit(const QString& name) { return f.rentalUnit(name); }
    // A VAT rate: percent and letter (STAWKI_VAT).
    int rate(const char* percent, const QString& letter);
    // A price list in `unitPk` (none: without a unit) at the rate, its percent and letter copied.
    int priceList(const QString& name, std::optional<int> unitPk, int ratePk);
    // A tool record of warehouse 1 with `stock` pieces received.
    int tool(const QString& name, const char* stock = "100", bool unique = false);

    struct Line
    {
        int narzPk = 0;
        const char* pieces = "1"; // ROZCHOD
        const char* time = "1";   // NAJEM_ILOSC
        const char* price = "0";  // NAJEM_CENA
        std::optional<int> priceList;
    };
    // A rental document of the party with its contract and lines, saved as the screen's OK saves
    // it (numbered, stock recounted) when `save`; else left as a draft.
    int rental(int kontPk, const QList<Line>& lines, bool save = true, const QDate& date = QDate(2026, 3, 2));

    DocumentFixture f;
};

} // namespace stelmar::test

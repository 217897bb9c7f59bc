#pragma once

#include <QString>
#include <optional>

namespace stelmar::documents {

// What a document's number is made of: the RODZAJ_DOK.CO prefix (blank-padded as stored), the
// number within its series (none until the document is saved), the year and the warehouse's MAG.NR.
struct DocumentNumberParts
{
    QString prefix;
    std::optional<int> number;
    int year = 0;
    int warehouseNr = 1;
};

// "Rw 15/2010/2": the prefix without trailing blanks, one blank, the number, "/", the year and,
// for a warehouse numbered other than 1, "/" and its number. Empty when the document has no number.
QString documentDisplayNumber(const DocumentNumberParts& parts);

// The same with two blanks after the prefix, as the printed documents show it: "Rw  15/2010/2".
QString printedDocumentNumber(const DocumentNumberParts& parts);

// "Umowa wynajmu nr  7/UW/2010": the heading of a printed rental contract.
QString rentalContractTitle(int contractNumber, int year);

} // namespace stelmar::documents

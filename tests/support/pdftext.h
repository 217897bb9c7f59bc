#pragma once

#include "core/reportdata.h"

#include <QString>

namespace stelmar::print {
class RenderedReport;
}

namespace stelmar::test {

// The text of a PDF file as pdftotext lays it out (pages separated by form feeds), no-break spaces
// as blanks. Ends the test run when pdftotext cannot read the file.
QString pdfText(const QString& pdf);

// Renders the report's first page to a PNG at 300 dpi (in `dir`) and returns what zbarimg reads on
// it ("CODE-128:0000000777", one line per code).
QString barcodesOnFirstPage(const print::RenderedReport& report, const QString& dir);

// The company block of the test printouts: "Zakłady Mechaniczne Łódź", its department, address and
// NIP, printed by "Nowak  Adam".
CompanyBlock printedCompany();

} // namespace stelmar::test

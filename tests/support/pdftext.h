#pragma once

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

} // namespace stelmar::test

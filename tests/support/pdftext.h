#pragma once

#include <QString>

namespace stelmar::test {

// The text of a PDF file as pdftotext lays it out (pages separated by form feeds), no-break spaces
// as blanks. Ends the test run when pdftotext cannot read the file.
QString pdfText(const QString& pdf);

} // namespace stelmar::test

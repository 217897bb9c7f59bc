#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace stelmar::test {

// The cells of the first sheet of an .xlsx file as LibreOffice reads it (converted headless to CSV:
// UTF-8, values as shown), one list per row. `workDir` holds LibreOffice's profile and the CSV.
// Ends the test run when LibreOffice is missing or writes nothing.
QList<QStringList> xlsxCells(const QString& xlsx, const QString& workDir);

} // namespace stelmar::test

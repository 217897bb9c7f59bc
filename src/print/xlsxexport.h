#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace stelmar::print {

// Writes a table to a real .xlsx file: a bold header row with the titles, then one row per entry.
// Cells keep their kinds: QString as text, stelmar::Decimal as a number shown with its own decimals,
// integers and doubles as numbers, QDate as a date ("yyyy.mm.dd"), QDateTime as a date and time,
// bool as "T"/"N", an empty QVariant as an empty cell. Throws PrintError with a Polish message when
// the file cannot be written.
void exportXlsx(const QString& path, const QStringList& titles, const QList<QVariantList>& rows,
                const QString& sheetName = QStringLiteral("Arkusz1"));

// The file name to propose for a spreadsheet export: "stany.xls" becomes "stany.xlsx", a name
// without the extension gets it.
QString proposedXlsxName(const QString& proposed);

} // namespace stelmar::print

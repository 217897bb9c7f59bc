#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;

namespace stelmar {
class Messages;
}

namespace stelmar::ui {

class DataGrid;

// What a grid shows, as a table: the titles of its visible columns in the order shown (after the
// operator moved or hid columns) and, for every row of its dataset (all fetched), the values of those
// columns as the dataset holds them (numbers, dates and texts keep their kinds).
struct GridTable
{
    QStringList titles;
    QList<QVariantList> rows;
};
GridTable gridTable(DataGrid* grid);

// Writes the grid's visible columns to a real .xlsx file. Throws print::PrintError (Polish) when the
// file cannot be written.
void exportGridToXlsx(DataGrid* grid, const QString& path,
                      const QString& sheetName = QStringLiteral("Arkusz1"));

// Asks where to save, proposing `proposedName` (".xls" becomes ".xlsx") in `directory`, and exports.
// Returns the file written, or an empty text when the operator gave up or the export failed (the
// error is shown through `messages`).
QString askExportGridToXlsx(DataGrid* grid, const QString& proposedName, const QString& directory,
                            Messages& messages, QWidget* parent);

} // namespace stelmar::ui

#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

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

// The same for a table that no grid shows (a report's rows): asks where to save and writes it.
QString askExportTableToXlsx(const QStringList& titles, const QList<QVariantList>& rows,
                             const QString& proposedName, const QString& directory, Messages& messages,
                             QWidget* parent);

// How askExportGridToXlsx asks where to save (parent, proposed path) -> the path, empty to give up.
// The default is the save file dialog; tests answer it themselves.
using SavePathChooser = std::function<QString(QWidget*, const QString&)>;
void setSavePathChooser(SavePathChooser chooser);

// Gives the grid's context menu the entry "Eksport do Excela…" (object name actEksportXlsx), which
// exports what the grid shows to a file proposed from `title` in `directory`.
void addExportEntry(DataGrid* grid, const QString& title, const QString& directory, Messages& messages);
// The text of that entry.
QString exportEntryText();

} // namespace stelmar::ui

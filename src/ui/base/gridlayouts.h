#pragma once

#include "core/app/gridlayoutfile.h"

#include <QList>
#include <QString>
#include <functional>

class QTableView;

namespace stelmar::db {
class Dataset;
}

namespace stelmar::ui {

// The field name of a grid column (logical index of the model). The default takes a DataGrid's
// dataset column; for other grids it asks the model's horizontal header for Qt::UserRole and falls
// back to the title.
using GridFieldName = std::function<QString(const QTableView* grid, int column)>;
QString defaultGridFieldName(const QTableView* grid, int column);

// The visible columns of a grid in their on-screen order: field name, place among the visible
// columns, width. Hidden columns are not part of the layout and keep their design.
QList<GridColumnLayout> captureGridLayout(const QTableView* grid, const GridFieldName& fieldName = {});

// Gives every column named in `layout` its stored width, then moves the named columns to their
// stored places, lowest place first. Columns the grid no longer has are ignored; columns missing
// from the layout keep theirs. Returns the field name of the first visible column afterwards.
QString applyGridLayout(QTableView* grid, const QList<GridColumnLayout>& layout,
                        const GridFieldName& fieldName = {});

// After a restore the dataset is ordered by the first column when it has an ordering link for it,
// else by its own order (item 0). Errors are ignored: a layout never stops a screen from opening.
void orderByFirstColumn(db::Dataset* dataset, const QString& firstField);

// A grid of a screen as the layout file names it.
struct ScreenGrid
{
    QTableView* grid = nullptr;
    QString gridName;               // the component name (objectName)
    db::Dataset* dataset = nullptr; // for the ordering that follows the first column; may be null
};

// Replaces the sections of the screen's grids in the layout file at `path` (created when missing).
bool saveGridLayouts(const QString& path, const QString& screenName, const QList<ScreenGrid>& grids,
                     const GridFieldName& fieldName = {}, QString* error = nullptr);
// Applies the stored sections; nothing happens when the file is missing or empty.
void restoreGridLayouts(const QString& path, const QString& screenName, const QList<ScreenGrid>& grids,
                        const GridFieldName& fieldName = {});

} // namespace stelmar::ui

/*
 * Captures the column order and widths of table views into a layout file and applies them again.
 * Both directions find a grid's section by screen name and grid name, and a column by its field
 * name, so a layout still fits after the model's columns were rearranged. After a restore, the
 * column that ends up first also decides the dataset's ordering. Logical indexes (model columns)
 * and visual indexes (places on screen) differ once a column was moved and must not be mixed.
 */
#include "ui/base/gridlayouts.h"

#include "db/dataset/dataset.h"
#include "ui/data/datagrid.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QMap>
#include <QTableView>

namespace stelmar::ui {

namespace {

// Logical indexes of the visible columns in their on-screen order.
QList<int> visibleColumns(const QHeaderView* header)
{
    // With the on-screen order 2, 0, 1 and column 0 hidden, the result is 2, 1.
    QList<int> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            columns.append(logical);
    }
    return columns;
}

} // namespace

QString defaultGridFieldName(const QTableView* grid, int column)
{
    if (const auto* dataGrid = qobject_cast<const DataGrid*>(grid))
        return dataGrid->fieldName(column);
    const QAbstractItemModel* model = grid->model();
    if (!model)
        return {};
    // A UserRole value that is valid but empty also falls through to the title.
    const QVariant name = model->headerData(column, Qt::Horizontal, Qt::UserRole);
    if (name.isValid() && !name.toString().isEmpty())
        return name.toString();
    return model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

QList<GridColumnLayout> captureGridLayout(const QTableView* grid, const GridFieldName& fieldName)
{
    const GridFieldName nameOf = fieldName ? fieldName : GridFieldName(defaultGridFieldName);
    const QHeaderView* header = grid->horizontalHeader();
    QList<GridColumnLayout> layout;
    const QList<int> columns = visibleColumns(header);
    for (int position = 0; position < columns.size(); ++position) {
        const int logical = columns.at(position);
        // The position counts visible columns only, so hidden ones leave no gaps in the stored
        // numbers.
        layout.append({nameOf(grid, logical), position, header->sectionSize(logical)});
    }
    return layout;
}

QString applyGridLayout(QTableView* grid, const QList<GridColumnLayout>& layout,
                        const GridFieldName& fieldName)
{
    const GridFieldName nameOf = fieldName ? fieldName : GridFieldName(defaultGridFieldName);
    QHeaderView* header = grid->horizontalHeader();

    // QMap iterates by ascending key, which gives the left-to-right order the moves below need. If
    // two columns share a position, the later one replaces the earlier.
    QMap<int, int> placed; // stored position -> logical column
    for (int logical = 0; logical < header->count(); ++logical) {
        const QString name = nameOf(grid, logical);
        if (name.isEmpty())
            continue;
        for (const GridColumnLayout& column : layout) {
            if (column.field.compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // A stored width of 0 is ignored, as it would make the column vanish.
            if (column.width > 0)
                header->resizeSection(logical, column.width);
            if (column.position >= 0)
                placed.insert(column.position, logical);
            break;
        }
    }
    // Going from left to right, a move shifts only sections at or after its target, so columns
    // already placed stay put. With A, B, C on screen and C, A, B stored, moving C to place 0 is
    // enough; the other two then stand right.
    for (auto it = placed.cbegin(); it != placed.cend(); ++it) {
        // Read anew in each round, because the previous move changed the order.
        const QList<int> visible = visibleColumns(header);
        if (visible.isEmpty() || header->isSectionHidden(it.value()))
            continue;
        // Place 7 in a grid with four visible columns becomes 3, the last one.
        const int target = std::min<int>(it.key(), visible.size() - 1);
        // moveSection() takes visual indexes, so the target place is translated through the column
        // now standing there, which steps over hidden ones.
        header->moveSection(header->visualIndex(it.value()), header->visualIndex(visible.at(target)));
    }
    const QList<int> visible = visibleColumns(header);
    grid->viewport()->update();
    return visible.isEmpty() ? QString() : nameOf(grid, visible.first());
}

void orderByFirstColumn(db::Dataset* dataset, const QString& firstField)
{
    if (!dataset || firstField.isEmpty())
        return;
    try {
        const int item = dataset->orderingItemForColumn(firstField);
        if (item != dataset->orderingItemNo())
            dataset->setOrderingItemNo(item);
    } catch (const std::exception&) {
        // the screen opens with the order it had
    }
}

bool saveGridLayouts(const QString& path, const QString& screenName, const QList<ScreenGrid>& grids,
                     const GridFieldName& fieldName, QString* error)
{
    // The existing file is loaded first so that sections of other screens survive the rewrite.
    GridLayoutFile file = GridLayoutFile::load(path);
    for (const ScreenGrid& g : grids)
        file.setSection(screenName, g.gridName, captureGridLayout(g.grid, fieldName));
    return file.save(path, error);
}

void restoreGridLayouts(const QString& path, const QString& screenName, const QList<ScreenGrid>& grids,
                        const GridFieldName& fieldName)
{
    if (!QFileInfo(path).isFile())
        return;
    const GridLayoutFile file = GridLayoutFile::load(path);
    if (file.isEmpty())
        return;
    for (const ScreenGrid& g : grids) {
        // A grid without a stored section keeps its design and its dataset's current order.
        const auto layout = file.section(screenName, g.gridName);
        if (!layout)
            continue;
        const QString first = applyGridLayout(g.grid, *layout, fieldName);
        orderByFirstColumn(g.dataset, first);
    }
}

} // namespace stelmar::ui

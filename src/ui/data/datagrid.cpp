#include "ui/data/datagrid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

namespace stelmar::ui {

DataGrid::DataGrid(QWidget* parent) : QTableView(parent), m_model(new DatasetModel(this))
{
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(false);
    // The hidden vertical header still decides the row height: a font 15 pixels high gives rows of
    // 21.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    connect(m_model, &DatasetModel::columnsChanged, this, &DataGrid::applyColumns);
    // A title given after the columns may be wider than the column.
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, &DataGrid::applyColumns);
    // A clickable header moves a shown arrow by itself on a click. showOrdering() therefore runs
    // even when the ordering was not changed, to put the arrow back to what the dataset uses.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        const QString field = fieldName(logical);
        if (m_titleOrdering && dataset() && dataset()->state() == db::Dataset::State::Browse)
            dataset()->toggleOrderingByColumn(field);
        showOrdering();
        emit titleClicked(field);
    });
    // Rows before a located window are read back when the view reaches its top.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value == verticalScrollBar()->minimum() && dataset() && dataset()->hasRowsBefore()) {
            const int n = dataset()->fetchBefore();
            // When the view scrolls by rows, one step is one row: 50 rows read in front move the
            // bar from 0 to 50, so the same row stays on top. Leaving the minimum also keeps this
            // slot from fetching again at once.
            if (n > 0)
                verticalScrollBar()->setValue(verticalScrollBar()->minimum() + n);
        }
    });
}

// The old dataset is reachable only through the model, so it must be disconnected before the model
// gets the new one. The disconnect drops this grid's slots and leaves other receivers alone.
void DataGrid::setDataset(db::Dataset* dataset)
{
    if (m_model->dataset())
        disconnect(m_model->dataset(), nullptr, this, nullptr);
    m_model->setDataset(dataset);
    if (dataset) {
        connect(dataset, &db::Dataset::currentRowChanged, this, &DataGrid::followDataset);
        connect(dataset, &db::Dataset::rowsReset, this, [this] {
            showOrdering();
            followDataset(this->dataset()->currentRow());
        });
    }
    applyColumns();
    if (dataset)
        followDataset(dataset->currentRow());
}

// A width of 0 in the model falls back to the dataset's width, and a negative one hides the
// column. A width of 40 under a heading of 90 becomes 90; if both sources give 0, the present
// width stays unless the heading needs more.
void DataGrid::applyColumns()
{
    const auto& cols = m_model->columns();
    for (int i = 0; i < cols.size(); ++i) {
        int width = cols[i].width;
        if (width == 0 && dataset())
            width = dataset()->columnWidth(cols[i].name);
        setColumnHidden(i, cols[i].hidden || width < 0);
        if (width < 0)
            continue;
        // No column hides its own heading ("Data zapotrzebowania" is wider than the default).
        const int heading = horizontalHeader()->sectionSizeHint(i);
        if (width > 0)
            setColumnWidth(i, std::max(width, heading));
        else if (columnWidth(i) < heading)
            setColumnWidth(i, heading);
    }
    showOrdering();
}

QString DataGrid::fieldName(int logicalColumn) const
{
    return m_model->columnName(logicalColumn);
}

QString DataGrid::firstVisibleField() const
{
    const QHeaderView* h = horizontalHeader();
    // Walks the columns as they stand on screen: if logical column 2 was dragged to the front,
    // visual 0 yields 2. Empty when no column is visible.
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (!h->isSectionHidden(logical))
            return fieldName(logical);
    }
    return {};
}

void DataGrid::orderByFirstColumn()
{
    if (!dataset())
        return;
    try {
        dataset()->setOrderingItemNo(dataset()->orderingItemForColumn(firstVisibleField()));
    } catch (const db::DbError&) {
        // a failing ordering leaves the grid as it was
    }
    showOrdering();
}

// The sign of the ordering number is the direction and its absolute value the item: -3 marks the
// column whose item is 3 as descending, 0 shows no arrow. An item that belongs to no column hides
// the arrow too.
void DataGrid::showOrdering()
{
    db::Dataset* ds = dataset();
    if (!ds || ds->orderingItemNo() == 0) {
        horizontalHeader()->setSortIndicatorShown(false);
        return;
    }
    for (int i = 0; i < m_model->columnCount(); ++i) {
        if (ds->orderingItemForColumn(fieldName(i)) == std::abs(ds->orderingItemNo())) {
            horizontalHeader()->setSortIndicatorShown(true);
            horizontalHeader()->setSortIndicator(i, ds->orderingItemNo() > 0 ? Qt::AscendingOrder
                                                                             : Qt::DescendingOrder);
            return;
        }
    }
    horizontalHeader()->setSortIndicatorShown(false);
}

QModelIndex DataGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    db::Dataset* ds = dataset();
    if (ds && ds->hasRowsBefore() && ds->state() == db::Dataset::State::Browse) {
        const QModelIndex current = currentIndex();
        const int row = current.isValid() ? current.row() : 0;
        const int column = std::max(0, current.column());
        if (action == MoveHome && (modifiers & Qt::ControlModifier)) {
            ds->first(); // the list from its beginning
            return m_model->index(0, column);
        }
        const int page =
            std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
        if ((action == MoveUp && row == 0) || (action == MovePageUp && row < page)) {
            // The rows before the window are read back; the row the cursor was on moves down by
            // as many (the view's own arithmetic does not know of them yet).
            const int from = row + ds->fetchBefore();
            return m_model->index(std::max(0, action == MoveUp ? from - 1 : from - page), column);
        }
    }
    return QTableView::moveCursor(action, modifiers);
}

// Setting the current index calls currentChanged(), which would send the move back to the dataset;
// m_following blocks that and nested calls. A row of -1, or one the model does not hold, clears
// the selection.
void DataGrid::followDataset(int row)
{
    if (m_following)
        return;
    m_following = true;
    if (row < 0 || row >= m_model->rowCount()) {
        selectionModel()->clearSelection();
    } else {
        // Keeps the operator's column, so following a row does not scroll the grid sideways.
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex index = m_model->index(row, std::max(0, column));
        selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }
    m_following = false;
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Equal rows mean a move within the row or one the dataset has already made, so there is
    // nothing to pass on.
    if (m_following || !dataset() || !current.isValid() || current.row() == dataset()->currentRow())
        return;
    // The grid cannot leave a row that is being edited: the dataset keeps it current.
    if (dataset()->state() != db::Dataset::State::Browse || !dataset()->moveTo(current.row()))
        followDataset(dataset()->currentRow());
}

} // namespace stelmar::ui

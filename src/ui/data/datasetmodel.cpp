/*
 * Presents a dataset as a flat table model for grid views. Cells are read from the dataset on
 * demand by column name, and the dataset's row and state signals are translated into model
 * signals. The column list comes either from setColumns() or, failing that, from the dataset at a
 * reset. The per-column setters also record their value in m_settings under the trimmed upper-case
 * name, so they work before the columns exist; both ways of building the list start from those
 * settings. columnsChanged is emitted when the list, a width or a hidden flag is set.
 */
#include "ui/data/datasetmodel.h"

#include "core/decimal.h"
#include "core/format.h"
#include "ui/data/datalink.h"

#include <QDate>
#include <QDateTime>

namespace stelmar::ui {

DatasetModel::DatasetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DatasetModel::setDataset(db::Dataset* dataset)
{
    // The old dataset may live on, and its signals would otherwise keep announcing rows that this
    // model no longer shows.
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    beginResetModel();
    m_dataset = dataset;
    endResetModel();
    if (!dataset)
        return;
    connect(dataset, &db::Dataset::rowsReset, this, &DatasetModel::reset);
    // In these handlers begin and end enclose no work, because the model stores no rows of its
    // own; the pair only tells the views which range is affected.
    connect(dataset, &db::Dataset::rowsAppended, this, [this](int first, int last) {
        beginInsertRows({}, first, last);
        endInsertRows();
    });
    connect(dataset, &db::Dataset::rowsPrepended, this, [this](int count) {
        // The new rows take the places from 0 on: 50 prepended rows are announced as 0 to 49 and
        // the former first row becomes row 50.
        beginInsertRows({}, 0, count - 1);
        endInsertRows();
    });
    connect(dataset, &db::Dataset::rowInserted, this, [this](int row) {
        beginInsertRows({}, row, row);
        endInsertRows();
    });
    connect(dataset, &db::Dataset::rowRemoved, this, [this](int row) {
        beginRemoveRows({}, row, row);
        endRemoveRows();
    });
    connect(dataset, &db::Dataset::rowChanged, this, [this](int row) {
        // Without columns the last index would be column -1, and a row outside the table has no
        // valid index, so both cases are skipped.
        if (row >= 0 && row < rowCount() && !m_columns.isEmpty())
            emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    });
    // A change of state alters the background that data() gives the current row, so that row has
    // to be repainted.
    connect(dataset, &db::Dataset::stateChanged, this, [this] {
        const int row = m_dataset ? m_dataset->currentRow() : -1;
        if (row >= 0 && row < rowCount() && !m_columns.isEmpty())
            emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
    });
    // Picks up the columns of a dataset that is already open. One that is not open yet delivers
    // them with a later rowsReset.
    reset();
}

void DatasetModel::reset()
{
    beginResetModel();
    // Columns are derived only if the screen gave none and the dataset reports some. When the
    // count already agrees, the present list stays and this is a plain row reset.
    if (!m_columnsGiven && m_dataset && m_dataset->columnCount() > 0 &&
        m_columns.size() != m_dataset->columnCount()) {
        QStringList names;
        for (int c = 0; c < m_dataset->columnCount(); ++c)
            names << m_dataset->columnName(c);
        m_columns.clear();
        for (const QString& n : names) {
            // Settings made earlier by name are taken over here. A column without a title gets its
            // name as the dataset spells it.
            Column col = m_settings.value(n.toUpper(), Column{});
            col.name = n.toUpper();
            if (col.title.isEmpty())
                col.title = n;
            m_columns << col;
        }
        // The reset is closed before columnsChanged goes out, so that receivers see a consistent
        // model when they ask for the columns.
        endResetModel();
        emit columnsChanged();
        return;
    }
    endResetModel();
}

void DatasetModel::setColumns(const QStringList& names)
{
    beginResetModel();
    // From now on reset() no longer derives columns from the dataset, even if another one is set.
    m_columnsGiven = true;
    m_columns.clear();
    for (const QString& n : names) {
        Column col = m_settings.value(n.trimmed().toUpper(), Column{});
        col.name = n.trimmed().toUpper();
        if (col.title.isEmpty())
            col.title = n.trimmed();
        m_columns << col;
    }
    endResetModel();
    emit columnsChanged();
}

// Null when the column is not shown. The pointer leads into m_columns and must not be kept across
// a change of that list.
DatasetModel::Column* DatasetModel::find(const QString& name)
{
    const QString n = name.trimmed().toUpper();
    for (Column& c : m_columns)
        if (c.name == n)
            return &c;
    return nullptr;
}

void DatasetModel::setTitle(const QString& column, const QString& title)
{
    // Stored even for a column that is not shown, so that a later setColumns() or reset() finds
    // it.
    m_settings[column.trimmed().toUpper()].title = title;
    if (Column* c = find(column)) {
        c->title = title;
        const int i = columnOf(column);
        emit headerDataChanged(Qt::Horizontal, i, i);
    }
}

void DatasetModel::setTitles(const QStringList& titles)
{
    // Titles go by position, so the columns have to exist first; surplus titles are ignored.
    for (int i = 0; i < titles.size() && i < m_columns.size(); ++i)
        setTitle(m_columns[i].name, titles[i]);
}

// A hidden column stays in m_columns and keeps its index. Leaving it out of sight is up to the
// view, which learns of the change through columnsChanged.
void DatasetModel::setHidden(const QString& column, bool hidden)
{
    m_settings[column.trimmed().toUpper()].hidden = hidden;
    if (Column* c = find(column))
        c->hidden = hidden;
    emit columnsChanged();
}

void DatasetModel::setWidth(const QString& column, int width)
{
    m_settings[column.trimmed().toUpper()].width = width;
    if (Column* c = find(column))
        c->width = width;
    emit columnsChanged();
}

void DatasetModel::setDisplayFormat(const QString& column, const QString& picture)
{
    m_settings[column.trimmed().toUpper()].format = picture;
    if (Column* c = find(column))
        c->format = picture;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

void DatasetModel::setCheckBox(const QString& column, bool checkBox)
{
    m_settings[column.trimmed().toUpper()].checkBox = checkBox;
    if (Column* c = find(column))
        c->checkBox = checkBox;
}

int DatasetModel::columnOf(const QString& name) const
{
    const QString n = name.trimmed().toUpper();
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].name == n)
            return i;
    return -1;
}

QString DatasetModel::columnName(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns[column].name : QString();
}

int DatasetModel::rowCount(const QModelIndex& parent) const
{
    // Qt asks with a valid parent for the children of a cell; a flat table has to answer 0.
    return parent.isValid() || !m_dataset ? 0 : m_dataset->rowCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString DatasetModel::displayText(const QVariant& v, const QString& format)
{
    if (!v.isValid() || v.isNull())
        return {};
    // The exact type decides, not convertibility, so a date held as a string is shown as it
    // stands.
    const QMetaType t = v.metaType();
    if (t == QMetaType::fromType<QDate>())
        return v.toDate().toString(QStringLiteral("yyyy.MM.dd"));
    if (t == QMetaType::fromType<QDateTime>())
        return v.toDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm"));
    if (t == QMetaType::fromType<Decimal>())
        return format.isEmpty() ? v.value<Decimal>().toString().replace(u'.', kDecimalSeparator)
                                : formatNumber(v.value<Decimal>(), format);
    if (t == QMetaType::fromType<int>() || t == QMetaType::fromType<qint64>())
        return format.isEmpty() ? v.toString() : formatNumber(v.toLongLong(), format);
    if (t == QMetaType::fromType<double>()) {
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as 0,3 and not as
        // 0,30000000000000004.
        if (format.isEmpty())
            return QString::number(v.toDouble(), 'g', 15).replace(u'.', kDecimalSeparator);
        // A picture applies to decimals, so the double goes through text with six places:
        // 1.23456789 becomes 1.234568. If that text cannot be read, the plain conversion at the
        // end is used.
        if (const auto d = Decimal::fromString(QString::number(v.toDouble(), 'f', 6)))
            return formatNumber(*d, format);
    }
    return v.toString();
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const
{
    if (!m_dataset || !index.isValid() || index.column() >= m_columns.size())
        return {};
    const Column& c = m_columns[index.column()];
    const QVariant v = m_dataset->value(index.row(), c.name);
    switch (role) {
    case Qt::DisplayRole:
        // A check-box column gives no text, or "T" and "N" would stand next to the box.
        if (c.checkBox)
            return {};
        return displayText(v, c.format);
    case Qt::EditRole:
        return v;
    case Qt::CheckStateRole:
        if (!c.checkBox)
            return {};
        // Case and surrounding blanks do not matter, so " t " counts as checked. Any other
        // content, null included, is unchecked.
        return v.toString().trimmed().compare(QStringLiteral("T"), Qt::CaseInsensitive) == 0 ? Qt::Checked
                                                                                             : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        // Alignment follows the type of the cell's value, not of the column, so a null cell gets
        // none.
        const QMetaType t = v.metaType();
        if (t == QMetaType::fromType<Decimal>() || t == QMetaType::fromType<int>() ||
            t == QMetaType::fromType<qint64>() || t == QMetaType::fromType<double>())
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    case Qt::BackgroundRole:
        if (index.row() == m_dataset->currentRow()) {
            if (m_dataset->state() == db::Dataset::State::Edit)
                return dataColor(DataColor::Edit);
            if (m_dataset->state() == db::Dataset::State::Insert)
                return dataColor(DataColor::Insert);
        }
        return {};
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_columns.size()) {
        const Column& c = m_columns[section];
        // A title the screen gave, else the dataset's own title of the column, else its name.
        if (c.title.compare(c.name, Qt::CaseInsensitive) == 0 && m_dataset) {
            // A title equal to the name counts as not given, because that is the default put in
            // when the columns are built.
            const QString own = m_dataset->columnTitle(c.name);
            if (!own.isEmpty())
                return own;
        }
        return c.title;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Neither editable nor user-checkable: a click on a check-box cell cannot change the data.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool DatasetModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_dataset && m_dataset->canFetchMore();
}

void DatasetModel::fetchMore(const QModelIndex& parent)
{
    // No insert signals are sent from here; announcing the new rows is left to the handlers
    // connected in setDataset().
    if (!parent.isValid() && m_dataset)
        m_dataset->fetchMore();
}

} // namespace stelmar::ui

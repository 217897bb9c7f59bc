#pragma once

#include "db/dataset/dataset.h"

#include <QAbstractTableModel>
#include <QPointer>

namespace stelmar::ui {

// A read-only table over a dataset for grids: rows are fetched as the view scrolls (canFetchMore /
// fetchMore), the row being edited shows its buffer in the state's colour, and columns carry a title,
// a hidden flag, a width, a display format and a check-box look for "T"/"N" columns.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column
    {
        QString name; // the dataset's column
        QString title;
        bool hidden = false;
        int width = 0;  // pixels, 0: the grid's default
        QString format; // number picture such as "#0.00"; empty: plain
        bool checkBox = false;
    };

    explicit DatasetModel(QObject* parent = nullptr);

    // Columns default to every column of the dataset, titled by name, once it is opened.
    void setDataset(db::Dataset* dataset);
    db::Dataset* dataset() const { return m_dataset; }

    // Shows these columns in this order (others are left out).
    void setColumns(const QStringList& names);
    void setTitle(const QString& column, const QString& title);
    void setTitles(const QStringList& titles); // in the order of the columns
    void setHidden(const QString& column, bool hidden);
    void setWidth(const QString& column, int width);
    void setDisplayFormat(const QString& column, const QString& picture);
    void setCheckBox(const QString& column, bool checkBox = true);
    const QList<Column>& columns() const { return m_columns; }
    int columnOf(const QString& name) const; // -1 when not shown
    QString columnName(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The text a cell shows: dates "yyyy.MM.dd", numbers with a comma (or the column's format).
    static QString displayText(const QVariant& value, const QString& format = {});

signals:
    void columnsChanged();

private:
    void reset();
    Column* find(const QString& name);
    QPointer<db::Dataset> m_dataset;
    QList<Column> m_columns;
    bool m_columnsGiven = false;
    QHash<QString, Column> m_settings; // titles etc. given before the columns are known
};

} // namespace stelmar::ui

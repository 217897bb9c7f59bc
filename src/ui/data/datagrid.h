#pragma once

#include "ui/data/datasetmodel.h"

#include <QTableView>

namespace stelmar::ui {

// A read-only grid over a dataset: one selected row that follows the dataset's current row (and moves
// it), rows fetched as it scrolls (also upwards after a locate), titles, hidden columns and widths
// from its model, and ordering by a title click through the dataset's ordering links.
class DataGrid : public QTableView
{
    Q_OBJECT

public:
    explicit DataGrid(QWidget* parent = nullptr);

    void setDataset(db::Dataset* dataset);
    db::Dataset* dataset() const { return m_model->dataset(); }
    DatasetModel* datasetModel() const { return m_model; }

    // The dataset column shown in a logical column ("" when none).
    QString fieldName(int logicalColumn) const;
    // The field of the column shown first (after the operator moved columns).
    QString firstVisibleField() const;
    // Orders the dataset by the first shown column when it has an ordering link; else ordering 0.
    void orderByFirstColumn();
    // Whether a title click changes the ordering (on by default).
    void setTitleClickOrdering(bool on) { m_titleOrdering = on; }

signals:
    // A title was clicked (after the ordering followed it).
    void titleClicked(const QString& field);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // The keys that go up reach the rows before a located window: Up and PgUp read them back when
    // the window's first rows are reached, Ctrl+Home goes to the first row of all.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    void applyColumns();
    void followDataset(int row);
    void showOrdering();
    DatasetModel* m_model;
    bool m_titleOrdering = true;
    bool m_following = false;
};

} // namespace stelmar::ui

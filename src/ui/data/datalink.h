#pragma once

#include "db/dataset/dataset.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariant>

class QWidget;

namespace stelmar::ui {

// What a data-aware control shows by its colour (the program-wide scheme of the data controls).
enum class DataColor { Normal, Edit, Insert, Delete, Search, ReadOnly };

// Edit yellow, insert lime, delete red, search aqua, read-only silver; Normal: an invalid colour (the
// control keeps its palette).
QColor dataColor(DataColor color);
// Paints the control's base (the field background) in the colour, or restores its palette for Normal.
void applyDataColor(QWidget* control, DataColor color);

// Binds one control to one column of a dataset: tells the control when to show another value, writes
// what the operator changed (putting a browsing row into edit first, as the update bar would) and keeps
// the control's colour and read-only state in step with the dataset.
class DataLink : public QObject
{
    Q_OBJECT

public:
    explicit DataLink(QWidget* control);
    ~DataLink() override;

    void bind(db::Dataset* dataset, const QString& column);
    db::Dataset* dataset() const { return m_dataset; }
    QString column() const { return m_column; }
    int columnIndex() const;
    bool isBound() const { return m_dataset && !m_column.isEmpty(); }

    // The value the control should show: the row's value, or the criterion in search state.
    QVariant value() const;
    // Writes the operator's change; false (nothing written) when the row may not be changed.
    bool write(const QVariant& value);
    // Whether the operator may change the value now (or type a criterion in search state).
    bool canWrite() const;

    // The control's own read-only setting, on top of what the dataset allows.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    DataColor color() const;

    // Shows red on every control bound to `dataset` while a delete is being confirmed.
    static void setDeleting(db::Dataset* dataset, bool deleting);

signals:
    // The control should re-read value() and its colour.
    void refreshNeeded();

private:
    void refresh();
    QWidget* m_control;
    QPointer<db::Dataset> m_dataset;
    QString m_column;
    bool m_readOnly = false;
    bool m_writing = false;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace stelmar::ui

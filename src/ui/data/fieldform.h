#pragma once

// Large forms declare their fields as a table of rows, built by one builder: a label, a data-aware
// control bound to a column and, optionally, widgets standing beside it (a button, a marker). The
// builder lays the rows out on a page in order and sets the tab order.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QGridLayout;
class QWidget;

namespace stelmar::db {
class Dataset;
}

namespace stelmar::ui {

struct FieldRow
{
    enum class Control { Text, Memo, Check, Date, Number, Lookup, Values };
    QString column; // of the form's dataset
    QString label;  // shown left of the control (a check box carries it as its own text)
    Control control = Control::Text;
    QString objectName; // component name (ebNazwa)
    QString inputMask;  // Text: a QLineEdit input mask such as "99-999"
    QString format;     // Number: the display picture ("#0", "#0.00")
    bool readOnly = false;
    // Lookup: the list dataset, its key and shown columns.
    db::Dataset* list = nullptr;
    QString listKey;
    QString listText;
    // Values: the texts shown and the values stored.
    QList<std::pair<QString, QVariant>> values;
    // Widgets placed after the control on the same row (buttons, markers); the builder reparents them.
    QList<QWidget*> beside;
};

// The controls of a built form by column (upper case).
class FieldForm
{
public:
    QWidget* control(const QString& column) const { return m_controls.value(column.toUpper()); }
    QStringList columns() const { return m_order; }
    // The columns the form binds that the dataset does not have; call once the dataset is open.
    // A form bound to a misspelled column fails here instead of showing an empty field.
    QStringList missingColumns(const db::Dataset* dataset) const;
    // Throws std::logic_error naming the missing columns.
    void checkColumns(const db::Dataset* dataset) const;

private:
    friend FieldForm buildFieldForm(QWidget*, db::Dataset*, const QList<FieldRow>&);
    QHash<QString, QWidget*> m_controls;
    QStringList m_order;
};

// Lays out `rows` on `page` (a grid: label, control, widgets beside it), binds every control to its
// column of `dataset`, and chains the tab order of the controls and the widgets beside them in row
// order.
FieldForm buildFieldForm(QWidget* page, db::Dataset* dataset, const QList<FieldRow>& rows);

} // namespace stelmar::ui

#pragma once

#include "db/dataset/dataset.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <functional>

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
    // The operator started typing into a control that takes its text later (a number, a date): a
    // browsing row goes into edit now, so the bars offer post and cancel and no other row can be
    // chosen while the text belongs to this one. False when the row may not be changed.
    bool startTyping();

    // The control's own read-only setting, on top of what the dataset allows.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // A read-only control that still takes a criterion while its dataset searches (a document
    // number that is never typed but may be looked for).
    void setSearchable(bool searchable);
    bool isSearchable() const { return m_searchable; }
    DataColor color() const;

    // Shows red on every control bound to `dataset` while a delete is being confirmed.
    static void setDeleting(db::Dataset* dataset, bool deleting);

    // What the control holds that the row has not taken yet: `takeInput` takes it into the row and
    // answers with a Polish message when it cannot. The dataset asks it before every post and every
    // move to another row (Dataset::addPendingInputHandler), so every way of posting takes the text
    // being typed, whatever screen the control is on.
    void setPendingInput(std::function<QString()> takeInput);

    // The link of a control, when it is a data-aware control.
    static DataLink* of(const QWidget* control);
    // The first control of `window` (in tab order) bound to `dataset` that is shown and may be
    // written now; null when none.
    static QWidget* firstEditableControl(QWidget* window, const db::Dataset* dataset);
    // The control bound to that column in `window`, its pages turned to it, focused. False when none.
    static bool focusColumn(QWidget* window, const db::Dataset* dataset, const QString& column);
    // Shows the control: every tab page on its way is turned to, then it takes the focus.
    static void focusControl(QWidget* control);

signals:
    // The control should re-read value() and its colour.
    void refreshNeeded();

private:
    void refresh();
    void unregisterInput();
    QWidget* m_control;
    std::function<QString()> m_takeInput;
    int m_inputHandler = 0;
    QPointer<db::Dataset> m_dataset;
    QString m_column;
    bool m_readOnly = false;
    bool m_searchable = false;
    bool m_writing = false;
    QList<QMetaObject::Connection> m_connections;
};

} // namespace stelmar::ui

/*
 * Ties a widget to one dataset column through a QObject that lives as the widget's child. Dataset
 * signals lead to refresh(), which recolours the widget and emits refreshNeeded so that it reads
 * value() again; in the other direction the widget calls write() or startTyping(), which put a
 * browsing row into edit first. Links also enter one process-wide list, which the focus and
 * delete-colour functions walk. While a link is itself writing, m_writing holds back its refresh
 * signal, so the text being typed is not reloaded.
 */
#include "ui/data/datalink.h"

#include <QPalette>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

namespace stelmar::ui {

namespace {

// Links are appended as they are constructed and leave in the destructor, so the order is that of
// construction. bind() and focusColumn() rely on it to settle on the first of several matching
// controls.
QList<DataLink*>& allLinks()
{
    static QList<DataLink*> links;
    return links;
}

// Datasets whose controls show the delete colour. Only setDeleting() adds or drops entries, so a
// caller that switches the flag on has to switch it off again.
QHash<db::Dataset*, bool>& deleting()
{
    static QHash<db::Dataset*, bool> map;
    return map;
}

} // namespace

QColor dataColor(DataColor color)
{
    switch (color) {
    case DataColor::Edit:
        return QColor(255, 255, 0); // yellow
    case DataColor::Insert:
        return QColor(0, 255, 0); // lime
    case DataColor::Delete:
        return QColor(255, 0, 0); // red
    case DataColor::Search:
        return QColor(0, 255, 255); // aqua
    case DataColor::ReadOnly:
        return QColor(192, 192, 192); // silver
    case DataColor::Normal:
        break;
    }
    return {};
}

void applyDataColor(QWidget* control, DataColor color)
{
    const QColor c = dataColor(color);
    // Starting from the parent's palette rather than the control's own drops the previous colour:
    // a field that was yellow gets the parent's background back when the colour becomes Normal.
    QPalette palette = control->parentWidget() ? control->parentWidget()->palette() : QPalette();
    if (c.isValid()) {
        palette.setColor(QPalette::Base, c);
        palette.setColor(QPalette::Button, c);
    }
    control->setPalette(palette);
    control->setAutoFillBackground(c.isValid());
    control->setProperty("dataColor", int(color));
}

DataLink::DataLink(QWidget* control) : QObject(control), m_control(control)
{
    allLinks().append(this);
}

// The control is the parent and deletes the link with itself. The pending-input handler has to go
// first, while m_dataset and the handler id still tell where it is registered.
DataLink::~DataLink()
{
    unregisterInput();
    allLinks().removeAll(this);
}

void DataLink::unregisterInput()
{
    // m_dataset is a QPointer and turns null when the dataset is destroyed first; then there is
    // nothing left to unregister. An id of 0 means that no handler is registered.
    if (m_dataset && m_inputHandler)
        m_dataset->removePendingInputHandler(m_inputHandler);
    m_inputHandler = 0;
}

void DataLink::setPendingInput(std::function<QString()> takeInput)
{
    m_takeInput = std::move(takeInput);
    // Without a dataset the function is only stored and bind() registers it later. With a handler
    // already in place nothing is added, because the lambda reads m_takeInput at call time and so
    // picks up the new function.
    if (m_dataset && !m_inputHandler && m_takeInput) {
        QPointer<DataLink> self(this);
        m_inputHandler = m_dataset->addPendingInputHandler(
            [self] { return self && self->m_takeInput ? self->m_takeInput() : QString(); });
    }
}

DataLink* DataLink::of(const QWidget* control)
{
    // Only direct children count, otherwise a container would be reported as bound because of a
    // control somewhere inside it.
    return control ? control->findChild<DataLink*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QWidget* DataLink::firstEditableControl(QWidget* window, const db::Dataset* dataset)
{
    if (!window || !dataset)
        return nullptr;
    QWidget* w = window;
    // The focus chain is a ring, so the walk starts after the window and ends on coming back to
    // it. isVisibleTo() ignores whether the window itself is shown yet, but rejects controls on
    // tab pages that are not the current one.
    do {
        w = w->nextInFocusChain();
        const DataLink* link = of(w);
        if (link && link->dataset() == dataset && link->canWrite() && w->isVisibleTo(window) &&
            w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            return w;
    } while (w && w != window);
    return nullptr;
}

bool DataLink::focusColumn(QWidget* window, const db::Dataset* dataset, const QString& column)
{
    for (DataLink* link : allLinks()) {
        if (link->dataset() == dataset && link->column().compare(column, Qt::CaseInsensitive) == 0 &&
            link->m_control->window() == window) {
            focusControl(link->m_control);
            return true;
        }
    }
    return false;
}

void DataLink::focusControl(QWidget* control)
{
    // Turn every page on the way to the control, outermost last so the inner pages are shown.
    for (QWidget* child = control; child && !child->isWindow(); child = child->parentWidget()) {
        QWidget* parent = child->parentWidget();
        // A QTabWidget keeps its pages in an inner QStackedWidget. The page is switched through
        // the tab widget when there is one, so that the tab bar follows.
        if (auto* stack = qobject_cast<QStackedWidget*>(parent)) {
            if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget()))
                tabs->setCurrentWidget(child);
            else
                stack->setCurrentWidget(child);
        }
    }
    control->setFocus(Qt::OtherFocusReason);
}

void DataLink::bind(db::Dataset* dataset, const QString& column)
{
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    // Must run before m_dataset is replaced, since the handler is registered with the old dataset.
    unregisterInput();
    m_dataset = dataset;
    m_column = column.trimmed().toUpper();
    if (dataset) {
        if (m_takeInput)
            setPendingInput(m_takeInput);
        // A post refused for an empty required column: its control (the first bound to it) is shown
        // and focused.
        m_connections << connect(dataset, &db::Dataset::requiredColumnMissing, this, [this](int column) {
            if (column != columnIndex() || !m_control->window()->isVisible())
                return;
            // Each link bound to this column receives the signal. Only the first match in the list
            // for this window takes the focus, so two controls on one column do not compete for
            // it.
            for (DataLink* link : allLinks())
                if (link->m_dataset == m_dataset && link->m_column == m_column &&
                    link->m_control->window() == m_control->window()) {
                    if (link == this)
                        focusControl(m_control);
                    return;
                }
        });
        m_connections << connect(dataset, &db::Dataset::currentRowChanged, this, &DataLink::refresh)
                      << connect(dataset, &db::Dataset::stateChanged, this, &DataLink::refresh)
                      << connect(dataset, &db::Dataset::rowsReset, this, &DataLink::refresh)
                      << connect(dataset, &db::Dataset::rowChanged, this,
                                 [this](int row) {
                                     if (m_dataset && row == m_dataset->currentRow())
                                         refresh();
                                 })
                      << connect(dataset, &db::Dataset::valueChanged, this, [this](int column) {
                             // A column name that does not resolve cannot be compared, so the link
                             // then refreshes on every value change.
                             if (column == columnIndex() || columnIndex() < 0)
                                 refresh();
                         });
    }
    refresh();
}

int DataLink::columnIndex() const
{
    return m_dataset ? m_dataset->columnIndex(m_column) : -1;
}

QVariant DataLink::value() const
{
    if (!m_dataset)
        return {};
    return m_dataset->value(m_column);
}

bool DataLink::canWrite() const
{
    using State = db::Dataset::State;
    // A read-only link is writable in just one case: it is searchable and the dataset is in search
    // state. A searchable document number thus refuses input in Edit but takes a criterion in
    // Search.
    if (!m_dataset || (m_readOnly && !(m_searchable && m_dataset->state() == State::Search)))
        return false;
    switch (m_dataset->state()) {
    case State::Search:
        // A criterion may go into an existing, non-calculated column even if the column is not
        // editable in a row.
        return m_dataset->columnIndex(m_column) >= 0 &&
               !m_dataset->isCalculated(m_dataset->columnIndex(m_column));
    case State::Edit:
    case State::Insert:
        return m_dataset->isColumnEditable(m_column);
    case State::Browse:
        // In Browse the answer is whether an edit could begin, which needs a current row; an empty
        // dataset gives false.
        return m_dataset->canEdit() && !m_dataset->isEmpty() && m_dataset->isColumnEditable(m_column);
    case State::Inactive:
        break;
    }
    return false;
}

bool DataLink::write(const QVariant& value)
{
    if (!canWrite())
        return false;
    // The control already shows what was typed: no refresh while the row goes into edit.
    m_writing = true;
    // Only a browsing row needs edit(). If that fails, the && stops before setValue(), so nothing
    // is written.
    const bool ok = (m_dataset->state() != db::Dataset::State::Browse || m_dataset->edit()) &&
                    m_dataset->setValue(m_column, value);
    m_writing = false;
    return ok;
}

bool DataLink::startTyping()
{
    if (!canWrite())
        return false;
    if (m_dataset->state() != db::Dataset::State::Browse)
        return true;
    m_writing = true; // the control keeps what is being typed
    const bool ok = m_dataset->edit();
    m_writing = false;
    return ok;
}

void DataLink::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    refresh();
}

void DataLink::setSearchable(bool searchable)
{
    m_searchable = searchable;
    refresh();
}

DataColor DataLink::color() const
{
    if (!m_dataset)
        return DataColor::Normal;
    using State = db::Dataset::State;
    // Deletion outranks the state colours. value() gives false for a dataset that is not in the
    // map and does not insert it.
    if (deleting().value(m_dataset.data()))
        return DataColor::Delete;
    switch (m_dataset->state()) {
    case State::Search:
        return DataColor::Search;
    case State::Insert:
        return canWrite() ? DataColor::Insert : DataColor::ReadOnly;
    case State::Edit:
        return canWrite() ? DataColor::Edit : DataColor::ReadOnly;
    case State::Browse:
        return canWrite() ? DataColor::Normal : DataColor::ReadOnly;
    case State::Inactive:
        break;
    }
    return m_readOnly ? DataColor::ReadOnly : DataColor::Normal;
}

void DataLink::setDeleting(db::Dataset* dataset, bool on)
{
    deleting()[dataset] = on;
    if (!on)
        deleting().remove(dataset);
    // The map has to be changed before this loop, because refresh() asks color(), which reads it.
    for (DataLink* link : allLinks())
        if (link->m_dataset == dataset)
            link->refresh();
}

void DataLink::refresh()
{
    // The colour is applied even during the link's own write, so the field turns yellow with the
    // first keystroke although its text is left alone.
    applyDataColor(m_control, color());
    if (!m_writing)
        emit refreshNeeded();
}

} // namespace stelmar::ui

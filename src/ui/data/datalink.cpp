#include "ui/data/datalink.h"

#include <QPalette>
#include <QWidget>

namespace stelmar::ui {

namespace {

QList<DataLink*>& allLinks()
{
    static QList<DataLink*> links;
    return links;
}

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

DataLink::~DataLink()
{
    allLinks().removeAll(this);
}

void DataLink::bind(db::Dataset* dataset, const QString& column)
{
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    m_column = column.trimmed().toUpper();
    if (dataset) {
        m_connections << connect(dataset, &db::Dataset::currentRowChanged, this, &DataLink::refresh)
                      << connect(dataset, &db::Dataset::stateChanged, this, &DataLink::refresh)
                      << connect(dataset, &db::Dataset::rowsReset, this, &DataLink::refresh)
                      << connect(dataset, &db::Dataset::rowChanged, this,
                                 [this](int row) {
                                     if (m_dataset && row == m_dataset->currentRow())
                                         refresh();
                                 })
                      << connect(dataset, &db::Dataset::valueChanged, this, [this](int column) {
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
    if (!m_dataset || m_readOnly)
        return false;
    using State = db::Dataset::State;
    switch (m_dataset->state()) {
    case State::Search:
        return m_dataset->columnIndex(m_column) >= 0 &&
               !m_dataset->isCalculated(m_dataset->columnIndex(m_column));
    case State::Edit:
    case State::Insert:
        return m_dataset->isColumnEditable(m_column);
    case State::Browse:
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
    const bool ok = (m_dataset->state() != db::Dataset::State::Browse || m_dataset->edit()) &&
                    m_dataset->setValue(m_column, value);
    m_writing = false;
    return ok;
}

void DataLink::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    refresh();
}

DataColor DataLink::color() const
{
    if (!m_dataset)
        return DataColor::Normal;
    using State = db::Dataset::State;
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
    for (DataLink* link : allLinks())
        if (link->m_dataset == dataset)
            link->refresh();
}

void DataLink::refresh()
{
    applyDataColor(m_control, color());
    if (!m_writing)
        emit refreshNeeded();
}

} // namespace stelmar::ui

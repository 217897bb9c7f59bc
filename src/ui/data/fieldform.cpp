/*
 * Turns a table of field rows into bound, laid-out controls on a page. The builder walks the rows
 * once: for each it makes and binds a control, places it in a grid, links it into the tab order
 * and records it under its upper-case column. That record later answers lookups by column and is
 * compared with the columns of the dataset once it is open.
 */
#include "ui/data/fieldform.h"

#include "db/dataset/dataset.h"
#include "ui/data/dbcontrols.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <stdexcept>

namespace stelmar::ui {

// Asks for the names in upper case, as the builder stored them, and returns them in row order. The
// dataset must not be null.
QStringList FieldForm::missingColumns(const db::Dataset* dataset) const
{
    QStringList missing;
    for (const QString& column : m_order)
        if (!dataset->hasColumn(column))
            missing << column;
    return missing;
}

void FieldForm::checkColumns(const db::Dataset* dataset) const
{
    const QStringList missing = missingColumns(dataset);
    // The message reads like "name: brak kolumn A, B", starting with the dataset's object name.
    if (!missing.isEmpty())
        throw std::logic_error(QStringLiteral("%1: brak kolumn %2")
                                   .arg(dataset->objectName(), missing.join(QStringLiteral(", ")))
                                   .toStdString());
}

namespace {

QWidget* makeControl(const FieldRow& row, db::Dataset* dataset, QWidget* parent)
{
    using C = FieldRow::Control;
    switch (row.control) {
    case C::Memo: {
        auto* memo = new DbMemo(parent);
        memo->bind(dataset, row.column);
        memo->setReadOnly(row.readOnly);
        return memo;
    }
    case C::Check: {
        auto* check = new DbCheckBox(row.label, parent);
        check->bind(dataset, row.column);
        check->link()->setReadOnly(row.readOnly);
        return check;
    }
    case C::Date: {
        auto* date = new DbDateEdit(parent);
        date->bind(dataset, row.column);
        date->link()->setReadOnly(row.readOnly);
        return date;
    }
    case C::Number: {
        auto* number = new DbNumberEdit(parent);
        // An empty format keeps the control's own default, "#0.00".
        if (!row.format.isEmpty())
            number->setDisplayFormat(row.format);
        number->bind(dataset, row.column);
        number->link()->setReadOnly(row.readOnly);
        return number;
    }
    case C::Lookup: {
        auto* combo = new DbLookupCombo(parent);
        // A blank, not an empty text: empty would mean no entry for NULL, so the operator could
        // not choose "no key".
        combo->setNullText(QStringLiteral(" "));
        combo->setList(row.list, row.listKey, row.listText);
        combo->bind(dataset, row.column);
        combo->link()->setReadOnly(row.readOnly);
        return combo;
    }
    case C::Values: {
        auto* combo = new DbValueCombo(parent);
        for (const auto& [text, value] : row.values)
            combo->addValue(text, value);
        combo->bind(dataset, row.column);
        combo->link()->setReadOnly(row.readOnly);
        return combo;
    }
    // Text leaves the switch for the line edit below, as would a new kind added without its own
    // case.
    case C::Text:
        break;
    }
    auto* edit = new DbLineEdit(parent);
    if (!row.inputMask.isEmpty())
        edit->setInputMask(row.inputMask);
    edit->bind(dataset, row.column);
    edit->link()->setReadOnly(row.readOnly);
    return edit;
}

} // namespace

FieldForm buildFieldForm(QWidget* page, db::Dataset* dataset, const QList<FieldRow>& rows)
{
    FieldForm form;
    auto* grid = new QGridLayout;
    grid->setColumnStretch(1, 1);
    QWidget* previous = nullptr;
    const auto chain = [&previous](QWidget* w) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    };
    int line = 0;
    for (const FieldRow& row : rows) {
        QWidget* control = makeControl(row, dataset, page);
        control->setObjectName(row.objectName);
        // A check box shows the label as its own text, so its label cell stays empty.
        if (row.control != FieldRow::Control::Check && !row.label.isEmpty()) {
            auto* label = new QLabel(row.label, page);
            label->setBuddy(control);
            grid->addWidget(label, line, 0, Qt::AlignRight | Qt::AlignVCenter);
        }
        if (row.beside.isEmpty()) {
            grid->addWidget(control, line, 1);
        } else {
            auto* strip = new QHBoxLayout;
            strip->addWidget(control, 1);
            for (QWidget* w : row.beside) {
                w->setParent(page);
                strip->addWidget(w);
            }
            grid->addLayout(strip, line, 1);
        }
        chain(control);
        for (QWidget* w : row.beside)
            if (w->focusPolicy() != Qt::NoFocus)
                chain(w);
        // If two rows name one column, the hash keeps the later control while the order lists the
        // column twice.
        form.m_controls.insert(row.column.toUpper(), control);
        form.m_order << row.column.toUpper();
        ++line;
    }
    // Here line is one past the last row: three rows fill 0 to 2, and row 3 takes the spare
    // height, keeping the fields together at the top.
    grid->setRowStretch(line, 1);
    // A page with a box layout gets the grid added to it. Otherwise the page must have no layout
    // yet, because QWidget::setLayout does not replace an existing one.
    auto* outer = qobject_cast<QBoxLayout*>(page->layout());
    if (outer)
        outer->addLayout(grid);
    else
        page->setLayout(grid);
    return form;
}

} // namespace stelmar::ui

#include "ui/data/formfields.h"

#include "db/dataset/dataset.h"
#include "ui/data/dbcontrols.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace stelmar::ui {

namespace {

// Serves the kinds that can be bound straight after construction. Combos are made separately
// because their entries go in before bind, and the check box because its constructor takes the
// text first.
template <class Control> Control* bound(db::Dataset* ds, const FormField& f, QWidget* parent)
{
    auto* c = new Control(parent);
    c->setObjectName(QString::fromLatin1(f.objectName));
    c->bind(ds, QString::fromLatin1(f.column));
    return c;
}

} // namespace

void FormFields::build(const QList<FormField>& fields, db::Dataset* dataset,
                       const QList<QFormLayout*>& layouts,
                       const std::function<db::Dataset*(const QString&)>& lists)
{
    m_fields = fields;
    m_dataset = dataset;
    QWidget* previous = nullptr;
    for (const FormField& f : fields) {
        QFormLayout* form = layouts.value(f.layout);
        QWidget* parent = form->parentWidget();
        QWidget* control = nullptr;
        switch (f.kind) {
        case FormField::Kind::Text: {
            auto* e = bound<DbLineEdit>(dataset, f, parent);
            if (*f.inputMask)
                e->setInputMask(QString::fromLatin1(f.inputMask));
            control = e;
            break;
        }
        case FormField::Kind::Number: {
            auto* e = bound<DbNumberEdit>(dataset, f, parent);
            if (*f.format)
                e->setDisplayFormat(QString::fromUtf8(f.format));
            control = e;
            break;
        }
        case FormField::Kind::Date:
            control = bound<DbDateEdit>(dataset, f, parent);
            break;
        case FormField::Kind::Memo:
            control = bound<DbMemo>(dataset, f, parent);
            break;
        case FormField::Kind::Lookup: {
            auto* combo = new DbLookupCombo(parent);
            combo->setObjectName(QString::fromLatin1(f.objectName));
            combo->setNullText(QStringLiteral(" "));
            db::Dataset* list = lists(QString::fromLatin1(f.list));
            Q_ASSERT(list);
            combo->setList(list, list->keyColumn(),
                           *f.listText ? QString::fromLatin1(f.listText) : QStringLiteral("NAZWA"));
            combo->bind(dataset, QString::fromLatin1(f.column));
            control = combo;
            break;
        }
        case FormField::Kind::YesNo: {
            auto* combo = new DbValueCombo(parent);
            combo->setObjectName(QString::fromLatin1(f.objectName));
            combo->addValue(QStringLiteral("Tak"), QStringLiteral("T"));
            combo->addValue(QStringLiteral("Nie"), QStringLiteral("N"));
            combo->bind(dataset, QString::fromLatin1(f.column));
            control = combo;
            break;
        }
        case FormField::Kind::Values: {
            auto* combo = new DbValueCombo(parent);
            combo->setObjectName(QString::fromLatin1(f.objectName));
            for (const auto& [text, value] : f.values)
                combo->addValue(text, value);
            combo->bind(dataset, QString::fromLatin1(f.column));
            control = combo;
            break;
        }
        case FormField::Kind::Check: {
            auto* check = new DbCheckBox(QString::fromUtf8(f.label), parent);
            check->setObjectName(QString::fromLatin1(f.objectName));
            check->bind(dataset, QString::fromLatin1(f.column));
            control = check;
            break;
        }
        }
        if (f.readOnly)
            setReadOnly(control, true);
        m_controls.insert(QString::fromLatin1(f.column).toUpper(), control);
        QPushButton* button = nullptr;
        if (*f.button) {
            button = new QPushButton(QString::fromUtf8(f.buttonText), parent);
            button->setObjectName(QString::fromLatin1(f.button));
            button->setToolTip(QString::fromUtf8(f.buttonHint));
            button->setAutoDefault(false);
            // The field the button belongs to: what is typed on the button goes into it.
            button->setProperty(kFieldOfButton, QVariant::fromValue(static_cast<QObject*>(control)));
            m_buttons.insert(button->objectName(), button);
        }
        for (QWidget* w : f.beside)
            w->setParent(parent);
        const QString label = f.kind == FormField::Kind::Check ? QString() : QString::fromUtf8(f.label);
        if (button || !f.beside.isEmpty()) {
            auto* row = new QHBoxLayout;
            row->addWidget(control, 1);
            if (button)
                row->addWidget(button);
            for (QWidget* w : f.beside)
                row->addWidget(w);
            form->addRow(label, row);
        } else {
            form->addRow(label, control);
        }
        const auto chain = [&previous](QWidget* w) {
            if (previous)
                QWidget::setTabOrder(previous, w);
            previous = w;
        };
        chain(control);
        if (button)
            chain(button);
        for (QWidget* w : f.beside)
            if (w->focusPolicy() != Qt::NoFocus)
                chain(w);
    }
}

// Searches the hash linearly and returns null when nothing matches. Hash order is arbitrary, so
// object names should be unique.
QWidget* FormFields::controlByName(const QString& objectName) const
{
    for (QWidget* w : m_controls)
        if (w->objectName() == objectName)
            return w;
    return nullptr;
}

// Goes through the table rather than the hash, which has no order, so the result follows the
// fields.
QList<QWidget*> FormFields::controls() const
{
    QList<QWidget*> result;
    for (const FormField& f : m_fields)
        result.append(m_controls.value(QString::fromLatin1(f.column).toUpper()));
    return result;
}

QStringList FormFields::missingColumns() const
{
    QStringList missing;
    // With no dataset every column counts as missing. Names are returned as the table spells them,
    // which makes a misspelling easy to find.
    for (const FormField& f : m_fields)
        if (!m_dataset || !m_dataset->hasColumn(QString::fromLatin1(f.column)))
            missing << QString::fromLatin1(f.column);
    return missing;
}

void FormFields::checkColumns() const
{
    const QStringList missing = missingColumns();
    // qFatal ends the program, so unlike the exception thrown by FieldForm::checkColumns this
    // cannot be caught by the caller.
    if (!missing.isEmpty())
        qFatal("Form fields bound to columns the dataset does not have: %s",
               qPrintable(missing.join(QStringLiteral(", "))));
}

void FormFields::setReadOnly(QWidget* control, bool readOnly)
{
    // A control for which no link is found is left unchanged.
    if (DataLink* link = DataLink::of(control))
        link->setReadOnly(readOnly);
}

} // namespace stelmar::ui

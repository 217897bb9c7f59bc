#pragma once

// A large form declared as a table: one row per field (column, label, control kind, object name,
// display format, list of a lookup, a button beside it, an input mask, read-only, the choices of a
// fixed-value combo, the screen's own widgets beside it) built by one builder into form layouts, in
// the table's order, which is also the tab order. The screen keeps only its behaviour and chooses
// how its form layouts look (label alignment, field growth).

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <utility>

class QFormLayout;
class QPushButton;
class QWidget;

namespace stelmar::db {
class Dataset;
}

namespace stelmar::ui {

// The property of a field's button that names its field (a QObject*).
inline constexpr auto kFieldOfButton = "stelmarFieldOfButton";

struct FormField
{
    enum class Kind { Text, Number, Date, Lookup, YesNo, Check, Memo, Values };

    const char* column;
    const char* label; // as shown, blanks included; the check box's text for Check
    Kind kind;
    const char* objectName;
    const char* format = "";     // Number: the display picture
    const char* list = "";       // Lookup: the name of the list dataset (key column, NAZWA)
    const char* button = "";     // object name of a button beside the control; empty: none
    const char* buttonText = ""; // its caption
    const char* buttonHint = ""; // its tool tip
    int layout = 0;              // which of the screen's form layouts takes the row
    int group = 0;               // the screen's own grouping (e.g. fields read-only without a right)
    const char* listText = "";   // Lookup: the list's column shown; empty: NAZWA
    const char* inputMask = "";  // Text: a QLineEdit input mask ("99-999")
    bool readOnly = false;       // shown, never typed into
    // Values: the texts shown and the values stored, in the combo's order.
    QList<std::pair<QString, QVariant>> values = {};
    // The screen's own widgets placed after the control (and its button) on the same row (a marker,
    // another button); the builder reparents them, and those that take focus follow in the tab order.
    QList<QWidget*> beside = {};
};

class FormFields
{
public:
    // Builds every field into layouts[field.layout], bound to `dataset`; `lists` gives the list
    // dataset of a lookup by name.
    void build(const QList<FormField>& fields, db::Dataset* dataset, const QList<QFormLayout*>& layouts,
               const std::function<db::Dataset*(const QString&)>& lists);

    QWidget* control(const QString& column) const { return m_controls.value(column.toUpper()); }
    QWidget* controlByName(const QString& objectName) const;
    QPushButton* button(const QString& objectName) const { return m_buttons.value(objectName); }
    const QList<FormField>& fields() const { return m_fields; }
    QList<QWidget*> controls() const;

    // The columns of the table the dataset does not have (a misspelled column); call after opening.
    QStringList missingColumns() const;
    // Fails loudly (a fatal error naming the columns) when missingColumns() is not empty.
    void checkColumns() const;

    // Makes every control of the fields read-only (or writable again) through its data link.
    static void setReadOnly(QWidget* control, bool readOnly);

private:
    QList<FormField> m_fields;
    db::Dataset* m_dataset = nullptr;
    QHash<QString, QWidget*> m_controls;
    QHash<QString, QPushButton*> m_buttons;
};

} // namespace stelmar::ui

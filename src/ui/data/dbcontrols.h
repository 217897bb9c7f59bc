#pragma once

// Data-aware controls: each shows one column of a dataset's current row, writes what the operator
// changes (a browsing row goes into edit first), takes search criteria in search state and shows the
// dataset's state by its colour.

#include "ui/data/datalink.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>

class QRadioButton;

namespace stelmar::ui {

// A text column. Upper-case columns are upper-cased as they are typed; the column's length limits
// the text.
class DbLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit DbLineEdit(QWidget* parent = nullptr);
    void bind(db::Dataset* dataset, const QString& column);
    DataLink* link() const { return m_link; }

private:
    void refresh();
    void edited(const QString& text);
    DataLink* m_link;
};

// A long text column (comments, reasons). Enter makes a new line.
class DbMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit DbMemo(QWidget* parent = nullptr);
    void bind(db::Dataset* dataset, const QString& column);
    DataLink* link() const { return m_link; }

private:
    void refresh();
    DataLink* m_link;
    bool m_loading = false;
};

// A yes/no column stored as "T" (ticked) and "N".
class DbCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit DbCheckBox(const QString& text = {}, QWidget* parent = nullptr);
    void bind(db::Dataset* dataset, const QString& column);
    DataLink* link() const { return m_link; }

private:
    void refresh();
    DataLink* m_link;
};

// A date shown and typed as "yyyy.MM.dd"; empty text is no date. Text that is not a date is kept in
// the field, not written, and reported by invalidInput().
class DbDateEdit : public QLineEdit
{
    Q_OBJECT

public:
    static constexpr const char* kFormat = "yyyy.MM.dd";
    explicit DbDateEdit(QWidget* parent = nullptr);
    void bind(db::Dataset* dataset, const QString& column);
    DataLink* link() const { return m_link; }
    // Writes the typed text now (also done when the field loses focus or Enter is pressed, and by
    // every post of the dataset).
    bool commitText();

signals:
    void invalidInput(const QString& message);

private:
    bool takeText(QString* message);
    void refresh();
    DataLink* m_link;
};

// A number shown with a display format such as "#0.00" or "#0.###" (Polish decimal comma) and typed
// with a comma or a dot; the value is a stelmar::Decimal. While the field has focus it shows the
// plain number for editing.
class DbNumberEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit DbNumberEdit(QWidget* parent = nullptr);
    void bind(db::Dataset* dataset, const QString& column);
    void setDisplayFormat(const QString& picture);
    QString displayFormat() const { return m_format; }
    DataLink* link() const { return m_link; }
    // Writes the typed text now (also done when the field loses focus or Enter is pressed, and by
    // every post of the dataset).
    bool commitText();

signals:
    void invalidInput(const QString& message);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool takeText(QString* message);
    void refresh();
    QString editText() const;
    DataLink* m_link;
    QString m_format = QStringLiteral("#0.00");
    bool m_dirty = false;
};

// A key column chosen by a shown text: the entries come from a list dataset (key column and text
// column), e.g. the places of use by name written into WYD.MIEJSCE_PK.
class DbLookupCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit DbLookupCombo(QWidget* parent = nullptr);
    void bind(db::Dataset* dataset, const QString& column);
    // Reads the whole list (dictionaries are small); again whenever the list re-opens.
    void setList(db::Dataset* list, const QString& keyColumn, const QString& textColumn);
    // An entry standing for no key (NULL), listed first; empty: none.
    void setNullText(const QString& text);
    DataLink* link() const { return m_link; }
    QVariant currentKey() const;

private:
    void reload();
    void refresh();
    DataLink* m_link;
    db::Dataset* m_list = nullptr;
    QString m_keyColumn;
    QString m_textColumn;
    QString m_nullText;
    bool m_loading = false;
};

// A column that takes one of a fixed list of values, each shown with its own text (e.g. a reader
// kind stored as "dallas", shown as its description). A value outside the list shows no item.
class DbValueCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit DbValueCombo(QWidget* parent = nullptr);
    void addValue(const QString& text, const QVariant& value);
    void bind(db::Dataset* dataset, const QString& column);
    DataLink* link() const { return m_link; }

private:
    void refresh();
    DataLink* m_link;
};

// A column that takes one of a fixed list of values, chosen by radio buttons in a titled group. A
// value outside the list checks no button; `setNullValue` names the value a NULL counts as.
class DbRadioGroup : public QGroupBox
{
    Q_OBJECT

public:
    explicit DbRadioGroup(const QString& title = {}, QWidget* parent = nullptr);
    QRadioButton* addValue(const QString& text, const QVariant& value);
    void setNullValue(const QVariant& value) { m_nullValue = value; }
    void bind(db::Dataset* dataset, const QString& column);
    DataLink* link() const { return m_link; }
    QVariant checkedValue() const; // invalid when none is checked

private:
    void refresh();
    DataLink* m_link;
    QList<QPair<QRadioButton*, QVariant>> m_buttons;
    QVariant m_nullValue;
};

} // namespace stelmar::ui

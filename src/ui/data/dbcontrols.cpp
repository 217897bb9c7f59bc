#include "ui/data/dbcontrols.h"

#include "core/decimal.h"
#include "core/format.h"

#include <QDate>
#include <QDateTime>
#include <QFocusEvent>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

// Dates and decimals are handled by exact type before the general conversion, which would not give
// the program's date form or decimal separator. Null becomes an empty text.
QString textOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType() == QMetaType::fromType<QDate>())
        return v.toDate().toString(QStringLiteral("yyyy.MM.dd"));
    if (v.metaType() == QMetaType::fromType<QDateTime>())
        return v.toDateTime().toString(QStringLiteral("yyyy.MM.dd hh:mm"));
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toString().replace(u'.', kDecimalSeparator);
    return v.toString();
}

// No value for null and for text that does not parse, so callers can show an empty field for both.
// A double passes through text with six places, which turns 0.1 into "0.100000".
std::optional<Decimal> decimalOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>();
    if (v.metaType() == QMetaType::fromType<int>() || v.metaType() == QMetaType::fromType<qint64>())
        return Decimal::fromInt(v.toLongLong());
    if (v.metaType() == QMetaType::fromType<double>())
        return Decimal::fromString(QString::number(v.toDouble(), 'f', 6));
    return Decimal::fromString(v.toString());
}

} // namespace

// ---- DbLineEdit -----------------------------------------------------------------------------------------

DbLineEdit::DbLineEdit(QWidget* parent) : QLineEdit(parent), m_link(new DataLink(this))
{
    connect(m_link, &DataLink::refreshNeeded, this, &DbLineEdit::refresh);
    // textEdited comes only from the user's typing, not from setText(), so a refresh never writes
    // its own text back.
    connect(this, &QLineEdit::textEdited, this, &DbLineEdit::edited);
}

void DbLineEdit::bind(db::Dataset* dataset, const QString& column)
{
    m_link->bind(dataset, column);
}

void DbLineEdit::edited(const QString& text)
{
    db::Dataset* ds = m_link->dataset();
    QString value = text;
    if (ds && ds->isUpperCase(m_link->column()) && value != value.toUpper()) {
        value = value.toUpper();
        // setText() moves the cursor to the end, so the position is put back. Typing b between A
        // and C gives "AbC" with the cursor at 2; the text becomes "ABC" and the cursor stays at 2
        // instead of jumping to 3.
        const int pos = cursorPosition();
        setText(value);
        setCursorPosition(pos);
    }
    if (!m_link->write(value))
        refresh(); // refused: show the stored value again
}

void DbLineEdit::refresh()
{
    // The column's width limits what can be typed (a longer stored value is still shown whole).
    const db::Dataset* ds = m_link->dataset();
    const int length = ds && m_link->isBound() ? ds->columnLength(m_link->column()) : 0;
    // Set before the text, because QLineEdit cuts text at the limit. With a column length of 10
    // and a stored value of 12 characters the limit is 12; without a known length it is 32767,
    // Qt's default.
    setMaxLength(length > 0 ? qMax(length, int(textOf(m_link->value()).size())) : 32767);
    const QString text = textOf(m_link->value());
    // Setting an equal text again would lose the cursor position and the selection.
    if (text != QLineEdit::text())
        setText(text);
    setReadOnly(!m_link->canWrite());
}

// ---- DbMemo --------------------------------------------------------------------------------------------

DbMemo::DbMemo(QWidget* parent) : QPlainTextEdit(parent), m_link(new DataLink(this))
{
    connect(m_link, &DataLink::refreshNeeded, this, &DbMemo::refresh);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires for setPlainText(), unlike textEdited of a line edit. The flag
        // keeps loaded text from being written back to the row.
        if (m_loading)
            return;
        QString text = toPlainText();
        db::Dataset* ds = m_link->dataset();
        if (ds && ds->isUpperCase(m_link->column()) && text != text.toUpper()) {
            QTextCursor cursor = textCursor();
            // setPlainText() replaces the whole document and resets the cursor, so the position is
            // remembered and restored. m_loading stops the nested textChanged; the upper-case text
            // is then written once, below.
            const int pos = cursor.position();
            m_loading = true;
            setPlainText(text.toUpper());
            m_loading = false;
            cursor = textCursor();
            cursor.setPosition(pos);
            setTextCursor(cursor);
            text = text.toUpper();
        }
        if (!m_link->write(text))
            refresh();
    });
}

void DbMemo::bind(db::Dataset* dataset, const QString& column)
{
    m_link->bind(dataset, column);
}

void DbMemo::refresh()
{
    const QString text = textOf(m_link->value());
    // Reloading an equal text would throw away the cursor position and the undo history.
    if (text != toPlainText()) {
        m_loading = true;
        setPlainText(text);
        m_loading = false;
    }
    setReadOnly(!m_link->canWrite());
}

// ---- DbCheckBox ----------------------------------------------------------------------------------------

DbCheckBox::DbCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent), m_link(new DataLink(this))
{
    connect(m_link, &DataLink::refreshNeeded, this, &DbCheckBox::refresh);
    // clicked is emitted for the user's action and not for setChecked(), so loading a value does
    // not write it.
    connect(this, &QCheckBox::clicked, this, [this](bool checked) {
        if (!m_link->write(checked ? QStringLiteral("T") : QStringLiteral("N")))
            refresh();
    });
}

void DbCheckBox::bind(db::Dataset* dataset, const QString& column)
{
    m_link->bind(dataset, column);
}

void DbCheckBox::refresh()
{
    // Keeps listeners to the box's other signals, such as toggled, from taking a load for a
    // change.
    const QSignalBlocker block(this);
    setChecked(m_link->value().toString().trimmed().compare(QStringLiteral("T"), Qt::CaseInsensitive) == 0);
    // In Browse the box stays enabled even if the column cannot be written, so it is not greyed
    // out while merely looking at rows. A click is then refused by write() and undone by
    // refresh().
    setEnabled(m_link->canWrite() || !m_link->dataset() ||
               m_link->dataset()->state() == db::Dataset::State::Browse);
}

// ---- DbDateEdit ----------------------------------------------------------------------------------------

DbDateEdit::DbDateEdit(QWidget* parent) : QLineEdit(parent), m_link(new DataLink(this))
{
    setPlaceholderText(QStringLiteral("rrrr.mm.dd"));
    connect(m_link, &DataLink::refreshNeeded, this, &DbDateEdit::refresh);
    // editingFinished comes with Return and with loss of focus; commitText() reports bad text
    // through invalidInput.
    connect(this, &QLineEdit::editingFinished, this, &DbDateEdit::commitText);
    connect(this, &QLineEdit::textEdited, this, [this] { m_link->startTyping(); });
    // When the dataset asks, the message is returned to it instead of being emitted, so it goes
    // out by one way only.
    m_link->setPendingInput([this] {
        QString message;
        takeText(&message);
        return message;
    });
}

void DbDateEdit::bind(db::Dataset* dataset, const QString& column)
{
    m_link->bind(dataset, column);
}

bool DbDateEdit::commitText()
{
    QString message;
    const bool ok = takeText(&message);
    if (!message.isEmpty())
        emit invalidInput(message);
    return ok;
}

// Hands the typed text to the row. An empty text gives a null value, which clears the column.
// False with a message means unreadable text, which stays in the field; false without one means
// that the link refused the write and the stored value is shown again.
bool DbDateEdit::takeText(QString* message)
{
    const QString text = QLineEdit::text().trimmed();
    const QVariant current = m_link->value();
    const db::Dataset* ds = m_link->dataset();
    QVariant value;
    if (!text.isEmpty()) {
        const QDate date = QDate::fromString(text, QString::fromLatin1(kFormat));
        if (date.isValid()) {
            value = date;
        } else if (ds && ds->state() == db::Dataset::State::Search) {
            value = text; // a criterion such as ">2026.01.01": the dataset reads it
        } else {
            *message = QStringLiteral("Nieprawidłowa data: %1 (wymagana postać rrrr.mm.dd)").arg(text);
            return false;
        }
    }
    // An unchanged value must not be written: this also runs when the focus merely passes through,
    // and write() would put a browsing row into edit. A string can only be a search criterion here
    // and is compared as text.
    if (value.metaType() == QMetaType::fromType<QString>()) {
        if (current.toString() == text)
            return true;
    } else {
        // The field shows only the date of a timestamp, so only the dates are compared. A stored
        // 2026.01.05 13:30 with "2026.01.05" in the field counts as unchanged and keeps its time.
        const QDate old = current.metaType() == QMetaType::fromType<QDateTime>() ? current.toDateTime().date()
                                                                                 : current.toDate();
        // A criterion held as text never counts as equal to a date, so a date typed over it is
        // written.
        if ((value.isNull() && (current.isNull() || !current.isValid())) ||
            (!value.isNull() && current.metaType() != QMetaType::fromType<QString>() &&
             value.toDate() == old))
            return true;
    }
    if (!m_link->write(value)) {
        refresh();
        return false;
    }
    return true;
}

void DbDateEdit::refresh()
{
    const QVariant v = m_link->value();
    QString text;
    if (v.metaType() == QMetaType::fromType<QDate>())
        text = v.toDate().toString(QString::fromLatin1(kFormat));
    else if (v.metaType() == QMetaType::fromType<QDateTime>())
        text = v.toDateTime().date().toString(QString::fromLatin1(kFormat));
    else
        text = v.toString();
    if (text != QLineEdit::text())
        setText(text);
    setReadOnly(!m_link->canWrite());
}

// ---- DbNumberEdit --------------------------------------------------------------------------------------

DbNumberEdit::DbNumberEdit(QWidget* parent) : QLineEdit(parent), m_link(new DataLink(this))
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(m_link, &DataLink::refreshNeeded, this, &DbNumberEdit::refresh);
    connect(this, &QLineEdit::textEdited, this, [this] {
        // Marks typed text that the row has not taken. While it is set, refresh() leaves the text
        // alone and takeText() has something to do.
        m_dirty = true;
        m_link->startTyping();
    });
    connect(this, &QLineEdit::returnPressed, this, &DbNumberEdit::commitText);
    m_link->setPendingInput([this] {
        QString message;
        takeText(&message);
        return message;
    });
}

void DbNumberEdit::bind(db::Dataset* dataset, const QString& column)
{
    m_link->bind(dataset, column);
}

void DbNumberEdit::setDisplayFormat(const QString& picture)
{
    m_format = picture;
    refresh();
}

// The text for editing: the value formatted with the picture but without thousands separators, so
// that the cursor does not run into them. Empty when there is no readable number.
QString DbNumberEdit::editText() const
{
    const auto d = decimalOf(m_link->value());
    if (!d)
        return {};
    // The plain number as typed: no thousands, comma, no trailing zeros beyond the format's decimals.
    QString t = formatNumber(*d, m_format);
    t.remove(kThousandsSeparator);
    return t;
}

bool DbNumberEdit::commitText()
{
    QString message;
    const bool ok = takeText(&message);
    if (!message.isEmpty())
        emit invalidInput(message);
    return ok;
}

bool DbNumberEdit::takeText(QString* message)
{
    // Untouched text is not read back, because the picture may show fewer decimals than are
    // stored. With two decimals shown, a stored 1.239 would otherwise lose its last digit just by
    // passing through the field.
    if (!m_dirty)
        return true;
    const QString text = QLineEdit::text().trimmed();
    QVariant value;
    if (!text.isEmpty()) {
        QString plain = text;
        // Grouping is accepted in typed or pasted numbers: "1 234" is read as 1234.
        plain.remove(kThousandsSeparator).remove(u' ');
        const auto d = Decimal::fromString(plain);
        if (d) {
            value = QVariant::fromValue(*d);
        } else if (m_link->dataset() && m_link->dataset()->state() == db::Dataset::State::Search) {
            value = text; // a criterion such as ">5": the dataset reads it
        } else {
            *message = QStringLiteral("Nieprawidłowa liczba: %1").arg(text);
            // m_dirty stays set, so the wrong text remains in the field to be corrected and is
            // checked again at the next commit.
            return false;
        }
    }
    // Cleared before the write, because refresh() loads nothing while it is set and a refused
    // write could not bring the stored value back.
    m_dirty = false;
    if (!m_link->write(value)) {
        refresh();
        return false;
    }
    // While the field has the focus the text stays as typed; the formatted form appears once the
    // focus is elsewhere.
    if (!hasFocus())
        refresh();
    return true;
}

void DbNumberEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!m_dirty) {
        setText(editText());
        // Reached by the keyboard the number is selected, so what is typed replaces it, as in any
        // line edit (setText dropped the selection the line edit made): "12,5" typed into a field
        // showing "0,00" used to give "0,0012,5".
        const Qt::FocusReason reason = event->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::ShortcutFocusReason)
            selectAll();
    }
}

void DbNumberEdit::focusOutEvent(QFocusEvent* event)
{
    // Taken over before the base class handles the event. If the text was rejected, m_dirty is
    // still set and the refresh below is skipped, so the operator finds the input again.
    commitText();
    QLineEdit::focusOutEvent(event);
    if (!m_dirty)
        refresh();
}

void DbNumberEdit::refresh()
{
    if (!m_dirty) {
        const QVariant v = m_link->value();
        QString text;
        // In search state the value may be a criterion such as ">5", which is no number and is
        // shown unformatted. Otherwise the focus decides between plain and formatted text.
        if (m_link->dataset() && m_link->dataset()->state() == db::Dataset::State::Search)
            text = v.metaType() == QMetaType::fromType<Decimal>() ? editText() : v.toString();
        else if (hasFocus())
            text = editText();
        else if (const auto d = decimalOf(v))
            text = formatNumber(*d, m_format);
        if (text != QLineEdit::text())
            setText(text);
    }
    // Outside the m_dirty check, so the read-only state follows the dataset even while typed text
    // is waiting.
    setReadOnly(!m_link->canWrite());
}

// ---- DbLookupCombo -------------------------------------------------------------------------------------

DbLookupCombo::DbLookupCombo(QWidget* parent) : QComboBox(parent), m_link(new DataLink(this))
{
    connect(m_link, &DataLink::refreshNeeded, this, &DbLookupCombo::refresh);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (m_loading)
            return;
        if (!m_link->write(itemData(index)))
            refresh();
    });
}

void DbLookupCombo::bind(db::Dataset* dataset, const QString& column)
{
    m_link->bind(dataset, column);
}

void DbLookupCombo::setList(db::Dataset* list, const QString& keyColumn, const QString& textColumn)
{
    // The former list may still be in use elsewhere; without this its changes would go on
    // rebuilding the items.
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = list;
    m_keyColumn = keyColumn;
    m_textColumn = textColumn;
    if (list) {
        connect(list, &db::Dataset::rowsReset, this, &DbLookupCombo::reload);
        connect(list, &db::Dataset::rowChanged, this, &DbLookupCombo::reload);
        connect(list, &db::Dataset::rowRemoved, this, &DbLookupCombo::reload);
    }
    reload();
}

// An empty text removes the entry that stands for null.
void DbLookupCombo::setNullText(const QString& text)
{
    m_nullText = text;
    reload();
}

QVariant DbLookupCombo::currentKey() const
{
    return currentData();
}

void DbLookupCombo::reload()
{
    if (m_loading)
        return; // opening the list below signals a reset
    m_loading = true;
    if (m_list) {
        // A DbError from opening or fetching is not reported here; the items are then built from
        // whatever rows the list holds.
        try {
            if (!m_list->isOpen())
                m_list->open();
            m_list->fetchAll();
        } catch (const db::DbError&) {
        }
    }
    clear();
    if (!m_nullText.isEmpty())
        addItem(m_nullText, QVariant());
    if (m_list) {
        for (int r = 0; r < m_list->rowCount(); ++r)
            addItem(m_list->value(r, m_textColumn).toString(), m_list->value(r, m_keyColumn));
    }
    m_loading = false;
    // The first item added to an empty combo becomes current by itself, so the bound key has to be
    // selected again.
    refresh();
}

void DbLookupCombo::refresh()
{
    m_loading = true;
    const QVariant key = m_link->value();
    int index = -1;
    for (int i = 0; i < count(); ++i) {
        const QVariant d = itemData(i);
        // A null value selects the entry without a key, if there is one; otherwise the index stays
        // -1 and the combo shows no choice. Keys are compared as text, so a numeric 5 matches "5",
        // and the first of several equal keys wins.
        const bool bothNull = (d.isNull() || !d.isValid()) && (key.isNull() || !key.isValid());
        if (bothNull || (!d.isNull() && d.isValid() && key.isValid() && !key.isNull() &&
                         d.toString() == key.toString())) {
            index = i;
            break;
        }
    }
    setCurrentIndex(index);
    setEnabled(m_link->canWrite() || !m_link->dataset() ||
               m_link->dataset()->state() == db::Dataset::State::Browse);
    m_loading = false;
}

// ---- DbValueCombo ---------------------------------------------------------------------------------------

namespace {

// Null equals only null. Other values are compared as trimmed text, so a blank-padded "A  "
// matches "A" and the number 3 matches "3".
bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool aNull = a.isNull() || !a.isValid();
    const bool bNull = b.isNull() || !b.isValid();
    if (aNull || bNull)
        return aNull && bNull;
    return a.toString().trimmed() == b.toString().trimmed();
}

} // namespace

DbValueCombo::DbValueCombo(QWidget* parent) : QComboBox(parent), m_link(new DataLink(this))
{
    connect(m_link, &DataLink::refreshNeeded, this, &DbValueCombo::refresh);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (!m_link->write(itemData(index)))
            refresh();
    });
}

void DbValueCombo::addValue(const QString& text, const QVariant& value)
{
    // Qt makes the first added item current. The blocker keeps listeners from seeing that as a
    // choice, and refresh() then selects the entry that fits the row.
    const QSignalBlocker block(this);
    addItem(text, value);
    refresh();
}

void DbValueCombo::bind(db::Dataset* dataset, const QString& column)
{
    m_link->bind(dataset, column);
    refresh();
}

void DbValueCombo::refresh()
{
    const QSignalBlocker block(this);
    const QVariant value = m_link->value();
    int index = -1;
    for (int i = 0; i < count(); ++i) {
        if (sameValue(itemData(i), value)) {
            index = i;
            break;
        }
    }
    // A value without an entry gives -1, so the combo shows no choice rather than a wrong one.
    setCurrentIndex(index);
    setEnabled(m_link->canWrite() || !m_link->dataset() ||
               m_link->dataset()->state() == db::Dataset::State::Browse);
}

// ---- DbRadioGroup ---------------------------------------------------------------------------------------

DbRadioGroup::DbRadioGroup(const QString& title, QWidget* parent)
    : QGroupBox(title, parent), m_link(new DataLink(this))
{
    // Constructed with the group as parent, the layout installs itself; addValue() reaches it
    // through layout().
    new QVBoxLayout(this);
    connect(m_link, &DataLink::refreshNeeded, this, &DbRadioGroup::refresh);
}

// The group owns the returned button, so callers may adjust it but not delete it. The click
// handler keeps its own copy of the value.
QRadioButton* DbRadioGroup::addValue(const QString& text, const QVariant& value)
{
    auto* button = new QRadioButton(text, this);
    layout()->addWidget(button);
    m_buttons.append({button, value});
    connect(button, &QRadioButton::clicked, this, [this, value] {
        if (!m_link->write(value))
            refresh();
    });
    // The row may already hold the value of the new button, which then has to appear checked.
    refresh();
    return button;
}

void DbRadioGroup::bind(db::Dataset* dataset, const QString& column)
{
    m_link->bind(dataset, column);
    refresh();
}

// Tells what is checked on the screen, not what the row holds; an invalid value when no button is
// checked.
QVariant DbRadioGroup::checkedValue() const
{
    for (const auto& [button, value] : m_buttons) {
        if (button->isChecked())
            return value;
    }
    return {};
}

void DbRadioGroup::refresh()
{
    QVariant value = m_link->value();
    // A null in the row is shown as the button for m_nullValue, if one is set. This changes only
    // the display; nothing is written.
    if ((value.isNull() || !value.isValid()) && m_nullValue.isValid())
        value = m_nullValue;
    const bool enabled =
        m_link->canWrite() || !m_link->dataset() || m_link->dataset()->state() == db::Dataset::State::Browse;
    for (const auto& [button, buttonValue] : m_buttons) {
        const QSignalBlocker block(button);
        // Exclusive buttons cannot all be unchecked while exclusive.
        button->setAutoExclusive(false);
        // A value that fits no button leaves all of them unchecked.
        button->setChecked(sameValue(buttonValue, value));
        button->setAutoExclusive(true);
        button->setEnabled(enabled);
    }
}

} // namespace stelmar::ui

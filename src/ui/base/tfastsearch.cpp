/*
 * Keeps a drop-down list in step with a line edit. setActive() loads the entries from the dataset
 * into memory, and RefreshFilter() narrows them without going back to the database. The edit's
 * keys arrive through eventFilter(), its text through editTextChanged(), and the list's own keys
 * through keyPressEvent(); takeSelected() writes the chosen text back. The list and its button
 * panel are siblings, so they are placed, shown and hidden together.
 */
#include "ui/base/tfastsearch.h"

#include "db/dataset/dataset.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace stelmar::ui {

TFastSearch::TFastSearch(QWidget* parent) : QListWidget(parent)
{
    setStyleSheet(QStringLiteral("QListWidget { background: yellow; }"));
    setVisible(false);
    m_panel = new QFrame(parent);
    m_panel->setVisible(false);
    for (int tag = 1; tag <= 3; ++tag) {
        auto* b = new QPushButton(m_panel);
        b->setProperty("tag", tag);
        // Tags 1, 2 and 3 land at x = 0, 25 and 50. NoFocus below lets a click leave the focus
        // where it was.
        b->setGeometry((tag - 1) * 25, 0, 24, 24);
        b->setFocusPolicy(Qt::NoFocus);
        m_buttons.append(b);
    }
    connect(m_buttons[0], &QPushButton::clicked, this, &TFastSearch::OnAddClick);
    connect(m_buttons[1], &QPushButton::clicked, this, &TFastSearch::OnEditClick);
    connect(m_buttons[2], &QPushButton::clicked, this, &TFastSearch::OnDeleteClick);
}

TFastSearch::~TFastSearch()
{
    if (m_edit)
        m_edit->removeEventFilter(this);
}

QPushButton* TFastSearch::button(int tag) const
{
    return tag >= 1 && tag <= 3 ? m_buttons[tag - 1] : nullptr;
}

void TFastSearch::setActive(bool active)
{
    m_active = active;
    // Cleared before the dataset is opened, so without a dataset the list ends up empty.
    m_entries.clear();
    if (IB_DataSet) {
        IB_DataSet->close();
        IB_DataSet->open(); // a database error reaches the screen
        // Done before the loop so that rowCount() covers the whole result.
        IB_DataSet->fetchAll();
        for (int row = 0; row < IB_DataSet->rowCount(); ++row)
            m_entries.append(
                {IB_DataSet->value(row, FieldName).toString(), IB_DataSet->value(row, KeyFieldName).toInt()});
    }
    RefreshFilter(m_edit ? m_edit->text() : QString());
}

void TFastSearch::setEdit(QLineEdit* edit)
{
    // The old edit is released first; otherwise its keys and text would still drive the list.
    if (m_edit) {
        m_edit->removeEventFilter(this);
        disconnect(m_textConnection);
    }
    m_edit = edit;
    if (!edit)
        return;
    edit->installEventFilter(this);
    m_textConnection = connect(edit, &QLineEdit::textChanged, this, &TFastSearch::editTextChanged);
    placeUnderEdit();
}

void TFastSearch::placeUnderEdit()
{
    if (!m_edit || !parentWidget())
        return;
    // mapTo() needs the list's parent to be an ancestor of the edit. For an edit at (10, 20) in
    // that parent, 200 by 24, the list goes to (10, 44), 200 wide.
    const QPoint at = m_edit->mapTo(parentWidget(), QPoint(0, m_edit->height()));
    setGeometry(at.x(), at.y(), m_edit->width(), height());
    m_panel->setGeometry(x(), y() + height(), width(), 25);
}

void TFastSearch::RefreshFilter(const QString& text)
{
    // Items are added in the order of m_visible, so row numbers match; keyAt() relies on this, and
    // sorting the widget would break it.
    m_visible = narrowFastSearch(m_entries, text);
    clear();
    for (const FastSearchEntry& e : m_visible)
        addItem(e.text);
}

int TFastSearch::keyAt(int row) const
{
    return row >= 0 && row < m_visible.size() ? m_visible[row].key : -1;
}

void TFastSearch::ShowList()
{
    // Placed again at each showing, since the edit may have moved or changed its width.
    placeUnderEdit();
    setVisible(true);
    m_panel->setVisible(true);
    raise();
    m_panel->raise();
}

void TFastSearch::HideList()
{
    setVisible(false);
    m_panel->setVisible(false);
}

bool TFastSearch::isListShown() const
{
    // isVisible() would also be false while the parent window is not shown.
    return !isHidden();
}

void TFastSearch::editTextChanged(const QString& text)
{
    if (Suspended)
        return;
    if (text.isEmpty() && isListShown())
        HideList();
    RefreshFilter(text);
}

void TFastSearch::takeSelected()
{
    QListWidgetItem* item = currentItem();
    if (!item || !m_edit)
        return;
    // The text is copied before setText(), which runs RefreshFilter() and so deletes the item
    // unless the component is suspended.
    SelectedText = item->text();
    m_edit->setText(SelectedText);
    HideList();
    m_edit->setFocus();
    m_edit->setCursorPosition(int(m_edit->text().size()));
}

bool TFastSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_edit || event->type() != QEvent::KeyPress || Suspended)
        return QListWidget::eventFilter(watched, event);
    // The edit handles the key first (screens connect to its signals); the list follows.
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Runs before the edit has handled the key. Deleting the last letter shows the list here, and
    // editTextChanged() then hides it again.
    if (key != Qt::Key_Up && key != Qt::Key_Escape)
        ShowList();
    switch (key) {
    case Qt::Key_Down:
        setFocus();
        if (count() > 0)
            setCurrentRow(0);
        return true;
    case Qt::Key_Escape:
        HideList();
        m_edit->clear();
        SelectedText.clear();
        m_edit->setFocus();
        return true; // not the dialog's Esc
    case Qt::Key_Return:
    case Qt::Key_Enter:
        HideList();
        return false;
    default:
        return false;
    }
}

void TFastSearch::keyPressEvent(QKeyEvent* event)
{
    if (Suspended) {
        QListWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    // currentRow() is 0 on the first entry and -1 with none, so Up leaves the list in both cases.
    if ((key == Qt::Key_Up && currentRow() <= 0) || key == Qt::Key_Escape) {
        HideList();
        if (m_edit)
            m_edit->setFocus();
        return;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && currentItem()) {
        takeSelected();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TFastSearch::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Goes first because takeSelected() rebuilds the list, and handlers of the signal still need
    // the item.
    QListWidget::mouseDoubleClickEvent(event); // selects the entry, emits itemDoubleClicked
    if (!Suspended)
        takeSelected();
}

} // namespace stelmar::ui

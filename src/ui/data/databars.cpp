/*
 * Button presses become dataset calls here, and dataset signals come back as enabled or disabled
 * buttons. DataBar holds the dataset and links its signals to updateActions(), which the three
 * concrete bars implement. In the update and search bars a press and a direct call take one path:
 * the method tests its own action's enabled flag, emits aboutToAct, calls the dataset and emits
 * acted. The enabled flags thus double as the precondition check, so a rule changed in
 * updateActions() also changes what the methods accept. The navigation bar calls the dataset
 * straight from its actions and emits neither signal.
 */
#include "ui/data/databars.h"

#include "ui/data/datalink.h"

#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>

namespace stelmar::ui {

using State = db::Dataset::State;

// ---- DataBar -------------------------------------------------------------------------------------------

DataBar::DataBar(QWidget* parent) : QToolBar(parent)
{
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

// Takes the bar off its old dataset before linking the new one, so setting the same dataset twice
// does not double the updates. Null is allowed: nothing is connected and the closing
// updateActions() disables the buttons.
void DataBar::setDataset(db::Dataset* dataset)
{
    // The slots are lambdas, which cannot be named in a disconnect, so the stored handles are the
    // way to drop them.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    if (dataset) {
        // The enabled flags depend on the state, the current row and whether there are rows. A
        // dataset signal that can change one of these must be in this list, or the buttons go
        // stale.
        const auto update = [this] { updateActions(); };
        m_connections << connect(dataset, &db::Dataset::stateChanged, this, update)
                      << connect(dataset, &db::Dataset::currentRowChanged, this, update)
                      << connect(dataset, &db::Dataset::rowsReset, this, update)
                      << connect(dataset, &db::Dataset::rowsAppended, this, update)
                      << connect(dataset, &db::Dataset::rowRemoved, this, update);
    }
    updateActions();
}

// The tool bar owns the action it returns, so the plain pointers kept in the bars' maps live as
// long as the bar.
QAction* DataBar::addButton(const QString& objectName, const QString& text, const QString& toolTip,
                            const QIcon& icon)
{
    QAction* a = addAction(icon, text);
    a->setObjectName(objectName);
    a->setToolTip(toolTip);
    return a;
}

// The default box is modal: the calling method waits here, and its acted signal goes out after the
// operator has closed the message.
void DataBar::showError(const QString& message)
{
    if (m_error)
        m_error(message);
    else
        QMessageBox::critical(window(), QApplication::applicationName(), message);
}

// ---- UpdateBar ------------------------------------------------------------------------------------------

UpdateBar::UpdateBar(QWidget* parent) : DataBar(parent)
{
    QStyle* s = style();
    m_actions[Edit] =
        addButton(QStringLiteral("actEdit"), QStringLiteral("Popraw"), QStringLiteral("Popraw dane"),
                  s->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_actions[Insert] = addButton(QStringLiteral("actInsert"), QStringLiteral("Dodaj"),
                                  QStringLiteral("Dodaj nowy wiersz"), s->standardIcon(QStyle::SP_FileIcon));
    m_actions[Delete] = addButton(QStringLiteral("actDelete"), QStringLiteral("Usuń"),
                                  QStringLiteral("Usuń wiersz"), s->standardIcon(QStyle::SP_TrashIcon));
    m_actions[Post] =
        addButton(QStringLiteral("actPost"), QStringLiteral("Zapisz"), QStringLiteral("Zapisz zmiany"),
                  s->standardIcon(QStyle::SP_DialogApplyButton));
    m_actions[Cancel] =
        addButton(QStringLiteral("actCancel"), QStringLiteral("Anuluj"), QStringLiteral("Anuluj zmiany"),
                  s->standardIcon(QStyle::SP_DialogCancelButton));
    m_actions[Refresh] = addButton(QStringLiteral("actRefresh"), QStringLiteral("Odśwież"),
                                   QStringLiteral("Odśwież dane"), s->standardIcon(QStyle::SP_BrowserReload));
    connect(m_actions[Edit], &QAction::triggered, this, [this] { edit(); });
    connect(m_actions[Insert], &QAction::triggered, this, [this] { insert(); });
    connect(m_actions[Delete], &QAction::triggered, this, [this] { remove(); });
    connect(m_actions[Post], &QAction::triggered, this, [this] { post(); });
    connect(m_actions[Cancel], &QAction::triggered, this, [this] { cancel(); });
    connect(m_actions[Refresh], &QAction::triggered, this, [this] { refresh(); });
    // Must stay behind the last addButton(), because updateActions() dereferences the map entry of
    // each button. With no dataset yet, this leaves all of them disabled.
    updateActions();
}

// The map keys are the flag values themselves. With Edit | Post (1 + 8 = 9), Insert (2) has no bit
// in common and is hidden. edit(), insert() and remove() test m_buttons again, so a call from code
// to a left-out button is refused as well.
void UpdateBar::setButtons(Buttons buttons)
{
    m_buttons = buttons;
    for (auto it = m_actions.begin(); it != m_actions.end(); ++it)
        it.value()->setVisible(m_buttons.testFlag(Button(it.key())));
    updateActions();
}

QAction* UpdateBar::action(Button button) const
{
    return m_actions.value(button);
}

// A missing dataset counts as Inactive, which makes browse false; the && chains then stop before
// they reach ds, so no further null test is needed.
void UpdateBar::updateActions()
{
    db::Dataset* ds = m_dataset;
    const State st = ds ? ds->state() : State::Inactive;
    const bool browse = st == State::Browse;
    // An open but empty dataset has no row to act on: Edit and Delete go off, while Insert depends
    // on canInsert() alone.
    const bool row = ds && !ds->isEmpty() && ds->currentRow() >= 0;
    const bool editing = st == State::Edit || st == State::Insert;
    m_actions[Edit]->setEnabled(browse && row && ds->canEdit());
    m_actions[Insert]->setEnabled(browse && ds->canInsert());
    m_actions[Delete]->setEnabled(browse && row && ds->canDelete());
    // Search mode is left by Post or Cancel too, so both are enabled there as they are for a row
    // being edited.
    m_actions[Post]->setEnabled(editing || st == State::Search);
    m_actions[Cancel]->setEnabled(editing || st == State::Search);
    m_actions[Refresh]->setEnabled(browse);
}

// Runs after edit() or insert() has succeeded, because canWrite() and the search for an editable
// control are asked about the row in its new state.
void UpdateBar::focusFirstField()
{
    QWidget* w = window();
    QWidget* focus = w->focusWidget();
    // A field of the row already has the focus, or the screen put it on a button beside the fields
    // on purpose (a tool line's picker button): leave it there.
    if (const DataLink* link = DataLink::of(focus); link && link->dataset() == m_dataset && link->canWrite())
        return;
    QWidget* first = DataLink::firstEditableControl(w, m_dataset);
    if (!first)
        return;
    // Only a visible push button with the same parent as the first writable field keeps the focus;
    // a button elsewhere in the window gives it up. A null focus fails the cast and falls through
    // to the field.
    if (qobject_cast<QPushButton*>(focus) && focus->isVisible() &&
        focus->parentWidget() == first->parentWidget())
        return;
    DataLink::focusControl(first);
}

bool UpdateBar::edit()
{
    if (!m_actions[Edit]->isEnabled() || !m_buttons.testFlag(Edit))
        return false;
    // Read before aboutToAct, because directly connected slots run inside the emit and may change
    // the dataset.
    const State before = m_dataset->state();
    emit aboutToAct(Edit);
    const bool ok = m_dataset->edit();
    if (ok)
        focusFirstField();
    emit acted(Edit, before);
    return ok;
}

bool UpdateBar::insert()
{
    if (!m_actions[Insert]->isEnabled() || !m_buttons.testFlag(Insert))
        return false;
    const State before = m_dataset->state();
    emit aboutToAct(Insert);
    const bool ok = m_dataset->insert();
    // A refusal that sets no error stays silent here; the caller just gets false.
    if (!ok && m_dataset->lastError())
        showError(m_dataset->lastErrorText());
    if (ok)
        focusFirstField(); // typing goes into the new row at once
    emit acted(Insert, before);
    return ok;
}

// Runs in a fixed order: the delete check, the question, then the delete. Once aboutToAct is out,
// acted follows on each return path, also when the check or the operator says no, so a listener
// can pair the two. It cannot take acted as proof that the row is gone.
bool UpdateBar::remove()
{
    if (!m_actions[Delete]->isEnabled() || !m_buttons.testFlag(Delete))
        return false;
    const State before = m_dataset->state();
    emit aboutToAct(Delete);
    if (m_deleteCheck && !m_deleteCheck(m_dataset)) {
        emit acted(Delete, before);
        return false;
    }
    const QString text = m_dataset->deleteConfirmation();
    bool confirmed = true;
    if (!text.isEmpty()) {
        // The deleting mark covers just the time the question is open. It is taken back before
        // remove() is called, whatever the answer was, and is not set when there is no text to
        // ask.
        DataLink::setDeleting(m_dataset, true);
        // A handler replaces the box entirely. The box has Cancel as its default button, so Enter
        // or Escape keeps the row.
        if (m_confirm)
            confirmed = m_confirm(text);
        else
            confirmed = QMessageBox::warning(window(), QApplication::applicationName(), text,
                                             QMessageBox::Ok | QMessageBox::Cancel,
                                             QMessageBox::Cancel) == QMessageBox::Ok;
        DataLink::setDeleting(m_dataset, false);
    }
    bool ok = false;
    if (confirmed) {
        ok = m_dataset->remove();
        if (!ok && m_dataset->lastError())
            showError(m_dataset->lastErrorText());
    }
    emit acted(Delete, before);
    return ok;
}

// Since Post is enabled in search mode as well, the state sent with acted may be Search; a
// listener uses it to tell a finished search from a saved row. acted also follows a failed post,
// so the outcome must be read from the dataset or the return value.
bool UpdateBar::post()
{
    if (!m_actions[Post]->isEnabled())
        return false;
    const State before = m_dataset->state();
    emit aboutToAct(Post);
    const bool ok = m_dataset->post();
    if (!ok && m_dataset->lastError())
        showError(m_dataset->lastErrorText());
    emit acted(Post, before);
    return ok;
}

void UpdateBar::cancel()
{
    if (!m_actions[Cancel]->isEnabled())
        return;
    // The state given up (Edit, Insert or Search) is lost once cancel() has run, so it is kept for
    // acted.
    const State before = m_dataset->state();
    emit aboutToAct(Cancel);
    m_dataset->cancel();
    emit acted(Cancel, before);
}

void UpdateBar::refresh()
{
    if (!m_actions[Refresh]->isEnabled())
        return;
    const State before = m_dataset->state();
    emit aboutToAct(Refresh);
    // A failing refresh throws, unlike post or delete, whose errors are read from lastError(). It
    // is caught here because an exception must not leave a Qt slot, and so that acted is still
    // emitted.
    try {
        m_dataset->refresh();
    } catch (const db::DbError& e) {
        showError(e.message());
    }
    emit acted(Refresh, before);
}

// ---- SearchBar ------------------------------------------------------------------------------------------

SearchBar::SearchBar(QWidget* parent) : DataBar(parent)
{
    QStyle* s = style();
    m_actions[Search] = addButton(QStringLiteral("actSearch"), QStringLiteral("Szukaj"),
                                  QStringLiteral("Wpisz warunki wyszukiwania"),
                                  s->standardIcon(QStyle::SP_FileDialogContentsView));
    m_actions[Apply] =
        addButton(QStringLiteral("actApply"), QStringLiteral("Wyszukaj"),
                  QStringLiteral("Wyszukaj według warunków"), s->standardIcon(QStyle::SP_DialogOkButton));
    m_actions[Clear] = addButton(QStringLiteral("actClear"), QStringLiteral("Wyczyść"),
                                 QStringLiteral("Wyczyść warunki wyszukiwania"),
                                 s->standardIcon(QStyle::SP_DialogResetButton));
    m_actions[Recall] =
        addButton(QStringLiteral("actRecall"), QStringLiteral("Przywróć"),
                  QStringLiteral("Przywróć ostatnie warunki"), s->standardIcon(QStyle::SP_ArrowBack));
    m_actions[Count] = addButton(QStringLiteral("actCount"), QStringLiteral("Policz"),
                                 QStringLiteral("Policz znalezione pozycje"),
                                 s->standardIcon(QStyle::SP_FileDialogInfoView));
    connect(m_actions[Search], &QAction::triggered, this, [this] { search(); });
    connect(m_actions[Apply], &QAction::triggered, this, [this] { apply(); });
    connect(m_actions[Clear], &QAction::triggered, this, [this] { clear(); });
    connect(m_actions[Recall], &QAction::triggered, this, [this] { recall(); });
    connect(m_actions[Count], &QAction::triggered, this, [this] { count(); });
    updateActions();
}

// Unlike in the update bar, m_buttons is not tested by the methods of this bar; it is read here
// alone.
void SearchBar::setButtons(Buttons buttons)
{
    m_buttons = buttons;
    for (auto it = m_actions.begin(); it != m_actions.end(); ++it)
        it.value()->setVisible(m_buttons.testFlag(Button(it.key())));
    updateActions();
}

QAction* SearchBar::action(Button button) const
{
    return m_actions.value(button);
}

void SearchBar::updateActions()
{
    db::Dataset* ds = m_dataset;
    const State st = ds ? ds->state() : State::Inactive;
    // A search may start before the dataset is open. The test of ds is needed because a missing
    // dataset also reads as Inactive.
    m_actions[Search]->setEnabled(ds && (st == State::Browse || st == State::Inactive));
    m_actions[Apply]->setEnabled(st == State::Search);
    // In Browse there is something to clear only when criteria are set. That state implies a
    // dataset, so ds is not null where it is used.
    m_actions[Clear]->setEnabled(st == State::Search ||
                                 (st == State::Browse && !ds->searchCriteria().isEmpty()));
    m_actions[Recall]->setEnabled(st == State::Search || st == State::Browse);
    m_actions[Count]->setEnabled(st == State::Browse);
}

void SearchBar::search()
{
    if (!m_actions[Search]->isEnabled())
        return;
    emit aboutToAct(Search);
    m_dataset->enterSearch();
    emit acted(Search);
}

// A failed search is reported and returns false, yet still emits acted. False without a message
// can also mean that the dataset was not in search mode.
bool SearchBar::apply()
{
    if (!m_actions[Apply]->isEnabled())
        return false;
    emit aboutToAct(Apply);
    const bool ok = m_dataset->applySearch();
    if (!ok && m_dataset->lastError())
        showError(m_dataset->lastErrorText());
    emit acted(Apply);
    return ok;
}

void SearchBar::clear()
{
    if (!m_actions[Clear]->isEnabled())
        return;
    emit aboutToAct(Clear);
    m_dataset->clearSearch();
    emit acted(Clear);
}

void SearchBar::recall()
{
    if (!m_actions[Recall]->isEnabled())
        return;
    emit aboutToAct(Recall);
    m_dataset->recallSearch();
    emit acted(Recall);
}

// Returns -1 when counting is refused, since 0 is a real result. The status bar is optional and
// held by a QPointer, so it may be destroyed before this bar. counted goes out before acted.
int SearchBar::count()
{
    if (!m_actions[Count]->isEnabled())
        return -1;
    emit aboutToAct(Count);
    const int n = m_dataset->recordCount();
    const QString text = db::foundRowsText(n);
    if (m_statusBar)
        m_statusBar->showMessage(text);
    emit counted(n, text);
    emit acted(Count);
    return n;
}

// ---- NavigationBar --------------------------------------------------------------------------------------

NavigationBar::NavigationBar(QWidget* parent) : DataBar(parent)
{
    QStyle* s = style();
    m_actions[First] =
        addButton(QStringLiteral("actFirst"), QStringLiteral("Pierwszy"), QStringLiteral("Pierwszy wiersz"),
                  s->standardIcon(QStyle::SP_MediaSkipBackward));
    m_actions[Prior] =
        addButton(QStringLiteral("actPrior"), QStringLiteral("Poprzedni"), QStringLiteral("Poprzedni wiersz"),
                  s->standardIcon(QStyle::SP_MediaSeekBackward));
    m_actions[Next] =
        addButton(QStringLiteral("actNext"), QStringLiteral("Następny"), QStringLiteral("Następny wiersz"),
                  s->standardIcon(QStyle::SP_MediaSeekForward));
    m_actions[Last] =
        addButton(QStringLiteral("actLast"), QStringLiteral("Ostatni"), QStringLiteral("Ostatni wiersz"),
                  s->standardIcon(QStyle::SP_MediaSkipForward));
    // m_dataset is a QPointer that turns null when the dataset is destroyed, so each of the four
    // presses tests it first.
    connect(m_actions[First], &QAction::triggered, this, [this] {
        if (m_dataset)
            m_dataset->first();
    });
    connect(m_actions[Prior], &QAction::triggered, this, [this] {
        if (m_dataset)
            m_dataset->prior();
    });
    connect(m_actions[Next], &QAction::triggered, this, [this] {
        if (m_dataset)
            m_dataset->next();
    });
    connect(m_actions[Last], &QAction::triggered, this, [this] {
        if (m_dataset)
            m_dataset->last();
    });
    updateActions();
}

QAction* NavigationBar::action(Button button) const
{
    return m_actions.value(button);
}

void NavigationBar::updateActions()
{
    db::Dataset* ds = m_dataset;
    // All four buttons go off while a row is edited or criteria are typed, so this bar does not
    // move away from unfinished input. An empty dataset disables them without asking bof() or
    // eof().
    const bool browse = ds && ds->state() == State::Browse && !ds->isEmpty();
    m_actions[First]->setEnabled(browse && !ds->bof());
    m_actions[Prior]->setEnabled(browse && !ds->bof());
    m_actions[Next]->setEnabled(browse && !ds->eof());
    m_actions[Last]->setEnabled(browse && !ds->eof());
}

} // namespace stelmar::ui

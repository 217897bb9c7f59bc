#include "ui/base/tdictionary.h"

#include "core/app/messages.h"
#include "db/app/session.h"
#include "db/dataset/searchexpression.h"
#include "ui/data/datagrid.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

const QString kBarcode = QStringLiteral("BARCODE");

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// ---- DictionaryList ------------------------------------------------------------------------------

DictionaryList::DictionaryList(Messages& messages, bool barcodeLabelOnShow, QWidget* parent)
    : QWidget(parent), m_messages(&messages), m_barcodeLabelOnShow(barcodeLabelOnShow)
{
    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("grDictionary"));
    m_ebFiltr = new QLineEdit(this);
    m_ebFiltr->setObjectName(QStringLiteral("ebFiltr"));
    m_gbOpcje = new QGroupBox(QStringLiteral("Opcje"), this);
    m_rbSearch = new QRadioButton(QStringLiteral("Wyszukiwanie"), m_gbOpcje);
    m_rbFilter = new QRadioButton(QStringLiteral("Filtrowanie"), m_gbOpcje);
    // Search is the starting mode; prepare() switches to filtering when that is wanted.
    m_rbSearch->setChecked(true);
    auto* options = new QHBoxLayout(m_gbOpcje);
    options->addWidget(m_rbSearch);
    options->addWidget(m_rbFilter);
    m_lblColumn = new QLabel(this);
    m_lblColumn->setObjectName(QStringLiteral("lblWyszukuj"));
    m_lblStatus = new QLabel(this);
    m_lblStatus->setObjectName(QStringLiteral("lblStatus"));
    m_lblStatus->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(m_lblColumn);
    left->addWidget(m_ebFiltr);
    left->addWidget(m_lblStatus);
    top->addLayout(left, 1);
    top->addWidget(m_gbOpcje);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);

    m_ebFiltr->installEventFilter(this);
    m_grid->installEventFilter(this);
    connect(m_ebFiltr, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The edit is upper case.
        const QString upper = text.toUpper();
        if (upper != text) {
            // setText() moves the cursor to the end, so its place is put back; otherwise a letter
            // typed in the middle of a word would throw the cursor to the end.
            const int cursor = m_ebFiltr->cursorPosition();
            m_ebFiltr->setText(upper);
            m_ebFiltr->setCursorPosition(cursor);
        }
    });
    connect(m_ebFiltr, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Lower-case text is skipped. Typing "a" is rewritten to "A" by the handler above, and the
        // change to "A" is the one that runs the search.
        if (text == text.toUpper())
            applyText();
    });
    // Fires in both directions. On the way back to search mode prepareFilter() does nothing and
    // applyText() drops the filter before it locates the text.
    connect(m_rbFilter, &QRadioButton::toggled, this, [this] {
        prepareFilter();
        applyText();
    });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] { emit pickRequested(); });
    connect(m_grid, &DataGrid::titleClicked, this,
            [this](const QString& field) { setSearchColumn(field, true); });
}

void DictionaryList::setDataset(db::Dataset* dataset)
{
    m_grid->setDataset(dataset);
    // A dataset that is already open is not reopened, so prepare() can still find the filter it
    // kept. While the dataset is closed, applyText() and prepareFilter() return early.
    if (dataset && !dataset->isOpen()) {
        try {
            dataset->open();
        } catch (const db::DbError& e) {
            showError(QString::fromUtf8(e.what()));
        }
    }
}

db::Dataset* DictionaryList::dataset() const
{
    return m_grid->dataset();
}

// The label's text is the state itself, so code that writes m_lblStatus also decides whether Enter
// can pick.
bool DictionaryList::isNotFound() const
{
    return m_lblStatus->text() == notFoundText;
}

// The search column is set first because filter mode needs m_expression. The kept text is put in
// with signals blocked: run as a search while "Wyszukiwanie" is still checked, it would clear the
// very filter it shows. Checking "Filtrowanie" afterwards runs applyText() in the right mode, and
// with an empty edit that call clears the filter.
void DictionaryList::prepare()
{
    db::Dataset* ds = dataset();
    if (!ds)
        return;
    setSearchColumn(m_grid->firstVisibleField(), false);
    if (ds->isFiltered()) {
        // A filter kept from the last pick is shown with its text, never hidden behind an empty box.
        const QSignalBlocker block(m_ebFiltr);
        m_ebFiltr->setText(ds->filterText());
        m_startFiltering = true;
    }
    if (m_startFiltering && !m_rbFilter->isChecked())
        m_rbFilter->setChecked(true); // reads the list the filter narrows from now on
    // Comes after the ordering and filter steps, which can change what the first row is.
    ds->first();
    m_lblStatus->setText(m_barcodeLabelOnShow && m_column.compare(kBarcode, Qt::CaseInsensitive) == 0
                             ? notFoundText
                             : QString());
}

// Does not run the edit's text again; after a title click the new column takes effect with the
// next change of text or mode.
void DictionaryList::setSearchColumn(const QString& column, bool fromTitleClick)
{
    db::Dataset* ds = dataset();
    if (!ds || column.isEmpty())
        return;
    m_column = column;
    // Filter mode uses this expression, while locate() works with the plain column name.
    m_expression = db::pickerSearchExpression(column, ds->selectSql());
    if (!fromTitleClick) {
        // A title click has already ordered the list through the grid; on show the list is sorted
        // by the search column (the dataset's own order when it has no ordering link for it).
        try {
            ds->setOrderingItemNo(ds->orderingItemForColumn(column));
        } catch (const db::DbError& e) {
            showError(QString::fromUtf8(e.what()));
        }
    }
    // Needs the new m_expression, so it follows the assignment above.
    prepareFilter();
    m_lblColumn->setText(QStringLiteral("Wyszukuj wg: ") + columnTitle(column));
    m_ebFiltr->setFocus();
    // With the barcode label on, a BARCODE column starts as not found, which holds Enter back
    // until a search succeeds or an arrow key clears the label. Without it, a title click leaves
    // the status as it was.
    if (!fromTitleClick || m_barcodeLabelOnShow)
        m_lblStatus->setText(m_barcodeLabelOnShow && column.compare(kBarcode, Qt::CaseInsensitive) == 0
                                 ? notFoundText
                                 : QString());
}

// Falls back to the column's own name when the model does not have the column or its header is
// empty.
QString DictionaryList::columnTitle(const QString& column) const
{
    // The column as the grid titles it ("Nazwa", not NAZWA).
    const DatasetModel* model = m_grid->datasetModel();
    const int index = model->columnOf(column);
    const QString title =
        index >= 0 ? model->headerData(index, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
    return title.isEmpty() ? column : title;
}

void DictionaryList::applyText()
{
    db::Dataset* ds = dataset();
    if (!ds || !ds->isOpen() || m_column.isEmpty())
        return;
    const QString text = m_ebFiltr->text();
    try {
        if (m_rbSearch->isChecked()) {
            // The search has to cover the whole list, so a filter left from filter mode goes
            // first.
            if (ds->isFiltered())
                ds->clearFilter();
            if (text.isEmpty()) {
                ds->first();
            } else if (m_column.compare(kBarcode, Qt::CaseInsensitive) == 0) {
                // Only the exact search sets the status from its result. For a barcode 5901,
                // typing 590 gives not found, and the label clears once the last digit is in. The
                // prefix search below ignores its result.
                const bool found = ds->locate(m_column, text, db::Dataset::LocateMode::Exact);
                m_lblStatus->setText(found ? QString() : notFoundText);
            } else {
                ds->locate(m_column, text, db::Dataset::LocateMode::Prefix);
            }
        } else if (text.isEmpty()) {
            ds->clearFilter();
        } else {
            ds->setFilter(m_expression.toUpper(), text, db::Dataset::FilterMatch::Contains);
        }
    } catch (const db::DbError& e) {
        showError(QString::fromUtf8(e.what()));
    }
}

void DictionaryList::prepareFilter()
{
    // The list the filter narrows starts loading while the operator is still about to type.
    db::Dataset* ds = dataset();
    // m_expression stays empty until a search column is set.
    if (ds && ds->isOpen() && m_rbFilter->isChecked() && !m_expression.isEmpty())
        ds->prepareFilter(m_expression.toUpper());
}

void DictionaryList::showError(const QString& text)
{
    m_messages->error(text);
}

// Returning true swallows a key, while false lets the edit handle it as well. Enter acts on
// release in the edit but on press in the grid, where the release is swallowed too.
bool DictionaryList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_ebFiltr) {
        if (isEnter(key->key())) {
            // Enter is acted on when released; the press must not reach the dialog's default button.
            if (event->type() == QEvent::KeyRelease)
                filterKeyReleased(key->key());
            return true;
        }
        // Auto-repeat sends a release for each repeat; skipping those makes a held arrow act once,
        // when it is let go.
        if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat())
            filterKeyReleased(key->key());
        return false;
    }
    if (watched == m_grid && isEnter(key->key())) {
        if (event->type() == QEvent::KeyPress && !isNotFound())
            emit pickRequested();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void DictionaryList::filterKeyReleased(int key)
{
    db::Dataset* ds = dataset();
    if (isEnter(key)) {
        if (!isNotFound())
            emit pickRequested();
        return;
    }
    // An arrow abandons a barcode that was not found. With signals blocked, clearing the edit does
    // not run applyText(), which in search mode would jump to the first row, so the arrow moves on
    // from the current row.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && isNotFound() &&
        m_column.compare(kBarcode, Qt::CaseInsensitive) == 0) {
        const QSignalBlocker block(m_ebFiltr);
        m_ebFiltr->clear();
        m_lblStatus->clear();
    }
    switch (key) {
    case Qt::Key_Up:
        m_grid->setFocus();
        if (ds && ds->isOpen()) {
            // Covers row 0 and a negative row, where there is nothing to step back to.
            if (ds->currentRow() <= 0)
                ds->first();
            else
                ds->prior();
        }
        break;
    case Qt::Key_Down:
        m_grid->setFocus();
        if (ds && ds->isOpen() && ds->currentRow() >= 0) {
            // Saved before next() is tried: in a list of 5 rows, a failed step from row 4 ends
            // with moveTo(4).
            const int row = ds->currentRow();
            if (!ds->next())
                ds->moveTo(row); // at the last row it stays there
        }
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // This key press only hands over the focus; the next page key goes to the grid itself.
        m_grid->setFocus();
        break;
    default:
        break;
    }
}

// ---- TfrmDictonary -------------------------------------------------------------------------------

namespace {

// A free function because its result goes to the base constructor, before the picker's own members
// exist. The name is the key for stored settings, so pickers with different names keep separate
// ones.
TfrmMoja::Binding pickerBinding(db::Session& session, const QString& name)
{
    TfrmMoja::Binding b;
    b.transaction = &session.trMain();
    b.storageKey = name;
    return b;
}

// Neither visible button is a default one, so Enter in the edit or grid is decided by
// DictionaryList and not by the dialog pressing a button.
void setUpButtons(TfrmMoja* screen)
{
    screen->okButton()->setText(QStringLiteral("Wybierz"));
    screen->cancelButton()->setText(QStringLiteral("Anuluj"));
    screen->applyButton()->hide();
    screen->okButton()->setAutoDefault(false);
    screen->okButton()->setDefault(false);
    screen->cancelButton()->setAutoDefault(false);
}

} // namespace

TfrmDictonary::TfrmDictonary(db::Session& session, const QString& name, QWidget* parent)
    : TfrmMoja(session, parent, pickerBinding(session, name))
{
    setObjectName(name);
    setStoresGridLayouts(true);
    setUpButtons(this);
    resize(800, 500);
    m_list = new DictionaryList(session.messages(), true, mainPanel());
    auto* layout = new QVBoxLayout(mainPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    connect(m_list, &DictionaryList::pickRequested, this, &TfrmDictonary::ok);
}

// True for the two controls whose Enter DictionaryList handles in its event filter; the base class
// decides for the rest.
bool TfrmDictonary::leavesEnterToControl(QWidget* control) const
{
    if (control == m_list->filterEdit() || control == m_list->grid())
        return true;
    return TfrmMoja::leavesEnterToControl(control);
}

void TfrmDictonary::ok()
{
    TfrmMoja::ok();
}

// The base class goes first because prepare() takes the first visible grid column as the search
// column, and the stored column layout decides which one that is.
void TfrmDictonary::firstShown()
{
    TfrmMoja::firstShown(); // placement, grid columns
    m_list->prepare();
}

bool TfrmDictonary::event(QEvent* event)
{
    // The focus is set from the event loop, after the activation has been handled. The edit is the
    // timer's context object, so the call is dropped if the edit is destroyed first.
    if (event->type() == QEvent::WindowActivate)
        QTimer::singleShot(0, m_list->filterEdit(), [edit = m_list->filterEdit()] { edit->setFocus(); });
    return TfrmMoja::event(event);
}

// ---- TfrmDictonaryExt ----------------------------------------------------------------------------

TfrmDictonaryExt::TfrmDictonaryExt(db::Session& session, const QString& name, QWidget* parent)
    : TfrmMoja(session, parent, pickerBinding(session, name))
{
    setObjectName(name);
    setStoresGridLayouts(true);
    setUpButtons(this);
    resize(800, 500);
    m_tabs = new QTabWidget(mainPanel());
    // Created without a parent; addTab() below gives them one. Only the first list shows the
    // barcode label at the start.
    m_list1 = new DictionaryList(session.messages(), true);
    m_list2 = new DictionaryList(session.messages(), false);
    // Both lists name their grid "grDictionary", so the second is renamed to keep the two apart
    // within one window.
    m_list2->grid()->setObjectName(QStringLiteral("grDictionaryExt"));
    m_tabs->addTab(m_list1, QString());
    m_tabs->addTab(m_list2, QString());
    auto* layout = new QVBoxLayout(mainPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    connect(m_list1, &DictionaryList::pickRequested, this, &TfrmDictonaryExt::ok);
    connect(m_list2, &DictionaryList::pickRequested, this, &TfrmDictonaryExt::ok);
    connect(m_tabs, &QTabWidget::currentChanged, this,
            [this] { list(listNumber())->filterEdit()->setFocus(); });
}

// An index other than 1, including -1 for no tab, counts as the first list.
int TfrmDictonaryExt::listNumber() const
{
    return m_tabs->currentIndex() == 1 ? 2 : 1;
}

bool TfrmDictonaryExt::leavesEnterToControl(QWidget* control) const
{
    for (const DictionaryList* l : {m_list1, m_list2}) {
        if (control == l->filterEdit() || control == l->grid())
            return true;
    }
    return TfrmMoja::leavesEnterToControl(control);
}

void TfrmDictonaryExt::ok()
{
    TfrmMoja::ok();
}

void TfrmDictonaryExt::firstShown()
{
    TfrmMoja::firstShown();
    m_list1->prepare();
    // Without a second dataset the tab stays visible but cannot be chosen, so listNumber() stays
    // 1.
    if (m_list2->dataset())
        m_list2->prepare();
    else
        m_tabs->setTabEnabled(1, false);
}

bool TfrmDictonaryExt::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        // The edit is chosen at activation, so the focus goes to the tab shown at that moment.
        QLineEdit* edit = list(listNumber())->filterEdit();
        QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
    }
    return TfrmMoja::event(event);
}

// ---- TDictionary ---------------------------------------------------------------------------------

TDictionary::TDictionary(db::Session& session, QWidget* owner, const QString& name)
    : QObject(owner), m_session(&session), m_owner(owner)
{
    setObjectName(name);
}

// Keeps the part of the class name after the last colon: "dict" on a::b::TfrmX gives "dict_TfrmX",
// or "dict_TfrmX_ext" for two lists. Without a colon lastIndexOf() is -1 and the whole name is
// kept. With no owner the name ends in "_". Changing this format would detach settings already
// stored.
QString TDictionary::dialogName(bool ext) const
{
    QString owner;
    if (m_owner) {
        owner = QString::fromLatin1(m_owner->metaObject()->className());
        owner = owner.mid(owner.lastIndexOf(QLatin1Char(':')) + 1);
    }
    return objectName() + QLatin1Char('_') + owner + (ext ? QStringLiteral("_ext") : QString());
}

bool TDictionary::pickedByBarcode(const DictionaryList* list)
{
    return list && list->searchColumn().compare(kBarcode, Qt::CaseInsensitive) == 0 &&
           !list->filterEdit()->text().isEmpty() && !list->isNotFound();
}

int TDictionary::run(TfrmMoja* dialog)
{
    // Each size is applied on its own: Width 600 with Heigth 0 gives 600 by 500. aboutToShow comes
    // after the size and title, so it can still change them.
    if (Width != 0)
        dialog->resize(Width, dialog->height());
    if (Heigth != 0)
        dialog->resize(dialog->width(), Heigth);
    dialog->setWindowTitle(Distription);
    if (aboutToShow)
        aboutToShow(dialog);
    // The picker frees itself when it closes (BaseScreen); the result is read from the signal.
    return dialog->exec();
}

bool TDictionary::Execute()
{
    if (!DataSource)
        return false;
    auto* dialog = new TfrmDictonary(*m_session, dialogName(false), m_owner);
    dialog->list()->setDataset(DataSource);
    dialog->list()->setStartFiltering(m_filtering);
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        m_filtering = dialog->list()->filterOption()->isChecked();
        m_byBarcode = pickedByBarcode(dialog->list());
    });
    return run(dialog) == QDialog::Accepted;
}

bool TDictionary::ExecuteExt(const QString& caption1, const QString& caption2, int* listNumber)
{
    if (!DataSource)
        return false;
    auto* dialog = new TfrmDictonaryExt(*m_session, dialogName(true), m_owner);
    dialog->list(1)->setDataset(DataSource);
    dialog->list(1)->setStartFiltering(m_filtering);
    if (DataSourceExt)
        dialog->list(2)->setDataset(DataSourceExt);
    dialog->tabs()->setTabText(0, caption1);
    dialog->tabs()->setTabText(1, caption2);
    int number = 1;
    connect(dialog, &QDialog::finished, this, [this, dialog, &number] {
        number = dialog->listNumber();
        m_filtering = dialog->list(1)->filterOption()->isChecked();
        m_byBarcode = pickedByBarcode(dialog->list(number));
    });
    const bool picked = run(dialog) == QDialog::Accepted;
    if (listNumber)
        *listNumber = number;
    return picked;
}

} // namespace stelmar::ui

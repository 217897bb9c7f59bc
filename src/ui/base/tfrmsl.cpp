#include "ui/base/tfrmsl.h"

#include "core/app/messages.h"
#include "db/app/session.h"
#include "db/app/transactionlink.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/dbcontrols.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

TfrmMoja::Binding registryBinding(db::Session& session)
{
    TfrmMoja::Binding b;
    b.transaction = &session.trMain();
    return b;
}

// Compares keys one by one because the parameter name may be stored in any letter case. The value
// is matched exactly: "T" gives true, while "t" or a missing parameter gives false.
bool searchModeOnShow(const db::Session& session)
{
    for (auto it = session.parameters.cbegin(); it != session.parameters.cend(); ++it) {
        if (it.key().compare(QLatin1String("TRYB_WYSZUKIWANIA"), Qt::CaseInsensitive) == 0)
            return it.value().toString() == QLatin1String("T");
    }
    return false;
}

} // namespace

TfrmSl::TfrmSl(db::Session& session, QWidget* parent) : TfrmSl(session, parent, registryBinding(session)) {}

TfrmSl::TfrmSl(db::Session& session, QWidget* parent, Binding binding) : TfrmMoja(session, parent, binding)
{
    setWindowTitle(QStringLiteral("Kartoteka"));
    setOwnsTransactionWork(true);
    // Done in the constructor, so a derived registry can use grid(), the pages and the bars in its
    // own constructor.
    build();
}

void TfrmSl::build()
{
    auto* top = new QHBoxLayout;
    m_sbKar = new SearchBar(mainPanel());
    m_sbKar->setObjectName(QStringLiteral("sbKar"));
    m_ubKar = new UpdateBar(mainPanel());
    m_ubKar->setObjectName(QStringLiteral("ubKar"));
    m_nbKar = new NavigationBar(mainPanel());
    m_nbKar->setObjectName(QStringLiteral("nbKar"));
    top->addWidget(m_sbKar);
    top->addWidget(m_ubKar);
    top->addWidget(m_nbKar);
    top->addStretch(1);

    m_pcKar = new QTabWidget(mainPanel());
    m_pcKar->setObjectName(QStringLiteral("pcKar"));
    m_tsPrzegladanie = new QWidget;
    m_grKar = new DataGrid(m_tsPrzegladanie);
    m_grKar->setObjectName(QStringLiteral("grKar"));
    (new QVBoxLayout(m_tsPrzegladanie))->addWidget(m_grKar);
    m_tsDane = new QWidget;
    m_tsDane2 = new QWidget;
    m_tsKomentarz = new QWidget;
    m_ebKomentarz = new DbMemo(m_tsKomentarz);
    m_ebKomentarz->setObjectName(QStringLiteral("ebKomentarz"));
    (new QVBoxLayout(m_tsKomentarz))->addWidget(m_ebKomentarz);
    m_tsHistoria = new QWidget;
    auto* history = new QFormLayout(m_tsHistoria);
    m_ebTSAddDate = new DbLineEdit(m_tsHistoria);
    m_ebTSAddDate->setObjectName(QStringLiteral("ebTSAddDate"));
    m_ebTSChgDate = new DbLineEdit(m_tsHistoria);
    m_ebTSChgDate->setObjectName(QStringLiteral("ebTSChgDate"));
    m_ebOperator = new DbLineEdit(m_tsHistoria);
    m_ebOperator->setObjectName(QStringLiteral("ebOperator"));
    for (DbLineEdit* e : {m_ebTSAddDate, m_ebTSChgDate, m_ebOperator})
        e->setReadOnly(true);
    history->addRow(QStringLiteral("Wprowadzono"), m_ebTSAddDate);
    history->addRow(QStringLiteral("Zmiana"), m_ebTSChgDate);
    history->addRow(QStringLiteral("Operator"), m_ebOperator);
    m_pcKar->addTab(m_tsPrzegladanie, QStringLiteral("&Przeglądanie"));
    m_pcKar->addTab(m_tsDane, QStringLiteral("&Dane"));
    m_pcKar->addTab(m_tsDane2, QStringLiteral("Dane 2"));
    m_pcKar->addTab(m_tsKomentarz, QStringLiteral("Komentarz"));
    m_pcKar->addTab(m_tsHistoria, QStringLiteral("Historia"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("Szukaj:"), mainPanel()));
    m_incSearchKar = new QLineEdit(mainPanel());
    m_incSearchKar->setObjectName(QStringLiteral("incSearchKar"));
    bottom->addWidget(m_incSearchKar, 1);

    auto* layout = new QVBoxLayout(mainPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(top);
    layout->addWidget(m_pcKar, 1);
    layout->addLayout(bottom);

    m_sbKar->setStatusBar(statusBar());
    // The bars ask and report through the session's messages, like every box of the system.
    m_ubKar->setConfirmHandler([this](const QString& text) { return messages().confirmOk(text); });
    for (DataBar* bar : std::initializer_list<DataBar*>{m_sbKar, m_ubKar, m_nbKar})
        bar->setErrorHandler([this](const QString& text) { messages().error(text); });
    connect(m_sbKar, &SearchBar::aboutToAct, this, [this](SearchBar::Button b) {
        if (b == SearchBar::Search && m_turnsBeforeActions)
            turnTo(m_tsDane);
    });
    connect(m_sbKar, &SearchBar::acted, this, [this] { remember(); });
    connect(m_ubKar, &UpdateBar::aboutToAct, this, [this](UpdateBar::Button b) {
        // "&Dane" shows qrKar's fields: a bar serving another dataset of the registry stays.
        if ((b == UpdateBar::Edit || b == UpdateBar::Insert || b == UpdateBar::Delete) &&
            m_turnsBeforeActions && m_ubKar->dataset() == qrKar)
            turnTo(m_tsDane);
    });
    connect(m_ubKar, &UpdateBar::acted, this, [this](UpdateBar::Button b, db::Dataset::State before) {
        if ((b == UpdateBar::Post || b == UpdateBar::Cancel || b == UpdateBar::Refresh) &&
            before == db::Dataset::State::Search && qrKar && qrKar->isOpen()) {
            try {
                qrKar->first();
                qrKar->refresh();
            } catch (const db::DbError& e) {
                messages().error(QString::fromUtf8(e.what()));
            }
        }
        remember();
    });
    connect(m_grKar, &QAbstractItemView::doubleClicked, this, [this] { gridDoubleClicked(); });
    connect(m_incSearchKar, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = m_incSearchKar->cursorPosition();
            m_incSearchKar->setText(upper);
            m_incSearchKar->setCursorPosition(cursor);
        }
        if (!qrKar || !qrKar->isOpen() || qrKar->state() != db::Dataset::State::Browse || upper.isEmpty())
            return;
        const QString column = m_grKar->firstVisibleField();
        if (column.isEmpty())
            return;
        try {
            qrKar->locate(column, upper, db::Dataset::LocateMode::Prefix); // nearest row accepted
        } catch (const db::DbError& e) {
            messages().error(QString::fromUtf8(e.what()));
        }
    });
}

// Needs a non-null query, as its column count is read at once. The pointer is stored without
// taking ownership here.
void TfrmSl::setRegistry(db::Dataset* query)
{
    qrKar = query;
    m_sbKar->setDataset(query);
    m_ubKar->setDataset(query);
    m_nbKar->setDataset(query);
    m_grKar->setDataset(query);
    setGridDataset(m_grKar, query);
    // The columns are known once the query is open (a registry sets it up before): until then the
    // pages wait, and they are decided again after the first open.
    if (query->columnCount() > 0) {
        bindOptionalPages();
    } else {
        setPageShown(m_tsKomentarz, false);
        setPageShown(m_tsHistoria, false);
    }
}

// Called from setRegistry() when the columns are known and again after the first open, so it must
// bear being repeated.
void TfrmSl::bindOptionalPages()
{
    if (!qrKar || qrKar->columnCount() == 0)
        return;
    const bool comment = qrKar->hasColumn(QStringLiteral("KOMENTARZ"));
    if (comment)
        m_ebKomentarz->bind(qrKar, QStringLiteral("KOMENTARZ"));
    setPageShown(m_tsKomentarz, comment);
    // One column is enough to show the history page: with OPERATOR alone the page appears and the
    // two date edits stay unbound.
    const std::pair<DbLineEdit*, const char*> history[] = {
        {m_ebTSAddDate, "ADDDATE"}, {m_ebTSChgDate, "CHGDATE"}, {m_ebOperator, "OPERATOR"}};
    bool anyHistory = false;
    for (const auto& [edit, column] : history) {
        if (qrKar->hasColumn(QLatin1String(column))) {
            edit->bind(qrKar, QLatin1String(column));
            anyHistory = true;
        }
    }
    setPageShown(m_tsHistoria, anyHistory);
}

// A page hidden by the registry stays hidden whatever the columns say: after
// hidePage(m_tsKomentarz), a query with KOMENTARZ gives shown = true, but the set turns the result
// to false.
void TfrmSl::setPageShown(QWidget* page, bool shown)
{
    const int index = m_pcKar->indexOf(page);
    if (index >= 0)
        m_pcKar->setTabVisible(index, shown && !m_hiddenPages.contains(page));
}

// Has no effect before setRegistry(), because the prohibitions are stored on the dataset itself.
void TfrmSl::applyRights(const std::function<bool(int)>& hasRight, int insertRight, int editRight,
                         int deleteRight)
{
    if (!qrKar)
        return;
    qrKar->setPreventInsert(!hasRight(insertRight));
    qrKar->setPreventEdit(!hasRight(editRight));
    qrKar->setPreventDelete(!hasRight(deleteRight));
}

QWidget* TfrmSl::page(const QString& title) const
{
    for (int i = 0; i < m_pcKar->count(); ++i) {
        if (m_pcKar->tabText(i) == title)
            return m_pcKar->widget(i);
    }
    return nullptr;
}

// The page is also recorded in m_hiddenPages; without that, bindOptionalPages() could show it
// again at the first open.
void TfrmSl::hidePage(QWidget* page)
{
    m_hiddenPages.insert(page);
    const int index = m_pcKar->indexOf(page);
    if (index >= 0)
        m_pcKar->setTabVisible(index, false);
}

void TfrmSl::turnTo(QWidget* page)
{
    const int index = m_pcKar->indexOf(page);
    if (index >= 0)
        m_pcKar->setCurrentIndex(index);
}

void TfrmSl::remember()
{
    m_state = qrKar ? qrKar->state() : db::Dataset::State::Inactive;
}

void TfrmSl::firstShown()
{
    TfrmMoja::firstShown();
    if (!qrKar)
        return;
    try {
        // The key source is set before the open, so that the first rows read already follow the
        // caller's key.
        if (slownik && KeySource)
            qrKar->setKeySource(KeySource, KeyLinks, KeyDescLinks);
        if (!qrKar->isOpen())
            qrKar->open(); // follows the caller's key in picker mode
        bindOptionalPages();
        // Comes last because search needs the open dataset. A database error in an earlier step
        // skips it, and the screen stays in the state reached.
        if (opensInSearchMode()) {
            turnTo(m_tsDane);
            qrKar->enterSearch();
        }
    } catch (const db::DbError& e) {
        messages().error(QString::fromUtf8(e.what()));
    }
    remember();
}

bool TfrmSl::opensInSearchMode() const
{
    return searchModeOnShow(session());
}

// Looks through the first data page, then the second, and returns the first DbLineEdit linked to
// the column. Other kinds of controls are passed over, and nullptr means there is nothing to
// focus.
QWidget* TfrmSl::controlFor(const QString& column) const
{
    for (QWidget* page : {m_tsDane, m_tsDane2}) {
        const auto controls = page->findChildren<QWidget*>();
        for (QWidget* w : controls) {
            DataLink* link = nullptr;
            if (auto* e = qobject_cast<DbLineEdit*>(w))
                link = e->link();
            if (link && link->column().compare(column, Qt::CaseInsensitive) == 0)
                return w;
        }
    }
    return nullptr;
}

void TfrmSl::gridDoubleClicked()
{
    if (!qrKar || qrKar->state() != db::Dataset::State::Browse || qrKar->currentRow() < 0)
        return;
    // Edit is tried before the page turns, so a refused edit leaves the operator on the grid.
    if (!qrKar->edit())
        return;
    turnTo(m_tsDane);
    const QModelIndex current = m_grKar->currentIndex();
    // Without a valid grid index, column 0 decides which control gets the focus.
    if (QWidget* control = controlFor(m_grKar->fieldName(current.isValid() ? current.column() : 0)))
        control->setFocus();
}

// In picker mode the order is post, pick, commit, close, and a failure at any step leaves the
// screen open. Without a KeySource the base class handles OK.
void TfrmSl::ok()
{
    if (slownik && qrKar && KeySource) {
        if (!postDatasets())
            return;
        // With no current row, pick() is not called and the screen still commits and closes as
        // accepted.
        if (qrKar->currentRow() >= 0 && !qrKar->pick()) {
            messages().error(QStringLiteral("Nie można wpisać wybranej pozycji."));
            return;
        }
        // The caller's row stays in edit: commit the registry's work keeping the cursors open.
        try {
            transactionLink().commitRetaining();
        } catch (const db::DbError& e) {
            messages().error(QString::fromUtf8(e.what()));
            return;
        }
        done(QDialog::Accepted);
        return;
    }
    TfrmMoja::ok();
}

void TfrmSl::apply()
{
    // Here slownik alone decides, without KeySource. The retaining commit keeps the cursors open,
    // as the screen stays in use after Apply.
    if (slownik) {
        if (!postDatasets())
            return;
        try {
            transactionLink().commitRetaining();
        } catch (const db::DbError& e) {
            messages().error(QString::fromUtf8(e.what()));
        }
        return;
    }
    TfrmMoja::apply();
}

} // namespace stelmar::ui

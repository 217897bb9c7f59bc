/*
 * Builds a non-modal window with two tab pages, attached users and free SQL, and two buttons that
 * copy comments, all working on the session's trMain transaction. A statement typed on the SQL
 * page runs through runSql and stays uncommitted until the commit or rollback button ends the
 * transaction, while the two copies commit by themselves. Because the pages and buttons share one
 * transaction, a commit or rollback from one place also settles what another left pending.
 * Database errors are caught in each slot and shown as messages, so a failed call leaves the
 * window open and usable.
 */
#include "ui/app/tfrmsysadm.h"

#include "core/app/messages.h"
#include "db/app/session.h"
#include "db/app/sysadm.h"
#include "db/app/transactionlink.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"
#include "ui/data/datasetmodel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

// A free function because the base class needs the binding before any member of the window exists.
// Only the transaction is set, as a pointer into the session, so the session has to outlive the
// window.
TfrmMoja::Binding onTrMain(db::Session& session)
{
    TfrmMoja::Binding b;
    b.transaction = &session.trMain();
    return b;
}

// Auto-default is switched off because in a dialog Enter would otherwise press such a button, and
// here that could run or commit SQL.
QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// A read-only grid that selects whole rows. The row height follows the font: a font 16 pixels high
// gives rows of 22.
QTableWidget* grid(const char* name, QWidget* parent)
{
    auto* t = new QTableWidget(parent);
    t->setObjectName(QLatin1String(name));
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->hide();
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + 6);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

} // namespace

TfrmSysAdm::TfrmSysAdm(db::Session& session, QWidget* parent) : TfrmMoja(session, parent, onTrMain(session))
{
    setObjectName(QStringLiteral("frmSysAdm"));
    setWindowTitle(QStringLiteral("System Administrator"));
    setOwnsTransactionWork(true);
    setModal(false);
    applyButton()->hide();

    m_pages = new QTabWidget(mainPanel());
    m_pages->setObjectName(QStringLiteral("pcSysAdm"));

    // Created without a parent; addTab hands the page to the tab widget, which then owns it.
    auto* users = new QWidget;
    m_twUzytkownicy = grid("twUzytkownicy", users);
    auto* usersLayout = new QVBoxLayout(users);
    usersLayout->addWidget(m_twUzytkownicy, 1);
    auto* refresh = button(QStringLiteral("Odśwież"), "btnOdswiez", users);
    usersLayout->addWidget(refresh, 0, Qt::AlignLeft);
    m_pages->addTab(users, QStringLiteral("&Użytkownicy"));

    auto* sql = new QWidget;
    m_ebSql = new QPlainTextEdit(sql);
    m_ebSql->setObjectName(QStringLiteral("ebSql"));
    m_ebSql->setPlaceholderText(QStringLiteral("Polecenie SQL (Ctrl+Enter wykonuje)"));
    m_ebSql->setFont(QFont(QStringLiteral("monospace")));
    m_twWynik = grid("twWynik", sql);
    m_lblWynik = new QLabel(sql);
    m_lblWynik->setObjectName(QStringLiteral("lblWynik"));
    auto* run = button(QStringLiteral("&Wykonaj"), "btnWykonaj", sql);
    auto* commit = button(QStringLiteral("&Zatwierdź"), "btnZatwierdz", sql);
    auto* rollback = button(QStringLiteral("W&ycofaj"), "btnWycofaj", sql);
    auto* sqlButtons = new QHBoxLayout;
    sqlButtons->addWidget(run);
    sqlButtons->addWidget(commit);
    sqlButtons->addWidget(rollback);
    sqlButtons->addWidget(m_lblWynik, 1);
    auto* sqlLayout = new QVBoxLayout(sql);
    sqlLayout->addWidget(m_ebSql, 1);
    sqlLayout->addLayout(sqlButtons);
    sqlLayout->addWidget(m_twWynik, 2);
    m_pages->addTab(sql, QStringLiteral("&SQL"));

    // These two sit on the main panel below the tabs, so they stay reachable from either page.
    auto* comments = new QHBoxLayout;
    auto* contracts = button(QStringLiteral("Podm.komenrarz umowy"), "btnKomentarzUmowy", mainPanel());
    auto* contractors =
        button(QStringLiteral("Podmiana komentarz kontrah"), "btnKomentarzKontrah", mainPanel());
    comments->addWidget(contracts);
    comments->addWidget(contractors);
    comments->addStretch(1);

    auto* layout = new QVBoxLayout(mainPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages, 1);
    layout->addLayout(comments);

    connect(refresh, &QPushButton::clicked, this, &TfrmSysAdm::refreshUsers);
    connect(run, &QPushButton::clicked, this, &TfrmSysAdm::runSql);
    connect(commit, &QPushButton::clicked, this, &TfrmSysAdm::commitSql);
    connect(rollback, &QPushButton::clicked, this, &TfrmSysAdm::rollbackSql);
    connect(contracts, &QPushButton::clicked, this, &TfrmSysAdm::copyContractComments);
    connect(contractors, &QPushButton::clicked, this, &TfrmSysAdm::copyContractorComments);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), m_ebSql);
    // Limits Ctrl+Enter to the moments when the SQL editor itself has the focus; the default
    // context would let it run the statement from anywhere in the window.
    shortcut->setContext(Qt::WidgetShortcut);
    connect(shortcut, &QShortcut::activated, this, &TfrmSysAdm::runSql);

    resize(900, 600);
    // Comes last because it fills the users grid and writes to the status bar, so the widgets must
    // exist by then.
    refreshUsers();
}

// Both conditions must hold, and the login is compared with case taken into account. The
// constructor does not ask this, so it has to be asked before the window is created.
bool TfrmSysAdm::isAllowed(const db::Session& session)
{
    return session.oper.login == QLatin1String("KWIRO") && session.oper.level == 0;
}

void TfrmSysAdm::refreshUsers()
{
    // Read completely before the grid is touched, so a failed query leaves the previous list on
    // screen.
    QList<db::AttachedUser> users;
    try {
        users = db::attachedUsers(transaction());
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return;
    }
    // clear() drops the header texts as well but keeps the dimensions. The column count has to
    // precede the labels, since labels are only applied to existing columns, and the row count has
    // to precede setItem.
    m_twUzytkownicy->clear();
    m_twUzytkownicy->setColumnCount(5);
    m_twUzytkownicy->setHorizontalHeaderLabels({QStringLiteral("Nr"), QStringLiteral("Użytkownik"),
                                                QStringLiteral("Adres"), QStringLiteral("Program"),
                                                QStringLiteral("Połączony od")});
    m_twUzytkownicy->setRowCount(int(users.size()));
    for (int r = 0; r < users.size(); ++r) {
        const db::AttachedUser& u = users[r];
        // The order must match the header labels above. An attachment without an address is shown
        // as "(lokalnie)".
        const QStringList cells = {QString::number(u.id), u.user,
                                   u.address.isEmpty() ? QStringLiteral("(lokalnie)") : u.address, u.process,
                                   u.since};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (u.current) {
                QFont f = item->font();
                f.setBold(true); // this window's own attachment
                item->setFont(f);
            }
            m_twUzytkownicy->setItem(r, c, item);
        }
    }
    m_twUzytkownicy->resizeColumnsToContents();
    statusBar()->showMessage(QStringLiteral("Podłączonych użytkowników: %1").arg(users.size()));
}

// Returns false for an empty editor and for a failed statement, true otherwise. After a failure
// the grid keeps the rows of the previous result and only the label changes to "Błąd".
bool TfrmSysAdm::runSql()
{
    const QString sql = m_ebSql->toPlainText().trimmed();
    if (sql.isEmpty())
        return false;
    db::SqlResult result;
    try {
        // The db:: prefix is needed: a plain runSql would name this method. Nothing is committed
        // here, so changes wait in the transaction for commitSql or rollbackSql.
        result = db::runSql(transaction(), sql);
    } catch (const db::DbError& e) {
        m_lblWynik->setText(QStringLiteral("Błąd"));
        messages().error(e.message());
        return false;
    }
    m_twWynik->clear();
    // Decided by whether the statement yields a result set, not by the number of rows: a query
    // that finds nothing still shows its column titles and "Wierszy: 0".
    if (result.hasRows) {
        m_twWynik->setColumnCount(int(result.titles.size()));
        m_twWynik->setHorizontalHeaderLabels(result.titles);
        m_twWynik->setRowCount(int(result.rows.size()));
        for (int r = 0; r < result.rows.size(); ++r)
            for (int c = 0; c < result.rows[r].size(); ++c) {
                const QVariant& v = result.rows[r][c];
                auto* item = new QTableWidgetItem(DatasetModel::displayText(v, {}));
                // Everything that is not text, such as numbers and dates, is aligned right; nulls
                // keep the default alignment.
                if (v.metaType() != QMetaType::fromType<QString>() && !v.isNull())
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                m_twWynik->setItem(r, c, item);
            }
        m_twWynik->resizeColumnsToContents();
        // With a truncated result of 1000 rows the label reads "Pierwsze 1000 wierszy", so the
        // count is not mistaken for the total.
        m_lblWynik->setText(result.truncated ? QStringLiteral("Pierwsze %1 wierszy").arg(result.rows.size())
                                             : QStringLiteral("Wierszy: %1").arg(result.rows.size()));
    } else {
        // clear() alone would leave an empty grid with the size of the last query.
        m_twWynik->setRowCount(0);
        m_twWynik->setColumnCount(0);
        m_lblWynik->setText(
            QStringLiteral("Zmienionych wierszy: %1 (niezatwierdzone)").arg(result.rowsAffected));
    }
    return true;
}

// The label changes only after the commit has succeeded; on an error it keeps the text of the last
// statement.
void TfrmSysAdm::commitSql()
{
    try {
        transactionLink().commit();
        m_lblWynik->setText(QStringLiteral("Zatwierdzono"));
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
}

void TfrmSysAdm::rollbackSql()
{
    try {
        transactionLink().rollback();
        m_lblWynik->setText(QStringLiteral("Wycofano"));
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
}

// The count is taken first but reported only after the commit succeeds. The commit covers the
// whole transaction, including statements still pending from the SQL page.
void TfrmSysAdm::copyContractComments()
{
    try {
        const int rows = db::copyContractComments(transaction());
        transactionLink().commit();
        messages().information(QStringLiteral("Skopiowano komentarze umów: %1").arg(rows));
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
}

// Follows the same order as copyContractComments: copy, commit, then report, with the same effect
// on pending SQL.
void TfrmSysAdm::copyContractorComments()
{
    try {
        const int rows = db::copyContractorComments(transaction());
        transactionLink().commit();
        messages().information(QStringLiteral("Skopiowano komentarze kontrahentów: %1").arg(rows));
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
}

} // namespace stelmar::ui

/*
 * Keeps the register of system operators: the row itself through bound fields, plus the rights and
 * warehouses granted to each operator, held in pairs of list widgets. The lists are not bound to
 * the dataset; m_listsOperKey says whose they are and m_listsDirty whether they were changed by
 * hand. A change of row runs operatorChanged(), which writes the previous operator's lists and
 * loads the new ones. Changing the tab, OK, Apply, Cancel and closing go through storeLists(),
 * which posts an open row before writing the lists. m_filling holds off the row and tab handlers
 * while lists are loaded.
 */
#include "ui/app/tfrmkaropern.h"

#include "core/app/messages.h"
#include "core/app/passwordrule.h"
#include "db/app/operators.h"
#include "db/app/rights.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"
#include "ui/base/passwordedit.h"
#include "ui/data/datagrid.h"
#include "ui/data/datasetmodel.h"
#include "ui/data/dbcontrols.h"
#include "ui/employees/badgeinput.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

const QString kAlreadyGranted = QStringLiteral("Prawo już zostało nadane!");

// Entries are matched by the key in Qt::UserRole, not by their text, so two entries with the same
// name stay distinct. Returns null when the key is absent.
QListWidgetItem* findKey(const QListWidget* list, int key)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->data(Qt::UserRole).toInt() == key)
            return list->item(i);
    }
    return nullptr;
}

// The name is lower-cased for display only; the key stored with the item is what later gets
// compared and written.
void addEntry(QListWidget* list, const db::ListEntry& e)
{
    auto* item = new QListWidgetItem(e.name.toLower());
    item->setData(Qt::UserRole, e.key);
    list->addItem(item);
}

QList<int> keysOf(const QListWidget* list)
{
    QList<int> keys;
    for (int i = 0; i < list->count(); ++i)
        keys.append(list->item(i)->data(Qt::UserRole).toInt());
    return keys;
}

} // namespace

TfrmKarOperN::TfrmKarOperN(db::Session& session, QWidget* parent) : TfrmSl(session, parent)
{
    setObjectName(QStringLiteral("frmKarOperN"));
    setWindowTitle(QStringLiteral("Operatorzy systemu"));
    setWindowIcon(QIcon::fromTheme(QStringLiteral("system-users")));
    db::Dataset* qrOper = db::createOperatorDataset(transaction(), this);
    qrOper->setOrderingLinks({QStringLiteral("NAZWISKO=ITEM=1"), QStringLiteral("LOGIN=ITEM=2")});
    setRegistry(qrOper);

    DatasetModel* model = grid()->datasetModel();
    model->setColumns({QStringLiteral("LOGIN"), QStringLiteral("NAZWISKO"), QStringLiteral("IMIE"),
                       QStringLiteral("AKTYWNY"), QStringLiteral("POZIOM"), QStringLiteral("NR_UPRAWNIEN")});
    model->setTitles({QStringLiteral("Login"), QStringLiteral("Nazwisko"), QStringLiteral("Imię"),
                      QStringLiteral("Aktywny"), QStringLiteral("Poziom"),
                      QStringLiteral("Numer uprawnień")});
    model->setCheckBox(QStringLiteral("AKTYWNY"));

    buildDataPage();
    hidePage(dataPage2());
    m_tsPrawa = buildListPage(QStringLiteral("Dostępne prawa"), QStringLiteral("Nadane prawa"), &m_lsPrawa,
                              &m_lsNadane, "lsPrawa", "lsNadane");
    m_tsPodmagazyny =
        buildListPage(QStringLiteral("Dostępne  magazyny"), QStringLiteral("Przyznane magazyny"), &m_lsMag,
                      &m_lsMagNadane, "lsMag", "lsMagNadane");
    auto* defaultRow = new QHBoxLayout;
    defaultRow->addWidget(new QLabel(QStringLiteral("Magazyn domyślny:"), m_tsPodmagazyny));
    m_cbMagDomyslny = new QComboBox(m_tsPodmagazyny);
    m_cbMagDomyslny->setObjectName(QStringLiteral("cbMagDomyslny"));
    m_cbMagDomyslny->setMinimumWidth(220);
    defaultRow->addWidget(m_cbMagDomyslny);
    defaultRow->addStretch(1);
    // The cast relies on buildListPage() giving its page a QVBoxLayout; a different layout there
    // would break this line.
    static_cast<QVBoxLayout*>(m_tsPodmagazyny->layout())->addLayout(defaultRow);
    // activated fires only on the operator's own choice, so setting the index from fillLists() or
    // rebuildDefaultCombo() does not mark the lists as changed.
    connect(m_cbMagDomyslny, &QComboBox::activated, this, [this] { m_listsDirty = true; });

    const int dataIndex = pages()->indexOf(dataPage());
    pages()->insertTab(dataIndex + 1, m_tsPrawa, QStringLiteral("Prawa"));
    pages()->insertTab(dataIndex + 2, m_tsPodmagazyny, QStringLiteral("Podmagazyny"));
    connect(pages(), &QTabWidget::currentChanged, this, [this] {
        // Leaving or entering any tab writes pending list changes; the result is ignored, so a
        // failed write shows its message but does not hold the tab back.
        if (!m_filling)
            storeLists();
    });

    // The register's own reader: the serial one is opened when the register is shown; the
    // touch-memory one is polled only while the wait dialog is open, looked at every second.
    m_reader = new BadgeInput(session, this);
    m_reader->setPickUpInterval(1000);

    // One move can raise more than one of these signals. operatorChanged() compares keys, so a
    // repeat for the same operator does nothing.
    connect(qrOper, &db::Dataset::currentRowChanged, this, &TfrmKarOperN::operatorChanged);
    connect(qrOper, &db::Dataset::rowsReset, this, &TfrmKarOperN::operatorChanged);
    connect(qrOper, &db::Dataset::stateChanged, this, [this](db::Dataset::State state) {
        // A new row and a return to Browse, such as after an insert is given up, can put another
        // operator's key under the cursor. Entering Edit keeps the same row and needs no reload.
        if (state == db::Dataset::State::Insert || state == db::Dataset::State::Browse)
            operatorChanged();
    });
    resize(760, 540);
}

void TfrmKarOperN::buildDataPage()
{
    QWidget* page = dataPage();
    auto* form = new QFormLayout(page);
    // Builds one bound field and its form row, and returns the edit so that the caller can add a
    // limit or a hint.
    auto line = [&](const char* name, const char* column, const QString& caption) {
        auto* e = new DbLineEdit(page);
        e->setObjectName(QLatin1String(name));
        e->bind(qrKar, QLatin1String(column));
        form->addRow(caption, e);
        return e;
    };
    line("ebLogin", "LOGIN", QStringLiteral("&Login  "))->setMaxLength(10);
    line("ebNazwisko", "NAZWISKO", QStringLiteral("&Nazwisko  "));
    line("ebImie", "IMIE", QStringLiteral("&Imię  "));
    line("ebPoziom", "POZIOM", QStringLiteral("&Poziom uprawnień  "));
    auto* cbAktywny = new DbCheckBox(QStringLiteral("&Aktywny"), page);
    cbAktywny->setObjectName(QStringLiteral("cbAktywny"));
    cbAktywny->bind(qrKar, QStringLiteral("AKTYWNY"));
    form->addRow(QString(), cbAktywny);
    line("ebNrUprawnien", "NR_UPRAWNIEN", QStringLiteral("N&umer uprawnień  "))
        ->setToolTip(QStringLiteral("Numer uprawnień do badań i przeglądów technicznych"));

    auto* badgeRow = new QHBoxLayout;
    auto* ebKarta = new DbLineEdit(page);
    ebKarta->setObjectName(QStringLiteral("ebKarta"));
    ebKarta->bind(qrKar, QStringLiteral("KARTA_MAGN"));
    // The code cannot be typed in; in this form it changes only through readBadge(), which writes
    // to the dataset.
    ebKarta->link()->setReadOnly(true);
    badgeRow->addWidget(ebKarta, 1);
    m_btnKarta = new QPushButton(QStringLiteral("wprowadź kod"), page);
    m_btnKarta->setObjectName(QStringLiteral("btnKarta"));
    // Without this, Enter in one of the dialog's fields could press the button.
    m_btnKarta->setAutoDefault(false);
    // The button works only when the AUTORYZACJA parameter is exactly T after trimming; an empty
    // value or any other text leaves it disabled.
    m_btnKarta->setEnabled(session().parameter(QStringLiteral("AUTORYZACJA")).toString().trimmed() ==
                           QLatin1String("T"));
    m_btnKarta->setToolTip(QStringLiteral("Odczytaj kartę operatora czytnikiem identyfikatorów"));
    connect(m_btnKarta, &QPushButton::clicked, this, &TfrmKarOperN::readBadge);
    badgeRow->addWidget(m_btnKarta);
    form->addRow(QStringLiteral("Karta magnetyczna  "), badgeRow);

    m_btnHaslo = new QPushButton(QIcon::fromTheme(QStringLiteral("dialog-password")),
                                 QStringLiteral("Ustaw &hasło..."), page);
    m_btnHaslo->setObjectName(QStringLiteral("btnHaslo"));
    m_btnHaslo->setAutoDefault(false);
    m_btnHaslo->setToolTip(QStringLiteral("Hasło, którym operator będzie się logował"));
    connect(m_btnHaslo, &QPushButton::clicked, this, &TfrmKarOperN::askPassword);
    form->addRow(QStringLiteral("Hasło  "), m_btnHaslo);
}

// Builds one tab with an available and a granted list, and four buttons between them. The lists go
// back through the two pointers, which the caller keeps as members so that the move methods can
// tell which pair they work on.
QWidget* TfrmKarOperN::buildListPage(const QString& availableTitle, const QString& grantedTitle,
                                     QListWidget** available, QListWidget** granted,
                                     const char* availableName, const char* grantedName)
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    auto* a = new QListWidget(page);
    a->setObjectName(QLatin1String(availableName));
    auto* g = new QListWidget(page);
    g->setObjectName(QLatin1String(grantedName));
    for (QListWidget* list : {a, g}) {
        // Sorted lists choose the position of an added item themselves, so no code may rely on the
        // row where an item was inserted.
        list->setSortingEnabled(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    grid->addWidget(new QLabel(availableTitle, page), 0, 0);
    grid->addWidget(new QLabel(grantedTitle, page), 0, 2);
    grid->addWidget(a, 1, 0);
    grid->addWidget(g, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    // One row per button: its caption, icon and hint, the direction, and whether it moves the
    // selected entry or all of them.
    struct Move
    {
        const char* text;
        const char* icon;
        const char* hint;
        bool toGranted;
        bool all;
    };
    const Move moves[] = {{">", "go-next", "Przenieś zaznaczoną pozycję", true, false},
                          {">>", "go-last", "Przenieś wszystkie pozycje", true, true},
                          {"<", "go-previous", "Przenieś zaznaczoną pozycję z powrotem", false, false},
                          {"<<", "go-first", "Przenieś wszystkie pozycje z powrotem", false, true}};
    for (const Move& m : moves) {
        auto* b = new QPushButton(QString::fromLatin1(m.text), page);
        // The name is derived from the available list for both directions: lsPrawa gives
        // btnlsPrawaDodaj, btnlsPrawaDodajWszystkie, btnlsPrawaUsun and btnlsPrawaUsunWszystkie.
        b->setObjectName(QStringLiteral("btn%1%2%3")
                             .arg(QLatin1String(availableName))
                             .arg(m.toGranted ? QStringLiteral("Dodaj") : QStringLiteral("Usun"))
                             .arg(m.all ? QStringLiteral("Wszystkie") : QString()));
        b->setToolTip(QString::fromUtf8(m.hint));
        b->setAutoDefault(false);
        b->setFixedWidth(48);
        buttons->addWidget(b);
        QListWidget* from = m.toGranted ? a : g;
        QListWidget* to = m.toGranted ? g : a;
        const bool all = m.all;
        // Captured by value, because the loop's variables are gone by the time the button is
        // clicked.
        connect(b, &QPushButton::clicked, this, [this, from, to, all] {
            if (all)
                moveAll(from, to);
            else
                moveSelected(from, to);
        });
    }
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1);
    layout->addLayout(grid, 1);
    connect(a, &QListWidget::itemDoubleClicked, this, [this, a, g](QListWidgetItem* item) {
        // moveSelected() works on the current item, so the double-clicked one is made current
        // first.
        a->setCurrentItem(item);
        moveSelected(a, g);
    });
    connect(g, &QListWidget::itemDoubleClicked, this, [this, a, g](QListWidgetItem* item) {
        g->setCurrentItem(item);
        moveSelected(g, a);
    });
    *available = a;
    *granted = g;
    return page;
}

// Moves the current entry between the two lists of a pair and marks the lists as changed. With
// nothing selected it does nothing, and a key already in the target stays where it is with a
// warning.
void TfrmKarOperN::moveSelected(QListWidget* from, QListWidget* to)
{
    QListWidgetItem* item = from->currentItem();
    if (!item)
        return;
    if (findKey(to, item->data(Qt::UserRole).toInt())) {
        messages().warning(kAlreadyGranted);
        return;
    }
    const int row = from->row(item);
    // takeItem() hands the item over without deleting it, so the pointer stays valid and can be
    // selected in its new place, wherever sorting put it.
    to->addItem(from->takeItem(row));
    to->setCurrentItem(item);
    m_listsDirty = true;
    // Only granted warehouses can be the default one, so a move in either direction changes what
    // the combo may offer.
    if (from == m_lsMag || from == m_lsMagNadane)
        rebuildDefaultCombo();
}

void TfrmKarOperN::moveAll(QListWidget* from, QListWidget* to)
{
    bool duplicate = false;
    // Runs from the end because takeItem() shifts the rows after the taken one. Going upwards with
    // three entries, taking row 0 would turn row 1 into row 0 and skip it.
    for (int i = from->count() - 1; i >= 0; --i) {
        // Granting "all" never grants a restricting right: it is moved on its own when meant.
        if (to == m_lsNadane && db::isRestrictingRight(from->item(i)->data(Qt::UserRole).toInt()))
            continue;
        if (findKey(to, from->item(i)->data(Qt::UserRole).toInt())) {
            // Only noted here, so that several duplicates give one warning after the loop instead
            // of one each.
            duplicate = true;
            continue;
        }
        to->addItem(from->takeItem(i));
        m_listsDirty = true;
    }
    if (duplicate)
        messages().warning(kAlreadyGranted);
    if (from == m_lsMag || from == m_lsMagNadane)
        rebuildDefaultCombo();
}

// Refills the combo from the granted warehouses and keeps the earlier choice by its key. If that
// warehouse is no longer granted, nothing is selected.
void TfrmKarOperN::rebuildDefaultCombo()
{
    const QVariant selected = m_cbMagDomyslny->currentData();
    const QSignalBlocker block(m_cbMagDomyslny);
    m_cbMagDomyslny->clear();
    int index = -1;
    for (int i = 0; i < m_lsMagNadane->count(); ++i) {
        const QListWidgetItem* item = m_lsMagNadane->item(i);
        m_cbMagDomyslny->addItem(item->text(), item->data(Qt::UserRole));
        // The combo is filled in the list's order and does not sort, so the list row is also the
        // combo index.
        if (selected.isValid() && item->data(Qt::UserRole) == selected)
            index = i;
    }
    m_cbMagDomyslny->setCurrentIndex(index);
}

// Returns 0 when there is no open dataset or no current row; the callers treat 0 as no operator.
int TfrmKarOperN::shownOperator() const
{
    if (!qrKar || !qrKar->isOpen() || qrKar->currentRow() < 0)
        return 0;
    return qrKar->value(QStringLiteral("OPER_PK")).toInt();
}

// Switches the lists to the operator now under the cursor. Changes still pending for the previous
// one are written under m_listsOperKey, because the dataset already stands on another row.
void TfrmKarOperN::operatorChanged()
{
    if (m_filling)
        return;
    const int key = shownOperator();
    // This also protects unsaved lists: when storeLists() posts the row, the dataset returns to
    // Browse and calls back here, and a reload for the same key would wipe the changes about to be
    // written. Key 0 goes on, so that the lists are emptied.
    if (key == m_listsOperKey && key != 0)
        return;
    if (m_listsDirty && m_listsOperKey != 0) {
        // The lists of the operator shown before: kept unless his row was a new one given up.
        try {
            if (db::operatorExists(transaction(), m_listsOperKey)) {
                db::storeRights(transaction(), m_listsOperKey, keysOf(m_lsNadane));
                db::storeWarehouses(transaction(), m_listsOperKey, keysOf(m_lsMagNadane),
                                    m_cbMagDomyslny->currentData().toInt());
            }
        } catch (const db::DbError& e) {
            messages().error(e.message());
        }
    }
    m_listsOperKey = key;
    fillLists();
}

// Loads both pairs of lists for m_listsOperKey and resets the changed mark. With key 0 they just
// stay empty.
void TfrmKarOperN::fillLists()
{
    m_filling = true;
    m_listsDirty = false;
    for (QListWidget* list : {m_lsPrawa, m_lsNadane, m_lsMag, m_lsMagNadane})
        list->clear();
    m_cbMagDomyslny->clear();
    if (m_listsOperKey != 0) {
        try {
            db::Transaction& tr = transaction();
            const QList<db::ListEntry> granted = db::grantedRights(tr, m_listsOperKey);
            for (const db::ListEntry& e : granted)
                addEntry(m_lsNadane, e);
            // The granted entries are loaded first, so that the available list can leave them out
            // and no key appears on both sides.
            for (const db::ListEntry& e : db::allRights(tr))
                if (!findKey(m_lsNadane, e.key))
                    addEntry(m_lsPrawa, e);
            int defaultKey = 0;
            for (const db::ListEntry& e : db::grantedWarehouses(tr, m_listsOperKey)) {
                addEntry(m_lsMagNadane, e);
                // If several warehouses are marked as default, the first one returned wins.
                if (e.isDefault && defaultKey == 0)
                    defaultKey = e.key;
            }
            for (const db::ListEntry& e : db::activeWarehouses(tr))
                if (!findKey(m_lsMagNadane, e.key))
                    addEntry(m_lsMag, e);
            rebuildDefaultCombo();
            // rebuildDefaultCombo() finds no earlier choice after the clear above, so the stored
            // default is set here. When no match is found, findData() gives -1 and the combo shows
            // no selection.
            m_cbMagDomyslny->setCurrentIndex(m_cbMagDomyslny->findData(defaultKey));
        } catch (const db::DbError& e) {
            messages().error(e.message());
        }
    }
    // Reached after a database error too, since the handler above does not return; otherwise the
    // row and tab handlers would stay switched off.
    m_filling = false;
}

// Returns true when the lists are stored or there was nothing to store, and false after showing an
// error. On failure m_listsDirty stays set, so the next call tries again.
bool TfrmKarOperN::storeLists()
{
    if (!m_listsDirty || m_listsOperKey == 0)
        return true;
    const auto state = qrKar->state();
    // The operator's row goes first: a new operator has to be posted before rights and warehouses
    // are written for his key.
    if ((state == db::Dataset::State::Insert || state == db::Dataset::State::Edit) && !qrKar->post()) {
        messages().error(qrKar->lastErrorText());
        return false;
    }
    try {
        db::storeRights(transaction(), m_listsOperKey, keysOf(m_lsNadane));
        // With no default chosen currentData() is invalid and toInt() passes 0.
        db::storeWarehouses(transaction(), m_listsOperKey, keysOf(m_lsMagNadane),
                            m_cbMagDomyslny->currentData().toInt());
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
    m_listsDirty = false;
    return true;
}

// Checks the pair, then the password rule, then that an operator is selected, and only then
// touches the database. A refused password therefore leaves an open row unposted.
bool TfrmKarOperN::setPassword(const QString& password, const QString& repeated)
{
    const QString caption = QStringLiteral("Złe hasło");
    if (password != repeated) {
        messages().error(QStringLiteral("Podane nowe hasła nie są identyczne"), caption);
        return false;
    }
    // An empty text from passwordRuleError() means the password is accepted; otherwise the text is
    // the message to show.
    if (const QString rule = passwordRuleError(password); !rule.isEmpty()) {
        messages().error(rule, caption);
        return false;
    }
    if (!qrKar || qrKar->currentRow() < 0) {
        messages().error(QStringLiteral("Wybierz operatora."));
        return false;
    }
    const auto state = qrKar->state();
    // The password is written by a separate call under the operator's key, so a row still being
    // inserted or edited is posted before it.
    if ((state == db::Dataset::State::Insert || state == db::Dataset::State::Edit) && !qrKar->post()) {
        messages().error(qrKar->lastErrorText());
        return false;
    }
    try {
        db::setOperatorPassword(transaction(), shownOperator(), password);
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
    return true;
}

void TfrmKarOperN::askPassword()
{
    QDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("Hasło operatora"));
    auto* form = new QFormLayout(&dialog);
    auto* ebNowe1 = new QLineEdit(&dialog);
    ebNowe1->setObjectName(QStringLiteral("ebNowe1"));
    makePasswordEdit(ebNowe1);
    auto* ebNowe2 = new QLineEdit(&dialog);
    ebNowe2->setObjectName(QStringLiteral("ebNowe2"));
    makePasswordEdit(ebNowe2);
    form->addRow(QStringLiteral("Nowe Hasło  "), ebNowe1);
    form->addRow(QStringLiteral("Powtórz nowe hasło  "), ebNowe2);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Anuluj"));
    form->addRow(box);
    // The dialog closes only when setPassword() succeeds; after an error it stays open with both
    // entries for correction. Capturing the locals by reference works because exec() does not
    // return before the dialog is closed.
    connect(box, &QDialogButtonBox::accepted, &dialog, [&] {
        if (setPassword(ebNowe1->text(), ebNowe2->text()))
            dialog.accept();
    });
    connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    dialog.exec();
}

void TfrmKarOperN::firstShown()
{
    TfrmSl::firstShown();
    // Other kinds are not started here; for them reading is left to waitForBadge().
    if (m_reader->kind() == BadgeInput::Kind::Serial)
        m_reader->start();
}

// Reads a badge into KARTA_MAGN of the current row. Only an operator of level 0 may do it, and the
// value is left in the open row to be posted or given up with the rest of it.
void TfrmKarOperN::readBadge()
{
    if (session().oper.level != 0) {
        messages().warning(QStringLiteral("Operator nie ma uprawnień administratora."));
        return;
    }
    if (!qrKar || !qrKar->isOpen() || qrKar->currentRow() < 0)
        return;
    const std::optional<QString> code = m_reader->waitForBadge(this);
    // Without a code the other kinds leave the row alone. With a touch-memory reader the method
    // goes on, and the missing code empties the field below.
    if (!code && m_reader->kind() != BadgeInput::Kind::TouchMemory)
        return;
    const auto state = qrKar->state();
    // A row already being inserted or edited takes the value as it is; in other states edit() must
    // succeed first.
    if (state != db::Dataset::State::Insert && state != db::Dataset::State::Edit && !qrKar->edit()) {
        messages().error(qrKar->lastErrorText());
        return;
    }
    qrKar->setValue(QStringLiteral("KARTA_MAGN"), code ? *code : QString());
}

void TfrmKarOperN::ok()
{
    // A failed write has already shown its error. Returning here keeps the form open with the
    // changed lists.
    if (!storeLists())
        return;
    TfrmSl::ok();
}

void TfrmKarOperN::apply()
{
    // As in ok(), the base class goes on only after the lists are stored.
    if (!storeLists())
        return;
    TfrmSl::apply();
}

void TfrmKarOperN::cancel()
{
    // Changed lists are written first, so that Cancel asks before throwing them away.
    storeLists();
    // Called whether or not the lists could be written, so a database error does not block Cancel.
    TfrmSl::cancel();
}

void TfrmKarOperN::closeEvent(QCloseEvent* event)
{
    // Once isClosing() is true the lists are not written again; the event goes to the base class
    // in both cases.
    if (!isClosing())
        storeLists();
    TfrmSl::closeEvent(event);
}

} // namespace stelmar::ui

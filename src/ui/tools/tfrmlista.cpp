/*
 * Edits tool lists on three nested levels: a list, its headings, and the tools under a heading.
 * One set of bars serves the pages: a page change goes through pageChanged, which first stores the
 * pending outer rows and then points the bars at the dataset of the new page. Tool rows are filled
 * from a picker, and posting one leads to a quantity check. The datasets, the picker and the
 * printout share the session's trMain transaction; ok stores the levels from the outside in,
 * commits unless slownik() is set, and prints the current list before closing.
 */
#include "ui/tools/tfrmlista.h"

#include "core/app/messages.h"
#include "db/app/session.h"
#include "db/firebird/dberror.h"
#include "db/tools/toollists.h"
#include "print/reportrenderer.h"
#include "print/tools/toolprints.h"
#include "ui/base/tdictionary.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/data/dbcontrols.h"
#include "ui/tools/toollines.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace stelmar::ui {

namespace {

template <class Edit>
Edit* boundEdit(db::Dataset* ds, const QString& column, const QString& name, QWidget* parent)
{
    auto* edit = new Edit(parent);
    edit->setObjectName(name);
    edit->bind(ds, column);
    return edit;
}

} // namespace

// The order matters here: the datasets must exist before the page builders bind fields to them,
// and the page signal is connected after the pages are added, so pageChanged cannot run on
// half-built members.
TfrmLista::TfrmLista(db::Session& session, QWidget* parent) : TfrmFormatkaKar(session, parent)
{
    setObjectName(QStringLiteral("frmLista"));
    setWindowTitle(QStringLiteral("Lista narzędziowa"));
    resize(760, 560);

    db::Transaction& tr = session.trMain().transaction();
    const auto datasets = db::tools::createToolListDatasets(tr, this);
    m_qrLista = datasets.qrLista;
    m_qrListaP = datasets.qrListaP;
    m_qrListaPP = datasets.qrListaPP;
    m_qrNarz = db::tools::createToolPickerDataset(tr, this);

    m_dictNarze4 = new TDictionary(session, this, QStringLiteral("dictNarze4"));
    m_dictNarze4->DataSource = m_qrNarz;
    m_dictNarze4->Distription = QStringLiteral("Słownik narzędzi ");
    m_dictNarze4->StylXP = session.parameterOn(QStringLiteral("STYL_XP"));

    // The bars, "Drukuj" with them, beside the page tabs.
    auto* strip = new QWidget;
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 0, 0, 0);
    m_sbLista = new SearchBar(strip);
    m_sbLista->setObjectName(QStringLiteral("sbLista"));
    m_ubLista = new UpdateBar(strip);
    m_ubLista->setObjectName(QStringLiteral("ubLista"));
    m_nbLista = new NavigationBar(strip);
    m_nbLista->setObjectName(QStringLiteral("nbLista"));
    m_btnDrukuj = new QPushButton(QStringLiteral("Drukuj"), strip);
    m_btnDrukuj->setObjectName(QStringLiteral("btnDrukuj"));
    m_btnDrukuj->setAutoDefault(false);
    stripLayout->addWidget(m_sbLista);
    stripLayout->addWidget(m_ubLista);
    stripLayout->addWidget(m_nbLista);
    stripLayout->addWidget(m_btnDrukuj);
    pages()->setCornerWidget(strip, Qt::TopRightCorner);
    for (DataBar* bar : std::initializer_list<DataBar*>{m_sbLista, m_ubLista, m_nbLista})
        bar->setErrorHandler([this](const QString& text) { messages().error(text); });
    m_ubLista->setConfirmHandler([this](const QString& text) { return messages().confirmOk(text); });
    connect(m_btnDrukuj, &QPushButton::clicked, this, &TfrmLista::printList);

    // Browse page: the lists.
    m_grLista = new DataGrid(browsePage());
    m_grLista->setObjectName(QStringLiteral("grLista"));
    m_grLista->setDataset(m_qrLista);
    auto* model = m_grLista->datasetModel();
    model->setColumns({QStringLiteral("NR_ETZ"), QStringLiteral("NAZWA"), QStringLiteral("NR_RYSUNKU"),
                       QStringLiteral("ZLECENIE"), QStringLiteral("NR_KARTY"), QStringLiteral("OBRABIARKA"),
                       QStringLiteral("NR_PROGRAMU"), QStringLiteral("DATA")});
    model->setTitles({QStringLiteral("Nr ETZ"), QStringLiteral("Nazwa"), QStringLiteral("Nr rysunku"),
                      QStringLiteral("Nr zlecenia"), QStringLiteral("Nr karty kalkulacyjnej"),
                      QStringLiteral("Obrabiarka"), QStringLiteral("Nr programu"), QStringLiteral("Data")});
    auto* browseLayout = new QVBoxLayout(browsePage());
    browseLayout->addWidget(m_grLista);
    setDataset(m_qrLista);
    setBrowseGrid(m_grLista);

    buildListPage();
    buildHeadingsPage();
    buildToolsPage();
    // Room for every page tab beside the bars: no tab hides behind scroll arrows.
    pages()->tabBar()->setUsesScrollButtons(false);
    // Both widths plus 40 spare pixels: tabs of 450 and a strip of 420 need 910, so the window
    // grows from 760 to 910; with a need below 760 it keeps its width.
    const int needed = pages()->tabBar()->sizeHint().width() + strip->sizeHint().width() + 40;
    setMinimumWidth(needed);
    resize(std::max(width(), needed), height());

    // A search started from the bar: the list's page, its first field, printing allowed.
    connect(m_sbLista, &SearchBar::acted, this, [this](SearchBar::Button button) {
        if (button != SearchBar::Search)
            return;
        pages()->setCurrentWidget(listPage());
        m_ebNrEtz->setFocus();
        // An insert that was stored leaves the button off, see watchInserts; a search turns it on
        // again.
        m_btnDrukuj->setEnabled(true);
    });
    connect(m_ubLista, &UpdateBar::aboutToAct, this, [this](UpdateBar::Button button) {
        // This runs before the bar acts, so the user is already on the page with the fields when
        // the row enters edit. The dataset test matters because the same bar also serves headings
        // and tools.
        const bool starts =
            button == UpdateBar::Edit || button == UpdateBar::Insert || button == UpdateBar::Delete;
        if (m_ubLista->dataset() == m_qrLista && starts)
            pages()->setCurrentWidget(listPage());
        if (m_ubLista->dataset() == m_qrListaPP && button == UpdateBar::Insert)
            m_btnNarz->setFocus();
    });
    // The state is tested because pressing Insert does not prove that a row was opened; without an
    // insert in progress there is nothing for the picker to fill.
    connect(m_ubLista, &UpdateBar::acted, this, [this](UpdateBar::Button button, db::Dataset::State) {
        // A new tool row: the picker at once.
        if (m_ubLista->dataset() == m_qrListaPP && button == UpdateBar::Insert &&
            m_qrListaPP->state() == db::Dataset::State::Insert)
            pickTool();
    });
    watchInserts(m_qrLista);
    watchInserts(m_qrListaP);
    connect(m_qrListaPP, &db::Dataset::posted, this, &TfrmLista::toolPosted);

    connect(pages(), &QTabWidget::currentChanged, this, &TfrmLista::pageChanged);
    // No page change has reached pageChanged yet, so the bars get their first dataset by hand;
    // m_qrLista suits both the browse page and the list page.
    serve(m_qrLista, true);

    try {
        // Opened from the outer level inwards. A failure skips the levels after it, and the screen
        // still appears after the message.
        m_qrLista->open();
        m_qrListaP->open();
        m_qrListaPP->open();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
}

// Only ebNrEtz is kept as a member, because a started search puts the cursor there; the other
// fields work through their binding to the current row of m_qrLista.
void TfrmLista::buildListPage()
{
    QWidget* page = listPage();
    page->setObjectName(QStringLiteral("tsLista"));
    pages()->setTabText(pages()->indexOf(page), QStringLiteral("&Lista"));
    auto* form = new QFormLayout(page);
    m_ebNrEtz = boundEdit<DbLineEdit>(m_qrLista, QStringLiteral("NR_ETZ"), QStringLiteral("ebNrEtz"), page);
    form->addRow(QStringLiteral("Nr ETZ  "), m_ebNrEtz);
    form->addRow(QStringLiteral("Nazwa  "),
                 boundEdit<DbLineEdit>(m_qrLista, QStringLiteral("NAZWA"), QStringLiteral("ebNazwa"), page));
    form->addRow(
        QStringLiteral("Nr rysunku  "),
        boundEdit<DbLineEdit>(m_qrLista, QStringLiteral("NR_RYSUNKU"), QStringLiteral("ebNrRysunku"), page));
    form->addRow(QStringLiteral("Nr zlecenia  "), boundEdit<DbLineEdit>(m_qrLista, QStringLiteral("ZLECENIE"),
                                                                        QStringLiteral("ebZlecenie"), page));
    form->addRow(
        QStringLiteral("Nr karty kalkulacyjnej  "),
        boundEdit<DbLineEdit>(m_qrLista, QStringLiteral("NR_KARTY"), QStringLiteral("ebNrKarty"), page));
    form->addRow(
        QStringLiteral("Obrabiarka  "),
        boundEdit<DbLineEdit>(m_qrLista, QStringLiteral("OBRABIARKA"), QStringLiteral("ebObrabiarka"), page));
    form->addRow(QStringLiteral("Nr programu  "),
                 boundEdit<DbLineEdit>(m_qrLista, QStringLiteral("NR_PROGRAMU"),
                                       QStringLiteral("ebNrProgramu"), page));
    form->addRow(QStringLiteral("Data  "),
                 boundEdit<DbDateEdit>(m_qrLista, QStringLiteral("DATA"), QStringLiteral("ebData"), page));
    form->addRow(QStringLiteral("Uwagi  "),
                 boundEdit<DbMemo>(m_qrLista, QStringLiteral("UWAGI"), QStringLiteral("ebUwagi"), page));
}

void TfrmLista::buildHeadingsPage()
{
    m_tsNaglowki = new QWidget;
    m_tsNaglowki->setObjectName(QStringLiteral("tsNaglowki"));
    pages()->addTab(m_tsNaglowki, QStringLiteral("&Nagłówki"));
    auto* layout = new QVBoxLayout(m_tsNaglowki);
    m_grListaP = new DataGrid(m_tsNaglowki);
    m_grListaP->setObjectName(QStringLiteral("grListaP"));
    m_grListaP->setDataset(m_qrListaP);
    m_grListaP->datasetModel()->setColumns({QStringLiteral("NAGLOWEK")});
    m_grListaP->datasetModel()->setTitles({QStringLiteral("Nagłówek")});
    layout->addWidget(m_grListaP, 1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Nagłówek  "),
                 boundEdit<DbLineEdit>(m_qrListaP, QStringLiteral("NAGLOWEK"), QStringLiteral("ebNaglowek"),
                                       m_tsNaglowki));
    layout->addLayout(form);
    // A double click opens the tools of a heading that has some.
    connect(m_grListaP, &QAbstractItemView::doubleClicked, this, [this] {
        // Switching the page goes through pageChanged, so a heading in edit is stored first. A
        // heading without tools stays here; its first tool is added by going to the tab itself.
        if (!m_qrListaP->isEmpty() && !m_qrListaPP->isEmpty())
            pages()->setCurrentWidget(m_tsNarzedzia);
    });
}

void TfrmLista::buildToolsPage()
{
    m_tsNarzedzia = new QWidget;
    m_tsNarzedzia->setObjectName(QStringLiteral("tsNarzedzia"));
    pages()->addTab(m_tsNarzedzia, QStringLiteral("N&arzędzia"));
    auto* layout = new QVBoxLayout(m_tsNarzedzia);
    m_grListaPP = new DataGrid(m_tsNarzedzia);
    m_grListaPP->setObjectName(QStringLiteral("grListaPP"));
    m_grListaPP->setDataset(m_qrListaPP);
    auto* model = m_grListaPP->datasetModel();
    model->setColumns({QStringLiteral("INDEKS"), QStringLiteral("NAZWA"), QStringLiteral("OPIS"),
                       QStringLiteral("JM"), QStringLiteral("ILOSC"), QStringLiteral("ZAPAS"),
                       QStringLiteral("UWAGI")});
    model->setTitles({QStringLiteral("Indeks"), QStringLiteral("Nazwa"), QStringLiteral("Opis"),
                      QStringLiteral("jm"), QStringLiteral("Ilość"), QStringLiteral("Zapas"),
                      QStringLiteral("Uwagi")});
    model->setDisplayFormat(QStringLiteral("ILOSC"), QStringLiteral("#,##0.###"));
    model->setDisplayFormat(QStringLiteral("ZAPAS"), QStringLiteral("#,##0.###"));
    layout->addWidget(m_grListaPP, 1);

    auto* form = new QFormLayout;
    m_btnNarz = new QPushButton(QStringLiteral("Wybierz narzędzie..."), m_tsNarzedzia);
    m_btnNarz->setObjectName(QStringLiteral("btnNarz"));
    m_btnNarz->setAutoDefault(false);
    connect(m_btnNarz, &QPushButton::clicked, this, &TfrmLista::pickTool);
    form->addRow(QString(), m_btnNarz);
    auto* name = boundEdit<DbLineEdit>(m_qrListaPP, QStringLiteral("NAZWA"), QStringLiteral("ebNazwaNarz"),
                                       m_tsNarzedzia);
    // Name and description belong to the tool chosen by NARZ_PK; typing over them would make the
    // row describe a different tool than its key.
    name->link()->setReadOnly(true);
    form->addRow(QStringLiteral("Nazwa  "), name);
    auto* description =
        boundEdit<DbLineEdit>(m_qrListaPP, QStringLiteral("OPIS"), QStringLiteral("ebOpis"), m_tsNarzedzia);
    description->link()->setReadOnly(true);
    form->addRow(QString(), description);
    m_ebIlosc = boundEdit<DbNumberEdit>(m_qrListaPP, QStringLiteral("ILOSC"), QStringLiteral("ebIlosc"),
                                        m_tsNarzedzia);
    m_ebIlosc->setDisplayFormat(QStringLiteral("#0.###"));
    form->addRow(QStringLiteral("Ilość  "), m_ebIlosc);
    auto* reserve = boundEdit<DbNumberEdit>(m_qrListaPP, QStringLiteral("ZAPAS"), QStringLiteral("ebZapas"),
                                            m_tsNarzedzia);
    reserve->setDisplayFormat(QStringLiteral("#0.###"));
    form->addRow(QStringLiteral("Zapas  "), reserve);
    form->addRow(QStringLiteral("Uwagi  "),
                 boundEdit<DbLineEdit>(m_qrListaPP, QStringLiteral("UWAGI"), QStringLiteral("ebUwagiNarz"),
                                       m_tsNarzedzia));
    layout->addLayout(form);
}

// Points the bars at one dataset. With searchable false the search bar is detached as well as
// disabled, so it holds no link to the dataset served before.
void TfrmLista::serve(db::Dataset* dataset, bool searchable)
{
    m_ubLista->setDataset(dataset);
    m_nbLista->setDataset(dataset);
    m_sbLista->setDataset(searchable ? dataset : nullptr);
    m_sbLista->setEnabled(searchable);
}

bool TfrmLista::postIfEditing(db::Dataset* dataset)
{
    return toollines::postIfEditing(dataset, messages());
}

// Called after the tab has already changed, so a refusal has to be undone by switching back.
// m_lastPage holds the last page accepted, not the one shown, and is updated only once the outer
// rows are stored.
void TfrmLista::pageChanged(int index)
{
    // Set while the code itself switches back, so that the nested signal neither stores rows nor
    // moves the bars.
    if (m_changingPage)
        return;
    QWidget* page = pages()->widget(index);
    // The rows a page's rows belong to are stored first, so they attach to them.
    bool stored = true;
    // The && below keeps the order: if the list cannot be stored, its heading is not tried. Moving
    // to the browse or list page stores nothing here.
    if (page == m_tsNaglowki)
        stored = postIfEditing(m_qrLista);
    else if (page == m_tsNarzedzia)
        stored = postIfEditing(m_qrLista) && postIfEditing(m_qrListaP);
    if (!stored) {
        // Example: going from page 1 to page 3 with a row that cannot be stored, the tab returns
        // to 1, m_lastPage stays 1 and the bars keep their dataset.
        m_changingPage = true;
        pages()->setCurrentIndex(m_lastPage);
        m_changingPage = false;
        return;
    }
    m_lastPage = index;
    if (page == m_tsNaglowki)
        serve(m_qrListaP, false);
    else if (page == m_tsNarzedzia)
        serve(m_qrListaPP, false);
    else
        serve(m_qrLista, true);
}

void TfrmLista::watchInserts(db::Dataset* dataset)
{
    // "Drukuj" is off while a list or a heading is being inserted, and on again when that insert
    // is cancelled (a cancelled insert removes its row before the state returns to browse).
    connect(dataset, &db::Dataset::stateChanged, this, [this, dataset](db::Dataset::State state) {
        if (state == db::Dataset::State::Insert) {
            m_inserting[dataset] = true;
            m_btnDrukuj->setEnabled(false);
        } else {
            m_inserting[dataset] = false;
        }
    });
    connect(dataset, &db::Dataset::rowRemoved, this, [this, dataset] {
        // Depends on rowRemoved coming before stateChanged: the flag is still true for a cancelled
        // insert, whereas an ordinary delete finds it false and leaves the button alone. A stored
        // insert removes no row, so the button stays off after it.
        if (m_inserting.value(dataset))
            m_btnDrukuj->setEnabled(true);
    });
}

// Offers m_qrNarz in the dictionary and names the five columns a chosen tool brings into the tool
// row. When nothing is taken over the focus is not moved here; otherwise it goes to the quantity,
// the next thing to type.
bool TfrmLista::pickTool()
{
    if (!toollines::pickToolInto(m_qrNarz, *m_dictNarze4, m_qrListaPP,
                                 {QStringLiteral("NARZ_PK"), QStringLiteral("INDEKS"),
                                  QStringLiteral("NAZWA"), QStringLiteral("OPIS"), QStringLiteral("JM")},
                                 messages()))
        return false;
    m_ebIlosc->setFocus();
    return true;
}

// Runs on the posted signal, so the row is already stored; the warning about a quantity comes
// afterwards and does not hold the row back.
void TfrmLista::toolPosted()
{
    toollines::warnWhenNoQuantity(m_qrListaPP, messages(), m_ebIlosc);
}

// Returns false without a message when there is no list or the current one has no key yet. The
// report reads through the transaction the datasets use, so rows stored but not yet committed are
// printed too.
bool TfrmLista::printList()
{
    if (m_qrLista->isEmpty() || m_qrLista->keyValue().isNull())
        return false;
    return toollines::printReport(
        [this] {
            return print::renderToolList(session().trMain().transaction(), m_qrLista->keyValue(),
                                         print::companyBlock(session()));
        },
        m_reportHandler, messages(), this);
}

void TfrmLista::ok()
{
    // Everything typed is stored (a list before its headings, a heading before its tools), committed,
    // the current list printed, and whatever printing left in the transaction committed too.
    for (db::Dataset* ds : {m_qrLista, m_qrListaP, m_qrListaPP})
        if (!postIfEditing(ds))
            return; // the row stays in edit, the screen open
    // With slownik() set neither commit runs, and the stored rows stay in the open trMain
    // transaction. Otherwise this one comes before printing, so a failed printout cannot take the
    // typed data with it.
    if (!slownik()) {
        try {
            session().trMain().commit();
        } catch (const db::DbError& e) {
            messages().error(e.message());
            return;
        }
    }
    // The result is not used: an empty register or a printout that fails still lets the screen
    // close.
    printList();
    if (!slownik()) {
        try {
            // If this commit fails the screen stays open, but the rows committed before printing
            // remain.
            session().trMain().commit();
        } catch (const db::DbError& e) {
            messages().error(e.message());
            return;
        }
    }
    done(QDialog::Accepted);
}

} // namespace stelmar::ui

/*
 * Runs a three-page demand screen over a demand dataset and a line dataset on the session's main
 * transaction. One set of search, update and navigation bars serves whichever dataset the current
 * page shows; pageChanged switches them through serve. The demand has to be posted before its
 * lines are worked on, so pageChanged, addLine and ok post m_qrZapo first and stop when that
 * fails. ok then prints and hands over to the base class, while closing the window goes through
 * cancel.
 */
#include "ui/tools/tfrmzapo.h"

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

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

// With readOnly false the link is left at its own setting rather than forced writable.
template <class Edit>
Edit* boundEdit(db::Dataset* ds, const QString& column, const QString& name, QWidget* parent,
                bool readOnly = false)
{
    auto* edit = new Edit(parent);
    edit->setObjectName(name);
    edit->bind(ds, column);
    if (readOnly)
        edit->link()->setReadOnly(true);
    return edit;
}

// A free function because it runs in the base initializer, before the members exist. The binding
// keeps a pointer into the session, so the session has to outlive the screen.
TfrmMoja::Binding sharedTransaction(db::Session& session)
{
    TfrmMoja::Binding binding;
    binding.transaction = &session.trMain();
    return binding;
}

} // namespace

TfrmZapo::TfrmZapo(db::Session& session, QWidget* parent)
    : TfrmMoja(session, parent, sharedTransaction(session))
{
    setObjectName(QStringLiteral("frmZapo"));
    setWindowTitle(QStringLiteral("Zapotrzebowanie na narzędzia"));
    setOwnsTransactionWork(true);
    resize(820, 560);

    // The demand, line and picker datasets share this transaction. printDemand renders through it
    // too, so rows posted but not yet committed reach the printout.
    db::Transaction& tr = session.trMain().transaction();
    const auto datasets = db::tools::createDemandDatasets(tr, this);
    m_qrZapo = datasets.qrZapo;
    m_qrZapoP = datasets.qrZapoP;
    m_qrNarz = db::tools::createToolPickerDataset(tr, this);

    m_dictNarz = new TDictionary(session, this, QStringLiteral("dictNarz"));
    m_dictNarz->DataSource = m_qrNarz;
    m_dictNarz->Distription = QStringLiteral("Słownik narzędzi");
    m_dictNarz->StylXP = session.parameterOn(QStringLiteral("STYL_XP"));

    auto* layout = new QVBoxLayout(mainPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* strip = new QHBoxLayout;
    m_sbZapo = new SearchBar(mainPanel());
    m_sbZapo->setObjectName(QStringLiteral("sbZapo"));
    m_sbZapo->setButtons(SearchBar::Search | SearchBar::Apply | SearchBar::Clear | SearchBar::Recall);
    m_ubZapo = new UpdateBar(mainPanel());
    m_ubZapo->setObjectName(QStringLiteral("ubZapo"));
    m_nbZapo = new NavigationBar(mainPanel());
    m_nbZapo->setObjectName(QStringLiteral("nbZapo"));
    m_btnDrukuj = new QPushButton(QStringLiteral("Drukuj"), mainPanel());
    m_btnDrukuj->setObjectName(QStringLiteral("btnDrukuj"));
    // In a dialog, Enter can press an auto-default button; typing in a field must not start a
    // printout.
    m_btnDrukuj->setAutoDefault(false);
    m_btnDrukuj->setEnabled(false);
    strip->addWidget(m_sbZapo);
    strip->addWidget(m_ubZapo);
    strip->addWidget(m_nbZapo);
    strip->addStretch(1);
    strip->addWidget(m_btnDrukuj);
    layout->addLayout(strip);
    for (DataBar* bar : std::initializer_list<DataBar*>{m_sbZapo, m_ubZapo, m_nbZapo})
        bar->setErrorHandler([this](const QString& text) { messages().error(text); });
    m_ubZapo->setConfirmHandler([this](const QString& text) { return messages().confirmOk(text); });
    connect(m_btnDrukuj, &QPushButton::clicked, this, &TfrmZapo::printDemand);

    m_pcZapo = new QTabWidget(mainPanel());
    m_pcZapo->setObjectName(QStringLiteral("pcZapo"));
    layout->addWidget(m_pcZapo, 1);
    buildBrowsePage();
    buildDocumentPage();
    buildLinesPage();
    // Page indexes follow the build order: 0 browse, 1 document, 2 lines. This runs before
    // currentChanged is connected, so pageChanged is not called and m_lastPage has to start at 1
    // to match.
    m_pcZapo->setCurrentWidget(m_tsDokument);

    // A new demand: printing waits until it is stored and found, or the insert is dropped.
    connect(m_qrZapo, &db::Dataset::stateChanged, this, [this](db::Dataset::State state) {
        if (state == db::Dataset::State::Insert) {
            m_insertingDemand = true;
            // The key is read at the moment the state turns to Insert, so it has to be set by
            // then. Leaving Insert clears the flag but keeps m_newKey and does not turn the button
            // back on.
            m_newKey = m_qrZapo->keyValue();
            m_btnDrukuj->setEnabled(false);
        } else {
            m_insertingDemand = false;
        }
    });
    connect(m_qrZapo, &db::Dataset::rowRemoved, this, [this] {
        // Relies on the dataset reporting the removed row before it reports leaving Insert.
        // Removing a stored demand finds the flag false and changes nothing.
        if (!m_insertingDemand)
            return;
        m_newKey = QVariant();
        m_btnDrukuj->setEnabled(true);
    });
    connect(m_sbZapo, &SearchBar::acted, this, [this](SearchBar::Button button) {
        if (button != SearchBar::Search)
            return;
        m_pcZapo->setCurrentWidget(m_tsDokument);
        m_ebNr->setFocus();
        m_btnDrukuj->setEnabled(true);
    });
    connect(m_ubZapo, &UpdateBar::aboutToAct, this, [this](UpdateBar::Button button) {
        const bool starts =
            button == UpdateBar::Edit || button == UpdateBar::Insert || button == UpdateBar::Delete;
        // One bar serves both datasets, so its current dataset tells whose button was pressed. The
        // page switch may serve m_qrZapo again, which leaves the bar on the same target.
        if (m_ubZapo->dataset() == m_qrZapo && starts)
            m_pcZapo->setCurrentWidget(m_tsDokument);
        // The tool fields of a line are read-only, so a new line begins at the picker button.
        // Unlike addLine, this does not open the picker.
        if (m_ubZapo->dataset() == m_qrZapoP && button == UpdateBar::Insert)
            m_btnNarz->setFocus();
    });
    connect(m_qrZapoP, &db::Dataset::posted, this, &TfrmZapo::linePosted);
    connect(m_pcZapo, &QTabWidget::currentChanged, this, &TfrmZapo::pageChanged);
    serve(m_qrZapo, true);

    try {
        // The demand opens before its lines. If either fails, the message is shown and the screen
        // is still built; firstShown tests isOpen for that reason.
        m_qrZapo->open();
        m_qrZapoP->open();
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
}

// The grid uses the same dataset as the document page, so the row selected here is also the demand
// that is edited and printed.
void TfrmZapo::buildBrowsePage()
{
    m_tsPrzegladanie = new QWidget;
    m_tsPrzegladanie->setObjectName(QStringLiteral("tsPrzegladanie"));
    m_pcZapo->addTab(m_tsPrzegladanie, QStringLiteral("&Przeglądanie"));
    auto* layout = new QVBoxLayout(m_tsPrzegladanie);
    m_grZapo = new DataGrid(m_tsPrzegladanie);
    m_grZapo->setObjectName(QStringLiteral("grZapo"));
    m_grZapo->setDataset(m_qrZapo);
    m_grZapo->datasetModel()->setColumns(
        {QStringLiteral("NR"), QStringLiteral("DATA"), QStringLiteral("TERMIN"), QStringLiteral("OPIS")});
    m_grZapo->datasetModel()->setTitles({QStringLiteral("Nr dokumentu"),
                                         QStringLiteral("Data zapotrzebowania"),
                                         QStringLiteral("Termin realizacji"), QStringLiteral("Opis")});
    layout->addWidget(m_grZapo);
    // A double click on a demand: into edit on its document page.
    connect(m_grZapo, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_qrZapo->isEmpty())
            return;
        // A demand already being inserted or edited keeps its state and is just shown.
        if (m_qrZapo->state() == db::Dataset::State::Browse)
            m_qrZapo->edit();
        m_pcZapo->setCurrentWidget(m_tsDokument);
    });
}

void TfrmZapo::buildDocumentPage()
{
    m_tsDokument = new QWidget;
    m_tsDokument->setObjectName(QStringLiteral("tsDokument"));
    m_pcZapo->addTab(m_tsDokument, QStringLiteral("&Dokument"));
    auto* form = new QFormLayout(m_tsDokument);
    m_ebNr = boundEdit<DbLineEdit>(m_qrZapo, QStringLiteral("NR"), QStringLiteral("ebNr"), m_tsDokument);
    form->addRow(QStringLiteral("Nr dokumentu  "), m_ebNr);
    form->addRow(
        QStringLiteral("Data zapotrzebowania  "),
        boundEdit<DbDateEdit>(m_qrZapo, QStringLiteral("DATA"), QStringLiteral("ebData"), m_tsDokument));
    form->addRow(
        QStringLiteral("Termin realizacji  "),
        boundEdit<DbDateEdit>(m_qrZapo, QStringLiteral("TERMIN"), QStringLiteral("ebTermin"), m_tsDokument));
    form->addRow(QStringLiteral("Opis  "),
                 boundEdit<DbMemo>(m_qrZapo, QStringLiteral("OPIS"), QStringLiteral("ebOpis"), m_tsDokument));
}

// INDEKS, NAZWA, OPIS and JM are read-only because pickTool fills them from the chosen tool. If
// they could be typed over, a line's texts could differ from the tool its NARZ_PK points to.
void TfrmZapo::buildLinesPage()
{
    m_tsPozycje = new QWidget;
    m_tsPozycje->setObjectName(QStringLiteral("tsPozycje"));
    m_pcZapo->addTab(m_tsPozycje, QStringLiteral("P&ozycje"));
    auto* layout = new QVBoxLayout(m_tsPozycje);
    auto* form = new QFormLayout;
    auto* indexRow = new QHBoxLayout;
    indexRow->addWidget(boundEdit<DbLineEdit>(m_qrZapoP, QStringLiteral("INDEKS"), QStringLiteral("ebIndeks"),
                                              m_tsPozycje, true));
    m_btnNarz = new QPushButton(QStringLiteral("..."), m_tsPozycje);
    m_btnNarz->setObjectName(QStringLiteral("btnNarz"));
    m_btnNarz->setToolTip(QStringLiteral("Słownik narzędzi"));
    m_btnNarz->setAutoDefault(false);
    indexRow->addWidget(m_btnNarz);
    form->addRow(QStringLiteral("Indeks  "), indexRow);
    form->addRow(QStringLiteral("Nazwa  "),
                 boundEdit<DbLineEdit>(m_qrZapoP, QStringLiteral("NAZWA"), QStringLiteral("ebNazwa"),
                                       m_tsPozycje, true));
    form->addRow(QStringLiteral("Opis  "),
                 boundEdit<DbLineEdit>(m_qrZapoP, QStringLiteral("OPIS"), QStringLiteral("ebOpisNarz"),
                                       m_tsPozycje, true));
    form->addRow(QStringLiteral("Uwagi  "), boundEdit<DbLineEdit>(m_qrZapoP, QStringLiteral("UWAGI"),
                                                                  QStringLiteral("ebUwagi"), m_tsPozycje));
    auto* needs = boundEdit<DbNumberEdit>(m_qrZapoP, QStringLiteral("POTRZEBY"), QStringLiteral("ebPotrzeby"),
                                          m_tsPozycje);
    // No digit grouping while typing; the grid's pattern has it, so 1234.5 is grouped there and
    // not here.
    needs->setDisplayFormat(QStringLiteral("#0.###"));
    form->addRow(QStringLiteral("Potrzeby  "), needs);
    auto* quantityRow = new QHBoxLayout;
    m_ebIlosc =
        boundEdit<DbNumberEdit>(m_qrZapoP, QStringLiteral("ILOSC"), QStringLiteral("ebIlosc"), m_tsPozycje);
    m_ebIlosc->setDisplayFormat(QStringLiteral("#0.###"));
    quantityRow->addWidget(m_ebIlosc);
    auto* unit =
        boundEdit<DbLineEdit>(m_qrZapoP, QStringLiteral("JM"), QStringLiteral("ebJm"), m_tsPozycje, true);
    auto* unitLabel = new QLabel(QStringLiteral("jm  "), m_tsPozycje);
    unitLabel->setObjectName(QStringLiteral("lblJm"));
    unitLabel->setBuddy(unit);
    quantityRow->addWidget(unitLabel);
    quantityRow->addWidget(unit);
    m_btnDodaj = new QPushButton(QStringLiteral("+ Dodaj"), m_tsPozycje);
    m_btnDodaj->setObjectName(QStringLiteral("btnDodaj"));
    m_btnDodaj->setAutoDefault(false);
    quantityRow->addWidget(m_btnDodaj);
    form->addRow(QStringLiteral("Ilość  "), quantityRow);
    layout->addLayout(form);
    connect(m_btnNarz, &QPushButton::clicked, this, &TfrmZapo::pickTool);
    connect(m_btnDodaj, &QPushButton::clicked, this, &TfrmZapo::addLine);

    m_grZapoP = new DataGrid(m_tsPozycje);
    m_grZapoP->setObjectName(QStringLiteral("grZapoP"));
    m_grZapoP->setDataset(m_qrZapoP);
    auto* model = m_grZapoP->datasetModel();
    model->setColumns({QStringLiteral("INDEKS"), QStringLiteral("NAZWA"), QStringLiteral("OPIS"),
                       QStringLiteral("POTRZEBY"), QStringLiteral("ILOSC"), QStringLiteral("JM"),
                       QStringLiteral("STAN_AKT"), QStringLiteral("UWAGI")});
    model->setTitles({QStringLiteral("Indeks"), QStringLiteral("Nazwa"), QStringLiteral("Opis"),
                      QStringLiteral("Potrzeby"), QStringLiteral("Ilość"), QStringLiteral("jm"),
                      QStringLiteral("Stan"), QStringLiteral("Uwagi")});
    model->setWidth(QStringLiteral("NAZWA"), 400);
    model->setWidth(QStringLiteral("INDEKS"), 100);
    model->setWidth(QStringLiteral("JM"), 50);
    for (const QString& c : {QStringLiteral("POTRZEBY"), QStringLiteral("ILOSC"), QStringLiteral("STAN_AKT")})
        model->setDisplayFormat(c, QStringLiteral("#,##0.###"));
    layout->addWidget(m_grZapoP, 1);
}

// When opening failed in the constructor, the screen stays without a new demand. A successful
// insert() changes the state, and the handler in the constructor then records the key and turns
// printing off.
void TfrmZapo::firstShown()
{
    TfrmMoja::firstShown();
    // Every opening starts a new demand.
    if (m_qrZapo->isOpen() && m_qrZapo->state() == db::Dataset::State::Browse) {
        m_pcZapo->setCurrentWidget(m_tsDokument);
        m_qrZapo->insert();
        m_ebNr->setFocus();
    }
}

// With searchable false the search bar is detached as well as disabled, so it keeps no hold on the
// demands while the lines page is shown.
void TfrmZapo::serve(db::Dataset* dataset, bool searchable)
{
    m_ubZapo->setDataset(dataset);
    m_nbZapo->setDataset(dataset);
    m_sbZapo->setDataset(searchable ? dataset : nullptr);
    m_sbZapo->setEnabled(searchable);
}

bool TfrmZapo::postIfEditing(db::Dataset* dataset)
{
    return toollines::postIfEditing(dataset, messages());
}

// Entering the lines page posts the demand first, so that lines belong to a stored one. Other
// moves post nothing: a line left in edit stays in edit, and addLine or ok can post it later.
void TfrmZapo::pageChanged(int index)
{
    if (m_changingPage)
        return;
    QWidget* page = m_pcZapo->widget(index);
    if (page == m_tsPozycje && !postIfEditing(m_qrZapo)) {
        // Example: going from page 1 to page 2 with a failed post, m_lastPage is still 1.
        // setCurrentIndex(1) signals currentChanged at once, and the flag makes that nested call
        // return without touching m_lastPage or the bars.
        m_changingPage = true;
        m_pcZapo->setCurrentIndex(m_lastPage);
        m_changingPage = false;
        return;
    }
    m_lastPage = index;
    if (page == m_tsPozycje)
        serve(m_qrZapoP, false);
    else
        serve(m_qrZapo, true);
}

// NARZ_PK ties the line to the tool; the other columns are what the page shows about it. The focus
// moves to the quantity only after a successful pick.
bool TfrmZapo::pickTool()
{
    if (!toollines::pickToolInto(m_qrNarz, *m_dictNarz, m_qrZapoP,
                                 {QStringLiteral("NARZ_PK"), QStringLiteral("INDEKS"),
                                  QStringLiteral("NAZWA"), QStringLiteral("OPIS"), QStringLiteral("JM"),
                                  QStringLiteral("STAN_AKT")},
                                 messages()))
        return false;
    m_ebIlosc->setFocus();
    return true;
}

// The order matters: the demand is posted, then the line in edit, and only then a new line is
// inserted, so a failed post leaves the typed data where it was.
bool TfrmZapo::addLine()
{
    if (!postIfEditing(m_qrZapo) || !postIfEditing(m_qrZapoP))
        return false;
    if (m_qrZapo->isEmpty())
        return false;
    // Needed when the slot is called from another page. The demand is already posted here, so
    // pageChanged should have nothing left to refuse.
    if (m_pcZapo->currentWidget() != m_tsPozycje)
        m_pcZapo->setCurrentWidget(m_tsPozycje);
    m_btnNarz->setFocus();
    if (!m_qrZapoP->insert()) {
        messages().error(m_qrZapoP->lastErrorText());
        return false;
    }
    if (!pickTool()) {
        m_qrZapoP->cancel(); // no tool chosen: no new line
        return false;
    }
    return true;
}

// Runs on the posted signal, so the line is already posted when the quantity is checked: this
// warns but does not hold the line back.
void TfrmZapo::linePosted()
{
    toollines::warnWhenNoQuantity(m_qrZapoP, messages(), m_ebIlosc);
}

// Does not look at whether the print button is enabled, so ok can print a new demand while the
// button is still off. A false result makes ok keep the screen open.
bool TfrmZapo::printDemand()
{
    if (m_qrZapo->isEmpty() || m_qrZapo->keyValue().isNull())
        return false;
    return toollines::printReport(
        [this] {
            return print::renderDemand(session().trMain().transaction(), m_qrZapo->keyValue(),
                                       print::companyBlock(session()));
        },
        m_reportHandler, messages(), this);
}

void TfrmZapo::closeEvent(QCloseEvent* event)
{
    // The close box is a cancel here, not the base's "Zapisać zmiany?": answered "Tak" that stored
    // the demand opened with the screen, empty and unprinted.
    if (!isClosing())
        cancel();
    // Tested again because cancel() may have started the closing. If it did not, the event is
    // ignored and the window stays open. A screen already closing skips the cancel above.
    if (isClosing())
        event->accept();
    else
        event->ignore();
}

void TfrmZapo::ok()
{
    // The demand and its lines are stored first, so that the printout shows what was typed.
    if (!postIfEditing(m_qrZapo) || !postIfEditing(m_qrZapoP))
        return;
    // Without the isEmpty test, printDemand would return false for an empty dataset and OK could
    // not finish.
    if (!m_qrZapo->isEmpty() && !printDemand())
        return; // a failed printout keeps the screen open with the work
    TfrmMoja::ok();
}

} // namespace stelmar::ui

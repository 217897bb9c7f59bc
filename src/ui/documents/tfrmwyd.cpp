#include "ui/documents/tfrmwyd.h"

#include "core/app/messages.h"
#include "core/documents/stockrules.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/documents/derivedocuments.h"
#include "db/documents/documentlines.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"
#include "ui/data/databars.h"
#include "ui/data/datagrid.h"
#include "ui/documents/documentheaderform.h"
#include "ui/documents/documentlinescontroller.h"
#include "ui/documents/documentsavecoordinator.h"
#include "ui/documents/documentscreencontext.h"
#include "ui/documents/rentalcontractpage.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

using State = db::Dataset::State;
using namespace stelmar::documents;

// The values are the tab indexes and must follow the order in which buildPages() adds the tabs.
// The contract tab is only hidden for kinds without a contract, not removed, so the lines page
// keeps index 3 for every kind.
enum Page { ListPage = 0, HeaderPage = 1, ContractPage = 2, LinesPage = 3 };

const DocumentKind& editorKind(const QString& kindName)
{
    const DocumentKind* kind = findDocumentKind(kindName);
    if (!kind || !kind->editorKind)
        throw std::invalid_argument("not a kind of the document screen: " + kindName.toStdString());
    return *kind;
}

UpdateBar::Buttons headerButtons(const DocumentAccess& access)
{
    return access.editButtons
               ? UpdateBar::Buttons(UpdateBar::Edit | UpdateBar::Delete | UpdateBar::Post | UpdateBar::Cancel)
               : UpdateBar::Buttons(UpdateBar::Cancel);
}

} // namespace

TfrmWyd::TfrmWyd(db::Session& session, const QString& kindName, const DocumentAccess& access, QWidget* parent)
    : TfrmMoja(session, parent, Binding{&session.trMain(), nullptr, std::nullopt})
{
    const DocumentKind& kind = editorKind(kindName);
    setObjectName(QStringLiteral("frmWyd"));
    setWindowTitle(kind.caption);
    setStoresGridLayouts(true);
    resize(1100, 700);
    m_ctx = std::make_unique<DocumentScreenContext>(session, transactionLink(), kind, access, this);

    buildTop();
    buildPages();
    buildBottom();
    setupDeletes();
    applyButton()->hide(); // OK saves, "Anuluj" throws away: nothing is committed half way

    const auto& ds = m_ctx->ds();
    connect(ds.qrWyd, &db::Dataset::stateChanged, this, &TfrmWyd::updateControls);
    connect(ds.qrWyd, &db::Dataset::posted, this, &TfrmWyd::headerPosted);
    connect(ds.qrWyd, &db::Dataset::currentRowChanged, this, &TfrmWyd::updateControls);
    connect(ds.qrWyd, &db::Dataset::rowsReset, this, &TfrmWyd::updateControls);
    connect(ds.qrWydP, &db::Dataset::deleted, this, &TfrmWyd::linesDeleted);
    connect(m_pcWyd, &QTabWidget::currentChanged, this, &TfrmWyd::pageChanged);
    connect(m_grWyd, &QAbstractItemView::doubleClicked, this, &TfrmWyd::listDoubleClicked);
    connect(m_header, &DocumentHeaderForm::linesRequested, this, &TfrmWyd::linesRequested);
    connect(m_header, &DocumentHeaderForm::partyTaken, m_rental, &RentalContractPage::partyTaken);
    connect(m_rental, &RentalContractPage::contractPageRequested, this, &TfrmWyd::showContractPage);
    connect(m_coordinator, &DocumentSaveCoordinator::documentSaved, this, &TfrmWyd::documentSaved);
    connect(m_coordinator, &DocumentSaveCoordinator::finished, this, &TfrmWyd::saveFinished);
    connect(m_coordinator, &DocumentSaveCoordinator::listChanged, this, &TfrmWyd::updateControls);
    connect(m_sbWyd, &SearchBar::aboutToAct, this, &TfrmWyd::headerSearchAboutToAct);
    connect(m_sbWyd, &SearchBar::acted, this, &TfrmWyd::headerSearchActed);
    connect(m_ubWyd, &UpdateBar::aboutToAct, this, &TfrmWyd::updateBarAboutToAct);
    connect(m_ubWyd, &UpdateBar::acted, this, &TfrmWyd::updateBarActed);
    // Buttons hear the mouse moving over them (focus on hovering); a window opening under a
    // resting mouse takes no focus from the field it starts in.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setMouseTracking(true);
}

TfrmWyd::~TfrmWyd() = default;

// ---- Building -----------------------------------------------------------------------------------

void TfrmWyd::buildTop()
{
    auto* layout = new QVBoxLayout(mainPanel());
    layout->setContentsMargins(0, 0, 0, 0);
    auto* strip = new QHBoxLayout;
    m_sbWyd = new SearchBar(mainPanel());
    m_sbWyd->setObjectName(QStringLiteral("sbWyd"));
    m_sbWyd->setStatusBar(statusBar());
    m_ubWyd = new UpdateBar(mainPanel());
    m_ubWyd->setObjectName(QStringLiteral("ubWyd"));
    m_nbWyd = new NavigationBar(mainPanel());
    m_nbWyd->setObjectName(QStringLiteral("nbWyd"));
    strip->addWidget(m_sbWyd);
    strip->addWidget(m_ubWyd);
    strip->addWidget(m_nbWyd);
    m_coordinator = new DocumentSaveCoordinator(*m_ctx, mainPanel(), okButton());
    for (QPushButton* b : m_coordinator->topButtons())
        strip->addWidget(b);
    strip->addWidget(m_coordinator->pricesBox());
    strip->addStretch(1);
    layout->addLayout(strip);
    m_toolStrip = strip;
    for (DataBar* bar : std::initializer_list<DataBar*>{m_sbWyd, m_ubWyd, m_nbWyd})
        bar->setErrorHandler([this](const QString& text) { showError(text); });
    m_ubWyd->setButtons(headerButtons(m_ctx->access()));
}

void TfrmWyd::buildPages()
{
    m_pcWyd = new QTabWidget(mainPanel());
    m_pcWyd->setObjectName(QStringLiteral("pcWyd"));
    static_cast<QVBoxLayout*>(mainPanel()->layout())->addWidget(m_pcWyd, 1);

    m_tsPrzegladanie = new QWidget;
    m_tsPrzegladanie->setObjectName(QStringLiteral("tsPrzegladanie"));
    m_grWyd = new DataGrid(m_tsPrzegladanie);
    m_grWyd->setObjectName(QStringLiteral("grWyd"));
    m_grWyd->setDataset(m_ctx->ds().qrWyd);
    (new QVBoxLayout(m_tsPrzegladanie))->addWidget(m_grWyd);
    m_pcWyd->addTab(m_tsPrzegladanie, QStringLiteral("&Przeglądanie"));
    setGridDataset(m_grWyd, m_ctx->ds().qrWyd);

    m_tsDane = new QWidget;
    m_tsDane->setObjectName(QStringLiteral("tsDane"));
    m_pcWyd->addTab(m_tsDane, QStringLiteral("&Dokument"));
    m_header = new DocumentHeaderForm(*m_ctx, m_tsDane, this);

    m_tsWynajmu = new QWidget;
    m_tsWynajmu->setObjectName(QStringLiteral("tsWynajmu"));
    m_pcWyd->addTab(m_tsWynajmu, QStringLiteral("Umowa wynajmu"));

    m_tsPozycje = new QWidget;
    m_tsPozycje->setObjectName(QStringLiteral("tsPozycje"));
    m_pcWyd->addTab(m_tsPozycje, QStringLiteral("P&ozycje"));
    m_lines = new DocumentLinesController(*m_ctx, m_tsPozycje, this);
    setGridDataset(m_lines->lineGrid(), m_ctx->ds().qrWydP);
    m_toolStrip->insertWidget(m_toolStrip->indexOf(m_coordinator->button(QStringLiteral("btnCreateWyd"))),
                              m_lines->collectorButton());

    m_rental = new RentalContractPage(*m_ctx, m_tsWynajmu, *m_lines, m_header->partyPicker());
    m_pcWyd->setTabVisible(ContractPage, m_ctx->isRental());
    m_pcWyd->setCurrentWidget(m_tsDane);
    m_lastPage = HeaderPage;
}

void TfrmWyd::buildBottom()
{
    auto* strip = new QHBoxLayout;
    // "Autoryzacja" as wide as its caption (a bar across the window read as a message).
    m_coordinator->authorizeButton()->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    strip->addWidget(m_coordinator->authorizeButton());
    if (QLayout* filter = m_lines->takeFilterRow())
        strip->addLayout(filter, 1);
    strip->addStretch(0);
    static_cast<QVBoxLayout*>(mainPanel()->layout())->addLayout(strip);
    okButton()->setToolTip(QStringLiteral("Zapisz dokument (F10)"));
    m_coordinator->setPendingWork([this] { return postPendingWork(); });
}

// Deleting: a header with its lines and the documents made from it (a rental with its invoices and
// contract), a line with the lines that mirror it; the tools are remembered for the stock recount
// at OK.
void TfrmWyd::setupDeletes()
{
    const auto& ds = m_ctx->ds();
    const bool rental = m_ctx->isRental();
    m_ubWyd->setConfirmHandler([this, rental](const QString& text) {
        const bool line = m_ubWyd->dataset() == m_ctx->ds().qrWydP;
        const QString title = line ? QString()
                                   : QString::fromUtf8(rental ? db::documents::kDeleteRentalTitle
                                                              : db::documents::kDeleteDocumentTitle);
        return messages().confirm(text, title);
    });
    ds.qrWyd->setDeleteConfirmation(QString::fromUtf8(rental ? db::documents::kDeleteRentalQuestion
                                                             : db::documents::kDeleteDocumentQuestion));
    ds.qrWyd->setDeleteFunction([this, rental](db::Transaction& tr, const db::DatasetRow& row) {
        try {
            m_ctx->removedTools += db::documents::deleteDocumentWithDerived(
                tr, row.value(QStringLiteral("WYD_PK")).toInt(), rental);
        } catch (const DocumentRefused& e) {
            throw db::DbError(e.text());
        }
        if (row.value(QStringLiteral("WYD_PK")) == m_ctx->newKey)
            m_ctx->newKey = QVariant();
    });
    ds.qrWydP->setDeleteFunction([this](db::Transaction& tr, const db::DatasetRow& row) {
        try {
            m_ctx->removedTools +=
                db::documents::deleteLineWithMirrors(tr, row.value(QStringLiteral("WYDP_PK")).toInt());
        } catch (const DocumentRefused& e) {
            throw db::DbError(e.text());
        }
    });
}

// ---- Showing --------------------------------------------------------------------------------------

void TfrmWyd::openLists()
{
    m_header->readLatestDate();
    try {
        m_ctx->openLists();
        m_rental->openLists();
    } catch (const db::DbError& e) {
        showError(e.message());
    }
}

void TfrmWyd::firstShown()
{
    TfrmMoja::firstShown();
    openLists();
    m_header->startNewHeader();
    // The bars serve the header until the lines page is shown.
    for (DataBar* bar : std::initializer_list<DataBar*>{m_ubWyd, m_sbWyd, m_nbWyd})
        bar->setDataset(m_ctx->ds().qrWyd);
    updateControls();
    statusBar()->showMessage(QStringLiteral(" pozycji:  %1").arg(m_ctx->ds().qrWyd->recordCount()));
    if (m_ctx->newKey.isValid()) {
        m_pcWyd->setCurrentWidget(m_tsDane);
        m_header->focusFirstField();
    } else {
        turnToPage(ListPage);
        m_lastPage = ListPage;
        m_grWyd->setFocus();
    }
}

// ---- Pages ----------------------------------------------------------------------------------------

QWidget* TfrmWyd::page(const QString& objectName) const
{
    for (QWidget* p : {m_tsPrzegladanie, m_tsDane, m_tsWynajmu, m_tsPozycje})
        if (p->objectName() == objectName)
            return p;
    return nullptr;
}

// pageChanged() runs inside setCurrentIndex() and may send the tabs back when a check fails.
// Comparing the index afterwards tells the caller whether the page was really reached.
bool TfrmWyd::goToPage(int index)
{
    m_pcWyd->setCurrentIndex(index);
    return m_pcWyd->currentIndex() == index;
}

// Turns the page without the checks of a page change.
void TfrmWyd::turnToPage(int index)
{
    m_changingPage = true;
    m_pcWyd->setCurrentIndex(index);
    m_changingPage = false;
}

void TfrmWyd::linesRequested()
{
    goToPage(LinesPage);
}

void TfrmWyd::showContractPage()
{
    turnToPage(ContractPage);
    m_lastPage = ContractPage;
}

// A page change, checks in their order; a refusal returns to the page named and stops.
void TfrmWyd::pageChanged(int index)
{
    if (m_changingPage)
        return;
    const int from = m_lastPage;
    const auto& ds = m_ctx->ds();
    // Leaving the lines: the line being typed meets its rules, or the lines page stays.
    if (from == LinesPage && index != LinesPage && isEditing(ds.qrWydP) && !m_lines->takeQuantity()) {
        turnToPage(LinesPage);
        return;
    }
    if (from != LinesPage && index != from && index != HeaderPage) {
        if (!m_header->checkLeaving()) {
            turnToPage(HeaderPage);
            m_lastPage = HeaderPage;
            return;
        }
        // A contract being typed is posted when the page left is not the contract's own (an empty
        // deposit turns to the contract page).
        if (index != ContractPage && !m_rental->postContract())
            return;
        if (m_pcWyd->currentIndex() != index)
            return; // turned elsewhere meanwhile (the contract page for its deposit)
    }
    if (index == ContractPage)
        m_rental->entered();
    m_lastPage = index;
    const bool lines = index == LinesPage;
    m_ubWyd->setDataset(lines ? ds.qrWydP : ds.qrWyd);
    m_nbWyd->setDataset(lines ? (m_ctx->isReturn() ? ds.qrWydP_zwrot : ds.qrWydP) : ds.qrWyd);
    m_sbWyd->setDataset(lines ? nullptr : ds.qrWyd);
    m_ubWyd->setEnabled(index != ContractPage);
    if (lines) {
        m_ubWyd->setButtons(
            UpdateBar::Buttons(UpdateBar::Edit | UpdateBar::Delete | UpdateBar::Post | UpdateBar::Cancel));
        m_rental->linesEntered();
        m_lines->entered();
    } else {
        m_ubWyd->setButtons(headerButtons(m_ctx->access()));
    }
    if (index == ListPage)
        applyReadOnlyView();
    updateControls();
}

// The header was posted: the new document of this opening exists in the transaction, and a rental
// has its contract from then on.
void TfrmWyd::headerPosted()
{
    if (m_ctx->newKey.isValid() && m_ctx->ds().qrWyd->keyValue() == m_ctx->newKey)
        m_ctx->newStored = true;
    if (m_ctx->isRental())
        m_rental->ensureContract();
}

void TfrmWyd::linesDeleted()
{
    m_ctx->ds().qrWydP->refresh();
}

// Shows or hides the editing controls: a document the operator may not change is only read.
// Decided per shown row.
void TfrmWyd::updateControls()
{
    const auto& ds = m_ctx->ds();
    if (!ds.qrWyd->isOpen())
        return;
    ds.qrWyd->setPreventEdit(!m_ctx->headerEditable());
    ds.qrWyd->setPreventDelete(m_ctx->derivedShown() || !m_ctx->access().editButtons);
    m_header->updateControls();
    m_lines->updateControls();
    m_rental->updateControls();
    m_ubWyd->setVisible(m_ctx->headerEditable());
    m_coordinator->updateControls(m_pcWyd->currentIndex() == LinesPage,
                                  m_pcWyd->currentIndex() <= HeaderPage);
}

// The list shows a document the operator may not change: what is pending in the transaction is
// undone, keeping the transaction, and the editing controls are hidden (updateControls). The
// operator's own new document is kept: it is saved with OK or thrown away with Cancel.
void TfrmWyd::applyReadOnlyView()
{
    db::Dataset* h = m_ctx->ds().qrWyd;
    if (m_ctx->mayEdit() || !h->isOpen() || h->state() == State::Search || h->isEmpty() ||
        m_ctx->isNewDocumentShown())
        return;
    if (isEditing(h))
        h->cancel();
    m_rental->cancelPending();
    if (m_ctx->newKey.isValid() && m_ctx->newStored)
        return;
    try {
        transactionLink().rollbackRetaining();
        m_ctx->removedTools.clear();
        h->refresh();
    } catch (const db::DbError& e) {
        showError(e.message());
    }
}

// A double click edits the row on the header page, for those who may change it.
void TfrmWyd::listDoubleClicked()
{
    db::Dataset* h = m_ctx->ds().qrWyd;
    if (h->state() != State::Browse || h->isEmpty() || !m_ctx->headerEditable())
        return;
    if (h->edit())
        m_pcWyd->setCurrentWidget(m_tsDane);
}

// ---- The bars -------------------------------------------------------------------------------------

void TfrmWyd::headerSearchAboutToAct(int button)
{
    if (button == SearchBar::Search)
        m_pcWyd->setCurrentWidget(m_tsDane);
}

void TfrmWyd::headerSearchActed(int button)
{
    if (button == SearchBar::Search) {
        m_header->setNumberSearchable(true);
        control(QStringLiteral("DOKUMENT"))->setFocus();
        updateControls(); // "Drukuj" is usable while searching
    } else if (button == SearchBar::Apply) {
        m_sbWyd->count(); // " Znaleziono pozycji:  " and the count
    }
}

void TfrmWyd::updateBarAboutToAct(int button)
{
    if (m_ubWyd->dataset() == m_ctx->ds().qrWyd && (button == UpdateBar::Edit || button == UpdateBar::Delete))
        m_pcWyd->setCurrentWidget(m_tsDane);
}

void TfrmWyd::updateBarActed(int button)
{
    m_header->setNumberSearchable(false);
    try {
        statusBar()->showMessage(QStringLiteral(" pozycji:  %1").arg(m_ctx->ds().qrWyd->recordCount()));
    } catch (const db::DbError& e) {
        showError(e.message());
    }
    if (button == UpdateBar::Cancel && m_ubWyd->dataset() == m_ctx->ds().qrWyd &&
        m_pcWyd->currentIndex() != LinesPage)
        applyReadOnlyView();
}

void TfrmWyd::showError(const QString& text)
{
    messages().error(text);
}

// ---- Actions of the parts -----------------------------------------------------------------------

bool TfrmWyd::pickParty()
{
    return m_header->pickParty();
}

bool TfrmWyd::openEmployeeRegistry()
{
    return m_header->openEmployeeRegistry();
}

void TfrmWyd::addPlace()
{
    m_header->addPlace();
}

void TfrmWyd::badgeRead(const QString& code, bool reportUnknown)
{
    m_header->badgeRead(code, reportUnknown);
}

bool TfrmWyd::addLine()
{
    if (m_ctx->isReturn())
        return false;
    if (m_pcWyd->currentIndex() != LinesPage && !goToPage(LinesPage))
        return false;
    return m_lines->addLine();
}

bool TfrmWyd::changeLineTool()
{
    return m_pcWyd->currentIndex() == LinesPage && m_lines->changeLineTool();
}

bool TfrmWyd::addNewTool()
{
    if (!m_ctx->linesEditable())
        return false;
    if (m_pcWyd->currentIndex() != LinesPage && !goToPage(LinesPage))
        return false;
    return m_lines->addNewTool();
}

void TfrmWyd::returnEverything()
{
    m_lines->returnEverything();
}

bool TfrmWyd::deleteLine()
{
    if (m_ctx->ds().qrWydP->isEmpty() || !m_ctx->linesEditable())
        return false;
    m_ubWyd->setDataset(m_ctx->ds().qrWydP);
    const bool done = m_ubWyd->remove();
    if (m_pcWyd->currentIndex() != LinesPage)
        m_ubWyd->setDataset(m_ctx->ds().qrWyd);
    return done;
}

bool TfrmWyd::deleteDocument()
{
    if (m_ctx->ds().qrWyd->isEmpty() || isEditing(m_ctx->ds().qrWyd))
        return false;
    m_ubWyd->setDataset(m_ctx->ds().qrWyd);
    return m_ubWyd->remove();
}

bool TfrmWyd::createIssueFromReservation()
{
    return m_coordinator->createIssueFromReservation();
}

bool TfrmWyd::printShownDocument()
{
    return m_coordinator->printShownDocument();
}

// ---- Saving and closing -----------------------------------------------------------------------------

bool TfrmWyd::postPendingWork()
{
    const auto& ds = m_ctx->ds();
    if (isEditing(ds.qrWydP) && !m_lines->takeQuantity())
        return false;
    if (!m_lines->takePendingReturnQuantity())
        return false;
    if (isEditing(ds.qrWyd) && !m_header->checkLeaving())
        return false;
    return m_rental->postContract();
}

void TfrmWyd::authorize()
{
    m_coordinator->authorize();
}

void TfrmWyd::ok()
{
    m_coordinator->ok(m_pcWyd->currentIndex() == LinesPage);
}

void TfrmWyd::saveFinished(int result)
{
    done(result);
}

void TfrmWyd::rollbackAndClose(int result)
{
    for (db::Dataset* ds : m_ctx->ds().all())
        if (isEditing(ds))
            ds->cancel();
    try {
        transactionLink().rollback();
    } catch (const db::DbError& e) {
        showError(e.message());
    }
    done(result);
}

bool TfrmWyd::hasUnsavedWork() const
{
    return m_coordinator->hasUnsavedWork();
}

bool TfrmWyd::mayThrowAway()
{
    return !hasUnsavedWork() ||
           messages().confirm(QStringLiteral("Czy na pewno chcesz pominąć wprowadzone zmiany?"));
}

void TfrmWyd::cancel()
{
    // "Nie" keeps the document on the screen as it is.
    if (!mayThrowAway())
        return;
    rollbackAndClose(QDialog::Rejected);
}

void TfrmWyd::closeEvent(QCloseEvent* event)
{
    if (isClosing()) {
        event->accept();
        return;
    }
    // Work not saved with OK is never kept; asked as "Anuluj" asks.
    if (!mayThrowAway()) {
        event->ignore();
        return;
    }
    rollbackAndClose(QDialog::Rejected);
    event->accept();
}

// ---- Keyboard -----------------------------------------------------------------------------------------

bool TfrmWyd::leavesEnterToControl(QWidget* control) const
{
    return m_header->ownsEnter(control) || m_lines->ownsEnter(control) ||
           TfrmMoja::leavesEnterToControl(control);
}

bool TfrmWyd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove)
        if (auto* b = qobject_cast<QPushButton*>(watched); b && b->window() == this)
            focusOnHover(b);
    return TfrmMoja::eventFilter(watched, event);
}

// A button the mouse moves over takes the focus, so the field being left runs its exit checks
// before the button is pressed; a quantity being typed keeps it (leaving it posts the line).
void TfrmWyd::focusOnHover(QPushButton* button)
{
    QWidget* focus = focusWidget();
    if (focus == button || !button->isVisible() || !button->isEnabled() || m_lines->isQuantityEditor(focus))
        return;
    button->setFocus(Qt::MouseFocusReason);
}

void TfrmWyd::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        addLine();
        return;
    case Qt::Key_F3:
        pickParty();
        return;
    case Qt::Key_F10: {
        QPushButton* auth = m_coordinator->authorizeButton();
        auth->isEnabled() && auth->isVisible() ? authorize() : ok();
        return;
    }
    default:
        break;
    }
    TfrmMoja::keyPressEvent(event);
}

// ---- Access for the program and the tests ---------------------------------------------------------------

void TfrmWyd::setPrintHandler(PrintHandler handler)
{
    if (!handler) {
        m_coordinator->setPrintHandler({});
        return;
    }
    m_coordinator->setPrintHandler(
        [this, handler](const QList<db::documents::Printout>& printouts) { handler(*this, printouts); });
}

void TfrmWyd::setAuthorizationHandler(AuthorizationHandler handler)
{
    if (!handler) {
        m_coordinator->setAuthorizationHandler({});
        return;
    }
    m_coordinator->setAuthorizationHandler([this, handler] { return handler(*this); });
}

void TfrmWyd::setEmployeeRegistry(EmployeeRegistry registry)
{
    if (!registry) {
        m_header->setEmployeeRegistry({});
        return;
    }
    m_header->setEmployeeRegistry([this, registry](QWidget*) { return registry(*this); });
}

void TfrmWyd::setNewToolCard(NewToolCard card)
{
    if (!card) {
        m_lines->setNewToolCard({});
        return;
    }
    m_lines->setNewToolCard([this, card](QWidget*) { return card(*this); });
}

const stelmar::documents::DocumentKind& TfrmWyd::kind() const
{
    return m_ctx->kind();
}

const db::documents::DocumentEditorDatasets& TfrmWyd::datasets() const
{
    return m_ctx->ds();
}

DataGrid* TfrmWyd::lineGrid() const
{
    return m_lines->lineGrid();
}

DataGrid* TfrmWyd::returnGrid() const
{
    return m_lines->returnGrid();
}

QPushButton* TfrmWyd::button(const QString& objectName) const
{
    if (objectName == u"btnOK")
        return okButton();
    if (QPushButton* b = m_header->button(objectName))
        return b;
    if (QPushButton* b = m_lines->button(objectName))
        return b;
    if (QPushButton* b = m_rental->button(objectName))
        return b;
    return m_coordinator->button(objectName);
}

QWidget* TfrmWyd::control(const QString& column) const
{
    if (QWidget* w = m_header->control(column))
        return w;
    if (QWidget* w = m_lines->control(column))
        return w;
    return m_rental->control(column);
}

QLineEdit* TfrmWyd::partyEdit() const
{
    return m_header->partyEdit();
}

QLineEdit* TfrmWyd::returnEdit() const
{
    return m_lines->returnEdit();
}

QLineEdit* TfrmWyd::daysEdit() const
{
    return m_lines->daysEdit();
}

QLineEdit* TfrmWyd::filterEdit() const
{
    return m_lines->filterEdit();
}

QLabel* TfrmWyd::filterLabel() const
{
    return m_lines->filterLabel();
}

QCheckBox* TfrmWyd::liquidationBox() const
{
    return m_header->liquidationBox();
}

TDictionary* TfrmWyd::toolPicker() const
{
    return m_lines->toolPicker();
}

QComboBox* TfrmWyd::priceListBox() const
{
    return m_rental->priceListBox();
}

QLabel* TfrmWyd::rentalUnitLabel() const
{
    return m_rental->unitLabel();
}

QVariant TfrmWyd::priceList() const
{
    return m_rental->priceList();
}

TDictionary* TfrmWyd::partyPicker() const
{
    return m_header->partyPicker();
}

QVariant TfrmWyd::newDocumentKey() const
{
    return m_ctx->newKey;
}

QDate TfrmWyd::latestDate() const
{
    return m_header->latestDate();
}

bool TfrmWyd::mayEdit() const
{
    return m_ctx->mayEdit();
}

QString TfrmWyd::rememberedBadge() const
{
    return m_ctx->badge;
}

bool TfrmWyd::printPrices() const
{
    return m_coordinator->printPrices();
}

const db::documents::SaveOutcome& TfrmWyd::lastSave() const
{
    return m_coordinator->lastSave();
}

} // namespace stelmar::ui

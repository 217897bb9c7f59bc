#include "ui/documents/documentsavecoordinator.h"

#include "core/app/messages.h"
#include "core/documents/issueauthorization.h"
#include "core/documents/stockrules.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/documents/documentnumbering.h"
#include "db/documents/stock.h"
#include "db/firebird/dberror.h"
#include "db/firebird/transaction.h"
#include "ui/documents/documentscreencontext.h"

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>

namespace stelmar::ui {

namespace {

using State = db::Dataset::State;
using stelmar::documents::DocumentRefused;

const QString kSaveFailed = QStringLiteral("Nie udało się zapisać dokumentu!");

// The buttons of the coordinator: object name, caption, hint.
struct ActionButton
{
    const char* name;
    const char* caption;
    const char* hint;
};
const ActionButton kActionButtons[] = {
    {"btnDrukuj", "Drukuj", "Drukuj dokument  wydania/zwrotu"},
    {"btnFaktura", "Fakturuj", "Faktura do umowy wynajmu"},
    {"btnNowaFaktura", "Nowa Faktura", "Nowa faktura do umowy wynajmu"},
    {"btnParagon", "Paragon", "Paragon fiskalny do umowy wynajmu"},
    {"btnCreateWyd", "&Utwórz wydanie", "Wydanie z zaznaczonej rezerwacji"},
    {"btnAutoryzacja", "Autoryzacja", "Potwierdzenie wydania kartą lub kodem PIN pracownika (F10)"},
};

} // namespace

DocumentSaveCoordinator::DocumentSaveCoordinator(DocumentScreenContext& context, QWidget* owner,
                                                 QPushButton* okButton)
    : QObject(owner), m_ctx(context), m_ok(okButton)
{
    for (const ActionButton& entry : kActionButtons) {
        auto* b = new QPushButton(QString::fromUtf8(entry.caption), owner);
        b->setObjectName(QString::fromLatin1(entry.name));
        b->setToolTip(QString::fromUtf8(entry.hint));
        b->setAutoDefault(false);
        m_buttons.insert(b->objectName(), b);
    }
    m_chkDrukowacCeny = new QCheckBox(QStringLiteral("Drukować ceny"), owner);
    m_chkDrukowacCeny->setObjectName(QStringLiteral("chkDrukowacCeny"));

    // The kind's layout: rentals show their invoice and receipt buttons, reservations their
    // conversion; "Drukować ceny" with value records (not for rentals and reservations).
    const QString code = m_ctx.kind().code;
    for (const char* b : {"btnFaktura", "btnNowaFaktura", "btnParagon"})
        button(QString::fromLatin1(b))->setVisible(m_ctx.isRental());
    button(QStringLiteral("btnCreateWyd"))->setVisible(code == u"R");
    m_chkDrukowacCeny->setVisible(m_ctx.valueRecords() && !m_ctx.isRental() && code != u"R");
    m_chkDrukowacCeny->setChecked(m_ctx.valueRecords());
    for (QPushButton* b : std::as_const(m_buttons))
        b->setEnabled(false);

    connect(button(QStringLiteral("btnDrukuj")), &QPushButton::clicked, this,
            &DocumentSaveCoordinator::printShownDocument);
    connect(button(QStringLiteral("btnFaktura")), &QPushButton::clicked, this,
            &DocumentSaveCoordinator::invoice);
    connect(button(QStringLiteral("btnNowaFaktura")), &QPushButton::clicked, this,
            &DocumentSaveCoordinator::newInvoice);
    connect(button(QStringLiteral("btnParagon")), &QPushButton::clicked, this,
            &DocumentSaveCoordinator::fiscalReceipt);
    connect(button(QStringLiteral("btnCreateWyd")), &QPushButton::clicked, this,
            &DocumentSaveCoordinator::createIssueFromReservation);
    connect(authorizeButton(), &QPushButton::clicked, this, &DocumentSaveCoordinator::authorize);
}

QList<QPushButton*> DocumentSaveCoordinator::topButtons() const
{
    QList<QPushButton*> list;
    for (const ActionButton& entry : kActionButtons)
        if (QPushButton* b = button(QString::fromLatin1(entry.name)); b != authorizeButton())
            list.append(b);
    return list;
}

void DocumentSaveCoordinator::setInvoiceHandler(InvoiceHandler handler)
{
    m_invoice = std::move(handler);
}

void DocumentSaveCoordinator::setReceiptHandler(ReceiptHandler handler, std::function<bool()> busy)
{
    m_receipt = std::move(handler);
    m_receiptBusy = std::move(busy);
}

bool DocumentSaveCoordinator::printPrices() const
{
    return !m_chkDrukowacCeny->isHidden() && m_chkDrukowacCeny->isChecked();
}

void DocumentSaveCoordinator::updateControls(bool linesPage, bool headerPages)
{
    m_linesPage = linesPage;
    m_headerPages = headerPages;
    db::Dataset* h = m_ctx.ds().qrWyd;
    const bool isNew = m_ctx.isNewDocumentShown();
    const bool browsing = h->state() == State::Browse && !h->isEmpty();
    const bool searching = h->state() == State::Search;
    const bool savedShown = browsing && !isNew;
    button(QStringLiteral("btnDrukuj"))->setEnabled(savedShown || searching);
    button(QStringLiteral("btnCreateWyd"))
        ->setEnabled(m_ctx.kind().code == u"R" && savedShown && headerPages);
    // The rental's hooks: the saved contract shown, an operator who may change it.
    const bool rentalActions =
        m_ctx.isRental() && m_ctx.headerEditable() && browsing && !anotherNewDocumentUnsaved();
    button(QStringLiteral("btnFaktura"))->setEnabled(rentalActions && m_invoice);
    button(QStringLiteral("btnNowaFaktura"))->setEnabled(rentalActions && m_invoice);
    button(QStringLiteral("btnParagon"))
        ->setEnabled(m_ctx.isRental() && savedShown && m_receipt && !(m_receiptBusy && m_receiptBusy()));
    for (const char* b : {"btnFaktura", "btnNowaFaktura"})
        button(QString::fromLatin1(b))->setVisible(m_ctx.isRental() && m_ctx.headerEditable());
    // "Autoryzacja" belongs to the new document of a kind the site confirms; OK saves that one
    // only through it on the lines page.
    const QString code = m_ctx.kind().code;
    const bool confirmingKind =
        (m_ctx.authorizationMode() == u"T" || m_ctx.authorizationMode() == u"P") &&
        (code == u"W" || code == u"PZK" || code == u"Y" || code == u"Z" || code == u"V");
    const bool demanded = m_ctx.authorizationDemanded();
    authorizeButton()->setVisible(confirmingKind && isNew);
    authorizeButton()->setEnabled(demanded && linesPage);
    m_ok->setEnabled(!m_saving && !(demanded && linesPage));
}

// ---- Saving --------------------------------------------------------------------------------------

bool DocumentSaveCoordinator::confirmationNeeded() const
{
    return m_ctx.newKey.isValid() &&
           stelmar::documents::confirmationRequired(
               stelmar::documents::authorizationMode(m_ctx.authorizationMode()), m_ctx.kind().name, true);
}

void DocumentSaveCoordinator::ok(bool linesPage)
{
    if (m_ctx.authorizationDemanded() && linesPage)
        return; // only "Autoryzacja" saves it
    if (confirmationNeeded()) {
        // OK elsewhere (the header page, another row current) asks for the confirmation first.
        if (m_postPendingWork && !m_postPendingWork())
            return;
        confirmAndSave();
        return;
    }
    runSave();
}

void DocumentSaveCoordinator::authorize()
{
    if (!m_ctx.authorizationDemanded())
        return;
    if (m_postPendingWork && !m_postPendingWork())
        return;
    confirmAndSave();
}

// The employee's confirmation, carried to the save (which stores the badge, never a PIN).
void DocumentSaveCoordinator::confirmAndSave()
{
    std::optional<QString> badge;
    if (m_authorize)
        badge = m_authorize();
    if (!badge)
        return;
    m_confirmation = badge;
    runSave();
    m_confirmation.reset();
}

bool DocumentSaveCoordinator::runSave(const std::function<void(int wydPk)>& afterCommit)
{
    if (m_saving)
        return false;
    m_saving = true;
    m_ok->setEnabled(false);
    const auto fail = [this] {
        m_saving = false;
        updateControls(m_linesPage, m_headerPages);
        return false;
    };
    if (m_postPendingWork && !m_postPendingWork())
        return fail();
    db::Dataset* h = m_ctx.ds().qrWyd;
    if (!h->isOpen())
        return fail();
    db::Transaction& tr = m_ctx.transaction();
    if (h->isEmpty()) {
        // No document left to save (the last one was deleted): OK makes the deletions permanent.
        try {
            db::documents::recountToolStock(tr, m_ctx.removedTools);
            m_ctx.transactionLink().commit();
        } catch (const db::DbError& e) {
            m_ctx.messages().error(kSaveFailed + u'\n' + e.message());
            return fail();
        }
        m_saving = false;
        emit finished(QDialog::Accepted);
        return true;
    }
    db::Session& s = m_ctx.session();
    const QString code = m_ctx.kind().code;
    db::documents::SaveRequest request;
    request.kind = &m_ctx.kind();
    request.magPk = s.warehouseKey;
    request.workingYear = s.year;
    request.createLiquidation = m_ctx.isReturn() && m_ctx.createLiquidation;
    request.otForms = code == u"W" && s.parameterOn(QStringLiteral("DRUKOWACOT"));
    request.removedTools = m_ctx.removedTools;
    request.belowStockAllowed = m_ctx.belowStock();
    request.valueRecords = m_ctx.valueRecords();
    request.authorization = stelmar::documents::authorizationMode(m_ctx.authorizationMode());
    request.confirmation = m_confirmation;
    // The new document of this opening is saved and numbered whichever row of the list is current;
    // without one, the document shown (a saved one being corrected).
    const bool newExists = m_ctx.newKey.isValid() && m_ctx.newStored;
    request.wydPk = newExists ? m_ctx.newKey.toInt() : h->keyValue().toInt();
    request.newDocument = newExists;
    db::documents::SaveOutcome outcome;
    try {
        outcome = db::documents::saveDocument(tr, request);
    } catch (const DocumentRefused& e) {
        // The refused save undid what it wrote: the document stays as typed, to be corrected.
        m_ctx.messages().warning(e.text());
        return fail();
    } catch (const db::DbError& e) {
        // The save undid what it wrote: the document stays as typed, to be corrected or cancelled.
        m_ctx.messages().error(kSaveFailed + u'\n' + e.message());
        return fail();
    }
    try {
        m_ctx.transactionLink().commit();
    } catch (const db::DbError& e) {
        m_ctx.messages().error(kSaveFailed + u'\n' + e.message());
        return fail();
    }
    if (!outcome.liquidationError.isEmpty())
        m_ctx.messages().warning(outcome.liquidationError);
    if (!outcome.onwardError.isEmpty())
        m_ctx.messages().warning(outcome.onwardError);
    if (outcome.year != 0) {
        s.year = outcome.year;
        emit documentSaved(outcome.year);
    }
    m_lastSave = outcome;
    if (m_print && !outcome.printouts.isEmpty())
        m_print(outcome.printouts);
    if (afterCommit)
        afterCommit(request.wydPk);
    m_saving = false;
    emit finished(QDialog::Accepted);
    return true;
}

bool DocumentSaveCoordinator::hasUnsavedWork() const
{
    for (db::Dataset* ds : m_ctx.ds().all()) {
        if (ds == m_ctx.ds().qrWyd && ds->state() == State::Insert) {
            // A new header counts once the operator chose its party.
            const QVariant party = ds->value(QStringLiteral("KONT_PK"));
            if (!party.isNull() && party != m_ctx.presetParty)
                return true;
            continue;
        }
        if (isEditing(ds) && (ds->isModified() || !ds->takePendingInput().isEmpty()))
            return true;
    }
    if (!m_ctx.removedTools.isEmpty() || m_ctx.newStored)
        return true;
    try {
        return m_ctx.transactionLink().hasPendingChanges();
    } catch (const db::DbError&) {
        return true;
    }
}

// ---- Printing and the other actions ------------------------------------------------------------------

bool DocumentSaveCoordinator::printShownDocument()
{
    db::Dataset* h = m_ctx.ds().qrWyd;
    if (!m_print || !h->isOpen() || h->isEmpty() || m_ctx.isNewDocumentShown() || h->state() != State::Browse)
        return false;
    using Printout = db::documents::Printout;
    const int key = h->keyValue().toInt();
    QList<Printout> printouts{Printout{key, m_ctx.kind().name, Printout::Form::Document}};
    if (m_ctx.kind().code == u"W" && m_ctx.session().parameterOn(QStringLiteral("DRUKOWACOT")))
        printouts.append(Printout{key, m_ctx.kind().name, Printout::Form::OtForm});
    m_print(printouts);
    return true;
}

bool DocumentSaveCoordinator::createIssueFromReservation()
{
    db::Dataset* h = m_ctx.ds().qrWyd;
    if (m_ctx.kind().code != u"R" || h->isEmpty() || isEditing(h) || m_ctx.isNewDocumentShown())
        return false;
    const int key = h->keyValue().toInt();
    try {
        db::documents::turnReservationIntoIssue(m_ctx.transaction(), key);
        m_ctx.transactionLink().commitRetaining();
    } catch (const db::DbError& e) {
        m_ctx.messages().error(e.message());
        return false;
    }
    if (m_print)
        m_print({db::documents::Printout{key, QStringLiteral("WYDANIE")}});
    h->refresh();
    emit listChanged();
    return true;
}

// The rental's invoice: the document is saved as by OK, then the invoice handler opens the invoice
// of the saved document; the screen closes after it.
bool DocumentSaveCoordinator::anotherNewDocumentUnsaved() const
{
    return m_ctx.newKey.isValid() && m_ctx.newStored && !m_ctx.isNewDocumentShown();
}

bool DocumentSaveCoordinator::invoiceShownDocument(bool newInvoice)
{
    if (!m_invoice || !m_ctx.isRental())
        return false;
    if (anotherNewDocumentUnsaved()) {
        m_ctx.messages().warning(
            QStringLiteral("Nowy dokument tego okna nie jest zapisany: zapisz go (OK) albo usuń, zanim "
                           "zafakturujesz inny."));
        return false;
    }
    return runSave([this, newInvoice](int wydPk) { m_invoice(wydPk, newInvoice); });
}

bool DocumentSaveCoordinator::invoice()
{
    return invoiceShownDocument(false);
}

bool DocumentSaveCoordinator::newInvoice()
{
    return invoiceShownDocument(true);
}

// "Paragon": the fiscal receipt of the saved rental document shown.
bool DocumentSaveCoordinator::fiscalReceipt()
{
    db::Dataset* h = m_ctx.ds().qrWyd;
    if (!m_receipt || !m_ctx.isRental() || h->isEmpty() || m_ctx.isNewDocumentShown() ||
        (m_receiptBusy && m_receiptBusy()))
        return false;
    QPushButton* paragon = button(QStringLiteral("btnParagon"));
    paragon->setEnabled(false); // not pressed twice while the receipt is sent
    m_receipt(h->keyValue().toInt());
    updateControls(m_linesPage, m_headerPages);
    return true;
}

} // namespace stelmar::ui

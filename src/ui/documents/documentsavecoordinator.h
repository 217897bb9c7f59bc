#pragma once

#include "db/documents/documentsave.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QCheckBox;
class QPushButton;
class QWidget;

namespace stelmar::ui {

class DocumentScreenContext;

// The end of a document's life on the document screen, through the services only: OK (F10) runs
// the save service (saveDocument: the checks of every line, the stock under a lock, the number,
// the derived documents, the recount) and commits; "Autoryzacja" asks the employee's confirmation
// first, which travels in the save's request; "Drukuj" prints the saved document shown; "&Utwórz
// wydanie" turns a reservation into an issue. It owns the buttons of these actions and the hook
// points the rental invoice and the fiscal printer plug into ("Fakturuj", "Nowa Faktura",
// "Paragon"): each stays disabled until its handler is given.
class DocumentSaveCoordinator : public QObject
{
    Q_OBJECT

public:
    // The buttons are built with `owner` as parent; the screen places them (topButtons(),
    // authorizeButton()). `okButton` is the screen's OK, disabled while a save runs.
    DocumentSaveCoordinator(DocumentScreenContext& context, QWidget* owner, QPushButton* okButton);

    // The top row: "Drukuj", "Fakturuj", "Nowa Faktura", "Paragon", "&Utwórz wydanie".
    QList<QPushButton*> topButtons() const;
    QPushButton* button(const QString& objectName) const { return m_buttons.value(objectName); }
    const QHash<QString, QPushButton*>& buttons() const { return m_buttons; }
    QPushButton* authorizeButton() const { return button(QStringLiteral("btnAutoryzacja")); }
    QCheckBox* pricesBox() const { return m_chkDrukowacCeny; }

    // What the screen does before a save: takes what is being typed and posts it (the line, a
    // return quantity, the header through its checks, the contract); false stops the save.
    void setPendingWork(std::function<bool()> post) { m_postPendingWork = std::move(post); }
    // The printouts of a save after its commit, and of "Drukuj"; without a handler nothing prints.
    using PrintHandler = std::function<void(const QList<db::documents::Printout>&)>;
    void setPrintHandler(PrintHandler handler) { m_print = std::move(handler); }
    bool hasPrintHandler() const { return bool(m_print); }
    // The employee's confirmation: the badge to store in WYD.KARTA_MAGN (empty after a PIN), none
    // when not confirmed.
    using AuthorizationHandler = std::function<std::optional<QString>()>;
    void setAuthorizationHandler(AuthorizationHandler handler) { m_authorize = std::move(handler); }
    // "Fakturuj" (`newInvoice` false: the document's invoice, or a new one when it has none) and
    // "Nowa Faktura": called with the saved rental document; "Paragon": the fiscal receipt of it.
    using InvoiceHandler = std::function<void(int wydPk, bool newInvoice)>;
    void setInvoiceHandler(InvoiceHandler handler);
    using ReceiptHandler = std::function<void(int wydPk)>;
    // `busy`: a receipt is being sent now ("Paragon" is disabled and does nothing meanwhile).
    void setReceiptHandler(ReceiptHandler handler, std::function<bool()> busy = {});

    // "Drukować ceny": prices go on the printed forms only while the box is shown and checked.
    bool printPrices() const;
    bool isSaving() const { return m_saving; }
    const db::documents::SaveOutcome& lastSave() const { return m_lastSave; }
    // Something typed or written since the screen opened (a party chosen, a line, a deletion).
    bool hasUnsavedWork() const;
    // The buttons for the document shown and the page: `linesPage` tells whether the lines page
    // is shown ("Autoryzacja" is enabled there for a new document that needs it, and OK is not).
    void updateControls(bool linesPage, bool headerPages);

public slots:
    // OK and F10: the save, or the confirmation first where the site demands it (not from the
    // lines page, where only "Autoryzacja" saves a new document of a confirmed kind).
    void ok(bool linesPage);
    // "Autoryzacja": the confirmation, then the save.
    void authorize();
    // "Drukuj": the saved document shown (an issue's OT forms too when the site prints them); they
    // are printed again with the numbers they have.
    bool printShownDocument();
    // "&Utwórz wydanie": the current reservation becomes an issue, committed and printed.
    bool createIssueFromReservation();
    // "Fakturuj", "Nowa Faktura", "Paragon": through their handlers (see above).
    bool invoice();
    bool newInvoice();
    bool fiscalReceipt();

signals:
    // A document of that year was saved (the main window adds the year and makes it the working one).
    void documentSaved(int year);
    // The save committed: the screen closes with this result.
    void finished(int result);
    // The header list was changed by a committed action (a reservation turned into an issue).
    void listChanged();

private:
    // A new document of this opening is stored but not shown: "Fakturuj" would save and invoice
    // that one, not the document on the screen.
    bool anotherNewDocumentUnsaved() const;
    bool invoiceShownDocument(bool newInvoice);
    bool confirmationNeeded() const;
    void confirmAndSave();
    // The save and its commit; `afterCommit` runs before the screen is told to close.
    bool runSave(const std::function<void(int wydPk)>& afterCommit = {});

    DocumentScreenContext& m_ctx;
    QPushButton* m_ok;
    QHash<QString, QPushButton*> m_buttons;
    QCheckBox* m_chkDrukowacCeny = nullptr;
    std::function<bool()> m_postPendingWork;
    PrintHandler m_print;
    AuthorizationHandler m_authorize;
    InvoiceHandler m_invoice;
    ReceiptHandler m_receipt;
    std::function<bool()> m_receiptBusy;
    bool m_saving = false;
    bool m_linesPage = false;
    bool m_headerPages = true;
    std::optional<QString> m_confirmation; // the employee's confirmation for the save running
    db::documents::SaveOutcome m_lastSave;
};

} // namespace stelmar::ui

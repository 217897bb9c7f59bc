#pragma once

#include "ui/invoicing/tfrmfaktura.h"

#include <functional>

namespace stelmar::ui {

// "Fakturowanie wynajmu": the invoice screen in its rental mode. Opened for a rental document
// ("Fakturuj", "Nowa Faktura" of the document screen) it shows the one invoice prepared for the
// document (db::invoicing::openRentalInvoice: the document's invoice with its lines built again,
// each tool keeping its discount and description, or a new one) on its lines: "Ilość", "Ilość dni"
// with the price list's unit, "Cena wynajmu", "Bonifikata", "Opis towaru"; lines are changed, never
// added or removed. OK saves it through the invoice services (the stored lines written back to the
// document's lines under the document services' checks, the header to the contract and the
// document, a new invoice numbered FV), commits, prints it and closes. From the main window
// ("Podgląd faktur wynajmu") it browses the rental invoices of the warehouse; with right 16 they
// can be changed and deleted.
class TfrmFakturaWynajem : public TfrmFaktura
{
    Q_OBJECT

public:
    // The invoice `faPk` prepared for a rental document, in editing.
    TfrmFakturaWynajem(db::Session& session, int faPk, QWidget* parent = nullptr);
    // Browsing the rental invoices of the current warehouse.
    explicit TfrmFakturaWynajem(db::Session& session, QWidget* parent = nullptr);

    // What a caller sets on the screen before it is shown (its report handler, in tests).
    using Setup = std::function<void(TfrmFakturaWynajem&)>;

    // "Fakturuj" (`newInvoice` false: the document's invoice, a new one when it has none) and "Nowa
    // Faktura" of a saved rental document: prepares the invoice in trMain and shows the screen
    // modally. A refusal (not a saved rental, no contract, a locked invoice, no rate for a line, a
    // database failure) is shown in Polish, what was prepared is rolled back and nothing opens.
    // Returns the screen's result (QDialog::Accepted after a save).
    static int invoiceRentalDocument(db::Session& session, int wydPk, bool newInvoice, QWidget* parent,
                                     const Setup& setup = {});
    // "Podgląd faktur wynajmu": right 16 (the rights check's message without it), then "Brak
    // faktur do podglądu!" when the warehouse has no rental invoice; else the screen browsing them.
    static int browseRentalInvoices(db::Session& session, QWidget* parent, const Setup& setup = {});
};

} // namespace stelmar::ui

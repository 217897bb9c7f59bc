#pragma once

#include "db/invoicing/invoicedatasets.h"
#include "db/invoicing/invoices.h"
#include "ui/base/tfrmformatka.h"
#include "ui/data/formfields.h"
#include "ui/tools/reportoutput.h"

#include <QHash>
#include <QSet>
#include <QVariant>
#include <functional>

class QFormLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace stelmar::ui {

class CorrectionPage;
class DataGrid;
class NavigationBar;
class SearchBar;
class TDictionary;
class UpdateBar;

// "Fakturowanie": sales invoices of goods out of the current warehouse (mode FV) and correction
// invoices that reduce the quantities or prices of a sales invoice (mode FVK). The screen starts a
// new invoice at once; "Dane" holds the header, "Pozycje faktury" the lines (goods picked from the
// lot balances with "Narzędzie"), "Pozycje faktury korygującej" the new values of a correction,
// "Faktury" the invoices of the warehouse (shown after the new invoice is given up with the update
// bar's Cancel). OK saves through the invoice services in one transaction (number, movement
// document, stock, totals), commits trMain, prints a new invoice and closes; a refused save keeps
// everything typed. "Anuluj" rolls trMain back. Right 16 gives Edit, Delete and Post on saved
// invoices that are not locked (corrected, followed by another correction, posted to the accounts).
//
// Keyboard: F2 "Narzędzie" (a new line from the goods picker; from the header it turns to the lines
// first), F3 "Kontrahent", F10 OK. On the lines page Enter moves from "Rozchód" to "Cena zbytu",
// "Bonifikata" and "Opis towaru"; Enter there stores the line and returns to "Narzędzie", where Enter
// opens the picker for the next line.
//
// Open it with `auto* s = new TfrmFaktura(session, TfrmFaktura::Mode::Sales, mainWindow); s->exec();`.
class TfrmFaktura : public TfrmFormatka
{
    Q_OBJECT

public:
    // Rental: the rental invoices (TfrmFakturaWynajem).
    enum class Mode { Sales = 1, Correction = 2, Rental = 3 };
    TfrmFaktura(db::Session& session, Mode mode, QWidget* parent = nullptr);
    ~TfrmFaktura() override;

    // Where printouts go (the print preview unless replaced).
    void setReportHandler(ReportHandler handler) { m_reportHandler = std::move(handler); }
    // "Kontrahent": picks the buyer into the header being edited (KONT_PK and its texts); returns
    // whether one was picked. The contractor registry as a picker unless replaced.
    using BuyerPicker = std::function<bool(TfrmFaktura&)>;
    void setBuyerPicker(BuyerPicker picker) { m_buyerPicker = std::move(picker); }

    Mode mode() const { return m_mode; }
    const db::invoicing::InvoiceScreenDatasets& datasets() const { return m_ds; }
    QTabWidget* pages() const { return m_pages; }
    QWidget* browsePage() const { return m_tsFaktury; }
    QWidget* headerPage() const { return m_tsDane; }
    QWidget* linesPage() const { return m_tsPozycje; }
    CorrectionPage* correctionPage() const { return m_tsKorekta; }
    UpdateBar* updateBar() const { return m_ubFaktury; }
    SearchBar* searchBar() const { return m_sbFaktury; }
    DataGrid* invoiceGrid() const { return m_grFaktury; }
    DataGrid* lineGrid() const { return m_grFakturyPoz; }
    QPushButton* button(const QString& objectName) const { return m_buttons.value(objectName); }
    QWidget* control(const QString& column) const;
    QWidget* lineControl(const QString& column) const;
    QLabel* nettoLabel() const { return m_lblNetto; }
    QLabel* bruttoLabel() const { return m_lblBrutto; }
    QLabel* discountedPriceLabel() const { return m_lblCenaZRabatem; }
    QLabel* lockLabel() const { return m_lblBlokada; }
    TDictionary* goodsPicker() const { return m_dictNarz; }
    TDictionary* invoicePicker() const { return m_dictFaktury; }
    bool mayEdit() const { return m_mayEdit; }
    bool browsing() const { return m_browsing; }
    // The invoice the last OK saved (its key and outcome).
    const db::invoicing::InvoiceSaveOutcome& lastSave() const { return m_lastSave; }

public slots:
    void ok() override;
    void reject() override;
    // "Kontrahent" (F3).
    bool pickBuyer();
    // "Narzędzie" (F2): a new line (or the line being typed) gets a tool from the goods picker.
    bool pickGoods();
    // "Faktura" (corrections): the invoice to correct.
    bool chooseCorrectedInvoice();
    // "Wydruk Faktury": the saved invoice shown.
    bool printInvoice();
    // Turns to a page through the checks of a page change; false when a check refused.
    bool goToPage(QWidget* page);

protected:
    // Rental mode: `rentalInvoice` the invoice prepared for a rental document (openRentalInvoice),
    // shown alone and in editing; 0 browses the rental invoices of the warehouse.
    TfrmFaktura(db::Session& session, Mode mode, int rentalInvoice, QWidget* parent);
    void firstShown() override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool leavesEnterToControl(QWidget* control) const override;

private:
    void buildTop();
    void buildBrowsePage();
    void buildHeaderPage();
    void buildLinesPage();
    void startNewInvoice();
    void startRentalInvoice();
    void switchToBrowsing();
    void pageChanged(int index);
    bool postHeader();
    bool postLine();
    void updateControls();
    void refreshTotals();
    void refreshDiscountedPrice();
    void kindChanged();
    void fillCorrectionRecords();
    void updateBarActed(int button);
    bool headerEditing() const;
    bool isNewInvoice() const;
    bool hasUnsavedWork() const;
    void showRefusal(const QString& text);
    bool sendInvoice(int faPk);
    db::invoicing::InvoiceScreenContext context() const;

    Mode m_mode;
    int m_rentalInvoice = 0;
    db::invoicing::InvoiceScreenDatasets m_ds;
    FormFields m_headerFields;
    FormFields m_lineFields;
    QTabWidget* m_pages = nullptr;
    QWidget* m_tsFaktury = nullptr;
    QWidget* m_tsDane = nullptr;
    QWidget* m_tsPozycje = nullptr;
    CorrectionPage* m_tsKorekta = nullptr;
    QGroupBox* m_gbKorekta = nullptr;
    SearchBar* m_sbFaktury = nullptr;
    UpdateBar* m_ubFaktury = nullptr;
    NavigationBar* m_nbFaktury = nullptr;
    DataGrid* m_grFaktury = nullptr;
    DataGrid* m_grFakturyPoz = nullptr;
    QFormLayout* m_totalsForm = nullptr;
    QLabel* m_lblNetto = nullptr;
    QLabel* m_lblBrutto = nullptr;
    QLabel* m_lblCenaZRabatem = nullptr;
    QLabel* m_lblJm = nullptr;
    QLabel* m_lblJm2 = nullptr; // rental: the unit of the line's price list beside "Ilość dni"
    QLabel* m_lblBlokada = nullptr;
    QHash<QString, QPushButton*> m_buttons;
    TDictionary* m_dictNarz = nullptr;
    TDictionary* m_dictFaktury = nullptr;
    ReportHandler m_reportHandler;
    BuyerPicker m_buyerPicker;
    bool m_mayEdit = false;
    bool m_browsing = false;
    bool m_headerTouched = false; // a value of the new header changed after its defaults
    bool m_pickingGoods = false;  // pickGoods turns to the lines page itself
    bool m_valueRecords = false;
    bool m_belowStock = false;
    QVariant m_newKey;   // the invoice started by this opening
    QSet<int> m_changed; // saved invoices whose header or lines were changed here
    db::invoicing::InvoiceSaveOutcome m_lastSave;
};

} // namespace stelmar::ui

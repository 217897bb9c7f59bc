#pragma once

#include "db/employees/employees.h"
#include "ui/base/tfrmsl.h"
#include "ui/data/formfields.h"
#include "ui/tools/reportoutput.h"

#include <QDate>
#include <functional>

class QDateEdit;
class QLabel;
class QPushButton;

namespace stelmar::ui {

class DataGrid;
class UpdateBar;

// "Kartoteka Kontrahentów": the register of employees and contractors (KONT) of the current company
// on a transaction of its own. Pages "&Przeglądanie", "&Dane", "Komentarz", "Historia" (KONT_HIST),
// "Kontakt" (KONT_K) and "Do faktury"; rights 1, 2 and 3 for insert, edit and delete. The invoice
// screens open it as a picker (slownik). Its fields are declared once, in tables built by FormFields.
class TfrmKarKont : public TfrmSl
{
    Q_OBJECT
public:
    explicit TfrmKarKont(db::Session& session, QWidget* parent = nullptr);

    const FormFields& fields() const { return m_fields; }
    db::Dataset* historyDataset() const { return m_qrHist; }
    db::Dataset* contactDataset() const { return m_qrKontakt; }
    const db::employees::LookupLists& lookupLists() const { return m_lists; }
    QWidget* contactPage() const { return m_tsKontakt; }
    QWidget* historyPage() const { return m_tsHist; }
    QWidget* invoicePage() const { return m_tsDoFaktury; }
    QPushButton* newBarcodeButton() const { return m_btnNowyKod; }
    int companyId() const { return m_company; }

public slots:
    // "Wygeneruj nowy kod kreskowy": the next GEN_BARCODE_KONT value, ten digits, into BARCODE.
    void generateBarcode();

protected:
    enum class Kind { Contractors, Employees };
    TfrmKarKont(db::Session& session, QWidget* parent, Kind kind);
    Kind kind() const { return m_kind; }
    void firstShown() override;
    // Widgets of the employee register on the data page (null in the contractors' register).
    QPushButton* m_btnWprowadzKod = nullptr; // "wprowadź kod"
    QLabel* m_lblKodWprowadzony = nullptr;   // "kod wprowadzony"
    QLabel* m_lblKod = nullptr;              // the badge code itself
    QLabel* m_lblBlokadaPin = nullptr;       // wrong PINs in a row and the lock, in PIN mode
    QPushButton* m_btnOdblokujPin = nullptr; // "Odblokuj PIN"
    QPushButton* m_btnZdjecie = nullptr;     // "Zdjęcie"
    QLabel* m_imgZdjecie = nullptr;          // the photo

private:
    QList<FormField> dataFields();
    db::Dataset* lookupList(const QString& name) const;
    void build();
    void buildContactPage();
    void pageChanging(int index);
    void insertStarted();

    Kind m_kind;
    int m_company = 1;
    db::employees::LookupLists m_lists;
    db::Dataset* m_qrHist = nullptr;
    db::Dataset* m_qrKontakt = nullptr;
    FormFields m_fields;
    FormFields m_invoiceFields;
    FormFields m_contactFields;
    QWidget* m_tsKontakt = nullptr;
    QWidget* m_tsHist = nullptr;
    QWidget* m_tsDoFaktury = nullptr;
    QPushButton* m_btnNowyKod = nullptr;
    int m_lastPage = 0;
};

// What "wprowadź kod" asks for, and what becomes of KARTA_MAGN: kept (the serial reader's dialog
// cancelled), replaced by `code` (a badge read, or the stored form of a PIN), or emptied (the
// touch-memory dialog cancelled without a read).
struct CodeEntry
{
    // Store: a badge code for KARTA_MAGN; StorePin: a PIN, stored as its digest by the PIN service
    // (storeEmployeePin), never through the row.
    enum Outcome { Keep, Store, Clear, StorePin };
    Outcome outcome = Keep;
    QString code;
};
// Shows the wait dialog of the reader ("T") or the PIN dialog ("P") over `parent` and returns what
// was read. Provided by the badge reader and PIN code.
using CodeEntryDialog = std::function<CodeEntry(QWidget* parent, const QString& mode)>;

// "Kartoteka pracowników/kontrahentów": the register with the employee additions: the badge or PIN
// code ("wprowadź kod", administrators only), the photo, the turnover pages "Obrót" and "&Obrót",
// the printouts "Wydruk", "Karta", "Stany", "Stany/Miej." and "Kod kreskowy", "Eksport", and locating
// the person whose badge is read while browsing. OK hands the current person back
// (LastEmployeeKey, LastEmployeeName).
class TfrmKarKont1 : public TfrmKarKont
{
    Q_OBJECT
public:
    explicit TfrmKarKont1(db::Session& session, QWidget* parent = nullptr);

    int LastEmployeeKey = 0;
    QString LastEmployeeName;

    // "T" badge, "P" PIN, anything else none (the parameter AUTORYZACJA).
    QString identificationMode() const;
    void setCodeEntryDialog(CodeEntryDialog dialog) { m_codeEntry = std::move(dialog); }
    void setReportHandler(ReportHandler handler) { m_reportHandler = std::move(handler); }
    // How "Zdjęcie" asks for the image file (parent, folder) -> path, empty to give up.
    void setPhotoChooser(std::function<QString(QWidget*, const QString&)> chooser)
    {
        m_photoChooser = std::move(chooser);
    }
    // Where "Eksport" asks to save (parent, proposed path) -> path; default: the save dialog.
    QDateEdit* dayEdit() const { return m_edNaDzien; }
    db::Dataset* turnoverDataset() const { return m_qrObrot; }
    QWidget* turnoverPage() const { return m_tsObrot; }
    QWidget* holdingsPage() const { return m_tsObrot2; }
    db::Dataset* holdingsDataset() const { return m_qrStany; }
    // The keys of the listed persons in the register's order (every row fetched).
    QList<int> listedKeys();

signals:
    // OK: the person chosen.
    void employeeChosen(int key, const QString& name);

public slots:
    void ok() override;
    // A badge code from the reader: while browsing (not searching, not assigning a code) the
    // register moves to the person whose KARTA_MAGN equals the code; without one it stays.
    void badgeRead(const QString& code);
    // "wprowadź kod".
    void enterCode();
    // "Odblokuj PIN": the administrator clears the person's wrong PINs and their delay.
    void clearPinTries();
    void choosePhoto();
    void printList();
    void printCard();
    void printHoldings();
    void printHoldingsByPlace();
    void printBadgeLabels();
    void exportList();
    // "Termin kontroli" on "Obrót": the control date of the highlighted line's instrument
    // (TfrmZmienPrzyrzad); true when a new date was stored.
    bool changeControlDate();

protected:
    void firstShown() override;
    bool opensInSearchMode() const override;

private:
    void buildEmployeePages();
    void showCurrentPerson();
    void showPinTries();
    void reloadHoldings();
    void send(const std::function<std::shared_ptr<print::RenderedReport>()>& render);
    int currentKey() const;

    db::Dataset* m_qrObrot = nullptr;
    db::Dataset* m_qrStany = nullptr; // holdings on the chosen day (page "&Obrót")
    QWidget* m_tsObrot = nullptr;
    QWidget* m_tsObrot2 = nullptr;
    QDateEdit* m_edNaDzien = nullptr;
    QPushButton* m_btnTerminKontroli = nullptr;
    CodeEntryDialog m_codeEntry;
    ReportHandler m_reportHandler;
    std::function<QString(QWidget*, const QString&)> m_photoChooser;
    bool m_enteringCode = false;
};

// Opens the employee register modally (the main window's "Pracownik"); returns the dialog result.
// `prepare` is called with the register before it is shown (the reader and the code dialog are
// connected there). On OK `chosen` receives the person (LastEmployeeKey, LastEmployeeName).
struct EmployeeChoice
{
    int key = 0;
    QString name;
};
int openEmployeeRegistry(db::Session& session, QWidget* parent,
                         const std::function<void(TfrmKarKont1&)>& prepare = {},
                         EmployeeChoice* chosen = nullptr);

} // namespace stelmar::ui

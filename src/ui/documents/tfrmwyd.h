#pragma once

#include "core/app/documentaccess.h"
#include "core/documents/documentkinds.h"
#include "db/documents/documentsave.h"
#include "db/documents/editordatasets.h"
#include "ui/base/tfrmmoja.h"
#include "ui/data/formfields.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QVariant>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace stelmar::ui {

class DataGrid;
class DbNumberEdit;
class NavigationBar;
class SearchBar;
class TDictionary;
class UpdateBar;

// The document screen: every movement document of the nine kinds is created, viewed, corrected,
// deleted and saved here. Opened with a kind name and what the main window's entry allows; lays
// itself out from the kind's row of the kinds table; starts a new document at once when new
// documents are allowed; walks from the header ("&Dokument") to the lines ("P&ozycje"); OK saves
// through the document save service, commits trMain and closes; Cancel and the close box roll
// trMain back.
//
// Seams filled by the program: printing the documents a save asks for (setPrintHandler), the
// employee's confirmation before a new issue is saved ("Autoryzacja", setAuthorizationHandler),
// the employee registry and the tool card (they open the real screens unless replaced).
//
// Keyboard: F2 "Dodaj" (from the header it turns to the lines first), F3 "Pracownik", F10 OK; on
// the lines page Enter in the quantity posts the line and returns to "Dodaj", where Enter opens
// the picker; a scanner types the code and Enter into the picker, which searches the barcode
// exactly and picks with that Enter.
class TfrmWyd : public TfrmMoja
{
    Q_OBJECT

public:
    TfrmWyd(db::Session& session, const QString& kindName, const DocumentAccess& access,
            QWidget* parent = nullptr);
    ~TfrmWyd() override;

    // Prints the documents a save asked for, after its commit (the movement document, the
    // liquidation made from a return, the OT forms). Without a handler nothing is printed.
    using PrintHandler = std::function<void(TfrmWyd&, const QList<db::documents::Printout>&)>;
    void setPrintHandler(PrintHandler handler) { m_printHandler = std::move(handler); }
    // The employee's confirmation ("Autoryzacja"): returns the badge code to store in
    // WYD.KARTA_MAGN (empty for a PIN) when confirmed, none when not. Asked only in the modes "T"
    // and "P" for the kinds that demand it.
    using AuthorizationHandler = std::function<std::optional<QString>(TfrmWyd&)>;
    void setAuthorizationHandler(AuthorizationHandler handler) { m_authorize = std::move(handler); }
    // "Kartoteka": picks a person in the employee registry; returns its key (0: none).
    using EmployeeRegistry = std::function<int(TfrmWyd&)>;
    void setEmployeeRegistry(EmployeeRegistry registry) { m_registry = std::move(registry); }
    // "Dodaj nowe": a new tool card; returns its key (invalid: none).
    using NewToolCard = std::function<QVariant(TfrmWyd&)>;
    void setNewToolCard(NewToolCard card) { m_newToolCard = std::move(card); }

    const stelmar::documents::DocumentKind& kind() const { return *m_kind; }
    const db::documents::DocumentEditorDatasets& datasets() const { return m_ds; }
    QTabWidget* pages() const { return m_pcWyd; }
    QWidget* page(const QString& objectName) const;
    UpdateBar* updateBar() const { return m_ubWyd; }
    SearchBar* searchBar() const { return m_sbWyd; }
    DataGrid* headerGrid() const { return m_grWyd; }
    DataGrid* lineGrid() const { return m_grWydp; }
    DataGrid* returnGrid() const { return m_grWydpZwrot; }
    QPushButton* button(const QString& objectName) const;
    QWidget* control(const QString& column) const;
    QLineEdit* partyEdit() const { return m_edNazwisko; }
    QLineEdit* returnEdit() const { return m_edZwraca; }
    QLineEdit* filterEdit() const { return m_edFiltr; }
    QLabel* filterLabel() const { return m_lbBarcodeJest; }
    QCheckBox* liquidationBox() const { return m_chbCreateLikwidacja; }
    TDictionary* toolPicker() const { return m_dictNarz; }
    // The rental price list of the lines ("Cennik  ") and the unit name shown beside "Ilość  ".
    QComboBox* priceListBox() const { return m_cbCennik; }
    QLabel* rentalUnitLabel() const { return m_lblJednostkaNajmu; }
    QVariant priceList() const { return m_priceList; }
    TDictionary* partyPicker() const { return m_dictKont; }
    // The key of the document created since the screen opened; invalid when none.
    QVariant newDocumentKey() const { return m_newKey; }
    QDate latestDate() const { return m_latestDate; }
    bool mayEdit() const { return m_mayEdit; }
    QString rememberedBadge() const { return m_badge; }
    // "Drukować ceny": prices go on the printed forms only while the box is shown and checked.
    bool printPrices() const;
    // Something typed or written since the screen opened (a party chosen, a line, a deletion):
    // "Anuluj", Esc and the close box ask before they throw it away.
    bool hasUnsavedWork() const;
    // The outcome of the last save (after OK closed the screen).
    const db::documents::SaveOutcome& lastSave() const { return m_lastSave; }

signals:
    // A document of that year was saved (the main window adds the year and makes it the working one).
    void documentSaved(int year);

public slots:
    void ok() override;
    void cancel() override;
    // A badge code from a reader while the header page is shown: the active person with that
    // KARTA_MAGN becomes the party; unknown: "Taki identyfikator nie został zdefiniowany w systemie!"
    // when `reportUnknown` (the serial reader), nothing at all otherwise (the touch-memory reader).
    void badgeRead(const QString& code, bool reportUnknown = true);
    // "Drukuj": the saved document shown, through the print handler (an issue's OT forms too when
    // the site prints them); they are printed again with the numbers they have.
    bool printShownDocument();
    // "Pracownik" (the party picker), "Kartoteka", "+ Miejsce".
    bool pickParty();
    bool openEmployeeRegistry();
    void addPlace();
    // "Dodaj": a line with a tool from the picker; false when nothing was added.
    bool addLine();
    // "Narzędzie" (transfers): another tool for the current line.
    bool changeLineTool();
    // "Dodaj nowe": a new tool card becomes a line.
    bool addNewTool();
    // Deletes the current line ("Na pewno  WYKASOWAĆ  tą pozycję ???!!!").
    bool deleteLine();
    // Deletes the current header with its question (the rental one removes invoices and contract).
    bool deleteDocument();
    // "Zwróc wszystko".
    void returnEverything();
    // "&Utwórz wydanie": the current reservation becomes an issue.
    bool createIssueFromReservation();
    // "Autoryzacja": the confirmation, then the save.
    void authorize();
    // Turns to a page through the checks of a page change; false when a check refused.
    bool goToPage(int index);

protected:
    void firstShown() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool leavesEnterToControl(QWidget* control) const override;

private:
    void buildTop();
    void buildPages();
    void buildHeaderPage();
    void buildContractPage();
    void buildLinesPage();
    void buildBottom();
    void applyKindLayout();
    void openLists();
    void startNewHeader();
    void fillPlaceDefault();
    void takeParty(const db::documents::Party& party);
    void reloadReturnPlaces();
    void headerStateChanged();
    void headerValueChanged(int column);
    void pageChanged(int index);
    bool checkLeavingHeader();
    void applyReadOnlyView();
    void setNumberSearchable(bool searchable);
    void headerSearchActed(int button);
    void updateBarActed(int button);
    void focusOnHover(QPushButton* button);
    bool postHeader();
    bool postLine();
    void lineChanged();
    void returnRowChanged();
    bool takeQuantity();
    // The current line's refusal before it is posted; empty when it may be posted.
    QString lineRefusal();
    bool issueScannedFromLots();
    bool takeReturnQuantity();
    void fillPriceLists();
    void setPriceList(const QVariant& najemCenyPk);
    void choosePriceList(int index);
    void lookUpRentalPrice();
    void updateControls();
    void applyFilter(const QString& text);
    bool authorizationDemanded() const;
    bool runSave();
    // The new document of this opening needs the employee's confirmation before it is saved.
    bool confirmationNeeded() const;
    void confirmAndSave();
    void rollbackAndClose(int result);
    // Asks "Czy na pewno chcesz pominąć wprowadzone zmiany?" when there is unsaved work.
    bool mayThrowAway();
    bool headerEditing() const;
    bool isNewDocumentShown() const;
    // The tool picker of "Dodaj" and "Narzędzie", with the assembled tools as a second list when
    // `twoLists`; *assembled tells a pick from that list.
    bool pickTool(bool twoLists, bool* assembled);
    // The lines changed: the balances the tool picker shows may have changed too.
    void markPickerStale();
    // The picked tool row into the line being inserted or edited; the focus to its quantity.
    void takePickedTool();
    bool linesEditable() const;
    QWidget* quantityEditor() const;

    const stelmar::documents::DocumentKind* m_kind;
    DocumentAccess m_access;
    db::documents::DocumentEditorDatasets m_ds;
    FormFields m_headerFields;
    FormFields m_contractFields;
    FormFields m_lineFields;
    QTabWidget* m_pcWyd = nullptr;
    QWidget* m_tsPrzegladanie = nullptr;
    QWidget* m_tsDane = nullptr;
    QWidget* m_tsWynajmu = nullptr;
    QWidget* m_tsPozycje = nullptr;
    SearchBar* m_sbWyd = nullptr;
    UpdateBar* m_ubWyd = nullptr;
    NavigationBar* m_nbWyd = nullptr;
    DataGrid* m_grWyd = nullptr;
    DataGrid* m_grWydp = nullptr;
    DataGrid* m_grWydpZwrot = nullptr;
    QLabel* m_lblWydanie = nullptr;
    QLabel* m_lblNarzedzie = nullptr;
    QLineEdit* m_edNazwisko = nullptr;
    QLineEdit* m_edAdres = nullptr;
    QLineEdit* m_edZwraca = nullptr;
    QLineEdit* m_edLiczbaDni = nullptr;
    QLabel* m_lblLiczbaDni = nullptr;
    QLineEdit* m_edFiltr = nullptr;
    QLabel* m_lblFiltr = nullptr;
    QLabel* m_lbBarcodeJest = nullptr;
    QCheckBox* m_chbCreateLikwidacja = nullptr;
    QCheckBox* m_chkDrukowacCeny = nullptr;
    QComboBox* m_cbCennik = nullptr;
    QLabel* m_lblJednostkaNajmu = nullptr;
    QHash<QString, QPushButton*> m_buttons;
    TDictionary* m_dictNarz = nullptr;
    TDictionary* m_dictKont = nullptr;

    PrintHandler m_printHandler;
    AuthorizationHandler m_authorize;
    EmployeeRegistry m_registry;
    NewToolCard m_newToolCard;

    bool m_mayEdit = false;
    bool m_valueRecords = false;
    bool m_belowStock = false;
    QString m_authorizationMode;
    QVariant m_newKey;
    bool m_newStored = false; // the new document's header was posted
    QDate m_latestDate;
    QSet<int> m_removedTools;
    bool m_loansLoaded = false;
    QString m_badge;
    QString m_filterColumn;
    bool m_saving = false;
    std::optional<QString> m_confirmation;
    QVariant m_presetParty; // the party a new header starts with (liquidation, transfer) // the employee's
                            // confirmation for the save running
    bool m_justPicked = false;
    QVariant m_scannedLine; // the line of a tool picked by its barcode, while its quantity is typed
    // The tool picker's list: read again at the next "Dodaj" when stale or older than this.
    static constexpr qint64 kPickerFreshMs = 30000;
    bool m_pickerStale = true;
    QElapsedTimer m_pickerRead;
    bool m_changingPage = false;
    bool m_settingDate = false;
    int m_lastPage = 1;
    QDate m_previousDate;
    // The rental price list of the lines and the document it was taken for.
    QVariant m_priceList;
    QVariant m_priceListDocument;
    db::documents::SaveOutcome m_lastSave;
};

} // namespace stelmar::ui

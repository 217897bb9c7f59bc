#pragma once

#include "core/app/documentaccess.h"
#include "core/documents/documentkinds.h"
#include "db/documents/documentsave.h"
#include "db/documents/editordatasets.h"
#include "ui/base/tfrmmoja.h"

#include <QDate>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace stelmar::ui {

class DataGrid;
class DocumentHeaderForm;
class DocumentLinesController;
class DocumentSaveCoordinator;
class DocumentScreenContext;
class NavigationBar;
class RentalContractPage;
class SearchBar;
class TDictionary;
class UpdateBar;

// The document screen: every movement document of the nine kinds is created, viewed, corrected,
// deleted and saved here. Opened with a kind name and what the main window's entry allows; lays
// itself out from the kind's row of the kinds table; starts a new document at once when new
// documents are allowed; walks from the header ("&Dokument") to the lines ("P&ozycje"); OK saves
// through the document save service, commits trMain and closes; Cancel and the close box roll
// trMain back (asking first when there is unsaved work).
//
// The screen is a shell over its parts, which share one DocumentScreenContext: the header form
// (DocumentHeaderForm), the lines controller with the scanner and picker path
// (DocumentLinesController), the rental contract page (RentalContractPage) and the coordinator of
// saving, printing and the confirmation (DocumentSaveCoordinator). The shell holds the pages, the
// bars and the order of a page change, and routes the keys.
//
// Seams filled by the program: printing the documents a save asks for (setPrintHandler), the
// employee's confirmation before a new issue is saved ("Autoryzacja", setAuthorizationHandler),
// the employee registry and the tool card (they open the real screens unless replaced); the
// rental invoice, the fiscal receipt and the collector import plug into the coordinator and the
// lines controller (their buttons stay disabled until then).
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
    void setPrintHandler(PrintHandler handler);
    // The employee's confirmation ("Autoryzacja"): returns the badge code to store in
    // WYD.KARTA_MAGN (empty for a PIN) when confirmed, none when not. Asked only in the modes "T"
    // and "P" for the kinds that demand it.
    using AuthorizationHandler = std::function<std::optional<QString>(TfrmWyd&)>;
    void setAuthorizationHandler(AuthorizationHandler handler);
    // "Kartoteka": picks a person in the employee registry; returns its key (0: none).
    using EmployeeRegistry = std::function<int(TfrmWyd&)>;
    void setEmployeeRegistry(EmployeeRegistry registry);
    // "Dodaj nowe": a new tool card; returns its key (invalid: none).
    using NewToolCard = std::function<QVariant(TfrmWyd&)>;
    void setNewToolCard(NewToolCard card);

    // The parts of the screen.
    DocumentHeaderForm* header() const { return m_header; }
    DocumentLinesController* lines() const { return m_lines; }
    RentalContractPage* rental() const { return m_rental; }
    DocumentSaveCoordinator* coordinator() const { return m_coordinator; }

    const stelmar::documents::DocumentKind& kind() const;
    const db::documents::DocumentEditorDatasets& datasets() const;
    QTabWidget* pages() const { return m_pcWyd; }
    QWidget* page(const QString& objectName) const;
    UpdateBar* updateBar() const { return m_ubWyd; }
    SearchBar* searchBar() const { return m_sbWyd; }
    DataGrid* headerGrid() const { return m_grWyd; }
    DataGrid* lineGrid() const;
    DataGrid* returnGrid() const;
    QPushButton* button(const QString& objectName) const;
    QWidget* control(const QString& column) const;
    QLineEdit* partyEdit() const;
    QLineEdit* returnEdit() const;
    QLineEdit* daysEdit() const;
    QLineEdit* filterEdit() const;
    QLabel* filterLabel() const;
    QCheckBox* liquidationBox() const;
    TDictionary* toolPicker() const;
    // The rental price list of the lines ("Cennik  ") and the unit name shown beside "Ilość  ".
    QComboBox* priceListBox() const;
    QLabel* rentalUnitLabel() const;
    QVariant priceList() const;
    TDictionary* partyPicker() const;
    // The key of the document created since the screen opened; invalid when none.
    QVariant newDocumentKey() const;
    QDate latestDate() const;
    bool mayEdit() const;
    QString rememberedBadge() const;
    // "Drukować ceny": prices go on the printed forms only while the box is shown and checked.
    bool printPrices() const;
    // Something typed or written since the screen opened (a party chosen, a line, a deletion):
    // "Anuluj", Esc and the close box ask before they throw it away.
    bool hasUnsavedWork() const;
    // The outcome of the last save (after OK closed the screen).
    const db::documents::SaveOutcome& lastSave() const;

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
    // "Dodaj": a line with a tool from the picker (from another page the lines are turned to
    // first); false when nothing was added.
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

private slots:
    void pageChanged(int index);
    void updateControls();
    void headerSearchAboutToAct(int button);
    void headerSearchActed(int button);
    void updateBarAboutToAct(int button);
    void updateBarActed(int button);
    void listDoubleClicked();
    void linesRequested();
    void showContractPage();
    void headerPosted();
    void linesDeleted();
    void saveFinished(int result);
    void showError(const QString& text);

private:
    void buildTop();
    void buildPages();
    void buildBottom();
    void setupDeletes();
    void openLists();
    void applyReadOnlyView();
    // Takes what is being typed and posts it before a save: the line, a return quantity, the
    // header through its checks, the contract.
    bool postPendingWork();
    void focusOnHover(QPushButton* button);
    void rollbackAndClose(int result);
    // Asks "Czy na pewno chcesz pominąć wprowadzone zmiany?" when there is unsaved work.
    bool mayThrowAway();
    void turnToPage(int index);

    std::unique_ptr<DocumentScreenContext> m_ctx;
    DocumentHeaderForm* m_header = nullptr;
    DocumentLinesController* m_lines = nullptr;
    RentalContractPage* m_rental = nullptr;
    DocumentSaveCoordinator* m_coordinator = nullptr;
    QTabWidget* m_pcWyd = nullptr;
    QWidget* m_tsPrzegladanie = nullptr;
    QWidget* m_tsDane = nullptr;
    QWidget* m_tsWynajmu = nullptr;
    QWidget* m_tsPozycje = nullptr;
    SearchBar* m_sbWyd = nullptr;
    UpdateBar* m_ubWyd = nullptr;
    NavigationBar* m_nbWyd = nullptr;
    DataGrid* m_grWyd = nullptr;
    QHBoxLayout* m_toolStrip = nullptr;
    bool m_changingPage = false;
    int m_lastPage = 1;
};

} // namespace stelmar::ui

#pragma once

#include "db/tools/toolcard.h"
#include "ui/base/tfrmmoja.h"
#include "ui/data/formfields.h"
#include "ui/tools/reportoutput.h"

#include <QHash>
#include <QVariant>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace stelmar::ui {

class DataGrid;
class DbLineEdit;
class DbNumberEdit;
class NavigationBar;
class SearchBar;
class TDictionary;
class TFastSearch;
class UpdateBar;

// "Kartoteka magazynowa": the tool cards of the current warehouse (qrNarz) with every field on
// "&Dane", the list on "&Przeglądanie", rental prices ("Cennik", kept in a price cache until OK),
// turnover ("&Obrót"), components ("Narzędzie składane", assembled tools only), inspections
// ("Historia przeglądów"), comment and photo. Works on a transaction of its own: OK commits it and
// then writes the cached prices, "Zastosuj" commits and stays, "Anuluj" rolls back and forgets the
// prices. Rights 4/5/6 insert/correct/delete cards, without 17 the inspection fields are read-only,
// with 18 only the stock limits can be changed.
//
// Callers: the main window opens it as it is; the documents screen reads LastToolKey after OK
// ("Kartoteka"), or sets NewCardOnShow first to start a new card at once ("Dodaj nowe").
class TfrmToolCard : public TfrmMoja
{
    Q_OBJECT

public:
    explicit TfrmToolCard(db::Session& session, QWidget* parent = nullptr);
    ~TfrmToolCard() override;

    // The key of the current card when the screen was closed with OK; empty otherwise.
    QVariant LastToolKey;
    // Set by the caller before showing: a new card is started as soon as the screen is shown.
    bool NewCardOnShow = false;

    const db::tools::ToolCardDatasets& datasets() const { return m_ds; }
    db::Dataset* qrNarz() const { return m_ds.qrNarz; }
    QTabWidget* pages() const { return m_pcNarz; }
    QWidget* page(const QString& objectName) const;
    bool isPageShown(const QString& objectName) const;
    UpdateBar* updateBar() const { return m_ubNarz; }
    SearchBar* searchBar() const { return m_sbNarz; }
    NavigationBar* navigationBar() const { return m_nbNarz; }
    DataGrid* grid() const { return m_grNarz; }
    const FormFields& fields() const { return m_fields; }
    QWidget* control(const QString& column) const { return m_fields.control(column); }
    DbLineEdit* nameEdit() const { return m_ebNazwa; }
    DbLineEdit* indexEdit() const { return m_ebIndeks; }
    TFastSearch* nameList() const { return m_fsNazwa; }
    TFastSearch* indexList() const { return m_fsIndeks; }
    QLineEdit* incrementalSearch() const { return m_incSearch; }
    QCheckBox* showLiquidatedBox() const { return m_chkZlikwidowane; }
    QPushButton* button(const QString& objectName) const;
    QTableWidget* priceTable() const { return m_twCennik; }
    QLineEdit* priceEdit() const { return m_edCenaCennik; }
    QLabel* photo() const { return m_imgZdjecie; }
    TDictionary* materialsPicker() const { return m_dictKI; }
    TDictionary* toolPicker() const { return m_dictNarz; }
    const QHash<int, QList<db::tools::RentalPrice>>& priceCache() const { return m_priceCache; }
    // Whether the unique-index check holds the screen (a duplicate index typed).
    bool indexLocked() const { return m_indexLocked; }
    // Whether the control date is shown red (not later than today).
    bool controlDateRed() const { return m_controlDateRed; }

    void setReportHandler(ReportHandler handler) { m_reportHandler = std::move(handler); }

public slots:
    void ok() override;
    void apply() override;
    void cancel() override;

    // "Pokaż zlikwidowane" (the check box calls it): re-opens the cards with or without them.
    void showLiquidated(bool show);
    // "Powiel": a new card filled from the stored current card; false when it is not stored.
    bool copyCard();
    // "Dopisz do indeksu kolejny numer".
    bool appendIndexNumber();
    // "Wygeneruj nowy kod kreskowy".
    bool generateBarcode();
    // The button beside "Indeks GMM  ": the materials index picker "Słownik KL".
    bool pickMaterialsIndex();
    // "+ Dodaj" on "Narzędzie składane": a new component picked from every card.
    bool addComponent();
    bool pickComponent();
    // The update bar's delete, with the check against document lines.
    bool deleteCard();
    // "Eksport": the listed cards to an .xlsx file; returns the file written.
    QString exportCards();
    // The prints; false when there is nothing to print or it failed (shown).
    bool printCard();
    bool printList();
    bool printWhereabouts();
    bool printInspectionCard();
    // The label buttons: "Etykieta 50x30", "Etykieta  45x18" and the DataMatrix file (its path, or
    // empty when nothing was written).
    bool printLabel50x30();
    bool printLabel45x18();
    QString printDataMatrixLabel();
    // "Zdjęcie": chooses a picture file and stores its path.
    bool choosePhoto();
    // Opens the price edit over the price of that line of "Cennik".
    void editPrice(int row);
    // Takes the price edit's text into its line and hides the edit.
    void takePriceEdit();
    // The pattern buttons under the name (or index) list.
    void addPattern(bool index);
    void editPattern(bool index);
    void deletePattern(bool index);

protected:
    void firstShown() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildBars();
    // The column "Szukaj:" looks in: the one the list is ordered by.
    QString searchColumn() const;
    void buildPages();
    void buildDataPage();
    void buildPricePage();
    void buildOtherPages();
    void buildPrintButtons(QWidget* strip);
    void applyRights();
    bool deletable();
    void setUpPatterns();
    void openCards();
    void cardChanged();
    void stateChanged();
    void valueChanged(int column);
    void pageChanged(int index);
    void refreshDetails();
    void refreshPrices();
    void storeShownPrices();
    void updateDeviationFormats();
    void updateControlDateColour();
    void checkUniqueIndex();
    void lockForIndex(bool locked);
    void showPhoto();
    void serve(db::Dataset* dataset);
    void reloadPatterns(bool index);
    bool print(const std::function<std::shared_ptr<const print::RenderedReport>()>& render);
    bool postCardIfEditing();
    void setPageShown(QWidget* page, bool shown);

    db::tools::ToolCardDatasets m_ds;
    FormFields m_fields;
    QTabWidget* m_pcNarz = nullptr;
    QWidget* m_tsPrzegladanie = nullptr;
    QWidget* m_tsDane = nullptr;
    QWidget* m_tsCennik = nullptr;
    QWidget* m_tsObrot = nullptr;
    QWidget* m_tsSkladane = nullptr;
    QWidget* m_tsPrzeglady = nullptr;
    QWidget* m_tsKomentarz = nullptr;
    QWidget* m_tsZdjecie = nullptr;
    SearchBar* m_sbNarz = nullptr;
    UpdateBar* m_ubNarz = nullptr;
    NavigationBar* m_nbNarz = nullptr;
    DataGrid* m_grNarz = nullptr;
    DataGrid* m_grObrot = nullptr;
    DataGrid* m_grSkl = nullptr;
    DataGrid* m_grPrzeglady = nullptr;
    DataGrid* m_grPrzegladyP = nullptr;
    DbLineEdit* m_ebNazwa = nullptr;
    DbLineEdit* m_ebIndeks = nullptr;
    DbNumberEdit* m_ebOdchGorna = nullptr;
    DbNumberEdit* m_ebOdchDolna = nullptr;
    TFastSearch* m_fsNazwa = nullptr;
    TFastSearch* m_fsIndeks = nullptr;
    QLineEdit* m_incSearch = nullptr;
    QCheckBox* m_chkZlikwidowane = nullptr;
    QHash<QString, QPushButton*> m_buttons;
    QTableWidget* m_twCennik = nullptr;
    QLineEdit* m_edCenaCennik = nullptr;
    QLabel* m_imgZdjecie = nullptr;
    TDictionary* m_dictKI = nullptr;
    TDictionary* m_dictNarz = nullptr;
    ReportHandler m_reportHandler;

    bool m_namePatterns = false;
    bool m_indexPatterns = false;
    bool m_uniqueIndex = false;
    bool m_inspectionRight = true;
    bool m_onlyStockLimits = false;
    bool m_indexLocked = false;
    bool m_controlDateRed = false;
    bool m_showLiquidated = false;

    // Prices: the card the "Cennik" page shows, its lines, whether they were changed, and the cache
    // of changed prices per card written at OK.
    QVariant m_priceKey;
    QList<db::tools::RentalPrice> m_prices;
    bool m_pricesChanged = false;
    int m_priceRow = -1;
    QHash<int, QList<db::tools::RentalPrice>> m_priceCache;

    QVariant m_deletingKey; // the card the turnover/components/inspections were read for
    int m_lastPage = 1;
    bool m_changingPage = false;
};

} // namespace stelmar::ui

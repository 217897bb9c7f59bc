#pragma once

#include "db/inspections/inspections.h"
#include "ui/base/tfrmmoja.h"
#include "ui/data/formfields.h"
#include "ui/tools/reportoutput.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace stelmar::ui {

class DataGrid;
class DbLineEdit;
class NavigationBar;
class SearchBar;
class TDictionary;
class UpdateBar;

// "Przegląd techniczny/legalizacja": the technical inspections of tools (qrPrze_Badania) with the
// results of the current one (qrPrze_BadaniaP), on trMain: OK commits, Cancel asks and rolls back
// everything since the screen opened (inspections, results and the tools' control dates).
// Pages "&Przeglądanie" (the list), "Dokument" (the inspection) and "P&ozycje" (its results, of
// which only "Wynik" is typed). One set of bars serves the inspections on the first two pages and
// the results on the third (edit, post and cancel only).
//
// A new inspection: the bar's insert (F2) starts it on "Dokument" with today's date, the operator
// and his qualification number and the first grade; "Narzędzie" (F3) chooses the tool from those
// of the current warehouse with a test group, computes the next date from the date shown and saves
// the inspection at once with one empty result per test item of the tool's group (the number is
// given then). Choosing no tool cancels the new inspection. The rules are the service's
// (db::inspections::saveInspection); the screen shows what it did in the status bar.
class TfrmPrzeglad : public TfrmMoja
{
    Q_OBJECT

public:
    explicit TfrmPrzeglad(db::Session& session, QWidget* parent = nullptr);

    const db::inspections::InspectionDatasets& datasets() const { return m_ds; }
    db::Dataset* inspections() const { return m_ds.qrPrze_Badania; }
    db::Dataset* results() const { return m_ds.qrPrze_BadaniaP; }
    QTabWidget* pages() const { return m_pcPrze; }
    QWidget* browsePage() const { return m_tsPrzegladanie; }
    QWidget* documentPage() const { return m_tsDokument; }
    QWidget* resultsPage() const { return m_tsPozycje; }
    UpdateBar* updateBar() const { return m_ubPrze; }
    SearchBar* searchBar() const { return m_sbPrze; }
    NavigationBar* navigationBar() const { return m_nbPrze; }
    DataGrid* grid() const { return m_grPrze; }
    DataGrid* resultsGrid() const { return m_grPrzeP; }
    QWidget* control(const QString& column) const { return m_fields.control(column); }
    DbLineEdit* resultEdit() const { return m_ebWynik; }
    QPushButton* toolButton() const { return m_btnNarzedzie; }
    QPushButton* protocolButton() const { return m_btnProtokol; }
    TDictionary* toolPicker() const { return m_dictNarz; }
    void setReportHandler(ReportHandler handler) { m_reportHandler = std::move(handler); }

    bool leavesEnterToControl(QWidget* control) const override;

public slots:
    // The bar's insert on the inspections ("Dodaj", F2).
    bool newInspection();
    // "Narzędzie" (F3): the tool of the new inspection; false when none was chosen (the new
    // inspection is then cancelled) or the save was refused (shown, the row stays).
    bool chooseTool();
    // "Protokół": the current inspection, saved first when it is being typed.
    bool printProtocol();
    // Enter in "Wynik": the result is stored and the next one is shown.
    void takeResult();

protected:
    void firstShown() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildBars();
    void buildBrowsePage();
    void buildDocumentPage();
    void buildResultsPage();
    void serve(db::Dataset* dataset);
    void pageChanged(int index);
    void updateToolButton();
    void inspectionPosted();
    void inspectionDeleted();

    db::inspections::InspectionDatasets m_ds;
    FormFields m_fields;
    QTabWidget* m_pcPrze = nullptr;
    QWidget* m_tsPrzegladanie = nullptr;
    QWidget* m_tsDokument = nullptr;
    QWidget* m_tsPozycje = nullptr;
    SearchBar* m_sbPrze = nullptr;
    UpdateBar* m_ubPrze = nullptr;
    NavigationBar* m_nbPrze = nullptr;
    DataGrid* m_grPrze = nullptr;
    DataGrid* m_grPrzeP = nullptr;
    DbLineEdit* m_ebWynik = nullptr;
    QGroupBox* m_gbNarzedzie = nullptr;
    QPushButton* m_btnNarzedzie = nullptr;
    QPushButton* m_btnProtokol = nullptr;
    TDictionary* m_dictNarz = nullptr;
    ReportHandler m_reportHandler;
    int m_lastPage = 0;
    bool m_changingPage = false;
};

} // namespace stelmar::ui

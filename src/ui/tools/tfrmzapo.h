#pragma once

#include "ui/base/tfrmmoja.h"
#include "ui/tools/reportoutput.h"

#include <QVariant>

class QPushButton;
class QTabWidget;

namespace stelmar::ui {

class DataGrid;
class DbLineEdit;
class DbNumberEdit;
class NavigationBar;
class SearchBar;
class TDictionary;
class UpdateBar;

// "Zapotrzebowanie na narzędzia": demands for tools (qrZapo) with their lines (qrZapoP, the tool picked
// from every tool record that is not assembled). Pages "&Przeglądanie", "&Dokument" and "P&ozycje";
// every opening starts a new demand. The work is the screen's own on the session's trMain: OK prints
// the current demand and commits, "Zastosuj" commits and stays, "Anuluj" and closing the window in
// any other way roll back (after asking when there is pending work). Closing never commits: a demand
// is stored by OK (with its printout) or "Zastosuj" only.
//
// Open it with `auto* s = new TfrmZapo(session, mainWindow); s->exec();` (it frees itself).
class TfrmZapo : public TfrmMoja
{
    Q_OBJECT

public:
    explicit TfrmZapo(db::Session& session, QWidget* parent = nullptr);

    db::Dataset* qrZapo() const { return m_qrZapo; }
    db::Dataset* qrZapoP() const { return m_qrZapoP; }
    db::Dataset* qrNarz() const { return m_qrNarz; }
    TDictionary* dictNarz() const { return m_dictNarz; }

    QTabWidget* pages() const { return m_pcZapo; }
    QWidget* browsePage() const { return m_tsPrzegladanie; }
    QWidget* documentPage() const { return m_tsDokument; }
    QWidget* linesPage() const { return m_tsPozycje; }
    SearchBar* searchBar() const { return m_sbZapo; }
    UpdateBar* updateBar() const { return m_ubZapo; }
    NavigationBar* navigationBar() const { return m_nbZapo; }
    QPushButton* printButton() const { return m_btnDrukuj; }
    QPushButton* toolPickerButton() const { return m_btnNarz; }
    QPushButton* addButton() const { return m_btnDodaj; }
    DataGrid* browseGrid() const { return m_grZapo; }
    DataGrid* linesGrid() const { return m_grZapoP; }
    DbLineEdit* numberEdit() const { return m_ebNr; }
    DbNumberEdit* quantityEdit() const { return m_ebIlosc; }
    // The key of the demand started by this opening (empty once that insert was cancelled).
    QVariant newDemandKey() const { return m_newKey; }

    void setReportHandler(ReportHandler handler) { m_reportHandler = std::move(handler); }

public slots:
    void ok() override;
    // "Drukuj": the current demand; false when there is none or the printout failed (shown).
    bool printDemand();
    // The picker button: a choice goes into the current line. False when nothing was chosen.
    bool pickTool();
    // "+ Dodaj": stores the line being edited, starts a new one and opens the picker; a cancelled
    // pick discards the new line. False when no line was added.
    bool addLine();

protected:
    void firstShown() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildBrowsePage();
    void buildDocumentPage();
    void buildLinesPage();
    void pageChanged(int index);
    void serve(db::Dataset* dataset, bool searchable);
    bool postIfEditing(db::Dataset* dataset);
    void linePosted();

    db::Dataset* m_qrZapo;
    db::Dataset* m_qrZapoP;
    db::Dataset* m_qrNarz;
    TDictionary* m_dictNarz;
    QTabWidget* m_pcZapo;
    QWidget* m_tsPrzegladanie;
    QWidget* m_tsDokument;
    QWidget* m_tsPozycje;
    SearchBar* m_sbZapo;
    UpdateBar* m_ubZapo;
    NavigationBar* m_nbZapo;
    QPushButton* m_btnDrukuj;
    QPushButton* m_btnNarz = nullptr;
    QPushButton* m_btnDodaj = nullptr;
    DataGrid* m_grZapo = nullptr;
    DataGrid* m_grZapoP = nullptr;
    DbLineEdit* m_ebNr = nullptr;
    DbNumberEdit* m_ebIlosc = nullptr;
    QVariant m_newKey;
    bool m_insertingDemand = false;
    int m_lastPage = 1;
    bool m_changingPage = false;
    ReportHandler m_reportHandler;
};

} // namespace stelmar::ui

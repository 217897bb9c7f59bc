#pragma once

#include "ui/base/tfrmformatkakar.h"
#include "ui/tools/reportoutput.h"

#include <QHash>

class QPushButton;

namespace stelmar::ui {

class DataGrid;
class DbDateEdit;
class DbLineEdit;
class DbMemo;
class DbNumberEdit;
class NavigationBar;
class SearchBar;
class TDictionary;
class UpdateBar;

// "Lista narzędziowa": the tool lists of the crib's jobs. A list (qrLista) is divided under headings
// (qrListaP), each with its tools (qrListaPP, picked with dictNarze4 from every tool record that is
// not assembled). Four pages: the browse grid of lists, "&Lista", "&Nagłówki" and "N&arzędzia"; one
// set of search, update and navigation bars serves the data set of the page shown (searching only
// the lists). Everything is edited on the session's trMain: OK commits it, prints the current list
// and closes; "Anuluj" and closing roll it back. "Drukuj" prints the current list.
//
// Open it with `auto* s = new TfrmLista(session, mainWindow); s->exec();` (it frees itself).
class TfrmLista : public TfrmFormatkaKar
{
    Q_OBJECT

public:
    explicit TfrmLista(db::Session& session, QWidget* parent = nullptr);

    db::Dataset* qrLista() const { return m_qrLista; }
    db::Dataset* qrListaP() const { return m_qrListaP; }
    db::Dataset* qrListaPP() const { return m_qrListaPP; }
    db::Dataset* qrNarz() const { return m_qrNarz; }
    TDictionary* dictNarze4() const { return m_dictNarze4; }

    QWidget* listPage() const { return dataPage(); }
    QWidget* headingsPage() const { return m_tsNaglowki; }
    QWidget* toolsPage() const { return m_tsNarzedzia; }
    SearchBar* searchBar() const { return m_sbLista; }
    UpdateBar* updateBar() const { return m_ubLista; }
    NavigationBar* navigationBar() const { return m_nbLista; }
    QPushButton* printButton() const { return m_btnDrukuj; }
    QPushButton* toolPickerButton() const { return m_btnNarz; }
    DataGrid* headingsGrid() const { return m_grListaP; }
    DbLineEdit* nrEtzEdit() const { return m_ebNrEtz; }
    DbNumberEdit* quantityEdit() const { return m_ebIlosc; }

    // Where printouts go (the print preview unless replaced).
    void setReportHandler(ReportHandler handler) { m_reportHandler = std::move(handler); }

public slots:
    void ok() override;
    // "Drukuj": the current list; false when there is none or the printout failed (shown).
    bool printList();
    // The picker button: the tool picker over every tool record that is not assembled; a choice
    // goes into the current tool row. False when nothing was chosen.
    bool pickTool();

private:
    void buildListPage();
    void buildHeadingsPage();
    void buildToolsPage();
    void pageChanged(int index);
    void serve(db::Dataset* dataset, bool searchable);
    bool postIfEditing(db::Dataset* dataset);
    void watchInserts(db::Dataset* dataset);
    void toolPosted();

    db::Dataset* m_qrLista;
    db::Dataset* m_qrListaP;
    db::Dataset* m_qrListaPP;
    db::Dataset* m_qrNarz;
    TDictionary* m_dictNarze4;
    SearchBar* m_sbLista;
    UpdateBar* m_ubLista;
    NavigationBar* m_nbLista;
    QPushButton* m_btnDrukuj;
    QWidget* m_tsNaglowki;
    QWidget* m_tsNarzedzia;
    DataGrid* m_grLista;
    DataGrid* m_grListaP;
    DataGrid* m_grListaPP;
    DbLineEdit* m_ebNrEtz = nullptr;
    QPushButton* m_btnNarz = nullptr;
    DbNumberEdit* m_ebIlosc = nullptr;
    QHash<db::Dataset*, bool> m_inserting;
    int m_lastPage = 1;
    bool m_changingPage = false;
    ReportHandler m_reportHandler;
};

} // namespace stelmar::ui

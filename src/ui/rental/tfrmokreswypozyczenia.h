#pragma once

#include "ui/base/tfrmdialog.h"
#include "ui/tools/reportoutput.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;

namespace stelmar::ui {

class DataGrid;

// "Okres wypożyczenia narzędzi unikatowych": the days each unique tool spent with one contractor
// within a period (ILE_DNI_WYPOZYCZONE), restricted to the tools of the current warehouse unless
// "Obejmuj wszystkie mag." is checked, to a kind and a group ("Wszystko": any) and to indexes
// beginning with the typed characters. OK lists the loans in the grid, exports them to a
// spreadsheet when "Eksportuj do Excela" is checked (the visible columns; the file name is asked,
// "OkresWypozyczenia.xlsx" proposed) and shows the printout in the preview; the dialog stays open
// for the next question. Reads on trMain and writes nothing.
class TfrmOkresWypozyczenia : public TfrmDialog
{
    Q_OBJECT

public:
    explicit TfrmOkresWypozyczenia(db::Session& session, QWidget* parent = nullptr);

    QComboBox* contractorCombo() const { return m_cbKontrahent; }
    QDateEdit* fromEdit() const { return m_edOdDnia; }
    QDateEdit* toEdit() const { return m_edDoDnia; }
    QComboBox* kindCombo() const { return m_cbRodzaj; }
    QComboBox* groupCombo() const { return m_cbGrupa; }
    QLineEdit* indexEdit() const { return m_ebIndeks; }
    QCheckBox* allWarehousesBox() const { return m_chkWszystkieMag; }
    QCheckBox* exportBox() const { return m_chkExcel; }
    DataGrid* grid() const { return m_grOkres; }
    db::Dataset* dataset() const { return m_qrOkres; }

    // Where the printout goes (the print preview unless replaced).
    void setReportHandler(ReportHandler handler) { m_reportHandler = std::move(handler); }
    static QString proposedExportName() { return QStringLiteral("OkresWypozyczenia.xlsx"); }

public slots:
    void ok() override;

protected:
    void firstShown() override;

private:
    QComboBox* m_cbKontrahent;
    QDateEdit* m_edOdDnia;
    QDateEdit* m_edDoDnia;
    QComboBox* m_cbRodzaj;
    QComboBox* m_cbGrupa;
    QLineEdit* m_ebIndeks;
    QCheckBox* m_chkWszystkieMag;
    QCheckBox* m_chkExcel;
    DataGrid* m_grOkres;
    db::Dataset* m_qrOkres;
    ReportHandler m_reportHandler;
};

} // namespace stelmar::ui

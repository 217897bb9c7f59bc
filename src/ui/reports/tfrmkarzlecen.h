#pragma once

#include "db/reports/workorders.h"
#include "ui/base/tfrmsl.h"
#include "ui/data/formfields.h"
#include "ui/tools/reportoutput.h"

class QPushButton;

namespace stelmar::ui {

class DataGrid;
class TDictionary;

// "Słownik zleceń" (main-window entry "Kartoteka zleceń"): the company's work orders on trMain with
// the pages "&Przeglądanie", "&Dane" (the order's fields) and "Narzędzia do realizacji" (its plan:
// the highlighted tool's index and name, "Ilość  ", "+ Dodaj" and the tool picker button, the plan
// grid). Turning to the plan page saves the order (commit retaining) and binds the bars to the plan.
// "Zużycia" prints the order's planned against consumed tools; "Powiel" copies the order with its
// plan into a new active order. Deleting an order takes its plan; one that documents name is refused.
class TfrmKarZlecen : public TfrmSl
{
    Q_OBJECT

public:
    explicit TfrmKarZlecen(db::Session& session, QWidget* parent = nullptr);

    db::Dataset* orders() const { return m_ds.orders; }
    db::Dataset* plan() const { return m_ds.plan; }
    db::Dataset* tools() const { return m_ds.tools; }
    QWidget* planPage() const { return m_tsPlan; }
    const FormFields& fields() const { return m_fields; }
    DataGrid* planGrid() const { return m_planGrid; }
    TDictionary* toolPicker() const { return m_picker; }
    void setReportHandler(ReportHandler handler) { m_reportHandler = std::move(handler); }

public slots:
    // "+ Dodaj": a new plan row with a tool from the picker; given up with the picker.
    void addPlanRow();
    // The picker button: another tool for the highlighted plan row.
    void pickPlanTool();
    // "Zużycia".
    void printUsage();
    // "Powiel".
    void duplicate();

protected:
    void firstShown() override;

private:
    void pageChanged(int index);
    bool takePickedTool();

    db::reports::WorkOrderDatasets m_ds;
    db::Dataset* m_people = nullptr;
    FormFields m_fields;
    FormFields m_planFields;
    QWidget* m_tsPlan = nullptr;
    DataGrid* m_planGrid = nullptr;
    QPushButton* m_btnDodaj = nullptr;
    QPushButton* m_btnNarz = nullptr;
    QPushButton* m_btnZuzycia = nullptr;
    QPushButton* m_btnPowiel = nullptr;
    TDictionary* m_picker = nullptr;
    ReportHandler m_reportHandler;
};

} // namespace stelmar::ui

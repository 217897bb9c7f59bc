#pragma once

#include "ui/inspections/inspectionreportdialog.h"

class QDateEdit;

namespace stelmar::ui {

// "Wydruk kosztów przeglądów technicznych" (main window: "Koszty przeglądów technicznych", no right):
// the inspections from "Zakres daty od: " to "do: " (both days included) with their costs, for the
// index prefix, kind and group chosen (db::inspections::inspectionCostReportData). "od" after "do" is
// refused with a message and no report.
class TfrmPrzegladKoszty : public InspectionReportDialog
{
    Q_OBJECT

public:
    explicit TfrmPrzegladKoszty(db::Session& session, QWidget* parent = nullptr);

    QDateEdit* fromEdit() const { return m_edOd; }
    QDateEdit* toEdit() const { return m_edDo; }
    db::inspections::CostReportFilter filter() const;

protected:
    QString refusal() const override;
    ReportData gather(db::Transaction& tr) const override;
    std::shared_ptr<print::RenderedReport> render(ReportData data) const override;
    db::inspections::ReportTable table(const ReportData& data) const override;
    QString exportName() const override;

private:
    QDateEdit* m_edOd = nullptr;
    QDateEdit* m_edDo = nullptr;
};

} // namespace stelmar::ui

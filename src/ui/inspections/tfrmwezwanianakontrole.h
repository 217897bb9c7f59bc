#pragma once

#include "ui/inspections/inspectionreportdialog.h"

class QCheckBox;
class QSpinBox;

namespace stelmar::ui {

// "Przyrządy do wezwania na kontrolę" (menu "Narzędzia", right 17): the instruments whose control
// date falls within "W ciągu dni" days from today (overdue ones included) that somebody holds, one
// row per holder (db::inspections::recallListData): the current warehouse, or every one with
// "Obejmuj wszystkie mag.".
class TfrmWezwaniaNaKontrole : public InspectionReportDialog
{
    Q_OBJECT

public:
    explicit TfrmWezwaniaNaKontrole(db::Session& session, QWidget* parent = nullptr);

    QSpinBox* daysEdit() const { return m_seDni; }
    QCheckBox* allWarehousesBox() const { return m_chkWszystkie; }
    db::inspections::RecallFilter filter() const;

protected:
    QString refusal() const override;
    ReportData gather(db::Transaction& tr) const override;
    std::shared_ptr<print::RenderedReport> render(ReportData data) const override;
    db::inspections::ReportTable table(const ReportData& data) const override;
    QString exportName() const override;

private:
    QSpinBox* m_seDni = nullptr;
    QCheckBox* m_chkWszystkie = nullptr;
};

} // namespace stelmar::ui

#pragma once

#include "core/reportdata.h"
#include "db/inspections/inspectionreports.h"
#include "ui/base/tfrmmoja.h"
#include "ui/tools/reportoutput.h"

#include <memory>

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;

namespace stelmar::print {
class RenderedReport;
}

namespace stelmar::ui {

// What the two report dialogs of the inspections share: their own fields above "Początkowe znaki
// indeksu", "Rodzaj" and "Grupa" ("Wszystko", then the kinds and groups by name), read on trMain.
// OK checks the fields (a refusal is shown and the dialog stays), gathers the rows, shows the
// printout in the preview (print, PDF) and closes; "Eksport do Excela…" writes the same rows to an
// .xlsx file and stays.
class InspectionReportDialog : public TfrmMoja
{
    Q_OBJECT

public:
    InspectionReportDialog(db::Session& session, QWidget* parent);

    QLineEdit* indexPrefixEdit() const { return m_ebIndeks; }
    QComboBox* kindCombo() const { return m_cbRodzaj; }
    QComboBox* groupCombo() const { return m_cbGrupa; }
    QPushButton* exportButton() const { return m_btnXlsx; }
    void setReportHandler(ReportHandler handler) { m_reportHandler = std::move(handler); }

public slots:
    void ok() override;
    // The rows in a spreadsheet; the file written, empty when refused or given up.
    QString exportToXlsx();

protected:
    QFormLayout* form() const { return m_form; }
    // Builds the shared fields under the dialog's own.
    void addToolChoices();
    QVariant kindKey() const;
    QString kindText() const;
    QVariant groupKey() const;
    QString groupText() const;
    QString indexPrefix() const;

    void firstShown() override;

    virtual QString refusal() const = 0;
    virtual ReportData gather(db::Transaction& tr) const = 0;
    virtual std::shared_ptr<print::RenderedReport> render(ReportData data) const = 0;
    virtual db::inspections::ReportTable table(const ReportData& data) const = 0;
    virtual QString exportName() const = 0;

private:
    bool collect(ReportData* data);

    QFormLayout* m_form = nullptr;
    QLineEdit* m_ebIndeks = nullptr;
    QComboBox* m_cbRodzaj = nullptr;
    QComboBox* m_cbGrupa = nullptr;
    QPushButton* m_btnXlsx = nullptr;
    ReportHandler m_reportHandler;
};

} // namespace stelmar::ui

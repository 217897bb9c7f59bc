#pragma once

#include "ui/base/tfrmdialog.h"
#include "ui/tools/reportoutput.h"

class QCheckBox;
class QComboBox;
class QDateEdit;

namespace stelmar::ui {

// "Rejestr Faktur VAT": the register of the invoices of a period. "Rodzaj dokumentu", the period
// ("Za okres do dnia " .. "Do dnia", both days included), "Kontrahent/Pracownik" (everybody named on
// a movement document), "Obejmuj wszystkie magazyny" and "Eksportuj do Excela" (the same rows to an
// .xlsx file first, "Rejestr.xlsx" proposed). OK prints the register into the preview and closes;
// "Anuluj" closes. Reads on trMain, writes nothing.
class TfrmRejestrFaktur : public TfrmDialog
{
    Q_OBJECT

public:
    explicit TfrmRejestrFaktur(db::Session& session, QWidget* parent = nullptr);

    void setReportHandler(ReportHandler handler) { m_reportHandler = std::move(handler); }

    QComboBox* kindBox() const { return m_cbRodzajDok; }
    QComboBox* partyBox() const { return m_cbKontrahent; }
    QDateEdit* fromEdit() const { return m_ebOdDnia; }
    QDateEdit* toEdit() const { return m_ebDoDnia; }
    QCheckBox* allWarehousesBox() const { return m_chbAllMag; }
    QCheckBox* exportBox() const { return m_chkEksportowac; }
    // The spreadsheet written by the last OK, empty when none.
    QString exportedFile() const { return m_exported; }

public slots:
    void ok() override;

private:
    QComboBox* m_cbRodzajDok;
    QComboBox* m_cbKontrahent;
    QDateEdit* m_ebOdDnia;
    QDateEdit* m_ebDoDnia;
    QCheckBox* m_chbAllMag;
    QCheckBox* m_chkEksportowac;
    ReportHandler m_reportHandler;
    QString m_exported;
};

} // namespace stelmar::ui

#pragma once

#include "db/reports/reportcommon.h"
#include "ui/base/tfrmdialog.h"
#include "ui/base/tfrmmoja.h"
#include "ui/reports/reportdialogcore.h"

#include <QHash>
#include <functional>

class QCheckBox;
class QFormLayout;

namespace stelmar::ui {

// What a report dialog on the dialog base shows and runs: its report (and the one a check box
// chooses instead: "Szczegółowo", "Raport zbiorczy"), the object names of its fields, its own
// export box and whether it stays open after a report (the worn-tool card report does).
struct ReportDialogDescription
{
    QString caption;
    QString objectName;
    QString report;
    QString alternative;
    QString alternativeLabel;
    QString alternativeObjectName;
    QHash<QString, QString> objectNames;
    QString exportLabel; // empty: no export box
    QString exportName;
    std::function<db::reports::ExportTable(const ReportData&)> exportTable;
    bool exportOnlyWithoutAlternative = false; // the register exports its summary form only
    bool staysOpen = false;
};

// A report dialog on TfrmDialog: the fields of its report's parameters, OK gathers the data off
// the user-interface thread and shows the printout (Esc while gathering stops it and the dialog
// stays), then closes unless the dialog stays open.
class ReportDialog : public TfrmDialog
{
    Q_OBJECT

public:
    ReportDialog(db::Session& session, QWidget* parent, ReportDialogDescription description);

    ReportForm& form() const { return *m_form; }
    QCheckBox* alternativeBox() const { return m_alternative; }
    QCheckBox* exportBox() const { return m_export; }
    ReportRun& reportRun() const { return *m_run; }
    void setReportHandler(ReportHandler handler);
    // The report OK runs now.
    const db::reports::ReportDefinition& currentReport() const;

public slots:
    void ok() override;
    void reject() override;

protected:
    void firstShown() override;

private:
    void alternativeToggled();

    ReportDialogDescription m_description;
    std::unique_ptr<ReportForm> m_form;
    QFormLayout* m_layout = nullptr;
    QCheckBox* m_alternative = nullptr;
    QCheckBox* m_export = nullptr;
    ReportRun* m_run = nullptr;
};

// "Rejestr dokumentów".
class TfrmRejestrDokumentow : public ReportDialog
{
    Q_OBJECT
public:
    explicit TfrmRejestrDokumentow(db::Session& session, QWidget* parent = nullptr);
};

// "Obrót narzędziami".
class TfrmToolTurnover : public ReportDialog
{
    Q_OBJECT
public:
    explicit TfrmToolTurnover(db::Session& session, QWidget* parent = nullptr);
};

// "Narzędzia unikatowe przeterminowane".
class TfrmOverdueTools : public ReportDialog
{
    Q_OBJECT
public:
    explicit TfrmOverdueTools(db::Session& session, QWidget* parent = nullptr);
};

// "Przebieg lub zużycie narzędzi unikatowych".
class TfrmToolsOutside : public ReportDialog
{
    Q_OBJECT
public:
    explicit TfrmToolsOutside(db::Session& session, QWidget* parent = nullptr);
};

// "Zestawienie kosztów zleceń".
class TfrmKosztyZlecen : public ReportDialog
{
    Q_OBJECT
public:
    explicit TfrmKosztyZlecen(db::Session& session, QWidget* parent = nullptr);
};

// "Raport - zestawienie kart zwrotu": stays open for further reports, each from the plain
// statement.
class TfrmExchangeCardReport : public ReportDialog
{
    Q_OBJECT
public:
    explicit TfrmExchangeCardReport(db::Session& session, QWidget* parent = nullptr);
};

// A report dialog on TfrmMoja (OK and Anuluj; Apply hidden): the stock reports and the return
// deadlines.
class ReportScreen : public TfrmMoja
{
    Q_OBJECT

public:
    ReportScreen(db::Session& session, QWidget* parent);

    ReportForm& form() const { return *m_form; }
    QCheckBox* exportBox() const { return m_export; }
    ReportRun& reportRun() const { return *m_run; }
    void setReportHandler(ReportHandler handler);

public slots:
    void ok() override;
    void cancel() override;
    void reject() override;

protected:
    // Builds the fields of `report`, with an export box when `exportLabel` is not empty.
    void build(const QString& report, const QHash<QString, QString>& objectNames, const QString& exportLabel);
    void firstShown() override;
    virtual QVariantMap parameters() const;
    virtual void exportData(const ReportData&) {}

    const db::reports::ReportDefinition* m_report = nullptr;
    std::unique_ptr<ReportForm> m_form;
    QFormLayout* m_layout = nullptr;
    QCheckBox* m_export = nullptr;
    ReportRun* m_run = nullptr;
    ReportHandler m_handler;
};

// "Wydruk stanów magazynowych": the six stock reports by the variant the main window gives
// ("stany", "minimalne", "iso", "wg_celów", "harmonogram", "info").
class TfrmStanyWydruk : public ReportScreen
{
    Q_OBJECT

public:
    explicit TfrmStanyWydruk(db::Session& session, QWidget* parent = nullptr);
    // Before the dialog is shown.
    void setVariant(const QString& variant);
    QString variant() const { return m_variant; }

protected:
    void firstShown() override;
    void exportData(const ReportData& data) override;

private:
    void scopeChanged();

    QString m_variant;
};

// "Terminy Zwrotów Narzędzi".
class TfrmTerminyZwrotow : public ReportScreen
{
    Q_OBJECT

public:
    explicit TfrmTerminyZwrotow(db::Session& session, QWidget* parent = nullptr);

protected:
    void exportData(const ReportData& data) override;
};

} // namespace stelmar::ui

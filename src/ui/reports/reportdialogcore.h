#pragma once

#include "db/reports/reportcommon.h"
#include "db/reports/reportregistry.h"
#include "ui/tools/reportoutput.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QWidget;

namespace stelmar::db {
class Session;
class Transaction;
namespace reports {
class ReportRunner;
}
} // namespace stelmar::db

namespace stelmar::ui {

class BaseScreen;

// The fields of a report dialog built from its report's parameters (the registry's, so the
// dialog and `stelmar-admin report` take the same fields with the same defaults): a date edit
// ("yyyy.MM.dd"), a text edit, a check box, a drop-down of fixed items or of a pick list (its
// first item no restriction). Object names come from the screen (cbRodzaj, ebIndeks, ...).
class ReportForm
{
public:
    ReportForm(const QList<db::reports::ReportParameter>& parameters,
               const QHash<QString, QString>& objectNames, QFormLayout* layout, QWidget* parent,
               const db::reports::ReportContext& context);

    // Fills the pick lists (when the screen is first shown).
    void loadLists(db::Transaction& tr);
    QVariantMap values() const;
    bool has(const QString& key) const { return m_fields.contains(key); }
    QWidget* field(const QString& key) const { return m_fields.value(key); }
    QDateEdit* dateEdit(const QString& key) const;
    QComboBox* combo(const QString& key) const;
    QCheckBox* check(const QString& key) const;
    QLineEdit* text(const QString& key) const;
    QLabel* label(const QString& key) const { return m_labels.value(key); }
    void setShown(const QString& key, bool shown);
    void setLabel(const QString& key, const QString& text);
    QWidget* firstField() const;

private:
    QList<db::reports::ReportParameter> m_parameters;
    QHash<QString, QWidget*> m_fields;
    QHash<QString, QLabel*> m_labels;
};

// What a report dialog does on OK: gathers the report's data off the user-interface thread on an
// attachment of its own (the status line says so; Esc stops the running statement and the dialog
// stays usable), then, back on the user-interface thread, writes the dialog's own export when asked
// and shows the printout in the preview (or hands it to a test's handler).
class ReportRun : public QObject
{
    Q_OBJECT

public:
    // The status line and the busy bar go at the end of `layout`.
    ReportRun(BaseScreen& screen, QFormLayout* layout);
    ~ReportRun() override;

    void setReportHandler(ReportHandler handler) { m_handler = std::move(handler); }
    // Runs `report` with `values`. `export_` (optional) writes the dialog's own export of the data
    // before the printout; it returns false when the operator gave up (the printout still follows).
    void run(const db::reports::ReportDefinition& report, const QVariantMap& values,
             std::function<void(const ReportData&)> export_ = {});
    bool isRunning() const;
    void cancel();
    QLabel* statusLabel() const { return m_status; }

signals:
    // The report was shown (true), or it was refused, cancelled or failed (false).
    void finished(bool shown);

private:
    void gathered();

    BaseScreen& m_screen;
    std::unique_ptr<db::reports::ReportRunner> m_runner;
    const db::reports::ReportDefinition* m_report = nullptr;
    std::function<void(const ReportData&)> m_export;
    ReportHandler m_handler;
    QLabel* m_status = nullptr;
    QProgressBar* m_busy = nullptr;
    QList<QPointer<QWidget>> m_disabled;
};

// The context of a report as the main window holds it: the current warehouse (its name as the
// window shows it), value records on or off, today.
db::reports::ReportContext reportContext(db::Session& session);

// The dialogs' own export ("Eksportuj do Excela"): asks where (proposing `name` in the working
// directory) and writes `titles` and `rows`; errors shown through the session's messages.
void askExportTable(db::Session& session, QWidget* parent, const QString& name, const QStringList& titles,
                    const QList<QVariantList>& rows);

} // namespace stelmar::ui

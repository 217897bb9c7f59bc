#include "ui/reports/reportdialogcore.h"

#include "core/app/messages.h"
#include "db/app/mainselectors.h"
#include "db/app/session.h"
#include "db/firebird/attachment.h"
#include "db/firebird/dberror.h"
#include "db/reports/reportrunner.h"
#include "print/printerror.h"
#include "print/reportrenderer.h"
#include "print/reports/reportprints.h"
#include "print/tools/toolprints.h"
#include "ui/base/basescreen.h"
#include "ui/base/printoutprogress.h"
#include "ui/data/gridexport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>

namespace stelmar::ui {

using db::reports::ReportParameter;

ReportForm::ReportForm(const QList<ReportParameter>& parameters, const QHash<QString, QString>& objectNames,
                       QFormLayout* layout, QWidget* parent, const db::reports::ReportContext& context)
    : m_parameters(parameters)
{
    const QVariantMap defaults = [&] {
        db::reports::ReportDefinition d;
        d.parameters = parameters;
        return db::reports::defaultParameters(d, context);
    }();
    for (const ReportParameter& p : parameters) {
        QWidget* widget = nullptr;
        switch (p.kind) {
        case ReportParameter::Kind::Date: {
            auto* edit = new QDateEdit(defaults.value(p.key).toDate(), parent);
            edit->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
            edit->setCalendarPopup(true);
            widget = edit;
            break;
        }
        case ReportParameter::Kind::Text:
            widget = new QLineEdit(defaults.value(p.key).toString(), parent);
            break;
        case ReportParameter::Kind::Flag: {
            auto* box = new QCheckBox(p.label.trimmed(), parent);
            box->setChecked(defaults.value(p.key).toBool());
            widget = box;
            break;
        }
        case ReportParameter::Kind::Choice: {
            auto* combo = new QComboBox(parent);
            combo->addItems(p.choices);
            combo->setCurrentIndex(defaults.value(p.key).toInt());
            widget = combo;
            break;
        }
        case ReportParameter::Kind::List: {
            auto* combo = new QComboBox(parent);
            combo->setMinimumContentsLength(28);
            combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            widget = combo;
            break;
        }
        case ReportParameter::Kind::Number: {
            auto* spin = new QSpinBox(parent);
            spin->setRange(-100000, 100000);
            spin->setValue(defaults.value(p.key).toInt());
            widget = spin;
            break;
        }
        }
        widget->setObjectName(objectNames.value(p.key, p.key));
        m_fields.insert(p.key, widget);
        if (p.kind == ReportParameter::Kind::Flag) {
            layout->addRow(widget);
        } else {
            auto* label = new QLabel(p.label, parent);
            label->setBuddy(widget);
            m_labels.insert(p.key, label);
            layout->addRow(label, widget);
        }
    }
}

void ReportForm::loadLists(db::Transaction& tr)
{
    for (const ReportParameter& p : m_parameters) {
        if (p.kind != ReportParameter::Kind::List || !p.items)
            continue;
        QComboBox* box = combo(p.key);
        box->clear();
        for (const db::reports::PickItem& item : p.items(tr))
            box->addItem(item.text, item.key);
        box->setCurrentIndex(0);
    }
}

QVariantMap ReportForm::values() const
{
    QVariantMap values;
    for (const ReportParameter& p : m_parameters) {
        QWidget* w = m_fields.value(p.key);
        switch (p.kind) {
        case ReportParameter::Kind::Date:
            values.insert(p.key, static_cast<QDateEdit*>(w)->date());
            break;
        case ReportParameter::Kind::Text:
            values.insert(p.key, static_cast<QLineEdit*>(w)->text());
            break;
        case ReportParameter::Kind::Flag:
            values.insert(p.key, static_cast<QCheckBox*>(w)->isChecked());
            break;
        case ReportParameter::Kind::Choice:
            values.insert(p.key, static_cast<QComboBox*>(w)->currentIndex());
            break;
        case ReportParameter::Kind::List:
            values.insert(p.key, static_cast<QComboBox*>(w)->currentData());
            break;
        case ReportParameter::Kind::Number:
            values.insert(p.key, static_cast<QSpinBox*>(w)->value());
            break;
        }
    }
    return values;
}

QDateEdit* ReportForm::dateEdit(const QString& key) const
{
    return qobject_cast<QDateEdit*>(m_fields.value(key));
}

QComboBox* ReportForm::combo(const QString& key) const
{
    return qobject_cast<QComboBox*>(m_fields.value(key));
}

QCheckBox* ReportForm::check(const QString& key) const
{
    return qobject_cast<QCheckBox*>(m_fields.value(key));
}

QLineEdit* ReportForm::text(const QString& key) const
{
    return qobject_cast<QLineEdit*>(m_fields.value(key));
}

void ReportForm::setShown(const QString& key, bool shown)
{
    if (QWidget* w = m_fields.value(key))
        w->setVisible(shown);
    if (QLabel* l = m_labels.value(key))
        l->setVisible(shown);
}

void ReportForm::setLabel(const QString& key, const QString& text)
{
    if (QLabel* l = m_labels.value(key))
        l->setText(text);
}

QWidget* ReportForm::firstField() const
{
    for (const ReportParameter& p : m_parameters) {
        QWidget* w = m_fields.value(p.key);
        if (w && !w->isHidden() && w->isEnabled())
            return w;
    }
    return nullptr;
}

db::reports::ReportContext reportContext(db::Session& session)
{
    db::reports::ReportContext context;
    context.warehouseKey = session.warehouseKey;
    context.valueRecords = session.parameterOn(QStringLiteral("EWIDENCAJA_WARTOSCIOWA"));
    context.hideFooter = session.parameterOn(QStringLiteral("UKRYJ_STOPKE"));
    try {
        context.warehouseName = db::warehouseName(session.trMain().transaction(), session.warehouseKey);
    } catch (const db::DbError&) {
        // the caption stays empty; the report itself reads its own attachment
    }
    return context;
}

void askExportTable(db::Session& session, QWidget* parent, const QString& name, const QStringList& titles,
                    const QList<QVariantList>& rows)
{
    askExportTableToXlsx(titles, rows, name, session.workingPath(QString()), session.messages(), parent);
}

ReportRun::ReportRun(BaseScreen& screen, QFormLayout* layout) : QObject(&screen), m_screen(screen)
{
    m_status = new QLabel(layout->parentWidget());
    m_status->setObjectName(QStringLiteral("lbStatus"));
    m_status->setWordWrap(true);
    m_busy = new QProgressBar(layout->parentWidget());
    m_busy->setObjectName(QStringLiteral("pbZbieranie"));
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setMaximumHeight(10);
    m_busy->hide();
    layout->addRow(m_status);
    layout->addRow(m_busy);
}

ReportRun::~ReportRun() = default;

bool ReportRun::isRunning() const
{
    return m_runner && m_runner->isRunning();
}

void ReportRun::cancel()
{
    if (isRunning()) {
        m_status->setText(QStringLiteral("Przerywanie zbierania danych..."));
        m_runner->cancel();
    }
}

void ReportRun::run(const db::reports::ReportDefinition& report, const QVariantMap& values,
                    std::function<void(const ReportData&)> export_)
{
    if (isRunning())
        return;
    m_report = &report;
    m_export = std::move(export_);
    const db::reports::ReportContext context = reportContext(m_screen.session());
    m_runner = std::make_unique<db::reports::ReportRunner>(m_screen.session().cnMain().params());
    connect(m_runner.get(), &db::reports::ReportRunner::finished, this, &ReportRun::gathered);
    // The fields and OK wait while the data is gathered; Esc stops it.
    m_disabled.clear();
    for (QWidget* w : m_status->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != m_status && w != m_busy && w->isEnabled())
            m_disabled << w;
    for (const char* name : {"btOK", "btnOK", "btApply"})
        if (auto* button = m_screen.findChild<QPushButton*>(QLatin1String(name));
            button && button->isEnabled())
            m_disabled << button;
    for (const QPointer<QWidget>& w : m_disabled)
        w->setEnabled(false);
    m_status->setText(QStringLiteral("Zbieranie danych raportu... (Esc przerywa)"));
    m_busy->show();
    m_runner->start([&report, context, values](db::Transaction& tr) {
        return db::reports::gatherReport(report, tr, context, values);
    });
}

void ReportRun::gathered()
{
    for (const QPointer<QWidget>& w : m_disabled)
        if (w)
            w->setEnabled(true);
    m_disabled.clear();
    m_busy->hide();
    const auto outcome = m_runner->outcome();
    Messages& messages = m_screen.messages();
    if (outcome == db::reports::ReportRunner::Outcome::Cancelled) {
        m_status->setText(QStringLiteral("Przerwano zbieranie danych; raport nie został sporządzony."));
        emit finished(false);
        return;
    }
    if (outcome != db::reports::ReportRunner::Outcome::Gathered) {
        m_status->clear();
        messages.error(m_runner->error());
        emit finished(false);
        return;
    }
    ReportData data = m_runner->takeData();
    if (m_export)
        m_export(data);
    m_status->setText(QStringLiteral("Układanie wydruku..."));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    std::shared_ptr<const print::RenderedReport> rendered;
    try {
        const PrintoutProgress progress(&m_screen);
        rendered = print::renderReport(*m_report, std::move(data), print::companyBlock(m_screen.session()));
    } catch (const print::PrintError& e) {
        m_status->clear();
        messages.error(e.message());
        emit finished(false);
        return;
    }
    m_status->clear();
    if (m_handler)
        m_handler(rendered);
    else
        showReportPreview(rendered, &m_screen);
    emit finished(true);
}

} // namespace stelmar::ui

#include "ui/inspections/inspectionreportdialog.h"

#include "core/app/messages.h"
#include "db/app/session.h"
#include "db/firebird/dberror.h"
#include "print/reportrenderer.h"
#include "ui/data/gridexport.h"
#include "ui/tools/toollines.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stelmar::ui {

namespace {

TfrmMoja::Binding onTrMain(db::Session& session)
{
    TfrmMoja::Binding binding;
    binding.transaction = &session.trMain();
    return binding;
}

void fill(QComboBox* combo, const QList<db::tools::KeyedName>& rows)
{
    combo->clear();
    combo->addItem(QString::fromUtf8(db::inspections::kAllChoice), QVariant());
    for (const auto& r : rows)
        combo->addItem(r.name, r.key);
    combo->setCurrentIndex(0);
}

} // namespace

InspectionReportDialog::InspectionReportDialog(db::Session& session, QWidget* parent)
    : TfrmMoja(session, parent, onTrMain(session))
{
    applyButton()->setVisible(false);
    auto* layout = new QVBoxLayout(mainPanel());
    m_form = new QFormLayout;
    m_form->setLabelAlignment(Qt::AlignRight);
    m_form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->addLayout(m_form);
    layout->addStretch(1);
    m_btnXlsx = new QPushButton(QStringLiteral("Eksport do Excela…"), this);
    m_btnXlsx->setObjectName(QStringLiteral("btnXlsx"));
    m_btnXlsx->setAutoDefault(false);
    m_btnXlsx->setToolTip(QStringLiteral("Zestawienie w arkuszu .xlsx"));
    auto* exportRow = new QHBoxLayout;
    exportRow->addStretch(1);
    exportRow->addWidget(m_btnXlsx);
    layout->addLayout(exportRow);
    connect(m_btnXlsx, &QPushButton::clicked, this, &InspectionReportDialog::exportToXlsx);
}

void InspectionReportDialog::addToolChoices()
{
    m_ebIndeks = new QLineEdit(mainPanel());
    m_ebIndeks->setObjectName(QStringLiteral("ebIndeks"));
    m_ebIndeks->setMaxLength(20);
    m_form->addRow(QStringLiteral("Początkowe znaki indeksu"), m_ebIndeks);
    m_cbRodzaj = new QComboBox(mainPanel());
    m_cbRodzaj->setObjectName(QStringLiteral("cbRodzaj"));
    m_form->addRow(QStringLiteral("Rodzaj"), m_cbRodzaj);
    m_cbGrupa = new QComboBox(mainPanel());
    m_cbGrupa->setObjectName(QStringLiteral("cbGrupa"));
    m_form->addRow(QStringLiteral("Grupa"), m_cbGrupa);
    for (QComboBox* c : {m_cbRodzaj, m_cbGrupa})
        c->addItem(QString::fromUtf8(db::inspections::kAllChoice), QVariant());
}

void InspectionReportDialog::firstShown()
{
    TfrmMoja::firstShown();
    try {
        db::Transaction& tr = transaction();
        fill(m_cbRodzaj, db::inspections::toolKindsByName(tr));
        fill(m_cbGrupa, db::inspections::toolGroupsByName(tr));
    } catch (const db::DbError& e) {
        messages().error(e.message());
    }
}

QVariant InspectionReportDialog::kindKey() const
{
    return m_cbRodzaj->currentData();
}

QString InspectionReportDialog::kindText() const
{
    return m_cbRodzaj->currentText();
}

QVariant InspectionReportDialog::groupKey() const
{
    return m_cbGrupa->currentData();
}

QString InspectionReportDialog::groupText() const
{
    return m_cbGrupa->currentText();
}

QString InspectionReportDialog::indexPrefix() const
{
    return m_ebIndeks->text();
}

bool InspectionReportDialog::collect(ReportData* data)
{
    if (const QString refused = refusal(); !refused.isEmpty()) {
        messages().warning(refused);
        return false;
    }
    try {
        *data = gather(transaction());
    } catch (const db::DbError& e) {
        messages().error(e.message());
        return false;
    }
    return true;
}

void InspectionReportDialog::ok()
{
    ReportData data;
    if (!collect(&data))
        return; // the fields stay as typed
    if (!toollines::printReport([this, &data] { return render(std::move(data)); }, m_reportHandler,
                                messages(), this))
        return;
    done(QDialog::Accepted);
}

QString InspectionReportDialog::exportToXlsx()
{
    ReportData data;
    if (!collect(&data))
        return {};
    const db::inspections::ReportTable t = table(data);
    return askExportTableToXlsx(t.titles, t.rows, exportName(), session().workingPath(QString()), messages(),
                                this);
}

} // namespace stelmar::ui

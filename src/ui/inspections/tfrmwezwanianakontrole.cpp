#include "ui/inspections/tfrmwezwanianakontrole.h"

#include "db/app/session.h"
#include "print/inspections/inspectionprints.h"
#include "print/reportrenderer.h"
#include "print/tools/toolprints.h"

#include <QCheckBox>
#include <QDate>
#include <QFormLayout>
#include <QSpinBox>

namespace stelmar::ui {

TfrmWezwaniaNaKontrole::TfrmWezwaniaNaKontrole(db::Session& session, QWidget* parent)
    : InspectionReportDialog(session, parent)
{
    setObjectName(QStringLiteral("frmWezwaniaNaKontrole"));
    setWindowTitle(QStringLiteral("Przyrządy do wezwania na kontrolę"));
    m_seDni = new QSpinBox(mainPanel());
    m_seDni->setObjectName(QStringLiteral("seDni"));
    m_seDni->setRange(0, 3650);
    m_seDni->setValue(14);
    form()->addRow(QStringLiteral("W ciągu dni"), m_seDni);
    addToolChoices();
    m_chkWszystkie = new QCheckBox(QStringLiteral("Obejmuj wszystkie mag."), mainPanel());
    m_chkWszystkie->setObjectName(QStringLiteral("chkWszystkieMagazyny"));
    form()->addRow(QString(), m_chkWszystkie);
    resize(460, 300);
}

db::inspections::RecallFilter TfrmWezwaniaNaKontrole::filter() const
{
    db::inspections::RecallFilter f;
    f.days = m_seDni->value();
    f.today = QDate::currentDate();
    f.indexPrefix = indexPrefix();
    f.rodzajPk = kindKey();
    f.grupaPk = groupKey();
    f.rodzajText = kindText();
    f.grupaText = groupText();
    f.allWarehouses = m_chkWszystkie->isChecked();
    f.magPk = session().warehouseKey;
    return f;
}

QString TfrmWezwaniaNaKontrole::refusal() const
{
    return db::inspections::recallListRefusal(filter());
}

ReportData TfrmWezwaniaNaKontrole::gather(db::Transaction& tr) const
{
    return db::inspections::recallListData(tr, filter());
}

std::shared_ptr<print::RenderedReport> TfrmWezwaniaNaKontrole::render(ReportData data) const
{
    return print::renderRecallList(std::move(data), print::companyBlock(session()),
                                   session().parameterOn(QStringLiteral("UKRYJ_STOPKE")));
}

db::inspections::ReportTable TfrmWezwaniaNaKontrole::table(const ReportData& data) const
{
    return db::inspections::recallListTable(data);
}

QString TfrmWezwaniaNaKontrole::exportName() const
{
    return QStringLiteral("przyrzady_do_wezwania.xlsx");
}

} // namespace stelmar::ui

#include "ui/inspections/tfrmprzegladkoszty.h"

#include "db/app/session.h"
#include "print/inspections/inspectionprints.h"
#include "print/reportrenderer.h"
#include "print/tools/toolprints.h"

#include <QDate>
#include <QDateEdit>
#include <QFormLayout>

namespace stelmar::ui {

namespace {

QDateEdit* dateEdit(QWidget* parent, const char* name)
{
    auto* e = new QDateEdit(QDate::currentDate(), parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    e->setCalendarPopup(true);
    return e;
}

} // namespace

TfrmPrzegladKoszty::TfrmPrzegladKoszty(db::Session& session, QWidget* parent)
    : InspectionReportDialog(session, parent)
{
    setObjectName(QStringLiteral("frmPrzegladKoszty"));
    setWindowTitle(QStringLiteral("Wydruk kosztów przeglądów technicznych"));
    m_edOd = dateEdit(mainPanel(), "edDataOd");
    m_edDo = dateEdit(mainPanel(), "edDataDo");
    form()->addRow(QStringLiteral("Zakres daty od: "), m_edOd);
    form()->addRow(QStringLiteral("do: "), m_edDo);
    addToolChoices();
    resize(460, 300);
}

db::inspections::CostReportFilter TfrmPrzegladKoszty::filter() const
{
    db::inspections::CostReportFilter f;
    f.from = m_edOd->date();
    f.to = m_edDo->date();
    f.indexPrefix = indexPrefix();
    f.rodzajPk = kindKey();
    f.grupaPk = groupKey();
    f.rodzajText = kindText();
    f.grupaText = groupText();
    return f;
}

QString TfrmPrzegladKoszty::refusal() const
{
    return db::inspections::costReportRefusal(filter());
}

ReportData TfrmPrzegladKoszty::gather(db::Transaction& tr) const
{
    return db::inspections::inspectionCostReportData(tr, filter());
}

std::shared_ptr<print::RenderedReport> TfrmPrzegladKoszty::render(ReportData data) const
{
    return print::renderInspectionCosts(std::move(data), print::companyBlock(session()),
                                        session().parameterOn(QStringLiteral("UKRYJ_STOPKE")));
}

db::inspections::ReportTable TfrmPrzegladKoszty::table(const ReportData& data) const
{
    return db::inspections::costReportTable(data);
}

QString TfrmPrzegladKoszty::exportName() const
{
    return QStringLiteral("koszty_przegladow.xlsx");
}

} // namespace stelmar::ui

#include "print/rental/loanperiodprints.h"

#include "print/reportrenderer.h"
#include "print/reporttemplate.h"

namespace stelmar::print {

std::shared_ptr<RenderedReport> renderLoanPeriods(ReportData data, const CompanyBlock& company)
{
    static const ReportTemplate layout =
        ReportTemplate::load(QStringLiteral(":/print/templates/okres_wypozyczenia.html"));
    return std::make_shared<RenderedReport>(layout, std::move(data), company);
}

} // namespace stelmar::print

#pragma once

#include "core/reportdata.h"

#include <memory>

namespace stelmar::print {

class RenderedReport;

// The printout "Zestawienie okresu wypożyczenia narzędzi" (template okres_wypozyczenia.html) of the
// data db::rental::loanPeriodReportData gathered.
std::shared_ptr<RenderedReport> renderLoanPeriods(ReportData data, const CompanyBlock& company);

} // namespace stelmar::print

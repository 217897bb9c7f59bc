#pragma once

#include "core/reportdata.h"

#include <QString>
#include <memory>

namespace stelmar::db::reports {
struct ReportDefinition;
}

namespace stelmar::print {

class RenderedReport;
class ReportTemplate;

// A registered report's printout: its data filled into its template (the one the data names as
// "@szablon", else the report's own) with the company block.
std::shared_ptr<RenderedReport> renderReport(const db::reports::ReportDefinition& report, ReportData data,
                                             const CompanyBlock& company);

// The printout written to a file by its extension: .pdf, .xlsx (what the preview's "Zapisz XLSX"
// writes) or .csv (the same sheet, comma separated, text in quotes, numbers with a dot). Throws
// PrintError for another extension or a file that cannot be written.
void writeReportFile(const RenderedReport& report, const QString& path);

} // namespace stelmar::print

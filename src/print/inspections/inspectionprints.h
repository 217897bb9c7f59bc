#pragma once

#include "core/reportdata.h"

#include <memory>

namespace stelmar::db {
class Transaction;
}

namespace stelmar::print {

class RenderedReport;

// "Protokół" (protokol_przegladu.html): the inspection of that key as `transaction` holds it (posted
// work prints), its tool read by key whatever the warehouse, the barcode in Code 128 B as on the
// tool card (no picture when the tool has none or the code cannot hold it).
std::shared_ptr<RenderedReport> renderInspectionProtocol(db::Transaction& transaction, int inspectionKey,
                                                         const CompanyBlock& company);

// "Zestawienie kosztów przeglądów technicznych" (koszty_przegladow.html) of the data of
// db::inspections::inspectionCostReportData; the footer line unless `hideFooter` (UKRYJ_STOPKE).
std::shared_ptr<RenderedReport> renderInspectionCosts(ReportData data, const CompanyBlock& company,
                                                      bool hideFooter);

// "Przyrządy do wezwania na kontrolę" (przyrzady_do_wezwania.html) of the data of
// db::inspections::recallListData.
std::shared_ptr<RenderedReport> renderRecallList(ReportData data, const CompanyBlock& company,
                                                 bool hideFooter);

} // namespace stelmar::print

#pragma once

#include "core/reportdata.h"

#include <QDate>
#include <QList>
#include <memory>

namespace stelmar::db {
class Transaction;
}

namespace stelmar::print {

class RenderedReport;

// The printouts of the employee register, filled from `transaction` (the register's own, so rows
// not yet committed print as shown). `keys` are the listed persons in the register's order.
// "Wydruk" (kartoteka_kontrahentow.html).
std::shared_ptr<RenderedReport> renderEmployeeList(db::Transaction& transaction, const QList<int>& keys,
                                                   const CompanyBlock& company);
// "Karta" (karta_pracownika.html): the person's turnover with its sums.
std::shared_ptr<RenderedReport> renderEmployeeCard(db::Transaction& transaction, int kontPk,
                                                   const CompanyBlock& company);
// "Stany" (stany_pracownika.html): what the person holds at the end of `day`.
std::shared_ptr<RenderedReport> renderEmployeeHoldings(db::Transaction& transaction, int kontPk,
                                                       const QDate& day, const CompanyBlock& company);
// "Stany/Miej." (stany_miejsca.html): the same by place of use.
std::shared_ptr<RenderedReport> renderEmployeeHoldingsByPlace(db::Transaction& transaction, int kontPk,
                                                              const QDate& day, const CompanyBlock& company);
// "Kod kreskowy" (etykiety_pracownikow.html): a badge label for every listed person, the barcode in
// Code 128 set B.
std::shared_ptr<RenderedReport> renderBadgeLabels(db::Transaction& transaction, const QList<int>& keys,
                                                  const CompanyBlock& company);

} // namespace stelmar::print

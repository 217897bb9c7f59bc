#pragma once

#include "core/reportdata.h"
#include "db/invoicing/invoiceprintdata.h"

#include <QList>
#include <QString>
#include <memory>

namespace stelmar::db {
class Transaction;
}

namespace stelmar::print {

class RenderedReport;

// The printed invoice of a saved sales, correction or rental invoice (faktura.html /
// faktura_korygujaca.html / faktura_wynajem.html),
// two copies, with "logo.bmp" of `workingDirectory` at its head when that file is there and can be
// read (otherwise no logo, no error). Throws PrintError or DbError.
std::shared_ptr<RenderedReport> renderInvoice(db::Transaction& tr, int faPk, const CompanyBlock& company,
                                              const QString& workingDirectory, bool hideFooter = false);

// The invoice register (rejestr_faktur.html) of rows already read, printed today.
std::shared_ptr<RenderedReport> renderInvoiceRegister(const QList<db::invoicing::RegisterRow>& rows,
                                                      const db::invoicing::RegisterFilter& filter,
                                                      const QString& rodzaj, const QString& grupa,
                                                      const QString& magazyn, const CompanyBlock& company,
                                                      bool hideFooter = false);

// The register as a real .xlsx file: the printout's columns, amounts as numbers with two decimals.
// Throws PrintError with a Polish message when the file cannot be written.
void exportInvoiceRegister(const QString& path, const QList<db::invoicing::RegisterRow>& rows);

} // namespace stelmar::print

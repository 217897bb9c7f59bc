#pragma once

#include "core/reportdata.h"

#include <QVariant>
#include <QVariantMap>
#include <memory>

namespace stelmar::db {
class Session;
class Transaction;
} // namespace stelmar::db

namespace stelmar::print {

class RenderedReport;

// The company block of the session: the own company's row (FIRMY: NAZWA, NAZWA2, MIASTO, KOD_POCZT,
// ULICA, NIP) and the operator at the program.
CompanyBlock companyBlock(const db::Session& session);
// The same from a FIRMY row (columns in any case) and an operator's name (command-line reports).
CompanyBlock companyBlock(const QVariantMap& company, const QString& operatorName);

// The printed tool list "Wykaz narzędzi EZT" of one list (template lista_narzedziowa.html): its data,
// every heading with its tools, read in `transaction` (work not yet committed prints too).
std::shared_ptr<RenderedReport> renderToolList(db::Transaction& transaction, const QVariant& listaPk,
                                               const CompanyBlock& company);

// The printed demand "Zapotrzebowanie na narzędzia" of one demand (template zapotrzebowanie.html),
// with each tool's stock as it stands when printed.
std::shared_ptr<RenderedReport> renderDemand(db::Transaction& transaction, const QVariant& zapoPk,
                                             const CompanyBlock& company);

} // namespace stelmar::print

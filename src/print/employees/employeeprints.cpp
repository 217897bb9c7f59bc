/*
 * Builds the printouts of the employee register. Each public function reads its data through the
 * caller's transaction and passes it, with the name of its template, to render, which joins it
 * with the company block into a finished report. Nothing is caught here, so database and template
 * errors reach the caller.
 */
#include "print/employees/employeeprints.h"

#include "db/employees/employees.h"
#include "print/reportrenderer.h"
#include "print/reporttemplate.h"

namespace stelmar::print {

namespace {

// The cache holds shared pointers, so a returned reference stays valid while the hash grows. A
// failed load leaves no entry and is tried again next time. There is no lock, so calls must stay
// on one thread.
const ReportTemplate& loaded(const char* file)
{
    // One parsed template per file for the whole run.
    static QHash<QString, std::shared_ptr<ReportTemplate>> cache;
    const QString path = QStringLiteral(":/print/templates/") + QLatin1String(file);
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.insert(path, std::make_shared<ReportTemplate>(ReportTemplate::load(path)));
    return **it;
}

// The data argument is complete before this body runs, so a failing query shows up before the
// template is even looked up.
std::shared_ptr<RenderedReport> render(const char* file, ReportData data, const CompanyBlock& company)
{
    return std::make_shared<RenderedReport>(loaded(file), std::move(data), company);
}

} // namespace

std::shared_ptr<RenderedReport> renderEmployeeList(db::Transaction& transaction, const QList<int>& keys,
                                                   const CompanyBlock& company)
{
    return render("kartoteka_kontrahentow.html", db::employees::registerListData(transaction, keys), company);
}

std::shared_ptr<RenderedReport> renderEmployeeCard(db::Transaction& transaction, int kontPk,
                                                   const CompanyBlock& company)
{
    return render("karta_pracownika.html", db::employees::employeeCardData(transaction, kontPk), company);
}

std::shared_ptr<RenderedReport> renderEmployeeHoldings(db::Transaction& transaction, int kontPk,
                                                       const QDate& day, const CompanyBlock& company)
{
    return render("stany_pracownika.html", db::employees::holdingsData(transaction, kontPk, day), company);
}

std::shared_ptr<RenderedReport> renderEmployeeHoldingsByPlace(db::Transaction& transaction, int kontPk,
                                                              const QDate& day, const CompanyBlock& company)
{
    return render("stany_miejsca.html", db::employees::holdingsByPlaceData(transaction, kontPk, day),
                  company);
}

// The keys go to the query unchanged; an empty list is not treated specially here.
std::shared_ptr<RenderedReport> renderBadgeLabels(db::Transaction& transaction, const QList<int>& keys,
                                                  const CompanyBlock& company)
{
    return render("etykiety_pracownikow.html", db::employees::badgeLabelData(transaction, keys), company);
}

} // namespace stelmar::print

#include "print/tools/toolprints.h"

#include "db/app/session.h"
#include "db/tools/toollists.h"
#include "print/reportrenderer.h"
#include "print/reporttemplate.h"

#include <QDate>

namespace stelmar::print {

namespace {

// Compares column names without regard to case, so "Nazwa" finds "NAZWA". A column that is absent
// yields a null string instead of an error, and so prints as a blank.
QString companyValue(const QVariantMap& company, const QString& column)
{
    for (auto it = company.cbegin(); it != company.cend(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.value().toString().trimmed();
    return {};
}

const ReportTemplate& toolListTemplate()
{
    // Loaded by the first call and kept until the program ends. If the load throws, the static
    // stays unset and the next call tries again.
    static const ReportTemplate t =
        ReportTemplate::load(QStringLiteral(":/print/templates/lista_narzedziowa.html"));
    return t;
}

const ReportTemplate& demandTemplate()
{
    static const ReportTemplate t =
        ReportTemplate::load(QStringLiteral(":/print/templates/zapotrzebowanie.html"));
    return t;
}

} // namespace

CompanyBlock companyBlock(const db::Session& session)
{
    return companyBlock(session.company, session.oper.fullName);
}

CompanyBlock companyBlock(const QVariantMap& company, const QString& operatorName)
{
    CompanyBlock block;
    block.nazwa1 = companyValue(company, QStringLiteral("NAZWA"));
    block.nazwa2 = companyValue(company, QStringLiteral("NAZWA2"));
    block.miasto = companyValue(company, QStringLiteral("MIASTO"));
    block.kodPocztowy = companyValue(company, QStringLiteral("KOD_POCZT"));
    block.ulica = companyValue(company, QStringLiteral("ULICA"));
    block.nip = companyValue(company, QStringLiteral("NIP"));
    block.operNazwisko = operatorName;
    return block;
}

std::shared_ptr<RenderedReport> renderToolList(db::Transaction& transaction, const QVariant& listaPk,
                                               const CompanyBlock& company)
{
    ReportData data = db::tools::toolListReportData(transaction, listaPk);
    return std::make_shared<RenderedReport>(toolListTemplate(), std::move(data), company);
}

std::shared_ptr<RenderedReport> renderDemand(db::Transaction& transaction, const QVariant& zapoPk,
                                             const CompanyBlock& company)
{
    // Not const, because the loop below adds a field to each line and the whole is then moved into
    // the report; additions have to come before that move.
    ReportData data = db::tools::demandReportData(transaction, zapoPk);
    // "Nazwa i określenie materiału": the tool's name, two blanks, its index.
    for (ReportRecord& line : data.list(QStringLiteral("pozycje"))) {
        const QString name = line.values.value(QStringLiteral("NAZWA")).toString();
        const QString index = line.values.value(QStringLiteral("INDEKS")).toString();
        line.set(QStringLiteral("NAZWA_INDEKS"),
                 index.isEmpty() ? name : name + QStringLiteral("  ") + index);
    }
    // The date of the computer that prints, not one read from the database.
    data.set(QStringLiteral("data_wydruku"), QDate::currentDate());
    return std::make_shared<RenderedReport>(demandTemplate(), std::move(data), company);
}

} // namespace stelmar::print

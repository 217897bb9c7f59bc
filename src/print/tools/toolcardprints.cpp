#include "print/tools/toolcardprints.h"

#include "core/format.h"
#include "db/tools/toolcard.h"
#include "print/reportrenderer.h"
#include "print/reporttemplate.h"

namespace stelmar::print {

namespace {

const ReportTemplate& loadOnce(const char* name)
{
    // Holds the templates by pointer, so a returned reference stays valid when a later insert
    // rearranges the map. A load that throws inserts nothing, and the next call tries again.
    static QHash<QString, std::shared_ptr<ReportTemplate>> templates;
    const QString key = QString::fromLatin1(name);
    auto it = templates.find(key);
    if (it == templates.end())
        it = templates.insert(key, std::make_shared<ReportTemplate>(
                                       ReportTemplate::load(QStringLiteral(":/print/templates/") + key)));
    return **it;
}

QString sectioned(const Decimal& value, const QString& positive, const QString& negative)
{
    // A picture per sign: the negative one writes its own sign, so the value goes in without it.
    return value.isNegative() ? formatNumber(-value, negative) : formatNumber(value, positive);
}

void addCardExtras(ReportData& data)
{
    data.set(QStringLiteral("UNIKATOWE_TAK"),
             data.values.value(QStringLiteral("UNIKATOWE")).toString() == QLatin1String("T"));
    // Both cards print the barcode in the card's own symbology (Code 128 B, as its labels): EAN-13
    // padded a ten-digit code to thirteen digits with a check digit, a number that scans as another.
    data.set(QStringLiteral("BARCODE"), data.values.value(QStringLiteral("BARCODE")).toString().trimmed());
}

} // namespace

QString listedDeviations(const Decimal& upper, const Decimal& lower)
{
    // Both must be zero to print nothing. With only one zero, it still goes through the positive
    // picture, so the brackets stay paired: 0.02 and 0 give (+0,02/+0,00).
    if (upper.isZero() && lower.isZero())
        return {};
    return sectioned(upper, QStringLiteral("(+0.00##/"), QStringLiteral("(-0.00##")) +
           sectioned(lower, QStringLiteral("+0.00##)"), QStringLiteral("-0.00##)"));
}

std::shared_ptr<RenderedReport> renderToolCard(db::Transaction& transaction, const QVariant& narzPk,
                                               const CompanyBlock& company)
{
    ReportData data = db::tools::toolCardReportData(transaction, narzPk);
    addCardExtras(data);
    return std::make_shared<RenderedReport>(loadOnce("karta_narzedzia.html"), std::move(data), company);
}

std::shared_ptr<RenderedReport> renderToolList(const QList<QVariantMap>& cards, const CompanyBlock& company)
{
    ReportData data;
    QList<ReportRecord>& list = data.list(QStringLiteral("narzedzia"));
    Decimal sum;
    // A null counts as zero, so a card without deviations prints none and one without stock leaves
    // the sum unchanged.
    const auto decimal = [](const QVariant& v) { return v.isNull() ? Decimal() : v.value<Decimal>(); };
    for (const QVariantMap& card : cards) {
        ReportRecord r;
        for (const char* c : {"INDEKS", "NR_KATALOG", "NAZWA", "OPIS", "STAN_AKT"})
            r.set(QString::fromLatin1(c), card.value(QString::fromLatin1(c)));
        r.set(QStringLiteral("ODCHYLKI"),
              listedDeviations(decimal(card.value(QStringLiteral("ODCHYLKA_GORNA"))),
                               decimal(card.value(QStringLiteral("ODCHYLKA_DOLNA")))));
        // Adds up the card's own value, not a formatted text, so no rounding for print enters the
        // total.
        sum += decimal(card.value(QStringLiteral("STAN_AKT")));
        list.append(std::move(r));
    }
    // Set after the loop and also for an empty list, where the total is zero.
    data.set(QStringLiteral("SUMA"), QVariant::fromValue(sum));
    return std::make_shared<RenderedReport>(loadOnce("lista_narzedzi.html"), std::move(data), company);
}

std::shared_ptr<RenderedReport> renderToolWhereabouts(db::Transaction& transaction, const QVariant& magPk,
                                                      const QVariant& narzPk, const CompanyBlock& company)
{
    ReportData data = db::tools::toolWhereaboutsReportData(transaction, magPk, narzPk);
    return std::make_shared<RenderedReport>(loadOnce("polozenie_narzedzi.html"), std::move(data), company);
}

std::shared_ptr<RenderedReport> renderInspectionCard(db::Transaction& transaction, const QVariant& narzPk,
                                                     const CompanyBlock& company)
{
    // Gets the same extras as the tool card, so a change in addCardExtras() affects both.
    ReportData data = db::tools::toolInspectionCardReportData(transaction, narzPk);
    addCardExtras(data);
    return std::make_shared<RenderedReport>(loadOnce("karta_przegladow.html"), std::move(data), company);
}

} // namespace stelmar::print

/*
 * Renders tool labels in two ways. A selection of labels is regrouped into rows of three and
 * printed as sheets with an adjustable top margin; a single card gets one label, with a template
 * chosen by layout or the fixed 45x18 one. Both take their templates from one cache, and the
 * single label can come back as null, which its callers have to check.
 */
#include "print/tools/toollabels.h"

#include "db/tools/toollabels.h"
#include "print/reportrenderer.h"
#include "print/reporttemplate.h"

#include <QDate>

namespace stelmar::print {

namespace {

const ReportTemplate& labelTemplate(const QString& file)
{
    // Templates are parsed once per run; the map only grows to the handful of label files.
    static QHash<QString, ReportTemplate> loaded;
    auto it = loaded.find(file);
    // The template is loaded before the insert, so a load that throws leaves no entry behind.
    if (it == loaded.end())
        it = loaded.insert(file, ReportTemplate::load(QStringLiteral(":/print/templates/") + file));
    return *it;
}

// Has to match the number of cells the sheet templates lay out in a row.
constexpr int kLabelsPerRow = 3;

// The labels three to a row (list "wiersze", each with its "etykiety"); the last row is filled up with
// empty labels so that every row has its three cells.
void arrangeInRows(ReportData& data)
{
    // Takes the flat list out of the data, so the labels remain reachable only through their rows,
    // where the inner list reuses the same name.
    const QList<ReportRecord> labels = data.lists.take(QStringLiteral("etykiety"));
    QList<ReportRecord>& rows = data.list(QStringLiteral("wiersze"));
    // Seven labels give rows starting at 0, 3 and 6, the last with one label and two empty cells.
    // No labels give no rows.
    for (qsizetype i = 0; i < labels.size(); i += kLabelsPerRow) {
        ReportRecord row;
        QList<ReportRecord>& cells = row.list(QStringLiteral("etykiety"));
        for (qsizetype j = i; j < i + kLabelsPerRow; ++j) {
            if (j < labels.size()) {
                cells.append(labels[j]);
            } else {
                // Filling a template throws on a name the data does not hold, so an empty cell
                // carries its columns as empty text. A column newly printed by the sheet templates
                // belongs in this list too.
                ReportRecord empty;
                for (const char* column : {"NAZWA", "OPIS", "INDEKS", "BARCODE"})
                    empty.set(QString::fromLatin1(column), QString());
                cells.append(empty);
            }
        }
        rows.append(row);
    }
    // Counts the real labels without the empty cells: 7 in the example above, not 9.
    data.set(QStringLiteral("liczba_etykiet"), qint64(labels.size()));
}

QString layoutTemplate(CardLabelLayout layout)
{
    // There is no default branch, so a compiler can warn when a new layout is not handled; until
    // then such a layout would get the 50x30 template.
    switch (layout) {
    case CardLabelLayout::Brother:
        return QStringLiteral("etykieta_62x40_velbrix.html");
    case CardLabelLayout::HobrinTrade:
        return QStringLiteral("etykieta_paleta.html");
    case CardLabelLayout::Dxr:
        return QStringLiteral("etykieta_60x40_olkam.html");
    case CardLabelLayout::Clp621:
        break;
    }
    return QStringLiteral("etykieta_50x30.html");
}

std::shared_ptr<RenderedReport> renderCard(db::Transaction& transaction, const QVariant& narzPk,
                                           const QString& file, const CompanyBlock& company)
{
    // No data for the card means no report: the result is null rather than an empty label.
    std::optional<ReportData> data = db::tools::toolCardLabelData(transaction, narzPk);
    if (!data)
        return nullptr;
    // Added here so that every single-card template can print the current date, whichever function
    // asked for it.
    data->set(QStringLiteral("data_wydruku"), QDate::currentDate());
    return std::make_shared<RenderedReport>(labelTemplate(file), std::move(*data), company);
}

} // namespace

std::shared_ptr<RenderedReport> renderToolLabels(db::Transaction& transaction,
                                                 const db::tools::LabelSelection& selection, int topMarginMm,
                                                 const CompanyBlock& company)
{
    // withTopMargin() returns another template, so the cached one keeps its own margin for the
    // next print.
    const ReportTemplate tmpl = labelTemplate(selection.barcodes ? QStringLiteral("etykiety_kod.html")
                                                                 : QStringLiteral("etykiety.html"))
                                    .withTopMargin(topMarginMm);
    // The data arrives as a flat list and must be arranged before it is moved into the report.
    ReportData data = db::tools::labelReportData(transaction, selection);
    arrangeInRows(data);
    return std::make_shared<RenderedReport>(tmpl, std::move(data), company);
}

// Looks for a case-sensitive part of the name, and the first match wins, so the order of the tests
// matters for a name that contains two of them. Any other name, also an empty one, gets the last
// layout.
CardLabelLayout cardLabelLayout(const QString& companyName)
{
    if (companyName.contains(QStringLiteral("Velbrix")))
        return CardLabelLayout::Brother;
    if (companyName.contains(QStringLiteral("Hobrin Trade")))
        return CardLabelLayout::HobrinTrade;
    if (companyName.contains(QStringLiteral("Olkam")))
        return CardLabelLayout::Dxr;
    return CardLabelLayout::Clp621;
}

std::shared_ptr<RenderedReport> renderCardLabel(db::Transaction& transaction, const QVariant& narzPk,
                                                CardLabelLayout layout, const CompanyBlock& company)
{
    return renderCard(transaction, narzPk, layoutTemplate(layout), company);
}

std::shared_ptr<RenderedReport> renderCardLabel45x18(db::Transaction& transaction, const QVariant& narzPk,
                                                     const CompanyBlock& company)
{
    // This size has no CardLabelLayout value, so cardLabelLayout() never selects it; a caller asks
    // for it directly.
    return renderCard(transaction, narzPk, QStringLiteral("etykieta_45x18.html"), company);
}

} // namespace stelmar::print

#include "print/inspections/inspectionprints.h"

#include "db/documents/documentprintdata.h"
#include "db/inspections/inspections.h"
#include "print/barcode.h"
#include "print/printerror.h"
#include "print/reportrenderer.h"
#include "print/reporttemplate.h"

namespace stelmar::print {

namespace {

std::shared_ptr<RenderedReport> renderList(const char* name, ReportData data, const CompanyBlock& company,
                                           bool hideFooter)
{
    data.set(QStringLiteral("pokaz_stopke"), !hideFooter);
    data.set(QStringLiteral("stopka"), QString::fromUtf8(db::documents::kFormFooterLine));
    return std::make_shared<RenderedReport>(ReportTemplate::builtIn(QString::fromLatin1(name)),
                                            std::move(data), company);
}

} // namespace

std::shared_ptr<RenderedReport> renderInspectionProtocol(db::Transaction& transaction, int inspectionKey,
                                                         const CompanyBlock& company)
{
    ReportData data = db::inspections::protocolReportData(transaction, inspectionKey);
    // An auditor's record does not fail over a barcode: one the symbology cannot hold prints none.
    const QString barcode = data.values.value(QStringLiteral("BARCODE")).toString().trimmed();
    QString printable = barcode;
    if (!barcode.isEmpty()) {
        try {
            Barcode::encode(Symbology::Code128B, barcode);
        } catch (const PrintError&) {
            printable.clear();
        }
    }
    data.set(QStringLiteral("BARCODE"), printable);
    return std::make_shared<RenderedReport>(
        ReportTemplate::builtIn(QStringLiteral("protokol_przegladu.html")), std::move(data), company);
}

std::shared_ptr<RenderedReport> renderInspectionCosts(ReportData data, const CompanyBlock& company,
                                                      bool hideFooter)
{
    return renderList("koszty_przegladow.html", std::move(data), company, hideFooter);
}

std::shared_ptr<RenderedReport> renderRecallList(ReportData data, const CompanyBlock& company,
                                                 bool hideFooter)
{
    return renderList("przyrzady_do_wezwania.html", std::move(data), company, hideFooter);
}

} // namespace stelmar::print

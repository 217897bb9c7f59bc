#include "print/invoicing/invoiceprints.h"

#include "db/invoicing/invoiceprintdata.h"
#include "print/reportrenderer.h"
#include "print/reporttemplate.h"
#include "print/xlsxexport.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>

namespace stelmar::print {

namespace {

const ReportTemplate& loadOnce(const QString& name)
{
    static QHash<QString, std::shared_ptr<ReportTemplate>> templates;
    auto it = templates.find(name);
    if (it == templates.end())
        it = templates.insert(name, std::make_shared<ReportTemplate>(
                                        ReportTemplate::load(QStringLiteral(":/print/templates/") + name)));
    return **it;
}

// The logo at most 60 x 25 mm, in its own proportions; nothing when the file is missing or not an
// image. Rich text sizes images in CSS pixels (96 per inch).
void addLogo(ReportData& data, const QString& workingDirectory)
{
    const QString path = QDir(workingDirectory.isEmpty() ? QDir::currentPath() : workingDirectory)
                             .filePath(QStringLiteral("logo.bmp"));
    data.set(QStringLiteral("logo"), QString());
    if (!QFileInfo(path).isFile())
        return;
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!reader.canRead() || size.isEmpty())
        return;
    constexpr double kPixelsPerMm = 96 / 25.4;
    const double scale = std::min(60 * kPixelsPerMm / size.width(), 25 * kPixelsPerMm / size.height());
    data.set(QStringLiteral("logo"), QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString())
        .set(QStringLiteral("logo_szerokosc"), qint64(qRound(size.width() * scale)))
        .set(QStringLiteral("logo_wysokosc"), qint64(qRound(size.height() * scale)));
}

} // namespace

std::shared_ptr<RenderedReport> renderInvoice(db::Transaction& tr, int faPk, const CompanyBlock& company,
                                              const QString& workingDirectory, bool hideFooter)
{
    ReportData data = db::invoicing::invoicePrintData(tr, faPk, hideFooter);
    addLogo(data, workingDirectory);
    const bool correction = data.values.value(QStringLiteral("korekta")).toBool();
    const bool rental = data.values.value(QStringLiteral("wynajem")).toBool();
    return std::make_shared<RenderedReport>(loadOnce(rental       ? QStringLiteral("faktura_wynajem.html")
                                                     : correction ? QStringLiteral("faktura_korygujaca.html")
                                                                  : QStringLiteral("faktura.html")),
                                            std::move(data), company);
}

std::shared_ptr<RenderedReport> renderInvoiceRegister(const QList<db::invoicing::RegisterRow>& rows,
                                                      const db::invoicing::RegisterFilter& filter,
                                                      const QString& rodzaj, const QString& grupa,
                                                      const QString& magazyn, const CompanyBlock& company,
                                                      bool hideFooter)
{
    ReportData data = db::invoicing::registerPrintData(rows, filter, rodzaj, grupa, magazyn, hideFooter);
    data.set(QStringLiteral("data_wydruku"), QDate::currentDate());
    return std::make_shared<RenderedReport>(loadOnce(QStringLiteral("rejestr_faktur.html")), std::move(data),
                                            company);
}

void exportInvoiceRegister(const QString& path, const QList<db::invoicing::RegisterRow>& rows)
{
    exportXlsx(path, db::invoicing::registerTitles(), db::invoicing::registerTable(rows),
               QStringLiteral("Rejestr faktur"));
}

} // namespace stelmar::print

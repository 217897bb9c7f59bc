#include "print/reports/reportprints.h"

#include "db/documents/documentprintdata.h"
#include "db/reports/reportregistry.h"
#include "print/printerror.h"
#include "print/reportrenderer.h"
#include "print/reportsheet.h"
#include "print/reporttemplate.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace stelmar::print {

std::shared_ptr<RenderedReport> renderReport(const db::reports::ReportDefinition& report, ReportData data,
                                             const CompanyBlock& company)
{
    const QString path = db::reports::reportTemplate(report, data);
    // The page footer of every report: the print date and the system's footer line.
    if (!data.values.contains(QStringLiteral("data_wydruku")))
        data.set(QStringLiteral("data_wydruku"), QDate::currentDate());
    if (!data.values.contains(QStringLiteral("stopka")))
        data.set(QStringLiteral("stopka"), QString::fromUtf8(db::documents::kFormFooterLine));
    // The built-in templates are parsed once for the whole run.
    const QString builtIn = QStringLiteral(":/print/templates/");
    if (path.startsWith(builtIn))
        return std::make_shared<RenderedReport>(ReportTemplate::builtIn(path.mid(builtIn.size())),
                                                std::move(data), company);
    return std::make_shared<RenderedReport>(ReportTemplate::load(path), std::move(data), company);
}

namespace {

QString csvField(const QVariant& value)
{
    const QMetaType type = value.metaType();
    if (!value.isValid() || value.isNull())
        return {};
    if (type == QMetaType::fromType<Decimal>())
        return value.value<Decimal>().toString();
    if (type == QMetaType::fromType<qint64>() || type == QMetaType::fromType<int>())
        return QString::number(value.toLongLong());
    if (type == QMetaType::fromType<QDate>())
        return value.toDate().toString(Qt::ISODate);
    if (type == QMetaType::fromType<QDateTime>())
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    QString text = value.toString();
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

} // namespace

void writeReportFile(const RenderedReport& report, const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"pdf") {
        report.writePdf(path);
    } else if (suffix == u"xlsx") {
        report.writeXlsx(path);
    } else if (suffix == u"csv") {
        QString text;
        for (const SheetRow& row : report.sheet().rows) {
            QStringList fields;
            for (const SheetCell& cell : row.cells) {
                fields << csvField(cell.value);
                for (int extra = 1; extra < cell.span; ++extra)
                    fields << QString();
            }
            text += fields.join(u',') + QStringLiteral("\r\n");
        }
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
            throw PrintError(
                QStringLiteral("Nie można zapisać pliku %1.").arg(QFileInfo(path).absoluteFilePath()));
    } else {
        throw PrintError(
            QStringLiteral("Nieznany rodzaj pliku „%1”: raport zapisuje się jako .pdf, .xlsx albo .csv.")
                .arg(QFileInfo(path).fileName()));
    }
}

} // namespace stelmar::print

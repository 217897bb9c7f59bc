// A registered report's data gathering on a crib, as its dialog runs it (its own attachment, a
// read-only snapshot), timed alone: `report_gathering DB NAME [KLUCZ=WARTOŚĆ]... [--render] [--sql F]`.
// --sql writes the statements it ran, values filled in, as an isql-fb script fetching every row.
// Prints the milliseconds of the gathering, the rows of each list of its data and a checksum of the
// rows (so two ways of gathering can be compared); with --render also the layout and the PDF, and
// for a report with a chart the same without it (what the chart's page costs). --rows N keeps the
// first N records of each list of the data before rendering (a 1 000-row printout of a template).
// magazyn=NR picks the warehouse (number 1 by default). bench/report_gathering.sh runs every
// report so, beside its final SQL in isql-fb.
#include "benchtiming.h"
#include "core/reportchart.h"
#include "db/app/parameters.h"
#include "db/firebird/attachment.h"
#include "db/firebird/embeddedruntime.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/reports/reportregistry.h"
#include "db/schema/indexstatistics.h"
#include "db/schema/schema.h"
#include "print/reportrenderer.h"
#include "print/reports/reportprints.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <sys/resource.h>

using namespace stelmar;

namespace {

void hashRecord(QCryptographicHash& hash, const ReportRecord& record, qint64& rows)
{
    for (auto it = record.values.cbegin(); it != record.values.cend(); ++it)
        if (!it.key().startsWith(u'@'))
            hash.addData((it.key() + u'=' + it.value().toString() + u';').toUtf8());
    for (auto it = record.lists.cbegin(); it != record.lists.cend(); ++it)
        for (const ReportRecord& row : it.value()) {
            ++rows;
            hashRecord(hash, row, rows);
        }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QString runtimeError;
    db::ensureFirebirdEnvironment(&runtimeError);
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool render = args.removeAll(QStringLiteral("--render")) > 0;
    int keepRows = -1;
    if (const qsizetype i = args.indexOf(QStringLiteral("--rows")); i >= 0 && i + 1 < args.size()) {
        keepRows = args[i + 1].toInt();
        args.remove(i, 2);
    }
    QString sqlFile;
    if (const qsizetype i = args.indexOf(QStringLiteral("--sql")); i >= 0 && i + 1 < args.size()) {
        sqlFile = args[i + 1];
        args.remove(i, 2);
    }
    if (args.size() < 2) {
        std::fprintf(stderr, "report_gathering DB NAME [KLUCZ=WARTOŚĆ]... [--render]\n");
        return 2;
    }
    const db::reports::ReportDefinition* report = db::reports::findReport(args[1]);
    if (!report) {
        std::fprintf(stderr, "no report %s\n", qPrintable(args[1]));
        return 2;
    }
    db::ConnectionParams params = db::parseConnectionString(args[0]);
    params.user = QStringLiteral("SYSDBA");
    db::Attachment att = db::Attachment::connect(params);
    db::TransactionOptions options;
    options.isolation = db::TransactionOptions::Isolation::Snapshot;
    options.readOnly = true;
    db::Transaction tr(att, options);
    std::printf("index statistics: %s\n", qPrintable(db::indexStatisticsState(att).text()));
    db::reports::ReportContext context;
    context.valueRecords =
        db::readParameters(tr).value(QStringLiteral("EWIDENCAJA_WARTOSCIOWA")).toString() == u"T";
    int warehouse = 1;
    QStringList assignments;
    for (const QString& a : args.mid(2)) {
        if (a.startsWith(QStringLiteral("magazyn=")))
            warehouse = a.mid(8).toInt();
        else
            assignments << a;
    }
    db::Statement mag(tr, QStringLiteral("SELECT MAG_PK, NAZWA FROM MAG WHERE NR = :NR"));
    mag.bind(QStringLiteral("NR"), warehouse);
    mag.execute();
    if (mag.next()) {
        context.warehouseKey = mag.value(0).toInt();
        context.warehouseName = mag.value(1).toString();
    }
    QString error;
    const QVariantMap values = db::reports::parseParameters(*report, tr, context, assignments, &error);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    QElapsedTimer timer;
    db::reports::ReportSqlLog log;
    timer.start();
    ReportData data = db::reports::gatherReport(*report, tr, context, values);
    const qint64 gathered = timer.restart();
    if (!sqlFile.isEmpty()) {
        // The statements the gathering ran, as an isql-fb script that fetches every row.
        QFile file(sqlFile);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            QTextStream out(&file);
            out << "SET PLAN ON;\nOUTPUT /dev/null;\n";
            for (const QString& statement : log.statements())
                out << statement << ";\n";
            out << "OUTPUT;\n";
        }
    }
    QCryptographicHash hash(QCryptographicHash::Sha1);
    qint64 rows = 0;
    hashRecord(hash, data, rows);
    std::printf("%s: gathering %lld ms, %lld rows, checksum %s%s\n", qPrintable(report->name), gathered, rows,
                hash.result().toHex().left(12).constData(),
                data.values.value(QStringLiteral("@ze_stanow_partii")).toBool() ? ", from the lot balances"
                                                                                : "");
    if (render) {
        if (keepRows >= 0)
            for (auto it = data.lists.begin(); it != data.lists.end(); ++it)
                it.value() = it.value().mid(0, keepRows);
        CompanyBlock company;
        company.operNazwisko = QStringLiteral("bench");
        QTemporaryDir dir;
        const auto layOut = [&](ReportData copy, const char* what) {
            timer.restart();
            const auto rendered = print::renderReport(*report, std::move(copy), company);
            const qint64 laidOut = timer.restart();
            rendered->writePdf(dir.filePath(QStringLiteral("raport.pdf")));
            std::printf("%slayout %lld ms, PDF %lld ms, together %lld ms, pages %d\n", what, laidOut,
                        timer.elapsed(), laidOut + timer.elapsed(), rendered->pageCount());
        };
        const bool chart = data.values.contains(kReportChartName);
        if (chart) {
            ReportData without = data;
            without.values.remove(kReportChartName);
            layOut(std::move(without), "without the chart: ");
        }
        layOut(std::move(data), chart ? "with the chart: " : "");
    }
    std::printf("peak memory %ld KiB\n", bench::peakKiB());
    return 0;
}

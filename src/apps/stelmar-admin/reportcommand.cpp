#include "reportcommand.h"

#include "core/app/konfig.h"
#include "db/app/parameters.h"
#include "db/firebird/attachment.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/reports/reportregistry.h"
#include "db/schema/schema.h"
#include "print/printerror.h"
#include "print/reportrenderer.h"
#include "print/reports/reportprints.h"
#include "print/tools/toolprints.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

using namespace stelmar;
using namespace stelmar::db;

namespace {

QTextStream& out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream& err()
{
    static QTextStream s(stderr);
    return s;
}

int fail(const QString& message, int code = 1)
{
    err() << "stelmar-admin: " << message << Qt::endl;
    return code;
}

void list()
{
    for (const reports::ReportDefinition& report : reports::reportDefinitions()) {
        out() << report.name << " - " << report.title << Qt::endl;
        for (const QString& line : reports::describeParameters(report))
            out() << "    " << line << Qt::endl;
    }
    out() << "Każdy raport przyjmuje też magazyn=NR (numer magazynu, jak w oknie głównym; domyślnie 1)."
          << Qt::endl;
}

// The warehouse of the main window: by its number.
bool readWarehouse(Transaction& tr, int number, reports::ReportContext& context)
{
    Statement st(tr, QStringLiteral("SELECT FIRST 1 MAG_PK, NAZWA FROM MAG WHERE NR = :NR ORDER BY MAG_PK"));
    st.bind(QStringLiteral("NR"), number);
    st.execute();
    if (!st.next())
        return false;
    context.warehouseKey = st.value(0).toInt();
    context.warehouseName = st.value(1).toString();
    return true;
}

} // namespace

int runReportCommand(int argc, char** argv)
{
    // A server has no display: the printout is drawn off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("stelmar-admin"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("stelmar-admin report BAZA NAZWA [--param KLUCZ=WARTOŚĆ]... "
                       "--out PLIK.xlsx|PLIK.pdf|PLIK.csv\nstelmar-admin report --list"));
    parser.addHelpOption();
    const QCommandLineOption listOption(QStringLiteral("list"), QStringLiteral("Raporty i ich parametry."));
    const QCommandLineOption param(QStringLiteral("param"), QStringLiteral("Parametr raportu KLUCZ=WARTOŚĆ."),
                                   QStringLiteral("KLUCZ=WARTOŚĆ"));
    const QCommandLineOption output(QStringLiteral("out"), QStringLiteral("Plik wyniku (.xlsx, .pdf, .csv)."),
                                    QStringLiteral("PLIK"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Użytkownik bazy (SYSDBA)."),
                                  QStringLiteral("nazwa"), QStringLiteral("SYSDBA"));
    const QCommandLineOption passwordFile(QStringLiteral("password-file"),
                                          QStringLiteral("Plik z hasłem bazy."), QStringLiteral("plik"));
    parser.addOptions({listOption, param, output, user, passwordFile});
    parser.process(app);
    QStringList args = parser.positionalArguments();
    if (!args.isEmpty() && args.first() == QLatin1String("report"))
        args.removeFirst();
    if (parser.isSet(listOption)) {
        list();
        return 0;
    }
    if (args.size() != 2 || !parser.isSet(output))
        return fail(
            QStringLiteral("użycie: stelmar-admin report BAZA NAZWA [--param KLUCZ=WARTOŚĆ]... --out PLIK"),
            2);
    const reports::ReportDefinition* report = reports::findReport(args[1]);
    if (!report)
        return fail(QStringLiteral("nie ma raportu „%1” (stelmar-admin report --list).").arg(args[1]), 2);

    ConnectionParams params = parseConnectionString(args[0]);
    params.user = parser.value(user);
    QString passwordError;
    QString passwordWarning;
    params.password = commandLinePassword(parser.value(passwordFile), &passwordError, &passwordWarning);
    if (!passwordError.isEmpty())
        return fail(passwordError);
    if (!passwordWarning.isEmpty())
        err() << "stelmar-admin: " << passwordWarning << Qt::endl;
    try {
        Attachment att = Attachment::connect(params);
        // One moment of the crib for every statement of the report.
        TransactionOptions options;
        options.isolation = TransactionOptions::Isolation::Snapshot;
        options.readOnly = true;
        Transaction tr(att, options);
        requireSupportedSchema(tr);
        const QVariantMap firmy = readCompany(tr);
        const QVariantMap parameters = readParameters(tr);
        reports::ReportContext context;
        context.valueRecords = parameters.value(QStringLiteral("EWIDENCAJA_WARTOSCIOWA")).toString() == u"T";
        context.hideFooter = parameters.value(QStringLiteral("UKRYJ_STOPKE")).toString() == u"T";
        QStringList assignments = parser.values(param);
        int warehouse = 1;
        for (auto it = assignments.begin(); it != assignments.end();) {
            if (it->startsWith(QStringLiteral("magazyn="))) {
                bool ok = false;
                warehouse = it->mid(8).trimmed().toInt(&ok);
                if (!ok)
                    return fail(QStringLiteral("magazyn= wymaga numeru magazynu."), 2);
                it = assignments.erase(it);
            } else {
                ++it;
            }
        }
        if (!readWarehouse(tr, warehouse, context))
            return fail(QStringLiteral("nie ma magazynu o numerze %1.").arg(warehouse));
        QString error;
        const QVariantMap values = reports::parseParameters(*report, tr, context, assignments, &error);
        if (!error.isEmpty())
            return fail(error, 2);
        ReportData data = reports::gatherReport(*report, tr, context, values);
        const auto rendered = print::renderReport(
            *report, std::move(data), print::companyBlock(firmy, QStringLiteral("stelmar-admin")));
        print::writeReportFile(*rendered, parser.value(output));
        out() << "Zapisano " << parser.value(output) << " (" << report->name
              << ", stron: " << rendered->pageCount() << ")" << Qt::endl;
    } catch (const reports::ReportRefused& e) {
        return fail(e.text());
    } catch (const DbError& e) {
        return fail(e.message());
    } catch (const print::PrintError& e) {
        return fail(e.message());
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return 0;
}

#include "exchangecommands.h"

#include "core/app/safefile.h"
#include "core/documents/stockrules.h"
#include "core/exchange/collectorexport.h"
#include "core/exchange/collectormodel.h"
#include "core/exchange/collectorreadings.h"
#include "core/exchange/exchangesettings.h"
#include "db/app/parameters.h"
#include "db/exchange/collectorexport.h"
#include "db/exchange/collectorimport.h"
#include "db/exchange/dbfimports.h"
#include "db/firebird/transaction.h"

#include <QDir>

using namespace stelmar::db;
namespace dbx = stelmar::db::exchange;
namespace ex = stelmar::exchange;
using stelmar::FileRead;
using stelmar::ReadOptions;

namespace {

int usage(QTextStream& err)
{
    err << "Użycie:\n" << QString::fromUtf8(kExchangeUsage);
    return 2;
}

int fail(QTextStream& err, const QString& message)
{
    err << "stelmar-admin: " << message << Qt::endl;
    return 1;
}

ex::DbfCodePageRule codePageRule()
{
    return ex::ExchangeSettings::load(QDir::currentPath()).dbfCodePageRule();
}

ex::CollectorModel modelOf(Transaction& tr, const QString& option)
{
    return ex::collectorModel(
        option.isEmpty() ? readParameters(tr).value(QStringLiteral("KOLEKTOR_DANYCH")).toString() : option);
}

int importOutcome(const dbx::DbfImportOutcome& o, QTextStream& out, QTextStream& err)
{
    if (!o.ok)
        return fail(err, o.message);
    out << o.message << Qt::endl;
    return 0;
}

int importDbf(const QStringList& args, const ExchangeCommandOptions& options, QTextStream& out,
              QTextStream& err)
{
    const QString which = args[3].toLower();
    if (which != u"kartot" && which != u"stanyk")
        return usage(err);
    const auto table = which == u"kartot" ? dbx::StagingTable::Kartot : dbx::StagingTable::Stanyk;
    Attachment att = Attachment::connect(options.database);
    {
        Transaction tr(att, TransactionOptions{.readOnly = true});
        const int rows = dbx::stagingRowCount(tr, table);
        if (rows > 0 && !options.append)
            return fail(
                err, QStringLiteral("Tabela %1 zawiera już %2 wierszy; aby dopisać do nich, podaj --dopisz.")
                         .arg(dbx::stagingTableName(table))
                         .arg(rows));
    }
    return importOutcome(dbx::importStaging(att, args[2], table, codePageRule()), out, err);
}

int collectorExport(const QStringList& args, const ExchangeCommandOptions& options, QTextStream& out,
                    QTextStream& err)
{
    bool ok = false;
    const int magPk = args[2].toInt(&ok);
    if (!ok)
        return fail(err, QStringLiteral("MAGAZYN to klucz magazynu (MAG_PK), liczba."));
    Attachment att = Attachment::connect(options.database);
    Transaction tr(att, TransactionOptions{.readOnly = true});
    const auto model = modelOf(tr, options.model);
    if (ex::exportFormat(model) == ex::ExportFormat::None)
        return fail(
            err, QStringLiteral("Nie wybrano modelu kolektora danych (FIRMY.KOLEKTOR_DANYCH albo --model)."));
    const QByteArray bytes = dbx::collectorExportBytes(tr, magPk, model);
    QString error;
    if (!stelmar::writeFileReplacing(args[3], bytes, &error))
        return fail(err, error);
    out << "Zapisano " << args[3] << " (" << ex::collectorModelName(model) << ", " << bytes.size()
        << " bajtów)" << Qt::endl;
    return 0;
}

QString cell(QString text)
{
    return text.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
}

int collectorCheck(const QStringList& args, const ExchangeCommandOptions& options, QTextStream& out,
                   QTextStream& err)
{
    bool ok = false;
    const int wydPk = args[2].toInt(&ok);
    if (!ok)
        return fail(err, QStringLiteral("WYD_PK to klucz dokumentu, liczba."));
    QByteArray bytes;
    QString error;
    ReadOptions read;
    read.maxBytes = ex::kMaxReadingsFileBytes;
    if (stelmar::readSmallFile(args[3], &bytes, &error, read) != FileRead::Ok)
        return fail(err, error.isEmpty() ? QStringLiteral("Nie ma pliku %1.").arg(args[3]) : error);
    Attachment att = Attachment::connect(options.database);
    Transaction tr(att); // the review may load a new return's outstanding loans: rolled back at the end
    const auto model = modelOf(tr, options.model);
    const bool valueRecords =
        readParameters(tr).value(QStringLiteral("EWIDENCAJA_WARTOSCIOWA")).toString() == u"T";
    QList<ex::ReviewRow> rows;
    try {
        const dbx::CollectorDocument doc = dbx::collectorDocument(tr, wydPk);
        rows = dbx::reviewCollectorReadings(
            tr, doc, ex::groupReadings(ex::parseReadings(bytes, ex::readingsSeparator(model))), valueRecords);
    } catch (const stelmar::documents::DocumentRefused& e) {
        tr.rollback();
        return fail(err, e.text());
    }
    tr.rollback();
    out << "Kod kreskowy\tOdczytów\tIndeks\tNazwa\tIlość\tDostępne\tUwagi\tZapisać\n";
    int problems = 0;
    for (const auto& r : rows) {
        problems += r.remark != ex::ReviewRemark::Ready;
        out << cell(r.barcode) << '\t' << r.readings << '\t' << cell(r.index.trimmed()) << '\t'
            << cell(r.name) << '\t' << (r.quantityValid ? ex::plainNumber(r.quantity) : QString()) << '\t'
            << (r.narzPk ? ex::plainNumber(r.available) : QString()) << '\t' << ex::reviewRemarkText(r.remark)
            << '\t' << (r.save ? "tak" : "nie") << '\n';
    }
    out.flush();
    if (problems > 0)
        return fail(err, QStringLiteral("Odczyty z uwagami: %1 z %2.").arg(problems).arg(rows.size()));
    return 0;
}

} // namespace

bool isExchangeCommand(const QString& command)
{
    for (const char* c : {"import-gmm", "import-dbf", "kolektor-eksport", "kolektor-sprawdz"})
        if (command == QLatin1String(c))
            return true;
    return false;
}

int runExchangeCommand(const QStringList& args, const ExchangeCommandOptions& options, QTextStream& out,
                       QTextStream& err)
{
    const QString& command = args.value(0);
    if (command == u"import-gmm") {
        if (args.size() != 3)
            return usage(err);
        Attachment att = Attachment::connect(options.database);
        return importOutcome(dbx::importGmm(att, args[2], codePageRule()), out, err);
    }
    if (args.size() != 4)
        return usage(err);
    if (command == u"import-dbf")
        return importDbf(args, options, out, err);
    if (command == u"kolektor-eksport")
        return collectorExport(args, options, out, err);
    return collectorCheck(args, options, out, err);
}

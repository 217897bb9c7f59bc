// The data exchange on a generated crib: the collector's files, its review and "Zapisz", and the
// GMM import of a large materials index.
//
//   build/bin/collector_exchange CRIB [ROUNDS] [--scripts FOLDER]     (default 5 rounds)
//
// CRIB is copied into a temporary folder and the copy is used; its index statistics are refreshed
// first. Per round, in-process:
//   - the comma (Cipherlab) and sectioned ("mobilny magazynier") export bytes of warehouse 1;
//   - 2 000 readings of 1 000 barcodes of warehouse 1 (tools with at least two pieces in stock, each
//     read twice) against a new issue with value records: the review, then "Zapisz", rolled back;
//   - a 100 000-record ki_i.dbf (written with shapelib) through importGmm, against the same 100 000
//     IMPORT_KI calls from one prepared statement in one transaction (the KI table emptied between).
// --scripts FOLDER writes the SQL the review and "Zapisz" of the last round sent, as isql-fb scripts
// (review.sql, zapisz.sql, each rolled back), for the engine's own figures beside ours; the export's
// queries are bench/collector_export_comma.sql and bench/collector_export_sectioned.sql. Prints the median,
// minimum and maximum of each measurement.

#include "core/documents/documentkinds.h"
#include "core/exchange/collectormodel.h"
#include "core/exchange/collectorreadings.h"
#include "core/exchange/exchangesettings.h"
#include "db/documents/documentnumbering.h"
#include "db/exchange/collectorexport.h"
#include "db/exchange/collectorimport.h"
#include "db/exchange/dbfimports.h"
#include "db/firebird/attachment.h"
#include "db/firebird/dberror.h"
#include "db/firebird/embeddedruntime.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/schema/indexstatistics.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <shapefil.h>
#include <vector>

using namespace stelmar::db;
namespace dbx = stelmar::db::exchange;
namespace docs = stelmar::db::documents;
using stelmar::Decimal;

namespace {

QTextStream out(stdout);

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void report(const char* name, std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    out << qSetFieldWidth(40) << Qt::left << name << qSetFieldWidth(0) << " median "
        << QString::number(v[v.size() / 2], 'f', 1) << " ms, min " << QString::number(v.front(), 'f', 1)
        << " ms, max " << QString::number(v.back(), 'f', 1) << " ms (" << v.size() << " runs)" << Qt::endl;
}

void writeText(const QString& path, const QString& text)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text.toUtf8());
}

// 1 000 barcodes of warehouse 1 with at least two pieces in stock, each read twice.
QByteArray readingsFile(Transaction& tr, QStringList* codes)
{
    Statement st(tr, QStringLiteral(
                         "SELECT FIRST 1000 N.BARCODE FROM NARZ N WHERE N.MAG_PK = 1 AND N.BARCODE > '' "
                         "AND N.SKLADANE IS DISTINCT FROM 'T' AND N.ZLIKWIDOWANE IS DISTINCT FROM 'T' "
                         "AND (SELECT SUM(S.ILOSC) FROM NARZ_PARTIE_STAN S WHERE S.NARZ_PK = N.NARZ_PK) >= 2 "
                         "ORDER BY N.NARZ_PK"));
    st.execute();
    while (st.next())
        *codes << st.value(0).toString();
    QByteArray file;
    for (int pass = 0; pass < 2; ++pass)
        for (const QString& c : std::as_const(*codes))
            file += c.toLatin1() + ",1\r\n";
    return file;
}

int draftIssue(Transaction& tr)
{
    const auto* kind = stelmar::documents::findDocumentKind(QStringLiteral("WYDANIE"));
    docs::HeaderDraft h = docs::createHeader(tr, *kind, QVariant(), QDate::currentDate());
    Statement person(tr, QStringLiteral("SELECT MIN(KONT_PK) FROM KONT WHERE KONT_PK > 0 AND AKTYWNY = 'T'"));
    person.execute();
    person.next();
    h.kontPk = person.value(0).toInt();
    docs::insertHeader(tr, h, 1);
    return h.wydPk;
}

// A materials index of `records` records: SIM, NAZWA, NAZWA_PEL, JM, in Windows-1250.
bool writeKiFile(const QString& path, int records)
{
    DBFHandle h = DBFCreateEx(QFile::encodeName(path).constData(), "LDID/200");
    if (!h)
        return false;
    DBFAddField(h, "SIM", FTString, 12, 0);
    DBFAddField(h, "NAZWA", FTString, 20, 0);
    DBFAddField(h, "NAZWA_PEL", FTString, 80, 0);
    DBFAddField(h, "JM", FTString, 5, 0);
    for (int r = 0; r < records; ++r) {
        const QByteArray sim = QByteArray::number(1000000000 + r);
        const QByteArray name = "MATERIA\xa3 NR " + QByteArray::number(r) + " WIERT\xa3O KR\xcaTE";
        DBFWriteStringAttribute(h, r, 0, sim.constData());
        DBFWriteStringAttribute(h, r, 1, "krotka");
        DBFWriteStringAttribute(h, r, 2, name.constData());
        DBFWriteStringAttribute(h, r, 3, "szt");
    }
    DBFClose(h);
    return true;
}

void emptyKi(Attachment& att)
{
    Transaction tr(att);
    Statement(tr, QStringLiteral("DELETE FROM KI")).execute();
    tr.commit();
}

// The floor of the import: the same IMPORT_KI calls from one prepared statement in one transaction.
double preparedImportKi(Attachment& att, int records)
{
    QElapsedTimer t;
    t.start();
    Transaction tr(att);
    Statement st(tr, QStringLiteral("EXECUTE PROCEDURE IMPORT_KI(:SIM, :NAZWA, :JM)"));
    for (int r = 0; r < records; ++r) {
        const QString sim = QString::number(1000000000 + r);
        st.bind(QStringLiteral("SIM"), dbx::regroupSim(sim))
            .bind(QStringLiteral("NAZWA"), QStringLiteral("MATERIAŁ NR %1 WIERTŁO KRĘTE").arg(r))
            .bind(QStringLiteral("JM"), QStringLiteral("szt"));
        st.execute();
    }
    tr.commit();
    return ms(t);
}

} // namespace

int main(int argc, char** argv)
{
    QString runtimeError;
    if (ensureFirebirdEnvironment(&runtimeError).isEmpty()) {
        out << runtimeError << Qt::endl;
        return 1;
    }
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    QString scripts;
    if (const qsizetype i = args.indexOf(QStringLiteral("--scripts")); i > 0 && i + 1 < args.size()) {
        scripts = args[i + 1];
        args.remove(i, 2);
    }
    if (args.size() < 2) {
        out << "usage: collector_exchange CRIB [ROUNDS] [--scripts FOLDER]" << Qt::endl;
        return 2;
    }
    const int rounds = args.size() > 2 ? std::max(1, args[2].toInt()) : 5;
    QTemporaryDir dir;
    ConnectionParams params;
    params.path = dir.filePath(QStringLiteral("crib.fdb"));
    if (!QFile::copy(args[1], params.path)) {
        out << "cannot copy " << args[1] << Qt::endl;
        return 1;
    }
    try {
        Attachment att = Attachment::connect(params);
        refreshIndexStatistics(att);
        out << "index statistics: " << indexStatisticsState(att).text() << Qt::endl;

        std::vector<double> comma, sectioned, review, zapisz, import, floor, ratio;
        qsizetype commaBytes = 0;
        qsizetype sectionedBytes = 0;
        int savedRows = 0;
        int lines = 0;
        const QString kiFile = dir.filePath(QStringLiteral("ki_i.dbf"));
        constexpr int kRecords = 100000;
        if (!writeKiFile(kiFile, kRecords)) {
            out << "cannot write " << kiFile << Qt::endl;
            return 1;
        }
        const auto rule = stelmar::exchange::ExchangeSettings{}.dbfCodePageRule();
        for (int round = 0; round < rounds; ++round) {
            {
                Transaction tr(att, TransactionOptions{.isolation = TransactionOptions::Isolation::Snapshot,
                                                       .readOnly = true});
                QElapsedTimer t;
                t.start();
                commaBytes =
                    dbx::collectorExportBytes(tr, 1, stelmar::exchange::CollectorModel::Cipherlab).size();
                comma.push_back(ms(t));
                t.restart();
                sectionedBytes =
                    dbx::collectorExportBytes(tr, 1, stelmar::exchange::CollectorModel::MobileStorekeeper)
                        .size();
                sectioned.push_back(ms(t));
            }
            {
                Transaction tr(att);
                QStringList codes;
                const QByteArray file = readingsFile(tr, &codes);
                const int issue = draftIssue(tr);
                QElapsedTimer t;
                t.start();
                const auto doc = dbx::collectorDocument(tr, issue);
                auto rows = dbx::reviewCollectorReadings(
                    tr, doc, stelmar::exchange::groupReadings(stelmar::exchange::parseReadings(file, u',')),
                    true);
                review.push_back(ms(t));
                t.restart();
                const auto applied = dbx::applyCollectorReview(tr, doc, rows, true);
                zapisz.push_back(ms(t));
                if (!applied.ok)
                    out << "Zapisz refused: " << applied.refusal << Qt::endl;
                savedRows = applied.savedRows;
                lines = int(applied.lines.size());
                if (!scripts.isEmpty() && round == rounds - 1) {
                    QString pass = QStringLiteral(
                        "SET TRANSACTION READ COMMITTED;\nSELECT COUNT(*) FROM (SELECT N.NARZ_PK, N.BARCODE, "
                        "N.ZLIKWIDOWANE, N.INDEKS, N.NAZWA FROM NARZ N WHERE N.MAG_PK = 1 AND N.BARCODE > "
                        "'');\n");
                    QString stock;
                    QString save =
                        QStringLiteral(
                            "SET TRANSACTION READ COMMITTED;\nINSERT INTO WYD (WYD_PK, ROZCHOD, RODZAJ, "
                            "KONT_PK, DATA, TERMIN, MAG_PK, ROK, EZT, KOSZT_UBOCZNY) VALUES "
                            "(%1, 'T', 'W', %2, CURRENT_DATE, CURRENT_DATE, 1, "
                            "EXTRACT(YEAR FROM CURRENT_DATE), 'N', 0);\n")
                            .arg(issue)
                            .arg(doc.kontPk);
                    for (const auto& r : rows) {
                        const QString lots =
                            QStringLiteral(
                                "SELECT P.WYDP_PK_ZAKUP + 0, SUM(COALESCE(P.PRZYCHOD, 0) - "
                                "COALESCE(P.ROZCHOD, 0)), MIN(P.CENA_ZAKUPU), MAX(W.DATA) FROM WYDP P "
                                "JOIN WYD W ON W.WYD_PK = P.WYD_PK WHERE P.NARZ_PK = %1 AND W.MAG_PK = 1 "
                                "GROUP BY 1 HAVING SUM(COALESCE(P.PRZYCHOD, 0) - COALESCE(P.ROZCHOD, "
                                "0)) > 0 ORDER BY 4, 1;\n")
                                .arg(*r.narzPk);
                        stock += lots;
                        save += lots;
                        save += QStringLiteral(
                                    "INSERT INTO IMPORT_KOLEKTOR (WYD_PK, BARCODE, ILOSC, NAZWA) VALUES "
                                    "(%1, '%2', '2', 'X');\n")
                                    .arg(issue)
                                    .arg(r.barcode);
                        save += QStringLiteral(
                                    "INSERT INTO WYDP (WYDP_PK, WYD_PK, NARZ_PK, PRZYCHOD, ROZCHOD, "
                                    "CENA_ZAKUPU, NAJEM_ILOSC, NAJEM_CENA) VALUES (GEN_ID(GEN_WYDP_PK, 1), "
                                    "%1, %2, 0, 2, 0, 1, 0);\n")
                                    .arg(issue)
                                    .arg(*r.narzPk);
                    }
                    QDir().mkpath(scripts);
                    writeText(QDir(scripts).filePath("review.sql"),
                              pass + stock + QStringLiteral("ROLLBACK;\n"));
                    writeText(QDir(scripts).filePath("zapisz.sql"), save + QStringLiteral("ROLLBACK;\n"));
                }
                tr.rollback();
            }
            {
                QElapsedTimer t;
                t.start();
                const auto o = dbx::importGmm(att, kiFile, rule);
                import.push_back(ms(t));
                if (!o.ok)
                    out << o.message << Qt::endl;
                emptyKi(att);
                floor.push_back(preparedImportKi(att, kRecords));
                emptyKi(att);
                ratio.push_back(import.back() / floor.back());
            }
        }
        out << "comma export: " << commaBytes << " bytes, sectioned export: " << sectionedBytes << " bytes"
            << Qt::endl;
        out << "review and Zapisz: 2000 readings of 1000 barcodes, " << savedRows << " rows saved, " << lines
            << " lines" << Qt::endl;
        report("comma export (Cipherlab), warehouse 1", comma);
        report("sectioned export (mobilny magazynier)", sectioned);
        report("review of 2000 readings", review);
        report("Zapisz of 1000 rows", zapisz);
        report("importGmm, 100000 records", import);
        report("IMPORT_KI x 100000, one statement", floor);
        out << "import / prepared calls: median " << QString::number(median(ratio), 'f', 3) << Qt::endl;
    } catch (const DbError& e) {
        out << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

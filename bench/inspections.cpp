// The inspections on a generated crib with inspections (stelmar-admin generate ... --inspections):
//
//   build/bin/inspections CRIB save [ROUNDS]      a new inspection of 20 test items saved with its
//                                                  results typed, committed; and an older one edited
//   build/bin/inspections CRIB open [ROUNDS]       the inspection screen up to its first screenful
//   build/bin/inspections CRIB costs FROM TO       the cost report's rows (dates yyyy-MM-dd)
//   build/bin/inspections CRIB recall DAYS         the recall list's rows (every warehouse)
//   build/bin/inspections CRIB render FROM TO      the cost report of that period laid out and
//                                                  written as a PDF
//   build/bin/inspections CRIB overdue [ROUNDS]    the overdue-instrument check of a 20-line issue
//
// "save" and "overdue" work on a copy of CRIB in a temporary folder (the crib is never written).
// "costs" and "recall" gather the rows as the dialogs do and print their number; with --sql they
// print the statement with its parameters written in, for the same SQL in isql-fb. Times are
// printed as median, minimum and maximum.

#include "db/inspections/inspections.h"

#include "benchtiming.h"
#include "core/app/messages.h"
#include "core/documents/documentkinds.h"
#include "db/app/session.h"
#include "db/documents/documentlines.h"
#include "db/documents/documentnumbering.h"
#include "db/documents/documentsave.h"
#include "db/firebird/attachment.h"
#include "db/firebird/embeddedruntime.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/inspections/inspectionreports.h"
#include "db/inspections/overduecheck.h"
#include "db/schema/indexstatistics.h"
#include "print/inspections/inspectionprints.h"
#include "print/reportrenderer.h"
#include "ui/data/datagrid.h"
#include "ui/inspections/tfrmprzeglad.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <functional>
#include <vector>

using namespace stelmar;
using namespace stelmar::db;
using stelmar::bench::ms;
using stelmar::bench::scalar;

namespace {

QTextStream out(stdout);

void report(const char* name, const std::vector<double>& v)
{
    bench::report(out, name, v, 40, 2);
}

// The statement with its parameters written in as literals (for isql-fb).
QString inlined(const inspections::BoundQuery& q)
{
    QString sql = q.sql;
    QStringList names = q.params.keys();
    // Longer names first, so that :DATA_DO is not taken for :DATA.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& name : names) {
        const QVariant v = q.params.value(name);
        QString literal;
        if (v.metaType() == QMetaType::fromType<QDate>())
            literal = QStringLiteral("DATE '%1'").arg(v.toDate().toString(Qt::ISODate));
        else if (v.metaType() == QMetaType::fromType<QString>())
            literal = u'\'' + v.toString().replace(u'\'', QStringLiteral("''")) + u'\'';
        else
            literal = v.toString();
        sql.replace(u':' + name, literal);
    }
    return sql + u';';
}

struct Copy
{
    QTemporaryDir dir;
    ConnectionParams params;
};

// Copies the crib into `copy` and attaches to the copy with fresh index statistics (as the periodic
// recalculation leaves them); throws DbError when it cannot be copied.
Attachment attachCopy(const QString& crib, Copy& copy)
{
    copy.params.path = copy.dir.filePath(QStringLiteral("crib.fdb"));
    if (!QFile::copy(crib, copy.params.path))
        throw DbError(QStringLiteral("cannot copy ") + crib);
    QFile::setPermissions(copy.params.path, QFile::ReadOwner | QFile::WriteOwner);
    Attachment att = Attachment::connect(copy.params);
    refreshIndexStatistics(att);
    return att;
}

ConnectionParams direct(const QString& crib)
{
    ConnectionParams p;
    p.path = crib;
    return p;
}

int save(const QString& crib, int rounds)
{
    Copy copy;
    Attachment att = attachCopy(crib, copy);
    Transaction tr(att);
    // A test group of 20 items, given to the instruments of the first warehouse used below.
    const int group = int(nextGeneratorValue(tr, QStringLiteral("GEN_PRZE_GRUPY_PK")));
    Statement(
        tr,
        QStringLiteral("INSERT INTO PRZE_GRUPY (PRZE_GRUPY_PK, NAZWA) VALUES (%1, 'DWADZIEŚCIA')").arg(group))
        .execute();
    for (int i = 1; i <= 20; ++i)
        Statement(tr, QStringLiteral("INSERT INTO PRZE_GRUPYP (PRZE_GRUPY_PK, CO_ROBIONE, BLEDY_WSKAZAN) "
                                     "VALUES (%1, 'Pomiar %2', 'do 0,01 mm')")
                          .arg(group)
                          .arg(i))
            .execute();
    std::vector<int> tools;
    {
        Statement st(tr,
                     QStringLiteral("SELECT FIRST %1 NARZ_PK FROM NARZ WHERE PRZE_GRUPY_PK IS NOT NULL AND "
                                    "MAG_PK = 1 ORDER BY NARZ_PK")
                         .arg(rounds + 5));
        st.execute();
        while (st.next())
            tools.push_back(st.value(0).toInt());
    }
    Statement(tr,
              QStringLiteral("UPDATE NARZ SET PRZE_GRUPY_PK = %1 WHERE NARZ_PK IN (%2)").arg(group).arg([&] {
                  QStringList keys;
                  for (int t : tools)
                      keys << QString::number(t);
                  return keys.join(u',');
              }()))
        .execute();
    const int inspector = scalar(tr, QStringLiteral("SELECT MIN(KTO_PRZEPROWADZAL_PK) FROM PRZE_BADANIA"));
    tr.commit();
    out << "inspections in the crib: " << scalar(tr, QStringLiteral("SELECT COUNT(*) FROM PRZE_BADANIA"))
        << ", index statistics " << indexStatisticsState(att).text() << Qt::endl;
    tr.commit();

    std::vector<double> saves;
    std::vector<double> edits;
    for (int r = 0; r < rounds + 1; ++r) {
        const int tool = tools[size_t(r)];
        QElapsedTimer t;
        t.start();
        inspections::Inspection in;
        in.key = int(nextGeneratorValue(tr, QStringLiteral("GEN_PRZE_BADANIA_PK")));
        in.narzPk = tool;
        in.date = QDate::currentDate();
        in.nextDate = inspections::nextInspectionDate(in.date, 12);
        in.inspectorPk = inspector;
        in.gradePk = 1;
        in.cost = Decimal(4500, 2);
        const auto saved = inspections::saveInspection(tr, in, true, 1);
        // The results typed, one post each as the screen posts them.
        Statement result(tr,
                         QStringLiteral("UPDATE PRZE_BADANIAP SET WYNIK = :W WHERE PRZE_BADANIAP_PK = :K"));
        Statement keys(
            tr, QStringLiteral("SELECT PRZE_BADANIAP_PK FROM PRZE_BADANIAP WHERE PRZE_BADANIA_PK = :B"));
        keys.bind(QStringLiteral("B"), in.key);
        keys.execute();
        std::vector<int> results;
        while (keys.next())
            results.push_back(keys.value(0).toInt());
        for (int k : results) {
            result.bind(QStringLiteral("W"), QStringLiteral("0,004 mm")).bind(QStringLiteral("K"), k);
            result.execute();
        }
        tr.commit();
        if (r > 0) // the first one warms the statements up
            saves.push_back(ms(t));
        if (saved.results != 20)
            out << "results: " << saved.results << Qt::endl;
        // An older inspection of another instrument corrected (the tool's date stays).
        Statement older(tr,
                        QStringLiteral("SELECT FIRST 1 SKIP %1 PRZE_BADANIA_PK FROM PRZE_BADANIA B WHERE "
                                       "B.DATA < DATEADD(-1 YEAR TO CURRENT_DATE) ORDER BY PRZE_BADANIA_PK")
                            .arg(r * 37));
        older.execute();
        older.next();
        const int key = older.value(0).toInt();
        older.close();
        QElapsedTimer e;
        e.start();
        Statement read(tr,
                       QStringLiteral("SELECT NARZ_PK, DATA, DATA_NASTEPNEGO_BADANIA, KTO_PRZEPROWADZAL_PK, "
                                      "OCENA_OGOLNA_PK, KOSZT FROM PRZE_BADANIA WHERE PRZE_BADANIA_PK = :K"));
        read.bind(QStringLiteral("K"), key);
        read.execute();
        read.next();
        inspections::Inspection old;
        old.key = key;
        old.narzPk = read.value(0).toInt();
        old.date = read.value(1).toDate();
        old.nextDate = read.value(2).toDate();
        old.inspectorPk = read.value(3).toInt();
        old.gradePk = read.value(4);
        old.cost = read.value(5).value<Decimal>();
        old.remarks = QStringLiteral("poprawiony protokół");
        read.close();
        inspections::saveInspection(tr, old, false, 1);
        tr.commit();
        if (r > 0)
            edits.push_back(ms(e));
    }
    report("new inspection, 20 results, commit", saves);
    report("older inspection corrected, commit", edits);
    return 0;
}

int openScreen(const QString& crib, int rounds)
{
    Attachment att = Attachment::connect(direct(crib));
    Transaction tr(att);
    Messages* messages = nullptr;
    struct Quiet : Messages
    {
        Answer show(Kind, const QString&, const QString& text, Buttons b, Answer) override
        {
            out << "message: " << text << Qt::endl;
            return escapeAnswer(b);
        }
    } quiet;
    messages = &quiet;
    Session session(att, tr, *messages);
    session.warehouseKey = 1;
    session.oper.key = 1;
    out << "inspections: " << scalar(tr, QStringLiteral("SELECT COUNT(*) FROM PRZE_BADANIA"))
        << ", index statistics " << indexStatisticsState(att).text() << Qt::endl;
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer t;
        t.start();
        auto* screen = new ui::TfrmPrzeglad(session);
        screen->show();
        QCoreApplication::processEvents(); // the first screenful is painted
        times.push_back(ms(t));
        if (r == 0)
            out << "rows held after opening: " << screen->inspections()->rowCount() << ", first number "
                << screen->inspections()->value(QStringLiteral("NR_BADANIA")).toInt() << Qt::endl;
        screen->done(QDialog::Rejected);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        tr.rollback();
    }
    out << "first opening " << QString::number(times.front(), 'f', 1) << " ms" << Qt::endl;
    report("inspection screen to its first screenful", times);
    return 0;
}

inspections::CostReportFilter costFilter(const QStringList& args)
{
    inspections::CostReportFilter f;
    f.from = QDate::fromString(args.value(3), Qt::ISODate);
    f.to = QDate::fromString(args.value(4), Qt::ISODate);
    return f;
}

inspections::RecallFilter recallFilter(const QStringList& args)
{
    inspections::RecallFilter f;
    f.days = args.value(3).toInt();
    f.today = QDate::currentDate();
    f.allWarehouses = true;
    return f;
}

// The rows a report gathers (or, with --sql, its statement for isql-fb).
int gather(const QString& crib, const inspections::BoundQuery& query,
           const std::function<ReportData(Transaction&)>& data, const QString& list, bool sql)
{
    if (sql) {
        out << inlined(query) << Qt::endl;
        return 0;
    }
    Attachment att = Attachment::connect(direct(crib));
    Transaction tr(att, TransactionOptions{.readOnly = true});
    out << "rows " << data(tr).lists.value(list).size() << Qt::endl;
    return 0;
}

int render(const QStringList& args)
{
    Attachment att = Attachment::connect(direct(args[1]));
    Transaction tr(att, TransactionOptions{.readOnly = true});
    QElapsedTimer t;
    t.start();
    ReportData data = inspections::inspectionCostReportData(tr, costFilter(args));
    const double gathered = ms(t);
    const auto rows = data.lists.value(QStringLiteral("przeglady")).size();
    t.restart();
    CompanyBlock company;
    company.nazwa1 = QStringLiteral("Zakłady Mechaniczne");
    auto report = print::renderInspectionCosts(std::move(data), company, false);
    const double laidOut = ms(t);
    QTemporaryDir dir;
    t.restart();
    report->writePdf(dir.filePath(QStringLiteral("koszty.pdf")));
    const double written = ms(t);
    out << "rows " << rows << ", pages " << report->pageCount() << ": gathered "
        << QString::number(gathered, 'f', 1) << " ms, laid out " << QString::number(laidOut, 'f', 1)
        << " ms, PDF written " << QString::number(written, 'f', 1) << " ms, render in all "
        << QString::number(laidOut + written, 'f', 1) << " ms" << Qt::endl;
    return 0;
}

int overdue(const QString& crib, int rounds)
{
    Copy copy;
    Attachment att = attachCopy(crib, copy);
    Transaction tr(att);
    const auto* issue = stelmar::documents::findDocumentKind(QStringLiteral("WYDANIE"));
    // 20 tools of the first warehouse with stock and a control date far ahead.
    std::vector<int> tools;
    {
        Statement st(tr,
                     QStringLiteral("SELECT FIRST 20 NARZ_PK FROM NARZ WHERE MAG_PK = 1 AND STAN_AKT >= 1 "
                                    "AND SKLADANE = 'N' ORDER BY NARZ_PK"));
        st.execute();
        while (st.next())
            tools.push_back(st.value(0).toInt());
    }
    Statement(
        tr, QStringLiteral("UPDATE NARZ SET TERMIN_KONTR = DATEADD(1 YEAR TO CURRENT_DATE) WHERE MAG_PK = 1 "
                           "AND NARZ_PK IN (SELECT FIRST 20 NARZ_PK FROM NARZ WHERE MAG_PK = 1 AND "
                           "STAN_AKT >= 1 AND SKLADANE = 'N' ORDER BY NARZ_PK)"))
        .execute();
    const int person = scalar(tr, QStringLiteral("SELECT MIN(KONT_PK) FROM KONT WHERE KONT > 0"));
    db::documents::HeaderDraft h = db::documents::createHeader(tr, *issue, QVariant(), QDate::currentDate());
    h.kontPk = person;
    db::documents::insertHeader(tr, h, 1);
    for (int t : tools)
        db::documents::allocateIssueLines(tr, h.wydPk, t, 1, true, Decimal::fromInt(1));
    std::vector<double> off;
    std::vector<double> on;
    for (int r = 0; r < rounds + 1; ++r) {
        for (const bool parameter : {false, true}) {
            Statement(
                tr,
                QStringLiteral("UPDATE FIRMY SET NIE_WYDAWAJ_PO_TERMINIE = '%1'").arg(parameter ? "T" : "N"))
                .execute();
            QElapsedTimer t;
            t.start();
            const QString refusal = db::documents::checkDocumentLines(tr, h.wydPk, *issue, 1);
            if (r > 0)
                (parameter ? on : off).push_back(ms(t));
            if (!refusal.isEmpty())
                out << "refused: " << refusal << Qt::endl;
        }
    }
    tr.rollback();
    report("line check of 20 lines, parameter off", off);
    report("line check of 20 lines, parameter on", on);
    std::sort(off.begin(), off.end());
    std::sort(on.begin(), on.end());
    out << "the overdue check adds "
        << QString::number((on[on.size() / 2] - off[off.size() / 2]) / 20, 'f', 3) << " ms per line (medians)"
        << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    ensureFirebirdEnvironment();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        out << "usage: inspections CRIB save|open|costs|recall|render|overdue ..." << Qt::endl;
        return 2;
    }
    const QString mode = args[2];
    const bool sql = args.contains(QStringLiteral("--sql"));
    const int rounds = std::max(3, args.value(3, QStringLiteral("15")).toInt());
    try {
        if (mode == u"save")
            return save(args[1], rounds);
        if (mode == u"open")
            return openScreen(args[1], rounds);
        if (mode == u"costs") {
            const auto f = costFilter(args);
            return gather(
                args[1], inspections::costReportQuery(f),
                [&f](Transaction& tr) { return inspections::inspectionCostReportData(tr, f); },
                QStringLiteral("przeglady"), sql);
        }
        if (mode == u"recall") {
            const auto f = recallFilter(args);
            return gather(
                args[1], inspections::recallListQuery(f),
                [&f](Transaction& tr) { return inspections::recallListData(tr, f); },
                QStringLiteral("przyrzady"), sql);
        }
        if (mode == u"render")
            return render(args);
        if (mode == u"overdue")
            return overdue(args[1], rounds);
    } catch (const DbError& e) {
        out << e.message() << Qt::endl;
        return 1;
    }
    out << "unknown mode " << mode << Qt::endl;
    return 2;
}

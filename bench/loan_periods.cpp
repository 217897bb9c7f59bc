// The loan period report ("Okres wypożyczenia narzędzi unikatowych") of a contractor with 1 000
// loans of unique tools on a generated crib.
//
//   loan_periods DATABASE --setup          adds the contractor "NAJEMCA TESTOWY" with 1 000 loans
//                                          (an issue and a return each, 2026) of 1 000 tool records
//                                          of warehouse 1 made unique; prints its KONT_PK
//   loan_periods DATABASE KONT_PK [--render]
//                                          what the dialog's OK does without the preview: the
//                                          report's select for 2026 in warehouse 1 (every row
//                                          read into the dataset) and the printout's data;
//                                          --render also lays the printout out and writes its PDF
//
// Prints the rows and the milliseconds of each step. Time the whole process beside the engine's
// own floor, the plain select in isql-fb:
//   farm-bench --vs "sh -c 'echo \"select * from ile_dni_wypozyczone(date '\''2026-01-01'\'', date
//   '\''2026-12-31'\'', K);\" | isql-fb -q -user SYSDBA DB'" -- build/bin/loan_periods DB K
// (FIREBIRD=~/.cache/stelmar/firebird3 for an embedded file).

#include "core/documents/documentkinds.h"
#include "db/dataset/dataset.h"
#include "db/documents/documentlines.h"
#include "db/documents/documentnumbering.h"
#include "db/firebird/attachment.h"
#include "db/firebird/embeddedruntime.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/rental/loanperiods.h"
#include "db/schema/indexstatistics.h"
#include "db/schema/schema.h"
#include "print/rental/loanperiodprints.h"
#include "print/reportrenderer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <cstdio>

using namespace stelmar;

namespace {

int setup(db::Attachment& att)
{
    db::Transaction tr(att);
    const int kont = int(db::nextGeneratorValue(tr, QStringLiteral("GEN_KONT_PK")));
    db::Statement person(tr,
                         QStringLiteral("INSERT INTO KONT (KONT_PK, KONT, NAZWA, AKTYWNY, FIRMY_ID) VALUES "
                                        "(:K, :K, 'NAJEMCA TESTOWY', 'T', 1)"));
    person.bind(QStringLiteral("K"), kont);
    person.execute();
    QList<int> tools;
    db::Statement st(tr, QStringLiteral("SELECT FIRST 1000 NARZ_PK FROM NARZ WHERE MAG_PK = 1 AND "
                                        "SKLADANE <> 'T' ORDER BY NARZ_PK"));
    st.execute();
    while (st.next())
        tools << st.value(0).toInt();
    db::Statement(tr, QStringLiteral("UPDATE NARZ SET UNIKATOWE = 'T' WHERE MAG_PK = 1 AND NARZ_PK <= %1")
                          .arg(tools.last()))
        .execute();
    QRandomGenerator random(7);
    const auto document = [&](const char* kindName, const QDate& date) {
        const auto* kind = documents::findDocumentKind(QString::fromLatin1(kindName));
        db::documents::HeaderDraft h = db::documents::createHeader(tr, *kind, QVariant(), date);
        h.kontPk = kont;
        db::documents::insertHeader(tr, h, 1);
        db::documents::numberDocument(tr, h.wydPk, *kind);
        return h.wydPk;
    };
    for (int tool : tools) {
        const QDate out = QDate(2026, 1, 1).addDays(int(random.bounded(300)));
        const QDate back = out.addDays(1 + int(random.bounded(60)));
        db::documents::NewLine issue;
        issue.wydPk = document("WYDANIE", out);
        issue.narzPk = tool;
        issue.rozchod = Decimal::fromInt(1);
        db::documents::insertLine(tr, issue);
        db::documents::NewLine ret;
        ret.wydPk = document("ZWROT", back);
        ret.narzPk = tool;
        ret.przychod = Decimal::fromInt(1);
        db::documents::insertLine(tr, ret);
    }
    tr.commit();
    db::refreshIndexStatistics(att);
    std::printf("%d\n", kont);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QString runtimeError;
    if (db::ensureFirebirdEnvironment(&runtimeError).isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(runtimeError));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: loan_periods DATABASE --setup | KONT_PK [--render]\n");
        return 2;
    }
    db::Attachment att = db::Attachment::connect(db::parseConnectionString(args[1]));
    if (args[2] == QLatin1String("--setup"))
        return setup(att);

    QElapsedTimer timer;
    timer.start();
    db::Transaction tr(att, db::TransactionOptions{.readOnly = true});
    db::rental::LoanPeriodFilter filter;
    filter.from = QDate(2026, 1, 1);
    filter.to = QDate(2026, 12, 31);
    filter.kontPk = args[2].toInt();
    filter.magPk = 1;
    db::Dataset rows(tr);
    db::rental::describeLoanPeriods(rows, filter);
    rows.open();
    rows.fetchAll();
    const qint64 query = timer.elapsed();
    ReportData data = db::rental::loanPeriodReportData(
        rows, {filter.from, filter.to, QStringLiteral("Wszystko"), QStringLiteral("Wszystko"),
               QStringLiteral("NAJEMCA TESTOWY"), QStringLiteral("MAGAZYN 1")});
    const qint64 gathered = timer.elapsed();
    std::printf("rows %d, query %lld ms, printout data %lld ms", rows.rowCount(), qlonglong(query),
                qlonglong(gathered - query));
    if (args.contains(QStringLiteral("--render"))) {
        auto report = print::renderLoanPeriods(std::move(data), CompanyBlock{});
        const qint64 laid = timer.elapsed();
        report->writePdf(QDir::temp().filePath(QStringLiteral("loan_periods.pdf")));
        std::printf(", layout %lld ms (%d pages), PDF %lld ms", qlonglong(laid - gathered),
                    report->pageCount(), qlonglong(timer.elapsed() - laid));
    }
    std::printf("\n");
    return rows.rowCount() > 0 ? 0 : 1;
}

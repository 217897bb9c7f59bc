// The document services on a generated crib: saving a 20-line issue with value records (the
// allocation of every line oldest lot first, the numbering, the recount of the stored stock and
// the commit; no printing), and the return proposal (ZWROT) of a person holding 200 lots.
//
//   build/bin/document_save CRIB [ROUNDS] [--stale]     (default 15 rounds)
//
// CRIB is copied into a temporary folder first and the copy is used: the crib itself is never
// written. The copy's index statistics are refreshed first, as the periodic recalculation leaves
// them on a working installation (--stale keeps the crib's own). Prints the median, minimum and maximum of
// each measurement and the state of the index statistics.

#include "benchtiming.h"
#include "core/documents/documentkinds.h"
#include "db/documents/documentlines.h"
#include "db/documents/documentnumbering.h"
#include "db/documents/documentsave.h"
#include "db/documents/returns.h"
#include "db/firebird/attachment.h"
#include "db/firebird/embeddedruntime.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/schema/indexstatistics.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <vector>

using namespace stelmar;
using namespace stelmar::db;
using namespace stelmar::db::documents;
using stelmar::bench::ms;
using stelmar::bench::scalar;

namespace {

QTextStream out(stdout);

void report(const char* name, const std::vector<double>& v)
{
    bench::report(out, name, v);
}

int newPerson(Transaction& tr, const QString& name)
{
    const int key = int(nextGeneratorValue(tr, QStringLiteral("GEN_KONT_PK")));
    Statement st(
        tr, QStringLiteral(
                "INSERT INTO KONT (KONT_PK, KONT, NAZWA, AKTYWNY, FIRMY_ID) VALUES (:K, :K, :N, 'T', 1)"));
    st.bind(QStringLiteral("K"), key).bind(QStringLiteral("N"), name);
    st.execute();
    return key;
}

int draft(Transaction& tr, const char* kindName, int mag, int kont, int place, const QDate& date)
{
    const auto* kind = stelmar::documents::findDocumentKind(QString::fromLatin1(kindName));
    HeaderDraft h = createHeader(tr, *kind, QVariant(), date);
    h.kontPk = kont;
    insertHeader(tr, h, mag);
    Statement st(tr, QStringLiteral("UPDATE WYD SET MIEJSCE_PK = :P WHERE WYD_PK = :ID"));
    st.bind(QStringLiteral("P"), place).bind(QStringLiteral("ID"), h.wydPk);
    st.execute();
    return h.wydPk;
}

} // namespace

int main(int argc, char** argv)
{
    ensureFirebirdEnvironment();
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        out << "usage: document_save CRIB [ROUNDS]" << Qt::endl;
        return 2;
    }
    const int rounds =
        argc > 2 && argv[2][0] != '-' ? std::max(3, QString::fromLocal8Bit(argv[2]).toInt()) : 15;
    QTemporaryDir dir;
    ConnectionParams params;
    params.path = dir.filePath(QStringLiteral("crib.fdb"));
    QElapsedTimer copyTimer;
    copyTimer.start();
    if (!QFile::copy(QString::fromLocal8Bit(argv[1]), params.path)) {
        out << "cannot copy " << argv[1] << Qt::endl;
        return 1;
    }
    QFile::setPermissions(params.path, QFile::ReadOwner | QFile::WriteOwner);
    out << "copy of the crib: " << QString::number(ms(copyTimer) / 1000, 'f', 1) << " s" << Qt::endl;
    Attachment att = Attachment::connect(params);
    {
        // A crib generated before the column existed.
        Transaction ddl(att);
        if (scalar(ddl,
                   QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'WYD' "
                                  "AND RDB$FIELD_NAME = 'NR_DAWNY'")) == 0) {
            Statement(ddl, QStringLiteral("ALTER TABLE WYD ADD NR_DAWNY CHAR(1)")).execute();
            ddl.commit();
            out << "added WYD.NR_DAWNY to the copy" << Qt::endl;
        }
    }
    // As the periodic recalculation leaves them on a working installation; --stale keeps the crib's.
    if (!app.arguments().contains(QStringLiteral("--stale")))
        refreshIndexStatistics(att);
    out << "index statistics: " << indexStatisticsState(att).text() << Qt::endl;
    Transaction tr(att);

    Statement(tr, QStringLiteral("UPDATE FIRMY SET EWIDENCAJA_WARTOSCIOWA = 'T'")).execute();
    const int mag = scalar(tr, QStringLiteral("SELECT MIN(MAG_PK) FROM MAG"));
    const int place = scalar(tr, QStringLiteral("SELECT MIN(MIEJSCE_PK) FROM MIEJSCE"));
    const int person = newPerson(tr, QStringLiteral("BENCH WYDANIE"));
    tr.commit();

    // Tools of the warehouse with stock for every round.
    QList<int> tools;
    {
        Statement st(tr,
                     QStringLiteral("SELECT FIRST 2000 NARZ_PK FROM NARZ WHERE MAG_PK = :M AND STAN_AKT >= 3 "
                                    "AND SKLADANE = 'N' ORDER BY NARZ_PK"));
        st.bind(QStringLiteral("M"), mag);
        st.execute();
        while (st.next())
            tools.append(st.value(0).toInt());
    }
    if (tools.size() < 20 * rounds) {
        out << "too few tools in stock: " << tools.size() << Qt::endl;
        return 1;
    }

    const auto* issueKind = stelmar::documents::findDocumentKind(QStringLiteral("WYDANIE"));
    std::vector<double> allocation, save, commit, total;
    for (int r = 0; r < rounds; ++r) {
        const int wyd = draft(tr, "WYDANIE", mag, person, place, QDate::currentDate());
        tr.commit(); // the header was posted when the operator left the header page
        QElapsedTimer all;
        all.start();
        QElapsedTimer step;
        step.start();
        for (int i = 0; i < 20; ++i)
            if (!allocateIssueLines(tr, wyd, tools.at(r * 20 + i), mag, true, Decimal::fromInt(2)).ok) {
                out << "allocation failed for tool " << tools.at(r * 20 + i) << Qt::endl;
                return 1;
            }
        allocation.push_back(ms(step));
        step.restart();
        SaveRequest rq;
        rq.kind = issueKind;
        rq.wydPk = wyd;
        rq.newDocument = true;
        rq.magPk = mag;
        rq.workingYear = QDate::currentDate().year();
        saveDocument(tr, rq);
        save.push_back(ms(step));
        step.restart();
        tr.commit();
        commit.push_back(ms(step));
        total.push_back(ms(all));
    }
    out << "20-line issue with value records:" << Qt::endl;
    report("  allocation of 20 tools", allocation);
    report("  save (number, recount)", save);
    report("  commit", commit);
    report("  total", total);

    // A person holding 200 lots at one place.
    const int holder = newPerson(tr, QStringLiteral("BENCH ZWROT"));
    {
        const int wyd = draft(tr, "WYDANIE", mag, holder, place, QDate::currentDate());
        int lots = 0;
        for (int i = 20 * rounds; i < tools.size() && lots < 200; ++i) {
            const AllocationResult a =
                allocateIssueLines(tr, wyd, tools.at(i), mag, true, Decimal::fromInt(1));
            lots += int(a.lines.size());
        }
        SaveRequest rq;
        rq.kind = issueKind;
        rq.wydPk = wyd;
        rq.newDocument = true;
        rq.magPk = mag;
        rq.workingYear = QDate::currentDate().year();
        saveDocument(tr, rq);
        tr.commit();
    }
    std::vector<double> places, proposal;
    int rows = 0;
    for (int r = 0; r < rounds; ++r) {
        const int ret = draft(tr, "ZWROT", mag, holder, place, QDate::currentDate());
        QElapsedTimer step;
        step.start();
        const QList<Place> p = returnPlaces(tr, holder, mag);
        places.push_back(ms(step));
        step.restart();
        loadOutstandingLoans(tr, ret, holder, mag, p.isEmpty() ? place : p.first().key);
        rows = int(outstandingLoans(tr, ret).size());
        proposal.push_back(ms(step));
        tr.rollback();
    }
    out << "return of a person holding " << rows << " lots:" << Qt::endl;
    report("  places of the return", places);
    report("  proposal (ZWROT) and its rows", proposal);
    return 0;
}

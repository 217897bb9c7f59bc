// Times the employee register on a generated crib: opening the register window (to the first rows
// shown, details included) and the printout "Stany" of a person who holds 500 purchase lots.
//
//   employee_registry DATABASE [REPEATS]
//
// Run on a COPY of a crib: the first run brings the register of company 1 up to 5 000 people and
// gives one of them ("BENCH 500 PARTII") an issue of 500 lines, each from another purchase lot, and
// commits that. Needs a display or QT_QPA_PLATFORM=offscreen.

#include "core/app/messages.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/employees/employees.h"
#include "db/firebird/attachment.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/schema/indexstatistics.h"
#include "print/employees/employeeprints.h"
#include "print/reportrenderer.h"
#include "ui/employees/tfrmkarkont.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

using namespace stelmar;

namespace {

// Shared by the message handler, the setup and the timing loops. Text is buffered, so lines may
// show up late, and the rest is flushed when the stream is destroyed at program exit.
QTextStream out(stdout);

// Stands in for message boxes: the text goes to the output and the call returns at once, so no
// message waits for a user in the middle of a timed step.
class QuietMessages : public Messages
{
public:
    Answer show(Kind, const QString&, const QString& text, Buttons buttons, Answer) override
    {
        out << "message: " << text << "\n";
        return escapeAnswer(buttons);
    }
};

// Takes the list by value, so sorting leaves the caller's measurements in the order they were
// taken. An odd count gives the middle value, an even count the mean of the middle two: 4, 1, 3, 2
// sorts to 1, 2, 3, 4 and gives 2.5. An empty list gives 0.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// Gives the first column of the first row, or a null QVariant when there is no row. It also runs
// the INSERT ... RETURNING statements below, where the value is the new key.
QVariant scalar(db::Transaction& tr, const QString& sql)
{
    db::Statement st(tr, sql);
    st.execute();
    return st.next() ? st.value(0) : QVariant();
}

// 5 000 people in company 1 and one of them with 500 lots.
int prepare(db::Attachment& att)
{
    db::Transaction tr(att);
    const int have = scalar(tr, QStringLiteral("select count(*) from KONT where FIRMY_ID = 1")).toInt();
    // The count decides how much is added, so a later run on the same crib skips this block.
    if (have < 5000) {
        db::Statement st(
            tr, QStringLiteral("INSERT INTO KONT (KONT_PK, KONT, ID, NAZWA, FIRMY_ID, AKTYWNY, BARCODE, "
                               "KARTA_MAGN) VALUES (gen_id(GEN_KONT_PK, 1), :k, :i, :n, 1, 'T', :b, :c)"));
        // Numbering goes on from the present count: with 1200 people already there, i runs from
        // 1200 to 4999 and 3800 are added.
        for (int i = have; i < 5000; ++i) {
            st.bind(QStringLiteral("k"), 100000 + i);
            st.bind(QStringLiteral("i"), QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0')));
            st.bind(QStringLiteral("n"), QStringLiteral("PRACOWNIK %1").arg(i, 5, 10, QLatin1Char('0')));
            st.bind(QStringLiteral("b"), db::employees::formatEmployeeBarcode(800000000 + i));
            // The card code is i in upper-case hex, padded to eight digits: 1000 gives 000003E8.
            // The badge loop in main builds its codes the same way, so both formats must change
            // together.
            st.bind(QStringLiteral("c"), QStringLiteral("%1").arg(i, 8, 16, QLatin1Char('0')).toUpper());
            st.execute();
        }
        out << QStringLiteral("added %1 people\n").arg(5000 - have);
    }
    QVariant person = scalar(tr, QStringLiteral("select KONT_PK from KONT where NAZWA = 'BENCH 500 PARTII'"));
    // Testing for the person alone is enough, because the person, the issue and its lines are
    // committed together.
    if (person.isNull()) {
        person =
            scalar(tr, QStringLiteral("INSERT INTO KONT (KONT_PK, KONT, ID, NAZWA, FIRMY_ID, AKTYWNY) VALUES "
                                      "(gen_id(GEN_KONT_PK, 1), 99999, 'BENCH', 'BENCH 500 PARTII', 1, 'T') "
                                      "RETURNING KONT_PK"));
        const QVariant wyd =
            scalar(tr, QStringLiteral("INSERT INTO WYD (WYD_PK, ROZCHOD, RODZAJ, KONT_PK, DATA, MAG_PK, "
                                      "ROK) VALUES (gen_id(GEN_WYD_PK, 1), 'T', 'W', %1, "
                                      "DATE '2020-01-15', (select min(MAG_PK) from MAG), 2020) "
                                      "RETURNING WYD_PK")
                           .arg(person.toInt()));
        // Each line issues one piece and names a different source row as its purchase lot. A null
        // SKLADANE counts as 'N'. A crib with fewer than 500 matching rows gives fewer lots, so
        // the count printed below is the real one.
        db::Statement lots(
            tr, QStringLiteral("INSERT INTO WYDP (WYDP_PK, WYD_PK, NARZ_PK, ROZCHOD, PRZYCHOD, CENA_ZAKUPU, "
                               "WYDP_PK_ZAKUP) select first 500 gen_id(GEN_WYDP_PK, 1), %1, P.NARZ_PK, "
                               "1, 0, P.CENA_ZAKUPU, P.WYDP_PK from WYDP P "
                               "join NARZ N on N.NARZ_PK = P.NARZ_PK "
                               "where P.PRZYCHOD > 0 and coalesce(N.SKLADANE, 'N') <> 'T'")
                    .arg(wyd.toInt()));
        lots.execute();
        out << QStringLiteral("person %1 given %2 lots\n").arg(person.toInt()).arg(lots.rowsAffected());
    }
    tr.commit();
    return person.toInt();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: employee_registry DATABASE [REPEATS]\n");
        return 2;
    }
    // Text that is not a number parses as 0, so "abc", "0" and "-3" all become one pass. The loops
    // below therefore always leave at least one measurement.
    const int repeats = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 5;
    db::ConnectionParams params;
    params.path = QString::fromLocal8Bit(argv[1]);
    db::Attachment att = db::Attachment::connect(params);
    const int person = prepare(att);
    out << QStringLiteral("index statistics: %1\n").arg(db::indexStatisticsState(att).text());

    db::Transaction trMain(att);
    QuietMessages messages;
    // Locals are destroyed in reverse order, so the attachment, transaction and message handler
    // outlive the session built on them.
    db::Session session(att, trMain, messages);
    session.oper.key = 1;
    session.oper.level = 0;
    session.parameters.insert(QStringLiteral("AUTORYZACJA"), QStringLiteral("T"));

    QList<double> opening;
    for (int i = 0; i < repeats; ++i) {
        QElapsedTimer t;
        t.start();
        auto* registry = new ui::TfrmKarKont1(session);
        registry->show();
        // show() only queues the painting; handling the pending events here brings it into the
        // measured time.
        QApplication::processEvents();
        opening << t.nsecsElapsed() / 1e6;
        out << QStringLiteral("open register: %1 ms, %2 rows held\n")
                   .arg(opening.last(), 0, 'f', 1)
                   .arg(registry->qrKar->rowCount());
        // Done in the first pass only, after that pass's opening time is stored, so it does not
        // count towards it.
        if (i == 0) {
            // A badge read while browsing: the register moves to its owner.
            QList<double> locate;
            // Ten badges, from 1000 to 4600 in steps of 400, spread the lookups over the register.
            for (int n = 1000; n < 5000; n += 400) {
                const QString code = QStringLiteral("%1").arg(n, 8, 16, QLatin1Char('0')).toUpper();
                QElapsedTimer b;
                b.start();
                registry->badgeRead(code);
                QApplication::processEvents();
                locate << b.nsecsElapsed() / 1e6;
                // Checked after the time is taken, so a miss is reported without adding to the
                // measurement.
                if (registry->qrKar->value(QStringLiteral("KARTA_MAGN")).toString() != code)
                    out << "badge " << code << " not found\n";
            }
            out << QStringLiteral("badge read to the person shown, median of %1: %2 ms\n")
                       .arg(locate.size())
                       .arg(median(locate), 0, 'f', 1);
        }
        // Each pass needs a newly built window, and closing the old one stays outside the timing.
        delete registry;
    }
    out << QStringLiteral("open register, median of %1: %2 ms\n")
               .arg(repeats)
               .arg(median(opening), 0, 'f', 1);

    QList<double> query, printout;
    for (int i = 0; i < repeats; ++i) {
        db::Transaction tr(att);
        QElapsedTimer t;
        t.start();
        const auto holdings = db::employees::holdingsOnDay(tr, person, QDate::currentDate());
        query << t.nsecsElapsed() / 1e6;
        // The printout is timed from zero. It is handed the person and not the holdings just read,
        // so its figure includes a query of its own and is not to be added to the first.
        t.restart();
        auto report = print::renderEmployeeHoldings(tr, person, QDate::currentDate(),
                                                    CompanyBlock{QStringLiteral("Firma")});
        report->writePdf(QStringLiteral("/tmp/employee_registry_stany.pdf"));
        printout << t.nsecsElapsed() / 1e6;
        out << QStringLiteral("\"Stany\": query %1 ms (%2 lots), query + layout + PDF %3 ms\n")
                   .arg(query.last(), 0, 'f', 1)
                   .arg(holdings.size())
                   .arg(printout.last(), 0, 'f', 1);
    }
    out << QStringLiteral("\"Stany\", median: query %1 ms, printout %2 ms\n")
               .arg(median(query), 0, 'f', 1)
               .arg(median(printout), 0, 'f', 1);
    return 0;
}

// Times the tool card screen over a generated crib: opening it on the warehouse with the most cards
// until the first screenful is shown, moving to the next card with "&Dane" and with "&Obrót" shown,
// and the "Karta" printout of the card with the most turnover lines.
//
//   toolcard_timing DATABASE [MOVES]
//
// Run it on a COPY of a crib (`stelmar-admin generate`): with --add-lines N it first gives one card N
// extra turnover lines (committed) for the printout figure. Run under `xvfb-run -a` or with
// QT_QPA_PLATFORM=offscreen.

#include "core/app/messages.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/attachment.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/tools/toolcard.h"
#include "print/reportrenderer.h"
#include "print/tools/toolcardprints.h"
#include "print/tools/toolprints.h"
#include "ui/tools/tfrmtoolcard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>

using namespace stelmar;

namespace {

QTextStream out(stdout);

class PrintedMessages : public Messages
{
public:
    Answer show(Kind, const QString&, const QString& text, Buttons buttons, Answer) override
    {
        out << "message: " << text << "\n";
        out.flush();
        return escapeAnswer(buttons);
    }
};

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

double percentile(QList<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[qMin(v.size() - 1, qsizetype(v.size() * p))];
}

QVariant scalar(db::Transaction& tr, const QString& sql)
{
    db::Statement st(tr, sql);
    st.execute();
    return st.next() ? st.value(0) : QVariant();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    int addLines = 0;
    if (const int i = args.indexOf(QStringLiteral("--add-lines")); i > 0 && i + 1 < args.size()) {
        addLines = args[i + 1].toInt();
        args.remove(i, 2);
    }
    if (args.size() < 2) {
        out << "usage: toolcard_timing DATABASE [MOVES] [--add-lines N]\n";
        return 2;
    }
    const int moves = args.size() > 2 ? args[2].toInt() : 200;
    db::ConnectionParams params;
    params.path = args[1];
    db::Attachment att = db::Attachment::connect(params);
    db::Transaction trMain(att);
    PrintedMessages messages;
    db::Session session(att, trMain, messages);
    QTemporaryDir dir;
    session.workingDirectory = dir.path();

    const int warehouse =
        scalar(trMain, "SELECT FIRST 1 MAG_PK FROM NARZ GROUP BY MAG_PK ORDER BY COUNT(*) DESC").toInt();
    const int cards =
        scalar(trMain, QStringLiteral("SELECT COUNT(*) FROM NARZ WHERE MAG_PK = %1").arg(warehouse)).toInt();
    session.warehouseKey = warehouse;
    out << "warehouse " << warehouse << ": " << cards << " cards\n";

    // The plans: bench/toolcard_plans.sh (isql-fb on the same file, before or after this run).
    out.flush();

    // Opening: construction, show, the first screenful painted.
    QList<double> opens;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        auto* screen = new ui::TfrmToolCard(session);
        screen->show();
        screen->pages()->setCurrentIndex(0); // "&Przeglądanie": the grid's first screenful
        screen->repaint();
        QApplication::processEvents();
        opens << t.nsecsElapsed() / 1e6;
        screen->setAttribute(Qt::WA_DeleteOnClose);
        screen->done(0);
        QApplication::processEvents();
        trMain.commit();
    }
    out << QStringLiteral("open to the first screenful: median %1 ms (runs: ").arg(median(opens), 0, 'f', 1);
    for (double v : opens)
        out << QString::number(v, 'f', 1) << " ";
    out << ")\n";

    // Moving to the next card, with "&Dane" and with "&Obrót" shown.
    auto* screen = new ui::TfrmToolCard(session);
    screen->show();
    QApplication::processEvents();
    for (const char* page : {"tsDane", "tsObrot"}) {
        screen->pages()->setCurrentWidget(screen->page(QString::fromLatin1(page)));
        screen->qrNarz()->first();
        QList<double> steps;
        for (int i = 0; i < moves; ++i) {
            QElapsedTimer t;
            t.start();
            screen->qrNarz()->next();
            screen->repaint();
            QApplication::processEvents();
            steps << t.nsecsElapsed() / 1e6;
        }
        out << QStringLiteral("next card with %1 shown: median %2 ms, p95 %3 ms, max %4 ms over %5 moves\n")
                   .arg(QString::fromLatin1(page))
                   .arg(median(steps), 0, 'f', 2)
                   .arg(percentile(steps, 0.95), 0, 'f', 2)
                   .arg(*std::max_element(steps.begin(), steps.end()), 0, 'f', 2)
                   .arg(moves);
    }
    screen->done(0);
    QApplication::processEvents();
    trMain.commit();

    // The "Karta" printout of the card with the most turnover lines.
    const int card =
        scalar(trMain, "SELECT FIRST 1 NARZ_PK FROM WYDP GROUP BY NARZ_PK ORDER BY COUNT(*) DESC").toInt();
    if (addLines > 0) {
        const int wyd = scalar(trMain, "SELECT FIRST 1 WYD_PK FROM WYD").toInt();
        db::Statement ins(trMain,
                          "INSERT INTO WYDP (WYD_PK, NARZ_PK, ROZCHOD, PRZYCHOD) VALUES (:w, :n, 1, 0)");
        for (int i = 0; i < addLines; ++i) {
            ins.bind("w", wyd).bind("n", card);
            ins.execute();
        }
        trMain.commit();
    }
    const int lines =
        scalar(trMain, QStringLiteral("SELECT COUNT(*) FROM WYDP WHERE NARZ_PK = %1").arg(card)).toInt();
    QElapsedTimer t;
    t.start();
    auto report = print::renderToolCard(trMain, card, print::companyBlock(session));
    const double render = t.nsecsElapsed() / 1e6;
    const QString pdf = dir.filePath(QStringLiteral("karta.pdf"));
    report->writePdf(pdf);
    out << QStringLiteral("\"Karta\" of a card with %1 turnover lines: %2 pages, read and laid out %3 ms, "
                          "with the PDF %4 ms\n")
               .arg(lines)
               .arg(report->pageCount())
               .arg(render, 0, 'f', 0)
               .arg(t.nsecsElapsed() / 1e6, 0, 'f', 0);
    trMain.commit();
    return 0;
}

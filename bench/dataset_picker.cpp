// Times a tool picker over a generated crib: opening the dataset and each keystroke of a filter and
// of a locate, as a picker dialog does them. Prints the median per keystroke and the peak memory.
//
//   dataset_picker DATABASE [PAUSE_MS]
//
// Between two keystrokes the program's event loop runs for PAUSE_MS (default 150, a quick typist):
// that is when the dataset reads its filter list in the background. Only the keystrokes are timed.
//
// The database is a crib from `stelmar-admin generate` (see bench/README.md).

#include "db/dataset/dataset.h"
#include "db/firebird/attachment.h"
#include "db/firebird/transaction.h"
#include "db/schema/indexstatistics.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace stelmar;

namespace {

// The figure is the kernel's high-water mark, so it never falls during a run: a later reading
// includes the peaks of the steps before it. Without a readable /proc/self/status or a VmHWM line
// the result is "?", and the benchmark goes on.
QString peakRss()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return QString::fromLatin1(line.mid(6).trimmed());
    return QStringLiteral("?");
}

// Takes the list by value because sorting reorders it; the caller's times keep their typing order.
// An even count averages the two middle values: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives (2 + 3) /
// 2 = 2.5. An empty list gives 0.
double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

QTextStream out(stdout);
int pauseMs = 150;

// The event loop runs for `ms`, as between two keystrokes of a person.
void pause(int ms)
{
    QEventLoop loop;
    // The timer can fire only once the loop below runs, so the quit can't come too early and get
    // lost, even with `ms` at 0.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Types `text` one character at a time; `step` acts on the prefix typed so far.
void keystrokes(const QString& title, const QString& text, const std::function<QString(const QString&)>& step)
{
    QList<double> times;
    out << title << "\n";
    for (qsizetype i = 1; i <= text.size(); ++i) {
        // No pause precedes the first character, so a text of 6 characters has 5 pauses, 750 ms at
        // the default. Background reading gets its time here, outside the timed part.
        if (i > 1)
            pause(pauseMs);
        const QString typed = text.left(i);
        QElapsedTimer t;
        t.start();
        // The clock covers all of `step`, including the text it builds for the report; formatting
        // and printing come after the reading is taken.
        const QString what = step(typed);
        const double ms = t.nsecsElapsed() / 1e6;
        times << ms;
        out << QStringLiteral("  %1  %2 ms  %3\n").arg(typed, -8).arg(ms, 8, 'f', 1).arg(what);
    }
    out << QStringLiteral("  median %1 ms per keystroke\n").arg(median(times), 0, 'f', 1);
    // The stream is buffered; flushing shows each finished series while the next one is still
    // running.
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: dataset_picker DATABASE [PAUSE_MS]\n");
        return 2;
    }
    // Text that is not a number converts to 0 and a negative number is raised to 0; the event loop
    // still runs between keystrokes then, but only briefly.
    if (argc > 2)
        pauseMs = std::max(0, QByteArray(argv[2]).toInt());
    db::ConnectionParams params;
    params.path = QString::fromLocal8Bit(argv[1]);
    db::Attachment att = db::Attachment::connect(params);
    // Firebird's optimizer weighs indexes by their stored selectivity, so timings from two runs
    // compare well only when this state is alike.
    out << QStringLiteral("index statistics: %1\n").arg(db::indexStatisticsState(att).text());
    db::Transaction tr(att);

    // The dataset works on `tr`, and `tr` on `att`. Locals are destroyed in reverse order, so this
    // order of declaration must stay.
    db::Dataset ds(tr);
    ds.setSelectSql(
        QStringLiteral("SELECT NARZ_PK, BARCODE, NAZWA, INDEKS, OPIS, JM, NR_KATALOG, STAN_AKT, CENA "
                       "FROM NARZ WHERE SKLADANE = 'N' FOR UPDATE"));
    ds.setKeyColumn(QStringLiteral("NARZ_PK"));
    // Orderings are numbered from 1 as they are added: 1 is NAZWA, 2 INDEKS, 3 BARCODE. The
    // setOrderingItemNo calls below depend on this order.
    ds.addOrdering(QStringLiteral("NAZWA"));
    ds.addOrdering(QStringLiteral("INDEKS"));
    ds.addOrdering(QStringLiteral("BARCODE"));
    ds.setOrderingItemNo(1);

    QElapsedTimer t;
    t.start();
    ds.open();
    out << QStringLiteral("open, ordered by NAZWA: %1 ms, %2 rows held\n")
               .arg(t.nsecsElapsed() / 1e6, 0, 'f', 1)
               .arg(ds.rowCount());
    t.restart();
    // Kept in a variable so that the count is finished before the clock is read for the output.
    const int total = ds.recordCount();
    out << QStringLiteral("recordCount (status bar, on demand): %1 ms, %2 rows\n")
               .arg(t.nsecsElapsed() / 1e6, 0, 'f', 1)
               .arg(total);

    out << QStringLiteral("peak RSS after open: %1\n").arg(peakRss());
    out << QStringLiteral("keystrokes %1 ms apart\n").arg(pauseMs);

    const auto rowsText = [&] {
        return QStringLiteral("%1 rows held, first: %2")
            .arg(ds.rowCount())
            .arg(ds.value(0, QStringLiteral("NAZWA")).toString());
    };
    // The filter calls take a column's expression, while locate further down takes the plain
    // column name.
    const QString nazwa = ds.columnExpression(QStringLiteral("NAZWA"));
    const QString indeks = ds.columnExpression(QStringLiteral("INDEKS"));
    // The mark is asked for right after setFilter, with no event loop run in between, so it shows
    // whether the list was ready at that keystroke. It can change from [SQL] to [memory] within
    // the series.
    keystrokes(QStringLiteral("filter on NAZWA typed at once (the list for memory is read meanwhile):"),
               QStringLiteral("TŁOCZK"), [&](const QString& s) {
                   ds.setFilter(nazwa, s);
                   return rowsText() + (ds.isFilterPrepared(nazwa) ? QStringLiteral(" [memory]")
                                                                   : QStringLiteral(" [SQL]"));
               });
    ds.clearFilter();
    keystrokes(QStringLiteral("filter on INDEKS typed at once (no row matches N-09...):"),
               QStringLiteral("N-0999"), [&](const QString& s) {
                   ds.setFilter(indeks, s);
                   return rowsText() + (ds.isFilterPrepared(indeks) ? QStringLiteral(" [memory]")
                                                                    : QStringLiteral(" [SQL]"));
               });
    ds.clearFilter();
    // The picker starts reading the list when the operator switches to filter mode.
    t.restart();
    ds.prepareFilter(nazwa);
    // The wait has to go through pause, because the list is read while the event loop runs; a
    // plain sleep would hold the reading up. Polling every 20 ms makes the printed time that
    // coarse, and the wait ends after 600000 ms (10 minutes) at the latest.
    while (!ds.isFilterPrepared(nazwa) && t.elapsed() < 600000)
        pause(20);
    out << QStringLiteral("list of 100 000 names and keys read in the background: %1 ms of wall time; "
                          "peak RSS: %2\n")
               .arg(t.nsecsElapsed() / 1e6, 0, 'f', 1)
               .arg(peakRss());
    // The same text as in the first series and in the SQL one below, so the three medians can be
    // set side by side.
    keystrokes(QStringLiteral("filter on NAZWA with the list read (in memory):"), QStringLiteral("TŁOCZK"),
               [&](const QString& s) {
                   ds.setFilter(nazwa, s);
                   return rowsText();
               });
    ds.clearFilter();
    // Stays off for both SQL series and is switched on again before the locates.
    ds.setFilterInMemory(false);
    keystrokes(QStringLiteral("for comparison, the filter on NAZWA only in SQL:"), QStringLiteral("TŁOCZK"),
               [&](const QString& s) {
                   ds.setFilter(nazwa, s);
                   return rowsText();
               });
    keystrokes(QStringLiteral("for comparison, the filter on INDEKS only in SQL:"), QStringLiteral("N-0999"),
               [&](const QString& s) {
                   ds.setFilter(indeks, s);
                   return rowsText();
               });
    ds.clearFilter();
    ds.setFilterInMemory(true);
    // Ordering 1, NAZWA, is still in force, so the search runs on the column the rows are sorted
    // by.
    keystrokes(QStringLiteral("locate on NAZWA (search mode):"), QStringLiteral("WIERTŁ"),
               [&](const QString& s) {
                   const bool found = ds.locate(QStringLiteral("NAZWA"), s);
                   return QStringLiteral("%1 row %2 of %3 held: %4")
                       .arg(found ? QStringLiteral("found") : QStringLiteral("nearest"))
                       .arg(ds.currentRow())
                       .arg(ds.rowCount())
                       .arg(ds.value(QStringLiteral("NAZWA")).toString());
               });
    // Leaves the row where the search by NAZWA stopped before the ordering changes. Neither call
    // is part of a timed keystroke.
    ds.first();
    ds.setOrderingItemNo(2);
    keystrokes(QStringLiteral("locate on INDEKS, ordered by INDEKS:"), QStringLiteral("N-00777"),
               [&](const QString& s) {
                   const bool found = ds.locate(QStringLiteral("INDEKS"), s);
                   return QStringLiteral("%1 %2").arg(found ? QStringLiteral("found")
                                                            : QStringLiteral("nearest"),
                                                      ds.value(QStringLiteral("INDEKS")).toString());
               });
    // The ordering is changed before the clock restarts, so the figure holds the locate alone. The
    // whole barcode goes in one call, as there is no prefix to refine in Exact mode.
    ds.setOrderingItemNo(3);
    t.restart();
    const bool barcode =
        ds.locate(QStringLiteral("BARCODE"), QStringLiteral("200000077777"), db::Dataset::LocateMode::Exact);
    out << QStringLiteral("exact barcode locate: %1 ms (%2)\n")
               .arg(t.nsecsElapsed() / 1e6, 0, 'f', 1)
               .arg(barcode ? QStringLiteral("found") : QStringLiteral("not found"));
    out << QStringLiteral("rows held at the end: %1; peak RSS: %2\n").arg(ds.rowCount()).arg(peakRss());
    return 0;
}

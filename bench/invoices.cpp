// Invoicing on a generated crib with invoices (`stelmar-admin generate ... --invoices N
// --invoice-year R`): what the accountant waits for.
//
//   invoices DATABASE register [YEAR] [ROUNDS]   the register of the year, every warehouse and kind:
//            the query (beside the same statement read plainly in this process), the printout
//            filled and laid out, the preview until its first page is painted, the whole PDF, the
//            .xlsx; the peak memory of the process after each step;
//   invoices DATABASE register-query [YEAR]      the query alone, then exit (time the process
//            beside `isql-fb` running the statement printed by `sql`);
//   invoices DATABASE sql [YEAR]                 prints that statement with its values, for isql-fb;
//   invoices DATABASE save [ROUNDS]              per round a new 100-line sales invoice written by
//            the services (not timed), then saveInvoice (movement document, stock check, totals,
//            recount, number) and the commit, timed; the next number alone beside its MAX; the
//            invoice's PDF (two copies) read, laid out and written;
//   invoices DATABASE screen [ROUNDS]            TfrmFaktura: opening it to the new invoice's
//            header painted; one invoice of 100 lines typed, each line from Enter in "Opis
//            towaru" to the line stored and the working totals shown; OK (save, commit, the
//            printout laid out and written to PDF) to the screen closed.
//
// `save` and `screen` write invoices into DATABASE (and an operator "BENCH" and rates of the tools
// they bill): give them a COPY of a crib. Run `screen` and `register` with QT_QPA_PLATFORM=offscreen
// or under `xvfb-run -a`.

#include "db/invoicing/invoices.h"

#include "benchtiming.h"
#include "core/app/messages.h"
#include "core/invoicing/invoicenumber.h"
#include "db/app/operators.h"
#include "db/app/parameters.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/firebird/attachment.h"
#include "db/firebird/embeddedruntime.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/invoicing/invoicenumbering.h"
#include "db/invoicing/invoiceprintdata.h"
#include "print/invoicing/invoiceprints.h"
#include "print/reportpreview.h"
#include "print/reportrenderer.h"
#include "print/tools/toolprints.h"
#include "ui/base/tdictionary.h"
#include "ui/invoicing/tfrmfaktura.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <sys/resource.h>
#include <vector>

using namespace stelmar;
namespace inv = stelmar::db::invoicing;

namespace {

QTextStream out(stdout);

using bench::Figures;
using bench::ms;

long peakMiB()
{
    return bench::peakKiB() / 1024;
}

void report(const QString& name, const Figures& f, const Figures* floor = nullptr)
{
    bench::report(out, name, f, floor, 50);
}

QVariant scalar(db::Transaction& tr, const QString& sql, const QVariantMap& params = {})
{
    db::Statement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        st.bind(it.key(), it.value());
    st.execute();
    const QVariant v = st.next() ? st.value(0) : QVariant();
    st.close();
    return v;
}

// Times a plain statement read to its end; returns the milliseconds and counts the rows.
double timeSql(db::Transaction& tr, const QString& sql, const QVariantMap& params, int* rows = nullptr)
{
    QElapsedTimer t;
    t.start();
    db::Statement st(tr, sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        st.bind(it.key(), it.value());
    st.execute();
    int n = 0;
    while (st.next()) {
        for (int c = 0; c < st.columnCount(); ++c)
            (void)st.value(c);
        ++n;
    }
    st.close();
    if (rows)
        *rows = n;
    return ms(t);
}

inv::RegisterFilter yearFilter(int year)
{
    inv::RegisterFilter f;
    f.from = QDate(year, 1, 1);
    f.to = QDate(year, 12, 31);
    f.allWarehouses = true;
    return f;
}

QString literalSql(const inv::RegisterFilter& f)
{
    QString sql = inv::invoiceRegisterSql(f);
    sql.replace(QStringLiteral(":DATA_OD"), QStringLiteral("DATE '%1'").arg(f.from.toString(Qt::ISODate)));
    sql.replace(QStringLiteral(":DATA_DO"), QStringLiteral("DATE '%1'").arg(f.to.toString(Qt::ISODate)));
    return sql;
}

// A lot of the warehouse holding at least `quantity` that a line may bill.
struct Lot
{
    int narzPk = 0;
    int wydpPk = 0;
    QString barcode;
    Decimal price;
};

struct Bench
{
    db::Attachment& att;
    db::Transaction& tr;
    db::Session& session;
    QString folder;
    int rounds = 5;
    int mag = 0;
    int year = 0;
    int buyer = 0;
    int payment = 0;
    QDate day;
    QList<Lot> lots;

    // Lots of the warehouse (one per tool) with 10 or more in stock, in key order of the tools; the
    // tools without a rate are given the first one (committed).
    void readLots(int count)
    {
        db::Statement st(
            tr, QStringLiteral("SELECT FIRST %1 N.NARZ_PK, S.WYDP_PK_ZAKUP, N.BARCODE, "
                               "N.STAWKI_VAT_PK, SUM(S.ILOSC), (SELECT L.CENA_ZAKUPU FROM WYDP L WHERE "
                               "L.WYDP_PK = S.WYDP_PK_ZAKUP) FROM NARZ N JOIN NARZ_PARTIE_STAN S "
                               "ON S.NARZ_PK = N.NARZ_PK WHERE N.MAG_PK = :M AND N.SKLADANE = 'N' "
                               "AND N.STAN_AKT >= 10 AND N.BARCODE IS NOT NULL AND "
                               "S.WYDP_PK_ZAKUP IS NOT NULL GROUP BY 1, 2, 3, 4, 6 HAVING "
                               "SUM(S.ILOSC) >= 10 ORDER BY 1, 2")
                    .arg(count * 4));
        st.bind(QStringLiteral("M"), mag);
        st.execute();
        QList<int> noRate;
        int lastTool = 0;
        while (st.next() && lots.size() < count) {
            const int narz = st.value(0).toInt();
            if (narz == lastTool)
                continue;
            lastTool = narz;
            lots.append({narz, st.value(1).toInt(), st.value(2).toString().trimmed(),
                         st.isNull(5) ? Decimal(1000, 2) : st.value(5).value<Decimal>()});
            if (st.isNull(3))
                noRate << narz;
        }
        st.close();
        const int rate = scalar(tr, QStringLiteral("SELECT MIN(STAWKI_VAT_PK) FROM STAWKI_VAT")).toInt();
        for (int narz : noRate)
            db::Statement(
                tr,
                QStringLiteral("UPDATE NARZ SET STAWKI_VAT_PK = %1 WHERE NARZ_PK = %2").arg(rate).arg(narz))
                .execute();
        tr.commit();
    }

    void registerSteps()
    {
        const inv::RegisterFilter f = yearFilter(year);
        Figures query, floor;
        QList<inv::RegisterRow> rows;
        int floorRows = 0;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer t;
            t.start();
            rows = inv::invoiceRegister(tr, f);
            query.add(ms(t));
            tr.rollback();
            floor.add(timeSql(tr, literalSql(f), {}, &floorRows));
            tr.rollback();
        }
        out << "register of " << year << ": " << rows.size() << " invoices (the plain statement " << floorRows
            << " rows), peak " << peakMiB() << " MiB" << Qt::endl;
        report(QStringLiteral("register query (every warehouse and kind)"), query, &floor);

        const CompanyBlock company = print::companyBlock(session);
        QElapsedTimer t;
        t.start();
        std::shared_ptr<print::RenderedReport> rendered =
            print::renderInvoiceRegister(rows, f, QStringLiteral("Wszystkie"), QStringLiteral("Wszyscy"),
                                         QStringLiteral("Wszystkie magazyny"), company);
        const double laidOut = ms(t);
        out << "register filled and laid out: " << rendered->pageCount() << " pages, "
            << QString::number(laidOut, 'f', 0) << " ms, peak " << peakMiB() << " MiB" << Qt::endl;

        t.restart();
        {
            print::ReportPreview preview(rendered);
            preview.show();
            QApplication::processEvents();
            preview.repaint();
            QApplication::processEvents();
            const double shown = ms(t);
            out << "preview to its first page painted (after the layout): " << QString::number(shown, 'f', 0)
                << " ms; from the query: " << QString::number(query.median() + laidOut + shown, 'f', 0)
                << " ms; peak " << peakMiB() << " MiB" << Qt::endl;
        }

        t.restart();
        const QString pdf = QDir(folder).filePath(QStringLiteral("rejestr.pdf"));
        rendered->writePdf(pdf);
        out << "whole PDF written: " << QString::number(ms(t), 'f', 0) << " ms ("
            << QFileInfo(pdf).size() / 1024
            << " KiB), from the query: " << QString::number(query.median() + laidOut + ms(t), 'f', 0)
            << " ms; peak " << peakMiB() << " MiB" << Qt::endl;
        rendered.reset();

        Figures xlsx;
        const QString xlsxPath = QDir(folder).filePath(QStringLiteral("Rejestr.xlsx"));
        for (int r = 0; r < rounds; ++r) {
            t.restart();
            print::exportInvoiceRegister(xlsxPath, rows);
            xlsx.add(ms(t));
        }
        out << "spreadsheet " << QFileInfo(xlsxPath).size() / 1024 << " KiB" << Qt::endl;
        report(QStringLiteral(".xlsx of the register (rows already read)"), xlsx);
        out << "peak " << peakMiB() << " MiB" << Qt::endl;
    }

    // A new sales invoice of `lines` lines of 1 piece, written as the screen leaves it before OK.
    int draftInvoice(int lines, int round)
    {
        inv::InvoiceHeaderValues h;
        h.draft = inv::createInvoiceDraft(tr, inv::InvoiceType::Sales, mag, 1, day);
        h.date = day;
        h.kontPk = buyer;
        h.sposobZapPk = payment;
        inv::insertInvoiceHeader(tr, h);
        for (int i = 0; i < lines; ++i) {
            const Lot& lot = lots.at((round * lines + i) % lots.size());
            inv::InvoiceLineValues l;
            l.faPk = h.draft.faPk;
            l.narzPk = lot.narzPk;
            l.lot = lot.wydpPk;
            l.quantity = Decimal::fromInt(1);
            l.price = Decimal(1999 + i, 2);
            l.discount = Decimal(i % 4 == 0 ? 500 : 0, 2);
            l.cenaEwid = lot.price;
            inv::insertInvoiceLine(tr, l);
        }
        return h.draft.faPk;
    }

    // The statements a save of `faPk` writes, plainly: the document, its lines (one prepared
    // statement), the invoice's number and totals. Milliseconds, nothing committed.
    double plainSave(int faPk, int round)
    {
        QElapsedTimer t;
        t.start();
        const int wydPk =
            scalar(tr, QStringLiteral("SELECT GEN_ID(GEN_WYD_PK, 1) FROM RDB$DATABASE")).toInt();
        db::Statement doc(
            tr, QStringLiteral("INSERT INTO WYD (WYD_PK, ROZCHOD, RODZAJ, MAG_PK, ROK, KONT_PK, DATA, "
                               "DOKUMENT) VALUES (:W, 'T', 'FV', :M, :R, :K, :D, :N)"));
        doc.bind(QStringLiteral("W"), wydPk)
            .bind(QStringLiteral("M"), mag)
            .bind(QStringLiteral("R"), day.year())
            .bind(QStringLiteral("K"), buyer)
            .bind(QStringLiteral("D"), day)
            .bind(QStringLiteral("N"), -faPk);
        doc.execute();
        db::Statement line(tr, QStringLiteral("INSERT INTO WYDP (WYD_PK, NARZ_PK, ROZCHOD, WYDP_PK_ZAKUP, "
                                              "CENA_ZAKUPU) VALUES (:W, :N, 1, :L, :C)"));
        for (int i = 0; i < 100; ++i) {
            const Lot& lot = lots.at((round * 100 + i) % lots.size());
            line.bind(QStringLiteral("W"), wydPk)
                .bind(QStringLiteral("N"), lot.narzPk)
                .bind(QStringLiteral("L"), lot.wydpPk)
                .bind(QStringLiteral("C"), QVariant::fromValue(lot.price));
            line.execute();
        }
        db::Statement(tr,
                      QStringLiteral("UPDATE FA_FA SET WYD_PK = %1, NR = %2, NETTO = 1, VAT = 1, BRUTTO = 2 "
                                     "WHERE FA_PK = %3")
                          .arg(wydPk)
                          .arg(-faPk)
                          .arg(faPk))
            .execute();
        return ms(t);
    }

    void save()
    {
        readLots(100 * rounds); // each round its own lots
        if (lots.size() < 100 * rounds) {
            out << "too few lots with stock in warehouse " << mag << Qt::endl;
            return;
        }
        const QVariantMap series{{QStringLiteral("M"), mag}, {QStringLiteral("R"), day.year()}};
        out << "series of warehouse " << mag << " in " << day.year() << ": "
            << scalar(tr,
                      QStringLiteral("SELECT COUNT(*) FROM FA_FA WHERE MAG_PK = :M AND ROK = :R AND "
                                     "FA_TYPDOK_PK = 1 AND NR > 0"),
                      series)
                   .toInt()
            << " sales invoices; " << lots.size() << " lots" << Qt::endl;
        tr.rollback();
        Figures saves, commits, together, numbers, maxFloor, pdfs, floor;
        const CompanyBlock company = print::companyBlock(session);
        for (int r = 0; r < rounds; ++r) {
            // The floor: what the save cannot do without, as plain statements (a movement document,
            // its 100 lines out of their lots, the invoice's totals), then undone.
            const int floorInvoice = draftInvoice(100, r);
            tr.commit();
            floor.add(plainSave(floorInvoice, r));
            tr.rollback();
            db::Statement(tr, QStringLiteral("DELETE FROM FA_FA WHERE FA_PK = %1").arg(floorInvoice))
                .execute();
            tr.commit();

            QElapsedTimer t;
            t.start();
            const int faPk = draftInvoice(100, r);
            const double drafted = ms(t);

            t.restart();
            const int next =
                inv::nextInvoiceNumber(tr, mag, stelmar::invoicing::NumberSeries::Sales, day.year());
            numbers.add(ms(t));
            maxFloor.add(
                timeSql(tr,
                        QStringLiteral("SELECT MAX(NR) FROM FA_FA WHERE MAG_PK = :M AND FA_TYPDOK_PK "
                                       "= 1 AND ROK = :R"),
                        series));

            inv::InvoiceSaveRequest rq;
            rq.mode = inv::InvoiceMode::Sales;
            rq.faPk = faPk;
            rq.magPk = mag;
            rq.valueRecords = true;
            t.restart();
            const auto outcome = inv::saveInvoice(tr, rq);
            const double saved = ms(t);
            t.restart();
            tr.commit();
            const double committed = ms(t);
            saves.add(saved);
            commits.add(committed);
            together.add(saved + committed);
            if (outcome.number != next)
                out << "numbered " << outcome.number << ", the next number read was " << next << Qt::endl;
            if (r == 0)
                out << "first: " << outcome.faktura << ", lines written in "
                    << QString::number(drafted, 'f', 0) << " ms (not timed below)" << Qt::endl;

            t.restart();
            auto rendered = print::renderInvoice(tr, faPk, company, folder);
            rendered->writePdf(QDir(folder).filePath(QStringLiteral("faktura-%1.pdf").arg(r)));
            pdfs.add(ms(t));
            if (r == 0)
                out << "printout: " << rendered->pageCount() << " pages (two copies)" << Qt::endl;
            tr.rollback();
        }
        report(QStringLiteral("save of 100 lines, numbering to commit"), together);
        report(QStringLiteral("  saveInvoice"), saves, &floor);
        report(QStringLiteral("  commit"), commits);
        report(QStringLiteral("one number (nextInvoiceNumber)"), numbers, &maxFloor);
        report(QStringLiteral("the invoice's PDF (read, lay out, write)"), pdfs);
    }

    QPointer<ui::TfrmFaktura> openScreen()
    {
        auto* s = new ui::TfrmFaktura(session, ui::TfrmFaktura::Mode::Sales);
        s->setAttribute(Qt::WA_DeleteOnClose);
        s->setBuyerPicker([this](ui::TfrmFaktura& f) {
            f.datasets().qrFaktury->setValue(QStringLiteral("KONT_PK"), buyer);
            f.datasets().qrFaktury->setValue(QStringLiteral("SPOSOB_ZAP_PK"), payment);
            return true;
        });
        s->resize(1100, 720);
        s->show();
        QApplication::processEvents();
        s->repaint();
        return s;
    }

    void close(ui::TfrmFaktura* s)
    {
        if (s && s->isVisible())
            s->reject();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The goods picker answered as a scanner does: the barcode typed into its filter, Enter.
    void answerPicker(ui::TfrmFaktura* s, const QString& barcode)
    {
        s->goodsPicker()->aboutToShow = [barcode](ui::TfrmMoja* dialog) {
            QTimer::singleShot(0, dialog, [dialog, barcode] {
                ui::DictionaryList* list = nullptr;
                if (auto* one = qobject_cast<ui::TfrmDictonary*>(dialog))
                    list = one->list();
                else if (auto* two = qobject_cast<ui::TfrmDictonaryExt*>(dialog))
                    list = two->list(1);
                if (!list) {
                    dialog->cancel();
                    return;
                }
                list->filterEdit()->setFocus();
                QTest::keyClicks(list->filterEdit(), barcode);
                QTest::keyClick(list->filterEdit(), Qt::Key_Return);
                if (dialog->isVisible())
                    dialog->cancel();
            });
        };
    }

    void screen()
    {
        readLots(100);
        Figures opening, lineStore, floorLine, picking;
        for (int r = 0; r < rounds; ++r) {
            QElapsedTimer t;
            t.start();
            QPointer<ui::TfrmFaktura> s = openScreen();
            opening.add(ms(t));
            if (s->datasets().qrFaktury->state() != db::Dataset::State::Insert)
                out << "the new invoice's header is not being edited" << Qt::endl;
            close(s);
        }
        report(QStringLiteral("open TfrmFaktura to the new header painted"), opening);

        QPointer<ui::TfrmFaktura> s = openScreen();
        s->pickBuyer();
        int stored = 0;
        for (int i = 0; i < 100; ++i) {
            answerPicker(s, lots.at(i).barcode);
            QElapsedTimer picked;
            picked.start();
            const bool chosen = s->pickGoods();
            picking.add(ms(picked));
            if (!chosen) {
                out << "no line from " << lots.at(i).barcode << Qt::endl;
                continue;
            }
            QWidget* quantity = s->lineControl(QStringLiteral("ROZCHOD"));
            QTest::keyClicks(quantity, QStringLiteral("1"));
            QTest::keyClick(quantity, Qt::Key_Return);
            QWidget* price = s->lineControl(QStringLiteral("CENA_ZBYTU"));
            if (auto* edit = qobject_cast<QLineEdit*>(price))
                edit->selectAll();
            QTest::keyClicks(price, QString::number(20 + i));
            QTest::keyClick(price, Qt::Key_Return);
            QTest::keyClick(s->lineControl(QStringLiteral("BONIFIKATA")), Qt::Key_Return);
            QWidget* opis = s->lineControl(QStringLiteral("OPIS_TOWARU"));
            const QString before = s->bruttoLabel()->text();
            QElapsedTimer t;
            t.start();
            QTest::keyClick(opis, Qt::Key_Return);
            s->repaint();
            const double took = ms(t);
            if (s->datasets().qrFakturyPoz->state() != db::Dataset::State::Browse ||
                s->bruttoLabel()->text() == before) {
                out << "line " << i + 1 << " was not stored" << Qt::endl;
                continue;
            }
            lineStore.add(took);
            ++stored;
            // The floor: what storing a line cannot do without, read in the same transaction: its
            // lot's balance and the invoice's lines.
            const int faPk = s->datasets().qrFaktury->value(QStringLiteral("FA_PK")).toInt();
            QElapsedTimer f;
            f.start();
            scalar(tr,
                   QStringLiteral("SELECT SUM(ILOSC) FROM NARZ_PARTIE_STAN WHERE NARZ_PK = :N AND "
                                  "WYDP_PK_ZAKUP = :L"),
                   {{QStringLiteral("N"), lots.at(i).narzPk}, {QStringLiteral("L"), lots.at(i).wydpPk}});
            timeSql(tr,
                    QStringLiteral("SELECT PO_PK, ROZCHOD, CENA_ZBYTU, BONIFIKATA, VAT_STAWKA, VAT_KOD FROM "
                                   "FA_PO WHERE FA_PK = :F ORDER BY PO_PK"),
                    {{QStringLiteral("F"), faPk}});
            floorLine.add(ms(f));
        }
        report(QStringLiteral("\"Narzędzie\", a scanned code, to the quantity"), picking);
        report(QStringLiteral("a line stored with the working totals"), lineStore, &floorLine);
        out << stored << " lines; totals " << s->nettoLabel()->text() << " / " << s->bruttoLabel()->text()
            << Qt::endl;

        const QString pdfPath = QDir(folder).filePath(QStringLiteral("ok.pdf"));
        s->setReportHandler(
            [pdfPath](std::shared_ptr<const print::RenderedReport> report) { report->writePdf(pdfPath); });
        QElapsedTimer t;
        t.start();
        s->ok();
        QApplication::processEvents();
        const double ok = ms(t);
        out << "OK on " << stored
            << " lines (save, commit, printout to PDF) to closed: " << QString::number(ok, 'f', 0) << " ms; "
            << (s.isNull() || !s->isVisible() ? "closed" : "still open") << ", PDF "
            << QFileInfo(pdfPath).size() / 1024 << " KiB" << Qt::endl;
        close(s);
    }
};

} // namespace

int main(int argc, char** argv)
{
    db::ensureFirebirdEnvironment();
    // The query alone and the statement need no windows: they start as the plain SQL does.
    const bool plain = argc > 2 && (qstrcmp(argv[2], "sql") == 0 || qstrcmp(argv[2], "register-query") == 0);
    const std::unique_ptr<QCoreApplication> app =
        plain ? std::make_unique<QCoreApplication>(argc, argv) : std::make_unique<QApplication>(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        out << "usage: invoices DATABASE register|register-query|sql [YEAR] [ROUNDS] | save|screen [ROUNDS]"
            << Qt::endl;
        return 2;
    }
    const QString what = args[2];
    db::ConnectionParams params;
    params.path = args[1];
    db::Attachment att = db::Attachment::connect(params);
    db::Transaction trMain(att);
    const int lastYear =
        scalar(trMain, QStringLiteral("SELECT MAX(ROK) FROM FA_FA WHERE FA_TYPDOK_PK = 1")).toInt();
    trMain.rollback();
    const bool registerMode = what.startsWith(u"register") || what == u"sql" || what == u"layout";
    const int year = registerMode && args.size() > 3 ? args[3].toInt() : lastYear;
    if (what == u"sql") {
        out << literalSql(yearFilter(year)) << ";" << Qt::endl;
        return 0;
    }
    if (what == u"layout") {
        // The register's printout of the year's first ROWS rows laid out with another template file
        // (to compare templates): invoices DATABASE layout TEMPLATE.html [ROWS [FROM_ROW]]; the PDF goes
        // to layout.pdf in the working directory.
        auto rows = inv::invoiceRegister(trMain, yearFilter(lastYear));
        if (args.size() > 4)
            rows = rows.mid(args.size() > 5 ? args[5].toInt() : 0, args[4].toInt());
        QElapsedTimer t;
        t.start();
        ReportData data =
            inv::registerPrintData(rows, yearFilter(lastYear), QStringLiteral("Wszystkie"),
                                   QStringLiteral("Wszyscy"), QStringLiteral("Wszystkie"), false);
        data.set(QStringLiteral("data_wydruku"), QDate::currentDate());
        print::RenderedReport report(print::ReportTemplate::load(args[3]), std::move(data), CompanyBlock{});
        out << rows.size() << " rows, " << report.pageCount() << " pages, laid out in "
            << QString::number(ms(t), 'f', 0) << " ms, peak " << peakMiB() << " MiB" << Qt::endl;
        report.writePdf(QStringLiteral("layout.pdf"));
        return 0;
    }
    if (what == u"register-query") {
        const auto rows = inv::invoiceRegister(trMain, yearFilter(year));
        out << rows.size() << " invoices" << Qt::endl;
        return 0;
    }

    bench::PrintedMessages messages(out);
    db::Session session(att, trMain, messages);
    QTemporaryDir dir;
    session.workingDirectory = dir.path();
    const QVariant oper = scalar(trMain, QStringLiteral("SELECT OPER_PK FROM OPER WHERE LOGIN = 'BENCH'"));
    if (oper.isValid() && !oper.isNull()) {
        session.oper.key = oper.toInt();
    } else if (!registerMode) {
        db::NewOperator op;
        op.login = QStringLiteral("BENCH");
        op.password = QStringLiteral("bench-faktury");
        op.nazwisko = QStringLiteral("Pomiar");
        session.oper.key = db::createAdministrator(trMain, op);
        trMain.commit();
    }
    session.oper.login = QStringLiteral("BENCH");
    db::loadCompanyAndParameters(session);
    session.parameters.insert(QStringLiteral("EWIDENCAJA_WARTOSCIOWA"), QStringLiteral("T"));

    Bench b{att, trMain, session, dir.path()};
    b.year = year;
    const int roundsArg = registerMode ? 4 : 3;
    if (args.size() > roundsArg)
        b.rounds = std::max(1, args[roundsArg].toInt());
    b.mag = scalar(trMain,
                   QStringLiteral("SELECT FIRST 1 MAG_PK FROM FA_FA WHERE ROK = :R GROUP BY MAG_PK ORDER BY "
                                  "COUNT(*) DESC"),
                   {{QStringLiteral("R"), lastYear}})
                .toInt();
    session.warehouseKey = b.mag;
    b.day =
        scalar(trMain, QStringLiteral("SELECT MAX(DATA_FAKTURY) FROM FA_FA WHERE MAG_PK = :M AND ROK = :R"),
               {{QStringLiteral("M"), b.mag}, {QStringLiteral("R"), lastYear}})
            .toDate();
    b.buyer =
        scalar(trMain, QStringLiteral("SELECT FIRST 1 KONT_PK FROM FA_FA WHERE KONT_PK IS NOT NULL")).toInt();
    b.payment = scalar(trMain, QStringLiteral("SELECT MIN(SPOSOB_ZAP_PK) FROM FA_SPOSOB_ZAP")).toInt();
    trMain.rollback();
    out << "warehouse " << b.mag << ", year " << year << ", day " << b.day.toString(Qt::ISODate) << Qt::endl;

    if (what == u"register")
        b.registerSteps();
    else if (what == u"save")
        b.save();
    else if (what == u"screen")
        b.screen();
    else {
        out << "unknown step " << what << Qt::endl;
        return 2;
    }
    return 0;
}

// The rental invoice editor on a generated crib: what the storekeeper waits for.
//
//   rental_invoices DATABASE open [ROUNDS]     per round a saved 50-line rental document (written by
//            the document services, not timed), then "Fakturuj": the invoice prepared from it
//            (openRentalInvoice) and the editor shown to its first paint; then its OK without a
//            printout (the report handler takes the laid-out invoice and shows nothing) to the screen
//            closed, and, for the next document, the save service and commit alone;
//   rental_invoices DATABASE browse-query      the invoice list opened as the screen opens it, then exit
//            (time the process beside isql-fb running the statement printed by `browse-sql`);
//   rental_invoices DATABASE browse [INVOICES] "Podgląd faktur wynajmu" with INVOICES (20 000) rental
//            invoices in the warehouse (written first when fewer): from the menu's call to the first
//            screenful of the invoice list painted; also the list's statement alone in this process.
//
// Both write into DATABASE: give them a COPY of a crib. Run with QT_QPA_PLATFORM=offscreen or under
// `xvfb-run -a`.

#include "benchtiming.h"
#include "core/app/messages.h"
#include "core/documents/documentkinds.h"
#include "db/app/operators.h"
#include "db/app/session.h"
#include "db/dataset/dataset.h"
#include "db/documents/documentlines.h"
#include "db/documents/documentnumbering.h"
#include "db/documents/documentsave.h"
#include "db/firebird/attachment.h"
#include "db/firebird/embeddedruntime.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/invoicing/invoicedatasets.h"
#include "db/invoicing/invoices.h"
#include "db/invoicing/rentalinvoices.h"
#include "ui/invoicing/tfrmfakturawynajem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTextStream>
#include <QTimer>

using namespace stelmar;
using namespace stelmar::bench;
namespace inv = stelmar::db::invoicing;

namespace {

QTextStream out(stdout);

QVariant value(db::Transaction& tr, const QString& sql)
{
    db::Statement st(tr, sql);
    st.execute();
    return st.next() ? st.value(0) : QVariant();
}

// Messages printed to stdout, each answered with its default (a question: "Tak").
class DefaultAnswers : public Messages
{
public:
    Answer show(Kind, const QString&, const QString& text, Buttons, Answer defaultAnswer) override
    {
        out << "message: " << text << Qt::endl;
        return defaultAnswer == Answer::Cancel ? Answer::Yes : defaultAnswer;
    }
};

struct Crib
{
    int party = 0;
    int priceList = 0;
    QList<int> tools; // records of warehouse 1 with stock, neither unique nor assembled
};

Crib prepare(db::Transaction& tr)
{
    Crib c;
    c.party = value(tr, "SELECT FIRST 1 KONT_PK FROM KONT ORDER BY KONT_PK").toInt();
    QVariant list = value(tr, "SELECT FIRST 1 NAJEM_CENY_PK FROM NAJEM_CENY ORDER BY NAJEM_CENY_PK");
    if (list.isNull()) {
        const int key = int(db::nextGeneratorValue(tr, "GEN_NAJEM_CENY_PK"));
        db::Statement st(
            tr, "INSERT INTO NAJEM_CENY (NAJEM_CENY_PK, NAZWA, STAWKA_VAT, KOD_STAWKI, STAWKA_VAT_PK) "
                "SELECT FIRST 1 :K, 'DOBOWY', STAWKA, KOD_STAWKI, STAWKI_VAT_PK FROM STAWKI_VAT WHERE "
                "KOD_STAWKI = 'A' ORDER BY STAWKI_VAT_PK");
        st.bind("K", key);
        st.execute();
        list = key;
    }
    c.priceList = list.toInt();
    db::Statement tools(
        tr, "SELECT FIRST 5000 NARZ_PK FROM NARZ WHERE MAG_PK = 1 AND STAN_AKT >= 10 AND "
            "COALESCE(UNIKATOWE, 'N') <> 'T' AND COALESCE(SKLADANE, 'N') <> 'T' ORDER BY NARZ_PK");
    tools.execute();
    while (tools.next())
        c.tools << tools.value(0).toInt();
    tr.commit();
    return c;
}

// A saved rental of `lines` tools (1 piece, 3 days at 12.50 on the price list), with its contract.
int rental(db::Transaction& tr, const Crib& c, int lines, int round)
{
    const auto* kind = documents::findDocumentKind(QStringLiteral("WYNAJEM"));
    db::documents::HeaderDraft h = db::documents::createHeader(tr, *kind, QVariant(), QDate::currentDate());
    h.kontPk = c.party;
    db::documents::insertHeader(tr, h, 1);
    db::Statement contract(
        tr, "INSERT INTO NAJEM_UMOWY (WYD_PK, KAUCJA, SPOSOB_ZAP_PK, TERMIN_ZAP) VALUES (:W, 0, "
            "1, CURRENT_DATE)");
    contract.bind("W", h.wydPk);
    contract.execute();
    db::Statement rent(
        tr, "UPDATE WYDP SET NAJEM_ILOSC = 3, NAJEM_CENA = 12.5, NAJEM_CENY_PK = :L WHERE WYDP_PK = :K");
    for (int i = 0; i < lines; ++i) {
        db::documents::NewLine l;
        l.wydPk = h.wydPk;
        l.narzPk = c.tools[(round * lines + i) % c.tools.size()];
        l.rozchod = Decimal::fromInt(1);
        rent.bind("L", c.priceList).bind("K", db::documents::insertLine(tr, l));
        rent.execute();
    }
    db::documents::SaveRequest r;
    r.kind = kind;
    r.wydPk = h.wydPk;
    r.newDocument = true;
    r.magPk = 1;
    r.workingYear = QDate::currentDate().year();
    db::documents::saveDocument(tr, r);
    tr.commit();
    return h.wydPk;
}

// Runs `act` on the rental invoice editor once it is shown (the caller's modal loop runs it).
void whenShown(const std::function<void(ui::TfrmFakturaWynajem*)>& act)
{
    auto* timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        auto* s = qobject_cast<ui::TfrmFakturaWynajem*>(QApplication::activeModalWidget());
        if (!s || !s->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(s);
    });
    timer->start();
}

} // namespace

int main(int argc, char** argv)
{
    db::ensureFirebirdEnvironment();
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 3) {
        out << "usage: rental_invoices DATABASE open [ROUNDS] | browse [INVOICES]" << Qt::endl;
        return 2;
    }
    db::ConnectionParams params;
    params.path = args[1];
    db::Attachment att = db::Attachment::connect(params);
    db::Transaction trMain(att);
    DefaultAnswers messages;
    db::Session session(att, trMain, messages);
    session.warehouseKey = 1;
    session.company = QVariantMap{{QStringLiteral("FIRMY_ID"), 1}};
    session.parameters.insert(QStringLiteral("WYDAJ_PONIZEJ_STANOW"), QStringLiteral("N"));
    if (args[2] == u"browse-query" || args[2] == u"browse-sql") {
        // The invoice list's statement: opened as the screen opens it (its first rows read), then
        // exit; or printed with its values for isql-fb.
        inv::InvoiceScreenContext ctx;
        ctx.rental = true;
        ctx.magPk = 1;
        QObject owner;
        const inv::InvoiceScreenDatasets ds = inv::createInvoiceScreenDatasets(trMain, ctx, &owner);
        if (args[2] == u"browse-sql") {
            QString sql = ds.qrFaktury->selectSql();
            sql.replace(QStringLiteral(":MAG_PK"), QStringLiteral("1"))
                .replace(QStringLiteral(":ONE"), QStringLiteral("0"));
            sql.replace(QStringLiteral(" FOR UPDATE"), QString());
            out << sql << ";" << Qt::endl;
            return 0;
        }
        ds.qrFaktury->open();
        out << ds.qrFaktury->rowCount() << " rows read" << Qt::endl;
        return 0;
    }
    // An administrator (every right, 16 among them): "Podgląd faktur wynajmu" needs it.
    const QVariant oper = value(trMain, QStringLiteral("SELECT OPER_PK FROM OPER WHERE LOGIN = 'BENCH'"));
    if (!oper.isNull() && oper.isValid()) {
        session.oper.key = oper.toInt();
    } else {
        db::NewOperator op;
        op.login = QStringLiteral("BENCH");
        op.password = QStringLiteral("bench-wynajem");
        op.nazwisko = QStringLiteral("Pomiar");
        session.oper.key = db::createAdministrator(trMain, op);
        trMain.commit();
    }
    const Crib crib = prepare(trMain);
    out << crib.tools.size() << " tools with stock, operator " << session.oper.key << Qt::endl;

    if (args[2] == u"open") {
        const int rounds = args.size() > 3 ? args[3].toInt() : 5;
        Figures opening, ok, save;
        for (int round = 0; round < rounds; ++round) {
            const int wyd = rental(trMain, crib, 50, 2 * round);
            QElapsedTimer t;
            t.start();
            double shownAt = 0;
            double okAt = 0;
            whenShown([&](ui::TfrmFakturaWynajem* s) {
                [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(s);
                QCoreApplication::processEvents();
                shownAt = ms(t);
                s->setReportHandler([](auto) {});
                QElapsedTimer k;
                k.start();
                s->ok();
                okAt = ms(k);
            });
            ui::TfrmFakturaWynajem::invoiceRentalDocument(session, wyd, false, nullptr);
            opening.add(shownAt);
            ok.add(okAt);
            // The save service and its commit alone, on the next document.
            const int next = rental(trMain, crib, 50, 2 * round + 1);
            inv::RentalInvoiceRequest rq;
            rq.wydPk = next;
            rq.magPk = 1;
            rq.today = QDate::currentDate();
            const int faPk = inv::openRentalInvoice(trMain, rq).faPk;
            inv::InvoiceSaveRequest srq;
            srq.mode = inv::InvoiceMode::Rental;
            srq.faPk = faPk;
            srq.magPk = 1;
            QElapsedTimer s;
            s.start();
            inv::saveInvoice(trMain, srq);
            trMain.commit();
            save.add(ms(s));
        }
        report(out, "open for a 50-line rental", opening.v);
        report(out, "OK (save, commit, layout)", ok.v);
        report(out, "save service and commit", save.v);
        return 0;
    }
    if (args[2] == u"browse") {
        const int wanted = args.size() > 3 ? args[3].toInt() : 20000;
        int have = value(trMain, "SELECT COUNT(*) FROM FA_FA WHERE MAG_PK = 1 AND NAJEM_UMOWY_PK IS NOT NULL")
                       .toInt();
        if (have < wanted) {
            // Rental invoices of one saved rental, numbered on after the series (not timed).
            const int wyd = rental(trMain, crib, 3, 0);
            const int contract =
                value(trMain, QString("SELECT NAJEM_UMOWY_PK FROM NAJEM_UMOWY WHERE WYD_PK = %1").arg(wyd))
                    .toInt();
            const int year = QDate::currentDate().year();
            int nr =
                value(
                    trMain,
                    QString("SELECT COALESCE(MAX(NR), 0) FROM FA_FA WHERE MAG_PK = 1 AND ROK = %1").arg(year))
                    .toInt();
            db::Statement ins(
                trMain, "INSERT INTO FA_FA (FA_TYPDOK_PK, NR, FAKTURA, ROK, FIRMY_ID, MAG_PK, KOREKTA, "
                        "DATA_FAKTURY, DATA_SPRZEDAZY, TERMIN, KONT_PK, SPOSOB_ZAP_PK, NAJEM_UMOWY_PK, "
                        "WYD_PK, ZAKSIEGOWANE, NETTO, VAT, BRUTTO) VALUES (1, :NR, :F, :ROK, 1, 1, 'N', "
                        "CURRENT_DATE, CURRENT_DATE, CURRENT_DATE, :K, 1, :U, :W, 'N', 100, 23, 123)");
            for (; have < wanted; ++have) {
                ++nr;
                ins.bind("NR", nr)
                    .bind("F", QString("%1/FV/%2").arg(nr).arg(year))
                    .bind("ROK", year)
                    .bind("K", crib.party)
                    .bind("U", contract)
                    .bind("W", wyd);
                ins.execute();
            }
            trMain.commit();
        }
        out << have << " rental invoices in warehouse 1" << Qt::endl;
        Figures shown;
        for (int round = 0; round < 5; ++round) {
            QElapsedTimer t;
            t.start();
            double at = 0;
            whenShown([&](ui::TfrmFakturaWynajem* s) {
                [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(s);
                QCoreApplication::processEvents();
                at = ms(t);
                s->done(0);
            });
            ui::TfrmFakturaWynajem::browseRentalInvoices(session, nullptr);
            trMain.rollback();
            shown.add(at);
        }
        report(out, "Podgląd faktur wynajmu", shown.v);
        return 0;
    }
    out << "unknown: " << args[2] << Qt::endl;
    return 2;
}

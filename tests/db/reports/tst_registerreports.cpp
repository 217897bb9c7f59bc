// The document register, the work orders and their reports, the worn-tool card report: their
// services on a crib filled through the document services.
#include "core/documents/documentkinds.h"
#include "db/documents/documentnumbering.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/reports/documentregister.h"
#include "db/reports/exchangecardreport.h"
#include "db/reports/workorders.h"
#include "support/invoicefixture.h"
#include "support/reportfixture.h"
#include "support/testdatabase.h"

#include <QTest>

using namespace stelmar;
using namespace stelmar::db::reports;
using test::ReportFixture;

namespace {

Decimal d(const char* text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

QVariant value(const ReportRecord& r, const char* name)
{
    return r.values.value(QString::fromLatin1(name));
}

QList<ReportRecord> list(const ReportData& data, const char* name)
{
    return data.lists.value(QString::fromLatin1(name));
}

QStringList column(const QList<ReportRecord>& rows, const char* name)
{
    QStringList out;
    for (const ReportRecord& r : rows)
        out << value(r, name).toString();
    return out;
}

int order(ReportFixture& f, const QString& number, const char* status = "A")
{
    const int key = int(db::nextGeneratorValue(f.transaction(), "GEN_ZLECENIE_PK"));
    db::Statement st(f.transaction(), "INSERT INTO ZLECENIE (ZLECENIE_PK, ZLECENIE, NAZWA, STATUS, FIRMY_ID) "
                                      "VALUES (:K, :Z, :N, :S, 1)");
    st.bind("K", key)
        .bind("Z", number)
        .bind("N", QStringLiteral("ZLECENIE ") + number)
        .bind("S", QString::fromLatin1(status));
    st.execute();
    return key;
}

void plan(ReportFixture& f, int zlecenie, int tool, const char* qty)
{
    db::Statement st(f.transaction(),
                     "INSERT INTO ZLECENIE_PLAN (ZLECENIE_PLAN, ZLECENIE_PK, NARZ_PK, ILOSC) VALUES "
                     "(NEXT VALUE FOR GEN_ZLECENIE_PLAN_PK, :Z, :N, :I)");
    st.bind("Z", zlecenie).bind("N", tool).bind("I", QVariant::fromValue(d(qty)));
    st.execute();
}

} // namespace

class TestRegisterReports : public QObject
{
    Q_OBJECT

private slots:
    // The register's cases: every document with a party and a kind in the two days; a document
    // without lines has no value and adds nothing; an incidental cost of 0 shows nothing and a
    // period of 0 shows no amount; the commission block only with the liquidation kind; a tool
    // finds its documents in every warehouse with all their lines, a kind or group narrows the lines.
    void documentRegister()
    {
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        f.warehouse(2, 2);
        const int wiertla = f.kind(QStringLiteral("WIERTŁA"));
        const int drill = f.card(QStringLiteral("WIERTŁO"), QStringLiteral("W-1"), wiertla);
        const int file = f.card(QStringLiteral("PILNIK"), QStringLiteral("P-1"));
        const int kowalski = f.person(QStringLiteral("KOWALSKI"));
        const int hala = f.place(QStringLiteral("HALA"));
        const int r1 = f.receive(drill, "10", "2.005", QDate(2024, 3, 1));
        f.receive(file, "10", "1", QDate(2024, 3, 1));
        const int issue = f.draft("WYDANIE", 1, kowalski, QDate(2024, 3, 5), hala);
        f.line(issue, drill, "0", "2", "2.005", f.lastLot - 1);
        f.line(issue, file, "0", "3", "1", f.lastLot);
        db::documents::numberDocument(db.transaction(), issue,
                                      *documents::findDocumentKind(QStringLiteral("WYDANIE")));
        const int empty = f.document("WYDANIE", 1, kowalski, QDate(2024, 3, 6), hala); // no lines
        const int liquidation = f.issue("LIKWIDACJA", kowalski, std::nullopt, file, "1", QDate(2024, 3, 7));
        f.setHeader(r1, QStringLiteral("KOSZT_UBOCZNY = 0"));
        f.magPk = 2;
        const int copy = f.card(QStringLiteral("WIERTŁO"), QStringLiteral("W-1"), wiertla);
        f.setCard(copy, QStringLiteral("NARZPRZ_PK = %1").arg(drill));
        const int r2 = f.receive(copy, "1", "4", QDate(2024, 3, 8));
        f.magPk = 1;
        f.document("WYDANIE", 1, kowalski, QDate(2024, 3, 9), hala); // outside the period

        RegisterSelection s;
        s.from = QDate(2024, 3, 1);
        s.to = QDate(2024, 3, 8);
        s.allWarehouses = true;
        ReportData data = documentRegisterData(db.transaction(), f.context(), s);
        QList<ReportRecord> docs = list(data, "dokumenty");
        QCOMPARE(docs.size(), 6);
        const auto row = [&](int wydPk) {
            for (const ReportRecord& r : docs)
                if (value(r, "WYD_PK").toInt() == wydPk)
                    return r;
            return ReportRecord();
        };
        QCOMPARE(value(row(r1), "WARTOSC").value<Decimal>(), d("20.05"));
        QVERIFY(value(row(empty), "WARTOSC").isNull());
        QVERIFY(value(row(r1), "KOSZT_UBOCZNY").isNull());
        QCOMPARE(value(row(issue), "WARTOSC").value<Decimal>(), d("7.01")); // 2 × 2.005 + 3, rounded once
        QCOMPARE(value(row(r2), "NUMER").toString(), QStringLiteral("PZ 1/2024/2"));
        QCOMPARE(data.values.value(QStringLiteral("razem")).value<Decimal>(),
                 d("20.05") + d("10") + d("7.01") + d("1") + d("4"));
        QVERIFY(data.values.value(QStringLiteral("razem_koszt")).isNull());
        QVERIFY(!data.values.value(QStringLiteral("komisja")).toBool());

        // The liquidation kind: the commission block; documents pointing at another row of the code
        // (upgraded databases repeat 'L') are listed too.
        db::Statement dup(db.transaction(),
                          "INSERT INTO RODZAJ_DOK (RODZAJ_DOK_PK, RODZAJ, CO, OPIS) VALUES (900, "
                          "'L', 'RwZ', 'Wydanie do zużycia')");
        dup.execute();
        const int oddLiquidation =
            f.issue("LIKWIDACJA", kowalski, std::nullopt, file, "1", QDate(2024, 3, 8));
        f.setHeader(oddLiquidation, QStringLiteral("RODZAJ_DOK_PK = 900"));
        s.documentKind = QStringLiteral("L");
        data = documentRegisterData(db.transaction(), f.context(), s);
        QCOMPARE(column(list(data, "dokumenty"), "WYD_PK"),
                 QStringList({QString::number(liquidation), QString::number(oddLiquidation)}));
        QVERIFY(data.values.value(QStringLiteral("komisja")).toBool());

        // A tool: its documents in every warehouse, with all their lines; a kind narrows the lines.
        s.documentKind = QVariant();
        s.narzPk = drill;
        s.detailed = true;
        data = documentRegisterData(db.transaction(), f.context(), s);
        docs = list(data, "dokumenty");
        QCOMPARE(column(docs, "WYD_PK"),
                 QStringList({QString::number(r1), QString::number(issue), QString::number(r2)}));
        QCOMPARE(column(list(docs[1], "pozycje"), "INDEKS"),
                 QStringList({QStringLiteral("P-1"), QStringLiteral("W-1")}));
        s.narzPk = QVariant();
        s.rodzajPk = wiertla;
        data = documentRegisterData(db.transaction(), f.context(), s);
        docs = list(data, "dokumenty");
        QCOMPARE(docs.size(), 3);
        QCOMPARE(column(list(docs[1], "pozycje"), "INDEKS"), QStringList({QStringLiteral("W-1")}));
        // The current warehouse only.
        s.rodzajPk = QVariant();
        s.allWarehouses = false;
        QCOMPARE(list(documentRegisterData(db.transaction(), f.context(), s), "dokumenty").size(), 6);
    }

    // "Zużycia": planned 5 and consumed 3 on one liquidation line gives 5 / 3; consumed but not
    // planned an empty plan; planned never consumed an empty consumption; a tool consumed twice
    // with 1 gives 2 (a UNION of equal rows would show 1); each order uses its own documents.
    void orderUsage()
    {
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        const int a = f.card(QStringLiteral("PŁYTKA"), QStringLiteral("A"));
        const int b = f.card(QStringLiteral("FREZ"), QStringLiteral("B"));
        const int c = f.card(QStringLiteral("NÓŻ"), QStringLiteral("C"));
        const int e = f.card(QStringLiteral("GWINTOWNIK"), QStringLiteral("E"));
        for (int t : {a, b, c, e})
            f.receive(t, "20", "1", QDate(2024, 1, 1));
        const int first = order(f, QStringLiteral("Z/1"));
        const int second = order(f, QStringLiteral("Z/2"));
        QVERIFY_THROWS_EXCEPTION(ReportRefused, orderUsageData(db.transaction(), first));
        plan(f, first, a, "5");
        plan(f, first, c, "2");
        const int kowalski = f.person(QStringLiteral("KOWALSKI"));
        const int l1 = f.issue("LIKWIDACJA", kowalski, std::nullopt, a, "3", QDate(2024, 2, 1));
        const int v1 = f.issue("ZUZYCIE", kowalski, std::nullopt, b, "1", QDate(2024, 2, 2));
        const int v2 = f.issue("ZUZYCIE", kowalski, std::nullopt, b, "1", QDate(2024, 2, 3));
        const int other = f.issue("ZUZYCIE", kowalski, std::nullopt, e, "4", QDate(2024, 2, 3));
        for (int w : {l1, v1, v2})
            f.setHeader(w, QStringLiteral("ZLECENIE_PK = %1").arg(first));
        f.setHeader(other, QStringLiteral("ZLECENIE_PK = %1").arg(second));
        // An issue for the order is no consumption.
        const int issued =
            f.issue("WYDANIE", kowalski, f.place(QStringLiteral("HALA")), c, "1", QDate(2024, 2, 4));
        f.setHeader(issued, QStringLiteral("ZLECENIE_PK = %1").arg(first));

        const ReportData data = orderUsageData(db.transaction(), first);
        const QList<ReportRecord> rows = list(data, "wiersze");
        QCOMPARE(column(rows, "INDEKS"),
                 QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
        QCOMPARE(value(rows[0], "IL_ZLEC").value<Decimal>(), d("5"));
        QCOMPARE(value(rows[0], "IL_WYD").value<Decimal>(), d("3"));
        QVERIFY(value(rows[1], "IL_ZLEC").isNull());
        QCOMPARE(value(rows[1], "IL_WYD").value<Decimal>(), d("2"));
        QCOMPARE(value(rows[2], "IL_ZLEC").value<Decimal>(), d("2"));
        QVERIFY(value(rows[2], "IL_WYD").isNull());
        QCOMPARE(data.values.value(QStringLiteral("nr_zlec")).toString(), QStringLiteral("Z/1"));
        const QList<ReportRecord> secondRows = list(orderUsageData(db.transaction(), second), "wiersze");
        QCOMPARE(column(secondRows, "INDEKS"), QStringList({QStringLiteral("E")}));
        QCOMPARE(list(orderUsageDataByNumber(db.transaction(), QStringLiteral("z/2")), "wiersze").size(), 1);
    }

    // "Powiel": a new active order with the same number, name and plan rows; deleting an order
    // takes its plan, one that documents name is refused.
    void duplicateAndDelete()
    {
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        const int source = order(f, QStringLiteral("Z/7"), "Z");
        for (const char* index : {"A", "B", "C"})
            plan(f, source, f.card(QStringLiteral("NARZ"), QString::fromLatin1(index)), "3");
        const int copy = duplicateOrder(db.transaction(), source);
        QVERIFY(copy != source);
        QCOMPARE(f.value(QStringLiteral("SELECT STATUS FROM ZLECENIE WHERE ZLECENIE_PK = %1").arg(copy))
                     .toString(),
                 QStringLiteral("A"));
        QCOMPARE(f.value(QStringLiteral("SELECT ZLECENIE FROM ZLECENIE WHERE ZLECENIE_PK = %1").arg(copy))
                     .toString(),
                 QStringLiteral("Z/7"));
        QCOMPARE(
            f.count(QStringLiteral("SELECT COUNT(*) FROM ZLECENIE_PLAN WHERE ZLECENIE_PK = %1").arg(copy)),
            3);

        QVERIFY(orderDeleteRefusal(db.transaction(), copy).isEmpty());
        db::Statement del(db.transaction(), "DELETE FROM ZLECENIE WHERE ZLECENIE_PK = :K");
        del.bind("K", copy);
        del.execute();
        QCOMPARE(
            f.count(QStringLiteral("SELECT COUNT(*) FROM ZLECENIE_PLAN WHERE ZLECENIE_PK = %1").arg(copy)),
            0);
        const int tool = f.card(QStringLiteral("NARZ"), QStringLiteral("D"));
        f.receive(tool, "2", "1", QDate(2024, 1, 1));
        const int used =
            f.issue("ZUZYCIE", f.person(QStringLiteral("NOWAK")), std::nullopt, tool, "1", QDate(2024, 1, 2));
        f.setHeader(used, QStringLiteral("ZLECENIE_PK = %1").arg(source));
        QVERIFY(orderDeleteRefusal(db.transaction(), source)
                    .startsWith(QStringLiteral("Nie można usunąć zlecenia")));
        // An order named by an invoice alone is kept too.
        const int invoiced = order(f, QStringLiteral("Z/8"), "A");
        test::InvoiceFixture fx(db.transaction());
        const int sold = fx.tool(1, "FREZ");
        const int lot = fx.stock(1, sold, "5");
        const auto fv = fx.sales(1, fx.buyer("NABYWCA"), QDate(2024, 1, 3), {{sold, "1", "10", "0", lot}});
        db::Statement name(db.transaction(), "UPDATE FA_FA SET ZLECENIE_PK = :Z WHERE FA_PK = :F");
        name.bind("Z", invoiced).bind("F", fv.faPk);
        name.execute();
        QVERIFY(orderDeleteRefusal(db.transaction(), invoiced)
                    .startsWith(QStringLiteral("Nie można usunąć zlecenia")));
    }

    // The cost summary: only orders with L or V lines in the period; two lines of one lot show its
    // price once with the summed quantity and value; "aktywne" takes every status but "Z" (the
    // schema's default "N" too); the sums add the printed rows.
    void orderCosts()
    {
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        const int tool = f.card(QStringLiteral("PŁYTKA"), QStringLiteral("A"));
        f.receive(tool, "20", "1.255", QDate(2024, 1, 1));
        const int kowalski = f.person(QStringLiteral("KOWALSKI"));
        const int active = order(f, QStringLiteral("Z/1"), "N");
        const int closed = order(f, QStringLiteral("Z/2"), "Z");
        const int outside = order(f, QStringLiteral("Z/3"), "A");
        for (const auto& [zlecenie, date] :
             {std::pair{active, QDate(2024, 3, 1)}, std::pair{active, QDate(2024, 3, 2)},
              std::pair{closed, QDate(2024, 3, 3)}, std::pair{outside, QDate(2024, 4, 3)}}) {
            const int w = f.issue("ZUZYCIE", kowalski, std::nullopt, tool, "1", date);
            f.setHeader(w, QStringLiteral("ZLECENIE_PK = %1").arg(zlecenie));
        }
        OrderCostSelection s;
        s.from = QDate(2024, 3, 1);
        s.to = QDate(2024, 3, 31);
        ReportData data = orderCostsData(db.transaction(), f.context(), s);
        QList<ReportRecord> orders = list(data, "zlecenia");
        QCOMPARE(column(orders, "ZLECENIE"), QStringList({QStringLiteral("Z/1"), QStringLiteral("Z/2")}));
        const QList<ReportRecord> lines = list(orders[0], "pozycje");
        QCOMPARE(lines.size(), 1);
        QCOMPARE(value(lines[0], "ILOSC").value<Decimal>(), d("2"));
        QCOMPARE(value(lines[0], "CENA").value<Decimal>(), d("1.26"));
        QCOMPARE(value(lines[0], "WARTOSC").value<Decimal>(), d("2.51"));
        QCOMPARE(value(orders[0], "suma").value<Decimal>(), d("2.51"));
        QCOMPARE(data.values.value(QStringLiteral("razem")).value<Decimal>(), d("2.51") + d("1.26"));
        s.status = 1;
        QCOMPARE(column(list(orderCostsData(db.transaction(), f.context(), s), "zlecenia"), "ZLECENIE"),
                 QStringList({QStringLiteral("Z/1")}));
        s.status = 2;
        QCOMPARE(column(list(orderCostsData(db.transaction(), f.context(), s), "zlecenia"), "ZLECENIE"),
                 QStringList({QStringLiteral("Z/2")}));
    }

    // Worn-tool cards: two cards of one person and tool are two rows card by card and one summed
    // row collectively; another warehouse's cards never appear; a card on "Data do:" counts; card by
    // card by date, then number (numbers restart each year).
    void exchangeCards()
    {
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        f.warehouse(2, 2);
        const int tool = f.card(QStringLiteral("NÓŻ TOKARSKI"), QStringLiteral("NT-1"));
        f.receive(tool, "10", "12.345", QDate(2023, 1, 1));
        const int lot = f.lastLot;
        const int kowalski = f.person(QStringLiteral("KOWALSKI"));
        const int nowak = f.person(QStringLiteral("NOWAK"));
        f.exchangeCard(kowalski, tool, lot, "1", QDate(2023, 12, 30), "N", QStringLiteral("K-9"));
        f.exchangeCard(kowalski, tool, lot, "2", QDate(2024, 1, 2), "N");
        f.exchangeCard(nowak, tool, lot, "1", QDate(2024, 1, 31), "P"); // on "Data do:"
        f.exchangeCard(nowak, tool, lot, "1", QDate(2024, 2, 1), "P");  // after it
        f.magPk = 2;
        const int there = f.card(QStringLiteral("NÓŻ TOKARSKI"), QStringLiteral("NT-1"));
        f.receive(there, "5", "1", QDate(2023, 1, 1));
        f.exchangeCard(kowalski, there, f.lastLot, "1", QDate(2024, 1, 5), "N");
        f.magPk = 1;

        ExchangeCardSelection s;
        s.from = QDate(2023, 12, 1);
        s.to = QDate(2024, 1, 31);
        ReportData data = exchangeCardReportData(db.transaction(), f.context(), s);
        QList<ReportRecord> rows = list(data, "wiersze");
        QCOMPARE(column(rows, "DOKUMENT"),
                 QStringList({QStringLiteral("Kz 1/2023"), QStringLiteral("Kz 1/2024"),
                              QStringLiteral("Kz 2/2024")}));
        QCOMPARE(value(rows[0], "NR_KARTY").toString(), QStringLiteral("K-9"));
        QCOMPARE(value(rows[1], "KWOTA").value<Decimal>(), d("24.69"));
        QCOMPARE(data.values.value(QStringLiteral("razem")).value<Decimal>(),
                 d("12.35") + d("24.69") + d("12.35"));
        QCOMPARE(data.values.value(QStringLiteral("rodzaj")).toString(), QStringLiteral("Wszystko"));
        QCOMPARE(data.values.value(QStringLiteral("magazyn")).toString(), QStringLiteral("MAGAZYN GŁÓWNY"));

        s.collective = true;
        data = exchangeCardReportData(db.transaction(), f.context(), s);
        rows = list(data, "wiersze");
        QCOMPARE(column(rows, "NAZWISKO"),
                 QStringList({QStringLiteral("KOWALSKI"), QStringLiteral("NOWAK")}));
        QCOMPARE(value(rows[0], "ILOSC").value<Decimal>(), d("3"));
        QCOMPARE(value(rows[0], "KWOTA").value<Decimal>(), d("37.04")); // 3 × 12.345, rounded once

        s.collective = false;
        s.damage = 3; // "Uszkodzenie z winy pracownika"
        rows = list(exchangeCardReportData(db.transaction(), f.context(), s), "wiersze");
        QCOMPARE(column(rows, "NAZWISKO"), QStringList({QStringLiteral("NOWAK")}));
    }
};

QTEST_GUILESS_MAIN(TestRegisterReports)
#include "tst_registerreports.moc"

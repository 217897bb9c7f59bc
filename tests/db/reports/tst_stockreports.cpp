#include "core/reportchart.h"
#include "db/firebird/statement.h"
#include "db/reports/stockreports.h"
#include "support/reportfixture.h"
#include "support/testdatabase.h"

#include <QTest>

using namespace stelmar;
using namespace stelmar::db::reports;
using test::ReportFixture;

namespace {

const QDate kDay(2024, 3, 31);

Decimal d(const char* text)
{
    return *Decimal::fromString(QString::fromLatin1(text));
}

QList<ReportRecord> rows(const ReportData& data)
{
    return data.lists.value(QStringLiteral("wiersze"));
}

QVariant value(const ReportRecord& r, const char* name)
{
    return r.values.value(QString::fromLatin1(name));
}

Decimal dec(const ReportRecord& r, const char* name)
{
    return value(r, name).value<Decimal>();
}

const ReportRecord* rowOf(const ReportData& data, const QString& index)
{
    static ReportRecord copy;
    for (const ReportRecord& r : rows(data))
        if (r.values.value(QStringLiteral("INDEKS")).toString() == index) {
            copy = r;
            return &copy;
        }
    return nullptr;
}

StockSelection selection(StockVariant variant, StockScope scope = StockScope::Magazyn)
{
    StockSelection s;
    s.variant = variant;
    s.scope = scope;
    s.day = kDay;
    s.fromDay = kDay;
    s.toDay = kDay;
    return s;
}

// The textbook tool: received 10 times, issued 3 times, returned once, all before the day; and a later
// receipt that the day leaves out.
struct TenThreeOne
{
    int tool = 0;
    int kowalski = 0;
    int nowak = 0;
    int hala = 0;
};

TenThreeOne tenThreeOne(ReportFixture& f)
{
    TenThreeOne t;
    t.tool = f.card(QStringLiteral("WIERTŁO"), QStringLiteral("W-1"));
    t.kowalski = f.person(QStringLiteral("KOWALSKI JAN"));
    t.nowak = f.person(QStringLiteral("NOWAK ANNA"));
    t.hala = f.place(QStringLiteral("HALA 1"));
    for (int i = 1; i <= 10; ++i)
        f.receive(t.tool, "1", "10", QDate(2024, 1, i));
    f.issue("WYDANIE", t.kowalski, t.hala, t.tool, "1", QDate(2024, 2, 1));
    f.issue("WYDANIE", t.kowalski, t.hala, t.tool, "1", QDate(2024, 2, 2));
    f.issue("WYDANIE", t.nowak, t.hala, t.tool, "1", QDate(2024, 2, 3));
    f.giveBack(t.kowalski, t.hala, t.tool, "1", QDate(2024, 2, 10));
    f.receive(t.tool, "5", "10", QDate(2024, 4, 2)); // after the day
    return t;
}

} // namespace

class TestStockReports : public QObject
{
    Q_OBJECT

private slots:
    // 10 received, 3 issued, 1 returned: "Magazyn" 8; "Magazyn + wypożyczone" shelf 8, issued 2,
    // "Razem" 10; "Tylko wypożyczone" 2, per holder in "info"; the receipt after the day counts nowhere.
    void partsTool()
    {
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        tenThreeOne(f);
        auto& tr = db.transaction();

        const ReportData stock = stockReportData(tr, f.context(), selection(StockVariant::Stany));
        QCOMPARE(rows(stock).size(), 1);
        QCOMPARE(dec(rows(stock)[0], "STAN"), d("8"));

        const ReportData owned =
            stockReportData(tr, f.context(), selection(StockVariant::Stany, StockScope::MagazynIWypozyczone));
        QCOMPARE(rows(owned).size(), 1);
        QCOMPARE(dec(rows(owned)[0], "MAGAZ"), d("8"));
        QCOMPARE(dec(rows(owned)[0], "WYPOZ"), d("2"));
        QCOMPARE(dec(rows(owned)[0], "STAN"), d("10"));
        QCOMPARE(owned.values.value(QStringLiteral("@szablon")).toString(),
                 QStringLiteral(":/print/templates/stany_wypozyczone.html"));

        const ReportData out =
            stockReportData(tr, f.context(), selection(StockVariant::Stany, StockScope::TylkoWypozyczone));
        QCOMPARE(rows(out).size(), 1);
        QCOMPARE(dec(rows(out)[0], "STAN"), d("2"));

        const ReportData info =
            stockReportData(tr, f.context(), selection(StockVariant::Info, StockScope::TylkoWypozyczone));
        QCOMPARE(rows(info).size(), 2); // one per holder
        QMap<QString, Decimal> byHolder;
        for (const ReportRecord& r : rows(info)) {
            byHolder.insert(value(r, "MIEJSCE_POBYTU").toString(), dec(r, "STAN"));
            QCOMPARE(value(r, "MIEJSCE").toString(), QStringLiteral("HALA 1"));
        }
        QCOMPARE(byHolder.value(QStringLiteral("KOWALSKI JAN")), d("1"));
        QCOMPARE(byHolder.value(QStringLiteral("NOWAK ANNA")), d("1"));
        QCOMPARE(info.values.value(QStringLiteral("liczba_pozycji")).toLongLong(), 2);

        // After the day's receipt the stock is 13: a later day counts it.
        StockSelection later = selection(StockVariant::Stany);
        later.day = QDate(2024, 5, 1);
        QCOMPARE(dec(rows(stockReportData(tr, f.context(), later))[0], "STAN"), d("13"));
    }

    // Liquidated and assembled cards are never listed; a card whose flags are NULL counts as "N"
    // (a plain <> 'T' silently drops it).
    void liquidatedAssembledAndNullFlags_data()
    {
        QTest::addColumn<QString>("assignments");
        QTest::addColumn<bool>("listed");
        QTest::newRow("liquidated") << "ZLIKWIDOWANE = 'T'" << false;
        QTest::newRow("assembled") << "SKLADANE = 'T'" << false;
        QTest::newRow("flags NULL") << "ZLIKWIDOWANE = NULL, SKLADANE = NULL" << true;
        QTest::newRow("flags N") << "ZLIKWIDOWANE = 'N', SKLADANE = 'N'" << true;
    }
    void liquidatedAssembledAndNullFlags()
    {
        QFETCH(QString, assignments);
        QFETCH(bool, listed);
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        const int tool = f.card(QStringLiteral("FREZ"), QStringLiteral("F-1"));
        f.receive(tool, "4", "10", QDate(2024, 1, 5));
        f.setCard(tool, assignments);
        for (StockVariant v : {StockVariant::Stany, StockVariant::Minimalne}) {
            StockSelection s = selection(v);
            f.setCard(tool, QStringLiteral("STAN_MINIM = 9"));
            QCOMPARE(rows(stockReportData(db.transaction(), f.context(), s)).size(), listed ? 1 : 0);
        }
    }

    // Purchase corrections and invoices are stock documents: corrected goods left the crib for good
    // and are never "lent" (the literal rule counts them as loans).
    void purchaseCorrectionIsNoLoan()
    {
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        const int tool = f.card(QStringLiteral("GWINTOWNIK"), QStringLiteral("G-1"));
        f.receive(tool, "10", "5", QDate(2024, 1, 5));
        f.issue("KOREKTA_ZAKUPU", 1, std::nullopt, tool, "3", QDate(2024, 1, 8));
        const ReportData owned = stockReportData(
            db.transaction(), f.context(), selection(StockVariant::Stany, StockScope::MagazynIWypozyczone));
        QCOMPARE(rows(owned).size(), 1);
        QCOMPARE(dec(rows(owned)[0], "STAN"), d("7"));
        QCOMPARE(dec(rows(owned)[0], "WYPOZ"), d("0"));
        const ReportData out = stockReportData(db.transaction(), f.context(),
                                               selection(StockVariant::Stany, StockScope::TylkoWypozyczone));
        QCOMPARE(rows(out).size(), 0);
    }

    // "minimalne": minimum 5, stock 3: need 2; to the maximum 10: 7. The test and the need take the
    // stock on the day (the stored stock may lag, the later movement is after the day), and a card
    // without lines has stock 0 and is listed.
    void minimum_data()
    {
        QTest::addColumn<bool>("toMaximum");
        QTest::addColumn<QString>("need");
        QTest::newRow("to the minimum") << false << "2";
        QTest::newRow("to the maximum") << true << "7";
    }
    void minimum()
    {
        QFETCH(bool, toMaximum);
        QFETCH(QString, need);
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        const int tool = f.card(QStringLiteral("ROZWIERTAK"), QStringLiteral("R-1"));
        f.setCard(tool, QStringLiteral("STAN_MINIM = 5, STAN_MAX = 10"));
        f.receive(tool, "3", "10", QDate(2024, 1, 5));
        f.receive(tool, "6", "10", QDate(2024, 4, 5));   // after the day
        f.setCard(tool, QStringLiteral("STAN_AKT = 1")); // a stored stock that lags
        const int empty = f.card(QStringLiteral("POGŁĘBIACZ"), QStringLiteral("P-1"));
        f.setCard(empty, QStringLiteral("STAN_MINIM = 4, STAN_MAX = 4"));
        const int enough = f.card(QStringLiteral("NÓŻ"), QStringLiteral("N-1"));
        f.setCard(enough, QStringLiteral("STAN_MINIM = 2, STAN_MAX = 2"));
        f.receive(enough, "2", "10", QDate(2024, 1, 6));
        StockSelection s = selection(StockVariant::Minimalne);
        s.fillToMaximum = toMaximum;
        const ReportData data = stockReportData(db.transaction(), f.context(), s);
        QCOMPARE(rows(data).size(), 2);
        QVERIFY(!rowOf(data, QStringLiteral("N-1")));
        QCOMPARE(dec(*rowOf(data, QStringLiteral("R-1")), "STAN"), d("3"));
        QCOMPARE(dec(*rowOf(data, QStringLiteral("R-1")), "POTRZEBA"), *Decimal::fromString(need));
        QCOMPARE(dec(*rowOf(data, QStringLiteral("P-1")), "STAN"), d("0"));
        QCOMPARE(dec(*rowOf(data, QStringLiteral("P-1")), "POTRZEBA"), d("4"));
    }

    // "iso" with "od dnia" equal to "do dnia": every tool due on or before that day; "Miejsce pobytu"
    // "MAGAZYN" for a tool nobody holds, else the holder whose issue is the latest of those still
    // holding it, with his department (the literal "max" of the contractors' names would name NOWAK,
    // who gave his back).
    void inspectionList()
    {
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        const int due = f.card(QStringLiteral("SUWMIARKA"), QStringLiteral("S-1"));
        const int shelf = f.card(QStringLiteral("MIKROMETR"), QStringLiteral("M-1"));
        const int later = f.card(QStringLiteral("KĄTOMIERZ"), QStringLiteral("K-1"));
        for (int tool : {due, shelf, later})
            f.receive(tool, "3", "10", QDate(2024, 1, 2));
        f.setCard(due, QStringLiteral("TERMIN_KONTR = '2024-03-15'"));
        f.setCard(shelf, QStringLiteral("TERMIN_KONTR = '2024-03-31'"));
        f.setCard(later, QStringLiteral("TERMIN_KONTR = '2024-04-01'"));
        const int kowalski = f.person(QStringLiteral("KOWALSKI JAN"));
        const int nowak = f.person(QStringLiteral("NOWAK ANNA"));
        const int hala = f.place(QStringLiteral("HALA 1"));
        db::Statement dept(db.transaction(),
                           "INSERT INTO WYDZIAL (WYDZIAL_PK, KOD, NAZWA) VALUES (77, 'W7', 'NARZĘDZIOWNIA')");
        dept.execute();
        db::Statement link(db.transaction(), "UPDATE KONT SET WYDZIAL_PK = 77 WHERE KONT_PK = :K");
        link.bind("K", kowalski);
        link.execute();
        f.issue("WYDANIE", kowalski, hala, due, "1", QDate(2024, 2, 1));
        f.issue("WYDANIE", nowak, hala, due, "1", QDate(2024, 2, 5));
        f.giveBack(nowak, hala, due, "1", QDate(2024, 2, 10));
        StockSelection s = selection(StockVariant::Iso);
        s.sort = 1; // "Narzędzia"
        const ReportData data = stockReportData(db.transaction(), f.context(), s);
        QCOMPARE(rows(data).size(), 2);
        QCOMPARE(value(*rowOf(data, QStringLiteral("S-1")), "MIEJSCE_POBYTU").toString(),
                 QStringLiteral("KOWALSKI JAN (W7 NARZĘDZIOWNIA)"));
        QCOMPARE(value(*rowOf(data, QStringLiteral("M-1")), "MIEJSCE_POBYTU").toString(),
                 QStringLiteral("MAGAZYN"));
        QVERIFY(!rowOf(data, QStringLiteral("K-1")));
        // Its export never carries a "price" (the old list averaged lot keys).
        const ExportTable table = stockExportTable(data, s);
        QVERIFY(!table.titles.contains(QStringLiteral("Cena")));
        QVERIFY(table.titles.contains(QStringLiteral("Miejsce pobytu")));
    }

    // "harmonogram" for 2008: the tools due in 2008 with their month marked.
    void schedule()
    {
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        const int march = f.card(QStringLiteral("SPRAWDZIAN"), QStringLiteral("SP-1"));
        const int other = f.card(QStringLiteral("WZORZEC"), QStringLiteral("WZ-1"));
        for (int tool : {march, other})
            f.receive(tool, "1", "10", QDate(2007, 12, 2));
        f.setCard(march, QStringLiteral("TERMIN_KONTR = '2008-03-15'"));
        f.setCard(other, QStringLiteral("TERMIN_KONTR = '2009-01-15'"));
        StockSelection s = selection(StockVariant::Harmonogram);
        s.fromDay = QDate(2008, 7, 1);
        s.sort = 1;
        const ReportData data = stockReportData(db.transaction(), f.context(), s);
        QCOMPARE(rows(data).size(), 1);
        const ReportRecord r = rows(data)[0];
        QCOMPARE(value(r, "INDEKS").toString(), QStringLiteral("SP-1"));
        for (int m = 1; m <= 12; ++m)
            QCOMPARE(value(r, qPrintable(QStringLiteral("M%1").arg(m))).toString(),
                     m == 3 ? QStringLiteral(" X") : QString());
        QCOMPARE(data.values.value(QStringLiteral("rok")).toLongLong(), 2008);
    }

    // With the day not before the latest document the stock comes from the kept lot balances: the
    // same rows as the lines give.
    void balancesGiveTheLinesRows_data()
    {
        QTest::addColumn<bool>("prices");
        QTest::addColumn<bool>("allWarehouses");
        QTest::newRow("per card") << false << false;
        QTest::newRow("per lot") << true << false;
        QTest::newRow("all warehouses") << false << true;
    }
    void balancesGiveTheLinesRows()
    {
        QFETCH(bool, prices);
        QFETCH(bool, allWarehouses);
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        tenThreeOne(f);
        const int b = f.card(QStringLiteral("GRATOWNIK"), QStringLiteral("GR-1"));
        f.receive(b, "4", "2.5", QDate(2024, 1, 3));
        f.receive(b, "6", "3", QDate(2024, 1, 4));
        const int k = f.person(QStringLiteral("ZIELIŃSKI"));
        f.issue("WYDANIE", k, f.place(QStringLiteral("HALA 2")), b, "5", QDate(2024, 2, 1));
        f.issue("LIKWIDACJA", 1, std::nullopt, b, "1", QDate(2024, 2, 2));
        StockSelection s = selection(StockVariant::Stany);
        s.day = QDate(2024, 6, 30);
        s.prices = prices;
        s.allWarehouses = allWarehouses;
        const ReportData fromBalances = stockReportData(db.transaction(), f.context(), s);
        QVERIFY(fromBalances.values.value(QStringLiteral("@ze_stanow_partii")).toBool());
        s.allowBalances = false;
        const ReportData fromLines = stockReportData(db.transaction(), f.context(), s);
        QVERIFY(!fromLines.values.value(QStringLiteral("@ze_stanow_partii")).toBool());
        QCOMPARE(rows(fromBalances).size(), prices ? 10 : 2); // W-1: nine lots with stock, GR-1 one
        QCOMPARE(rows(fromBalances).size(), rows(fromLines).size());
        for (int i = 0; i < rows(fromLines).size(); ++i)
            for (const char* column : {"INDEKS", "STAN", "CENA", "WARTOSC"})
                QCOMPARE(value(rows(fromBalances)[i], column), value(rows(fromLines)[i], column));
        QCOMPARE(fromBalances.values.value(QStringLiteral("razem")),
                 fromLines.values.value(QStringLiteral("razem")));
    }

    // A row's value is its exact amount rounded to grosze once; the total adds the printed rows.
    void valuesAddUp()
    {
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        const int tool = f.card(QStringLiteral("PŁYTKA"), QStringLiteral("PL-1"));
        for (int i = 1; i <= 3; ++i)
            f.receive(tool, "1", "0.3333", QDate(2024, 1, i));
        StockSelection s = selection(StockVariant::Stany);
        s.prices = true;
        const ReportData data = stockReportData(db.transaction(), f.context(), s);
        QCOMPARE(rows(data).size(), 3);
        for (const ReportRecord& r : rows(data))
            QCOMPARE(dec(r, "WARTOSC"), d("0.33"));
        QCOMPARE(data.values.value(QStringLiteral("razem")).value<Decimal>(), d("0.99"));
    }

    // The chart: stock value by tool group, the 15 largest and "Pozostałe"; its sum is the value of
    // the rows (lot stock × lot price).
    void valueChartByGroup()
    {
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        for (int g = 1; g <= 17; ++g) {
            const int group = f.group(QStringLiteral("GRUPA %1").arg(g, 2, 10, QLatin1Char('0')));
            const int tool = f.card(QStringLiteral("NARZĘDZIE %1").arg(g), QStringLiteral("N-%1").arg(g),
                                    std::nullopt, group);
            f.receive(tool, "1", qPrintable(QString::number(g * 10)), QDate(2024, 1, 1));
            f.receive(tool, "2", "1.005", QDate(2024, 1, 2));
        }
        StockSelection s = selection(StockVariant::Stany);
        s.prices = true;
        const ReportData data = stockReportData(db.transaction(), f.context(), s);
        const std::optional<ReportChart> chart = reportChart(data);
        QVERIFY(chart);
        QCOMPARE(chart->categories.size(), 16);
        QCOMPARE(chart->categories.first(), QStringLiteral("GRUPA 17"));
        QCOMPARE(chart->categories.last(), QStringLiteral("Pozostałe"));
        QCOMPARE(chart->series.first().values.last(), d("10") + d("2.01") + d("20") + d("2.01"));
        QCOMPARE(chart->total(0), data.values.value(QStringLiteral("razem")).value<Decimal>());
        // Without printed prices the chart still values the stock by lot.
        s.prices = false;
        const ReportData plain = stockReportData(db.transaction(), f.context(), s);
        QCOMPARE(rows(plain).size(), 17);
        QCOMPARE(reportChart(plain)->total(0), chart->total(0));
    }

    // The index prefix is a prefix matched literally: an apostrophe, % and _ are characters.
    void indexPrefixLiteral_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("indexes");
        QTest::newRow("apostrophe") << "O'" << QStringList{QStringLiteral("O'BRIEN-1")};
        QTest::newRow("percent") << "50%" << QStringList{QStringLiteral("50%-A")};
        QTest::newRow("underscore") << "A_" << QStringList{QStringLiteral("A_1")};
        QTest::newRow("prefix, not a substring") << "B" << QStringList{QStringLiteral("B-A")};
    }
    void indexPrefixLiteral()
    {
        QFETCH(QString, prefix);
        QFETCH(QStringList, indexes);
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        for (const char* index : {"O'BRIEN-1", "OXBRIEN", "50%-A", "50X-A", "A_1", "AB1", "B-A", "AB-B"}) {
            const int tool = f.card(QStringLiteral("NARZĘDZIE"), QString::fromUtf8(index));
            f.receive(tool, "1", "1", QDate(2024, 1, 1));
        }
        StockSelection s = selection(StockVariant::Stany);
        s.indexPrefix = prefix;
        QStringList found;
        for (const ReportRecord& r : rows(stockReportData(db.transaction(), f.context(), s)))
            found << value(r, "INDEKS").toString();
        QCOMPARE(found, indexes);
    }

    // "wg_celów": the rows in groups by the purpose of their loans.
    void byPurpose()
    {
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        const int a = f.card(QStringLiteral("A-NARZ"), QStringLiteral("A"));
        const int b = f.card(QStringLiteral("B-NARZ"), QStringLiteral("B"));
        f.receive(a, "5", "1", QDate(2024, 1, 1));
        f.receive(b, "5", "1", QDate(2024, 1, 1));
        const int kowalski = f.person(QStringLiteral("KOWALSKI"));
        const int hala = f.place(QStringLiteral("HALA"));
        const int wa = f.issue("WYDANIE", kowalski, hala, a, "1", QDate(2024, 2, 1));
        const int wb = f.issue("WYDANIE", kowalski, hala, b, "1", QDate(2024, 2, 1));
        // The receipts carry no purpose; each card takes the smallest of its lines'.
        db::Statement st(db.transaction(), "UPDATE WYD SET CEL = NULL WHERE RODZAJ = 'P'");
        st.execute();
        f.setHeader(wa, QStringLiteral("CEL = 'NAPRAWA'"));
        f.setHeader(wb, QStringLiteral("CEL = 'MONTAŻ'"));
        const ReportData data =
            stockReportData(db.transaction(), f.context(), selection(StockVariant::WgCelow));
        const QList<ReportRecord> groups = data.lists.value(QStringLiteral("cele"));
        QCOMPARE(groups.size(), 2);
        QCOMPARE(value(groups[0], "CEL").toString(), QStringLiteral("MONTAŻ"));
        QCOMPARE(value(groups[1], "CEL").toString(), QStringLiteral("NAPRAWA"));
        QCOMPARE(value(groups[0].lists.value(QStringLiteral("wiersze"))[0], "INDEKS").toString(),
                 QStringLiteral("B"));
        QCOMPARE(value(groups[1].lists.value(QStringLiteral("wiersze"))[0], "MIEJSCE_POBYTU").toString(),
                 QStringLiteral("KOWALSKI"));
    }
};

QTEST_GUILESS_MAIN(TestStockReports)
#include "tst_stockreports.moc"

#include "core/reportchart.h"
#include "db/firebird/statement.h"
#include "db/reports/turnoverreports.h"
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

QList<ReportRecord> rows(const ReportData& data)
{
    return data.lists.value(QStringLiteral("wiersze"));
}

QVariant value(const ReportRecord& r, const char* name)
{
    return r.values.value(QString::fromLatin1(name));
}

QStringList column(const ReportData& data, const char* name)
{
    QStringList out;
    for (const ReportRecord& r : rows(data))
        out << value(r, name).toString();
    return out;
}

} // namespace

class TestTurnoverReports : public QObject
{
    Q_OBJECT

private slots:
    // A document dated on the period's first or last day counts, one outside or without a party
    // never; the same tool in two warehouses gives two rows; values at purchase prices are each
    // rounded once and "Razem" adds the rows; the chart's months add up to the same.
    void turnover()
    {
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        f.warehouse(2, 2);
        const int tool = f.card(QStringLiteral("WIERTŁO"), QStringLiteral("W-1"));
        const int kowalski = f.person(QStringLiteral("KOWALSKI"));
        const int hala = f.place(QStringLiteral("HALA"));
        f.receive(tool, "10", "1.005", QDate(2024, 2, 28));
        f.issue("WYDANIE", kowalski, hala, tool, "2", QDate(2024, 3, 1));    // first day
        f.issue("WYDANIE", kowalski, hala, tool, "1.5", QDate(2024, 4, 30)); // last day
        f.issue("WYDANIE", kowalski, hala, tool, "1", QDate(2024, 5, 1));    // after
        const int noParty = f.issue("WYDANIE", kowalski, hala, tool, "1", QDate(2024, 3, 10));
        f.setHeader(noParty, QStringLiteral("KONT_PK = NULL"));
        f.magPk = 2;
        const int copy = f.card(QStringLiteral("WIERTŁO"), QStringLiteral("W-1"));
        f.setCard(copy, QStringLiteral("NARZPRZ_PK = %1").arg(tool));
        f.receive(copy, "4", "2", QDate(2024, 3, 5));
        f.issue("WYDANIE", kowalski, hala, copy, "1", QDate(2024, 3, 6));
        f.magPk = 1;

        TurnoverSelection s;
        s.from = QDate(2024, 3, 1);
        s.to = QDate(2024, 4, 30);
        s.allWarehouses = true;
        const ReportData data = turnoverData(db.transaction(), f.context(), s);
        QCOMPARE(rows(data).size(), 2);
        QCOMPARE(column(data, "MAG"), QStringList({QStringLiteral("1"), QStringLiteral("2")}));
        const ReportRecord main = rows(data)[0];
        QCOMPARE(value(main, "ROZCHOD").value<Decimal>(), d("3.5"));
        QVERIFY(value(main, "PRZYCHOD").isNull());                            // 0 prints empty
        QCOMPARE(value(main, "WARTOSC_ROZCHOD").value<Decimal>(), d("3.52")); // 3.5175 rounded once
        QCOMPARE(value(rows(data)[1], "PRZYCHOD").value<Decimal>(), d("4"));
        QCOMPARE(data.values.value(QStringLiteral("razem_rozchod")).value<Decimal>(), d("4.5"));
        const std::optional<ReportChart> chart = reportChart(data);
        QVERIFY(chart);
        QCOMPARE(chart->categories, QStringList({QStringLiteral("2024.03"), QStringLiteral("2024.04")}));
        QCOMPARE(chart->total(0), d("4.5"));
        QCOMPARE(chart->total(1), d("4"));
        QCOMPARE(chart->series[0].values, QList<Decimal>({d("3"), d("1.5")}));

        // Only the current warehouse without "Obejmuj wszystkie magazyny".
        s.allWarehouses = false;
        QCOMPARE(rows(turnoverData(db.transaction(), f.context(), s)).size(), 1);
        // The party list offers only parties that have documents.
        const int idle = f.person(QStringLiteral("BEZCZYNNY"));
        bool listed = false;
        for (const PickItem& item : documentPartyItems(db.transaction()))
            listed = listed || item.key == QVariant(idle);
        QVERIFY(!listed);
        // One item per document code: upgraded databases repeat the rows of L and R.
        db::Statement dup(db.transaction(),
                          "INSERT INTO RODZAJ_DOK (RODZAJ_DOK_PK, RODZAJ, CO, OPIS) VALUES (900, "
                          "'L', 'RwZ', 'Wydanie do zużycia')");
        dup.execute();
        int liquidations = 0;
        for (const PickItem& item : documentKindItems(db.transaction()))
            liquidations += item.key == QVariant(QStringLiteral("L")) ? 1 : 0;
        QCOMPARE(liquidations, 1);
    }

    // Return deadlines, the documented cases and what the literal "latest date differs from latest
    // deadline" would get wrong: a loan partly returned after its deadline stays listed (the return's
    // TERMIN is its date, as the editor sets it).
    void returnDeadlines()
    {
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        const int kowalski = f.person(QStringLiteral("KOWALSKI"));
        const int nowak = f.person(QStringLiteral("NOWAK"));
        const int nameless = f.person(QString());
        const int hala = f.place(QStringLiteral("HALA 1"));
        const auto tool = [&](const char* index) {
            const int t =
                f.card(QStringLiteral("NARZĘDZIE %1").arg(QLatin1String(index)), QString::fromLatin1(index));
            f.receive(t, "10", "1", QDate(2024, 1, 1));
            return t;
        };
        const QDate day(2024, 3, 31);
        f.issue("WYDANIE", kowalski, hala, tool("A-NO-DEADLINE"), "1", QDate(2024, 3, 1)); // TERMIN = DATA
        f.issue("WYDANIE", kowalski, hala, tool("B-DUE-TODAY"), "1", QDate(2024, 3, 1), day);
        const int returned = tool("C-RETURNED");
        f.issue("WYDANIE", kowalski, hala, returned, "1", QDate(2024, 3, 1), QDate(2024, 3, 10));
        f.giveBack(kowalski, hala, returned, "1", QDate(2024, 3, 5));
        f.issue("WYDANIE", kowalski, std::nullopt, tool("D-NO-PLACE"), "1", QDate(2024, 3, 1),
                QDate(2024, 3, 10));
        f.issue("WYDANIE", nameless, hala, tool("E-NAMELESS"), "2.5", QDate(2024, 3, 1), QDate(2024, 3, 20));
        const int partly = tool("F-PARTLY");
        f.issue("WYDANIE", nowak, hala, partly, "2", QDate(2024, 3, 1), QDate(2024, 3, 10));
        f.giveBack(nowak, hala, partly, "1", QDate(2024, 3, 15));
        f.issue("WYDANIE", kowalski, hala, tool("G-LATER"), "1", QDate(2024, 3, 1), QDate(2024, 4, 1));
        // A newer loan of the same tool without a deadline: the quantity out is the old loan's.
        const int twice = tool("H-TWICE");
        f.issue("WYDANIE", kowalski, hala, twice, "1", QDate(2024, 3, 1), QDate(2024, 3, 12));
        f.issue("WYDANIE", kowalski, hala, twice, "1", QDate(2024, 3, 20));
        f.giveBack(kowalski, hala, twice, "1", QDate(2024, 3, 25));

        DeadlineSelection s;
        s.day = day;
        s.sort = 1; // "Narzędzia"
        const ReportData data = returnDeadlinesData(db.transaction(), f.context(), s);
        QCOMPARE(column(data, "INDEKS"),
                 QStringList({QStringLiteral("B-DUE-TODAY"), QStringLiteral("E-NAMELESS"),
                              QStringLiteral("F-PARTLY")}));
        QCOMPARE(data.values.value(QStringLiteral("liczba_pozycji")).toLongLong(), 3);
        const ReportRecord nameRow = rows(data)[1];
        QCOMPARE(value(nameRow, "MIEJSCE_POBYTU").toString(), QStringLiteral("magazyn"));
        QCOMPARE(value(nameRow, "STAN_U_PRACOWNIKA").value<Decimal>(), d("2.5"));
        QCOMPARE(value(rows(data)[2], "STAN_U_PRACOWNIKA").value<Decimal>(), d("1"));
        QCOMPARE(value(rows(data)[2], "TERMIN").toDate(), QDate(2024, 3, 10));
        QCOMPARE(data.values.value(QStringLiteral("magazyn")).toString(),
                 QStringLiteral("Wszystkie magazyny"));
        // The loan returned after its old twin keeps H out of the list: the oldest loan went back,
        // the one still out has no deadline.
        QVERIFY(!column(data, "INDEKS").contains(QStringLiteral("H-TWICE")));
    }

    // Overdue unique tools: the same rule per tool record over issues, returns and rentals; the
    // days after the deadline are whole days from it to the chosen day.
    void overdue()
    {
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        const int kowalski = f.person(QStringLiteral("KOWALSKI"));
        const int hala = f.place(QStringLiteral("HALA 1"));
        const auto tool = [&](const char* index, bool unique = true) {
            const int t = f.card(QStringLiteral("SUWMIARKA %1").arg(QLatin1String(index)),
                                 QString::fromLatin1(index), std::nullopt, std::nullopt, unique);
            f.receive(t, "1", "100", QDate(2024, 1, 1));
            return t;
        };
        const QDate day(2024, 3, 31);
        f.issue("WYDANIE", kowalski, hala, tool("A-OVERDUE"), "1", QDate(2024, 3, 1), QDate(2024, 3, 21));
        f.issue("WYDANIE", kowalski, hala, tool("B-NO-DEADLINE"), "1", QDate(2024, 3, 1));
        const int back = tool("C-BACK");
        f.issue("WYDANIE", kowalski, hala, back, "1", QDate(2024, 3, 1), QDate(2024, 3, 5));
        f.giveBack(kowalski, hala, back, "1", QDate(2024, 3, 6));
        f.issue("WYDANIE", kowalski, hala, tool("D-LATER"), "1", QDate(2024, 3, 1), QDate(2024, 4, 2));
        f.issue("WYDANIE", kowalski, hala, tool("E-COMMON", false), "1", QDate(2024, 3, 1),
                QDate(2024, 3, 2));
        // Lent again after its return: the old deadline is no longer anybody's (the literal rule
        // takes any past deadline).
        const int again = tool("F-AGAIN");
        f.issue("WYDANIE", kowalski, hala, again, "1", QDate(2024, 1, 10), QDate(2024, 1, 20));
        f.giveBack(kowalski, hala, again, "1", QDate(2024, 1, 25));
        f.issue("WYDANIE", kowalski, hala, again, "1", QDate(2024, 3, 20), QDate(2024, 4, 20));
        // An overdue rental (the literal rule leaves rentals out).
        f.issue("WYNAJEM", kowalski, hala, tool("G-RENTAL"), "1", QDate(2024, 3, 1), QDate(2024, 3, 30));
        OverdueSelection s;
        s.day = day;
        const ReportData data = overdueToolsData(db.transaction(), f.context(), s);
        QCOMPARE(column(data, "INDEKS"),
                 QStringList({QStringLiteral("A-OVERDUE"), QStringLiteral("G-RENTAL")}));
        QCOMPARE(value(rows(data)[0], "LICZBA_DNI").toLongLong(), 10);
        QCOMPARE(value(rows(data)[0], "DATA").toDate(), QDate(2024, 3, 1));
        QCOMPARE(value(rows(data)[1], "LICZBA_DNI").toLongLong(), 1);
        // The deadline itself is not yet past on its day.
        s.day = QDate(2024, 3, 21);
        QCOMPARE(column(overdueToolsData(db.transaction(), f.context(), s), "INDEKS"), QStringList());
    }

    // Usage: the days or cycles of return lines, summed; a line without them or with 0 is ignored,
    // a tool with none is not listed; by name, then index.
    void usage()
    {
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        const int kowalski = f.person(QStringLiteral("KOWALSKI"));
        const int hala = f.place(QStringLiteral("HALA 1"));
        const auto cycle = [&](int tool, const QDate& out, const QDate& in, const char* days) {
            f.issue("WYDANIE", kowalski, hala, tool, "1", out);
            const int ret = f.giveBack(kowalski, hala, tool, "1", in);
            db::Statement st(f.transaction(),
                             QStringLiteral("UPDATE WYDP SET LICZBA_DNI = %1 WHERE WYD_PK = %2")
                                 .arg(QString::fromLatin1(days))
                                 .arg(ret));
            st.execute();
        };
        const int a =
            f.card(QStringLiteral("MIKROMETR"), QStringLiteral("M-2"), std::nullopt, std::nullopt, true);
        const int b =
            f.card(QStringLiteral("MIKROMETR"), QStringLiteral("M-1"), std::nullopt, std::nullopt, true);
        const int c =
            f.card(QStringLiteral("CZUJNIK"), QStringLiteral("C-1"), std::nullopt, std::nullopt, true);
        for (int t : {a, b, c})
            f.receive(t, "1", "50", QDate(2024, 1, 1));
        cycle(a, QDate(2024, 2, 1), QDate(2024, 2, 11), "10");
        cycle(a, QDate(2024, 3, 1), QDate(2024, 3, 6), "5");
        cycle(b, QDate(2024, 2, 1), QDate(2024, 2, 3), "2");
        cycle(c, QDate(2024, 2, 1), QDate(2024, 2, 3), "0");
        const ReportData data = toolUsageData(db.transaction(), f.context(), UsageSelection{});
        QCOMPARE(column(data, "INDEKS"), QStringList({QStringLiteral("M-1"), QStringLiteral("M-2")}));
        QCOMPARE(column(data, "LICZBA_DNI"), QStringList({QStringLiteral("2"), QStringLiteral("15")}));
    }

    // An index prefix with a quote, % or _ narrows the rows as text and breaks nothing.
    void prefixLiteral_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("rows");
        QTest::newRow("quote") << "O'B" << 1;
        QTest::newRow("percent") << "5%" << 1;
        QTest::newRow("underscore") << "A_" << 1;
        QTest::newRow("no match") << "'; DROP TABLE WYD; --" << 0;
    }
    void prefixLiteral()
    {
        QFETCH(QString, prefix);
        QFETCH(int, rows);
        test::TestDatabase db;
        ReportFixture f(db.transaction());
        const int kowalski = f.person(QStringLiteral("KOWALSKI"));
        const int hala = f.place(QStringLiteral("HALA 1"));
        for (const char* index : {"O'BRIEN", "OXBRIEN", "5%", "5X", "A_1", "AB1"}) {
            const int t = f.card(QStringLiteral("NARZĘDZIE"), QString::fromLatin1(index), std::nullopt,
                                 std::nullopt, true);
            f.receive(t, "2", "1", QDate(2024, 1, 1));
            f.issue("WYDANIE", kowalski, hala, t, "1", QDate(2024, 3, 1), QDate(2024, 3, 5));
        }
        TurnoverSelection t;
        t.from = QDate(2024, 1, 1);
        t.to = QDate(2024, 12, 31);
        t.indexPrefix = prefix;
        QCOMPARE(::rows(turnoverData(db.transaction(), f.context(), t)).size(), rows);
        DeadlineSelection dl;
        dl.day = QDate(2024, 3, 31);
        dl.indexPrefix = prefix;
        QCOMPARE(::rows(returnDeadlinesData(db.transaction(), f.context(), dl)).size(), rows);
        OverdueSelection o;
        o.day = QDate(2024, 3, 31);
        o.indexPrefix = prefix;
        QCOMPARE(::rows(overdueToolsData(db.transaction(), f.context(), o)).size(), rows);
    }
};

QTEST_GUILESS_MAIN(TestTurnoverReports)
#include "tst_turnoverreports.moc"

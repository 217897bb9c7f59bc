#include "core/decimal.h"
#include "db/app/cribgenerator.h"
#include "db/app/databasecheck.h"
#include "db/firebird/statement.h"
#include "db/inspections/inspectionreports.h"
#include "db/inspections/inspections.h"
#include "print/inspections/inspectionprints.h"
#include "print/reportrenderer.h"
#include "support/documentfixture.h"
#include "support/inspectionfixture.h"
#include "support/pdftext.h"
#include "support/testdatabase.h"

#include <QCryptographicHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace stelmar;
using namespace stelmar::db::inspections;
using test::InspectionFixture;

namespace {

CompanyBlock company()
{
    CompanyBlock c;
    c.nazwa1 = QStringLiteral("Zakłady Mechaniczne Łódź");
    c.miasto = QStringLiteral("Łódź");
    c.operNazwisko = QStringLiteral("Nowak  Adam");
    return c;
}

QString pdfOf(const std::shared_ptr<print::RenderedReport>& report)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("raport.pdf"));
    report->writePdf(path);
    return test::pdfText(path);
}

QStringList numbersOf(const ReportData& data)
{
    QStringList numbers;
    for (const ReportRecord& r : data.lists.value(QStringLiteral("przeglady")))
        numbers << r.values.value(QStringLiteral("PRZEDMIOT")).toString().section(u' ', 0, 0) + u'/' +
                       r.values.value(QStringLiteral("DATA")).toDate().toString(QStringLiteral("MMdd"));
    return numbers;
}

struct CostCrib
{
    QMap<QString, int> tools;
    int kind = 0;
    int group = 0;
};

// Tools whose indexes test the prefix (AB, a substring AB, an apostrophe, % and _ taken literally,
// lower case), each inspected on 28 Feb, 1 Mar, 31 Mar and 1 Apr 2024 at 0.10 zł.
CostCrib costCrib(InspectionFixture& f)
{
    CostCrib c;
    const int g = f.group(QStringLiteral("G"), {{QStringLiteral("Stan"), QStringLiteral("ok")}});
    c.kind = int(db::nextGeneratorValue(f.transaction(), QStringLiteral("GEN_RODZAJ_PK")));
    f.exec("INSERT INTO RODZAJ (RODZAJ_PK, NAZWA) VALUES (?, 'POMIAROWE')", {c.kind});
    c.group = int(db::nextGeneratorValue(f.transaction(), QStringLiteral("GEN_GRUPA_PK")));
    f.exec("INSERT INTO GRUPA (GRUPA_PK, NAZWA, SRODEK_TRWALY) VALUES (?, 'WARSZTAT', 'N')", {c.group});
    for (const char* index : {"AB-1", "XAB-2", "O'B-1", "A%C-1", "AXC-1", "A_C-1", "ab-3"})
        c.tools.insert(QString::fromLatin1(index),
                       f.tool(1, QString::fromLatin1(index), QStringLiteral("SUWMIARKA"), g, 12));
    f.exec("UPDATE NARZ SET RODZAJ_PK = ? WHERE INDEKS = 'AB-1'", {c.kind});
    f.exec("UPDATE NARZ SET GRUPA_PK = ? WHERE INDEKS IN ('AB-1', 'XAB-2')", {c.group});
    for (int t : std::as_const(c.tools))
        for (const QDate& d : {QDate(2024, 2, 28), QDate(2024, 3, 1), QDate(2024, 3, 31), QDate(2024, 4, 1)})
            f.inspect(t, d, d.addYears(1), "0.10");
    return c;
}

CostReportFilter march()
{
    CostReportFilter filter;
    filter.from = QDate(2024, 3, 1);
    filter.to = QDate(2024, 3, 31);
    return filter;
}

} // namespace

class TestInspectionReports : public QObject
{
    Q_OBJECT

private slots:
    // 1 to 31 March includes both days; the prefix is a prefix, taken as typed (case, apostrophe,
    // % and _ literally); kind and group narrow.
    void costReportSelection_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("byKind");
        QTest::addColumn<bool>("byGroup");
        QTest::addColumn<QStringList>("rows");
        const auto both = [](const char* index) {
            return QStringList{QString::fromLatin1(index) + "/0301", QString::fromLatin1(index) + "/0331"};
        };
        QTest::newRow("AB is a prefix") << "AB" << false << false << both("AB-1");
        QTest::newRow("apostrophe") << "O'B" << false << false << both("O'B-1");
        QTest::newRow("percent literally") << "A%" << false << false << both("A%C-1");
        QTest::newRow("underscore literally") << "A_" << false << false << both("A_C-1");
        QTest::newRow("case as typed") << "ab" << false << false << both("ab-3");
        QTest::newRow("blanks around ignored") << " AB " << false << false << both("AB-1");
        QTest::newRow("kind") << "" << true << false << both("AB-1");
        QTest::newRow("group") << "" << false << true << (both("AB-1") + both("XAB-2"));
        QTest::newRow("no match") << "ZZ" << false << false << QStringList();
    }

    void costReportSelection()
    {
        QFETCH(QString, prefix);
        QFETCH(bool, byKind);
        QFETCH(bool, byGroup);
        QFETCH(QStringList, rows);
        test::TestDatabase db;
        InspectionFixture f(db.transaction());
        const CostCrib crib = costCrib(f);
        CostReportFilter filter = march();
        filter.indexPrefix = prefix;
        if (byKind)
            filter.rodzajPk = crib.kind;
        if (byGroup)
            filter.grupaPk = crib.group;
        QStringList got = numbersOf(inspectionCostReportData(db.transaction(), filter));
        got.sort();
        rows.sort();
        QCOMPARE(got, rows);
    }

    // Ordered by date, then number; "Razem: " is the sum of the printed costs (0.10 + 0.20 = 0.30,
    // exactly); an empty period prints an empty table and 0,00.
    void costReportTotalsAndPrint()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        InspectionFixture f(tr);
        const int g = f.group(QStringLiteral("G"), {});
        // A tool without a description and an inspector without a first name: the parts left out.
        const int t = f.tool(1, QStringLiteral("<b>&"), QStringLiteral("SPRAWDZIAN \"A\" <i>"), g, 6);
        f.exec("UPDATE OPER SET IMIE = NULL WHERE OPER_PK = ?", {f.inspector()});
        f.inspect(t, QDate(2024, 3, 5), QDate(2024, 9, 5), "0.20");
        f.inspect(t, QDate(2024, 3, 5), QDate(2024, 9, 5), "0.10");
        f.inspect(t, QDate(2024, 3, 2), QDate(2024, 9, 2), "1234.5");
        ReportData data = inspectionCostReportData(tr, march());
        const auto& rows = data.lists.value("przeglady");
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].values.value("DATA").toDate(), QDate(2024, 3, 2));
        QCOMPARE(rows[1].values.value("NR_BADANIA").toInt(), 2);
        QCOMPARE(rows[2].values.value("NR_BADANIA").toInt(), 3);
        QCOMPARE(rows[1].values.value("PRZEDMIOT").toString(), QString("<b>& SPRAWDZIAN \"A\" <i>"));
        QCOMPARE(rows[1].values.value("OSOBA").toString(), QString("WIŚNIEWSKA"));
        QCOMPARE(data.values.value("RAZEM").value<Decimal>(), Decimal(123480, 2));

        CostReportFilter small = march();
        small.from = QDate(2024, 3, 5);
        const QString pdf =
            pdfOf(print::renderInspectionCosts(inspectionCostReportData(tr, small), company(), false));
        QVERIFY2(pdf.contains("Zestawienie kosztów przeglądów technicznych"), qPrintable(pdf));
        QVERIFY(pdf.contains("Rodzaj narzędzia Wszystko"));
        QVERIFY(pdf.contains("Razem: 0,30 zł"));
        QVERIFY(pdf.contains("0,20 zł"));
        QVERIFY(pdf.contains("<b>& SPRAWDZIAN \"A\" <i>"));
        QVERIFY(pdf.contains("Koniec tabulogramu."));
        QVERIFY(pdf.contains("drukował Nowak"));
        QVERIFY(pdf.contains("Kirvano - ewidencja narzędzi"));
        QVERIFY(pdf.contains("Strona 1"));

        CostReportFilter empty = march();
        empty.from = QDate(2023, 1, 1);
        empty.to = QDate(2023, 1, 31);
        ReportData none = inspectionCostReportData(tr, empty);
        QVERIFY(none.lists.value("przeglady").isEmpty());
        const QString emptyPdf = pdfOf(print::renderInspectionCosts(none, company(), true));
        QVERIFY2(emptyPdf.contains("Razem: 0,00 zł"), qPrintable(emptyPdf));
        QVERIFY(!emptyPdf.contains("Kirvano - ewidencja narzędzi")); // UKRYJ_STOPKE
        // The spreadsheet table: a running number and the costs as printed.
        const ReportTable table = costReportTable(data);
        QCOMPARE(table.titles.first(), QString("Lp."));
        QCOMPARE(table.rows.size(), 3);
        QCOMPARE(table.rows[2].first().toInt(), 3);
        QCOMPARE(table.rows[0].last().value<Decimal>(), Decimal(123450, 2));
    }

    void costReportRefusals()
    {
        CostReportFilter f = march();
        QVERIFY(costReportRefusal(f).isEmpty());
        f.from = QDate(2024, 4, 1);
        QCOMPARE(costReportRefusal(f),
                 QString("Data „od” (2024.04.01) jest późniejsza niż data „do” (2024.03.31)."));
        f.from = QDate(2024, 3, 31);
        QVERIFY(costReportRefusal(f).isEmpty()); // one day
    }

    // The recall list by hand: who holds what (issues and rentals less returns), the place and
    // date of the latest issue, the boundary of the days, overdue ones with negative days, cards of
    // other warehouses only when asked.
    void recallListRows()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        test::DocumentFixture d(tr);
        InspectionFixture f(tr);
        d.warehouse(2, 2);
        const QDate today(2026, 5, 4);
        const int hall = d.place(QStringLiteral("HALA 1"));
        const int press = d.place(QStringLiteral("PRASY"));
        const int kowalski = d.person(QStringLiteral("KOWALSKI JAN"));
        const int nowak = d.person(QStringLiteral("NOWAK ANNA"));
        f.exec("UPDATE KONT SET WYDZIAL_PK = 1 WHERE KONT_PK = ?", {kowalski});
        const auto card = [&](int mag, const char* index, const QDate& control) {
            return f.tool(mag, QString::fromLatin1(index), QStringLiteral("SUWMIARKA"), std::nullopt, 12,
                          control, QStringLiteral("150 mm"));
        };
        const int due = card(1, "S-1", today.addDays(14));     // the last day within 14 days
        const int later = card(1, "S-2", today.addDays(15));   // beyond
        const int overdue = card(1, "S-3", today.addDays(-3)); // past
        const int returned = card(1, "S-4", today);            // given back
        const int other = card(2, "S-5", today.addDays(1));    // another warehouse
        const int noDate = card(1, "S-6", QDate());            // no control date
        const auto issue = [&](const char* kind, int kont, int tool, const char* qty, const QDate& day,
                               std::optional<int> place = std::nullopt) {
            const int w = d.document(
                kind, f.value("SELECT MAG_PK FROM NARZ WHERE NARZ_PK = ?", {tool}).toInt(), kont, day, place);
            const bool back = QByteArray(kind) == "ZWROT";
            d.line(w, tool, back ? qty : "0", back ? "0" : qty);
        };
        issue("WYDANIE", kowalski, due, "2", today.addDays(-40), hall);
        issue("ZWROT", kowalski, due, "1", today.addDays(-20));
        issue("WYNAJEM", kowalski, due, "1", today.addDays(-10), press);
        issue("WYDANIE", nowak, due, "1", today.addDays(-5), hall);
        issue("WYDANIE", nowak, later, "1", today.addDays(-5));
        issue("WYDANIE", nowak, overdue, "3", today.addDays(-100), press);
        issue("WYDANIE", kowalski, returned, "1", today.addDays(-50));
        issue("ZWROT", kowalski, returned, "1", today.addDays(-2));
        issue("WYDANIE", kowalski, other, "1", today.addDays(-3));
        issue("WYDANIE", kowalski, noDate, "1", today.addDays(-3));

        RecallFilter filter;
        filter.today = today;
        filter.magPk = 1;
        ReportData data = recallListData(tr, filter);
        QStringList rows;
        for (const ReportRecord& r : data.lists.value("przyrzady"))
            rows << QString("%1|%2|%3|%4|%5|%6|%7")
                        .arg(r.values.value("INDEKS").toString(), r.values.value("OSOBA").toString(),
                             r.values.value("MIEJSCE").toString(),
                             r.values.value("DATA_WYDANIA").toDate().toString("MMdd"),
                             r.values.value("ILOSC").value<Decimal>().toString(0),
                             r.values.value("TERMIN_KONTR").toDate().toString("MMdd"),
                             r.values.value("DNI").toString());
        QCOMPARE(rows,
                 (QStringList{"S-3|NOWAK ANNA|PRASY|0124|3|0501|-3", "S-1|KOWALSKI JAN|PRASY|0424|2|0518|14",
                              "S-1|NOWAK ANNA|HALA 1|0429|1|0518|14"}));
        const ReportRecord& first = data.lists.value("przyrzady").first();
        QCOMPARE(first.values.value("PRZEDMIOT").toString(), QString("SUWMIARKA 150 mm"));
        // Every warehouse, and the days moved.
        filter.allWarehouses = true;
        QCOMPARE(recallListData(tr, filter).lists.value("przyrzady").size(), 4);
        filter.days = 0;
        QCOMPARE(recallListData(tr, filter).lists.value("przyrzady").size(), 1); // only the overdue one
        filter.indexPrefix = QStringLiteral("S-1");
        filter.days = 30;
        QCOMPARE(recallListData(tr, filter).lists.value("przyrzady").size(), 2);
        filter.days = -1;
        QCOMPARE(recallListRefusal(filter), QString("Liczba dni nie może być ujemna."));

        RecallFilter standard;
        standard.today = today;
        standard.magPk = 1;
        const QString pdf = pdfOf(print::renderRecallList(recallListData(tr, standard), company(), false));
        QVERIFY2(pdf.contains("Przyrządy do wezwania na kontrolę"), qPrintable(pdf));
        QVERIFY(pdf.contains("KOWALSKI JAN"));
        QVERIFY(pdf.contains("2026.05.18"));
        QVERIFY(pdf.contains("-3"));
    }

    // The generated crib with inspections: the same lines as without them, every instrument's date
    // its latest inspection's next date, numbers unique, and the recall list equal to an SQL
    // computation of the same definition written another way.
    void generatedCrib()
    {
        const db::CribSize plain{400, 6000, 3};
        db::CribSize withInspections = plain;
        withInspections.inspections = true;
        QByteArray lines[2];
        test::TestDatabase a;
        test::TestDatabase b;
        db::generateCrib(a.attachment(), plain);
        const db::CribSummary sum = db::generateCrib(b.attachment(), withInspections);
        QVERIFY(sum.instruments > 50);
        QVERIFY(sum.inspections > sum.instruments);
        int i = 0;
        for (test::TestDatabase* db : {&a, &b}) {
            QCryptographicHash hash(QCryptographicHash::Sha256);
            db::Statement st(db->transaction(),
                             "SELECT WYD_PK, NARZ_PK, PRZYCHOD, ROZCHOD FROM WYDP ORDER BY WYDP_PK");
            st.execute();
            while (st.next())
                hash.addData((st.value(0).toString() + st.value(1).toString() + st.value(2).toString() +
                              st.value(3).toString())
                                 .toUtf8());
            lines[i++] = hash.result();
        }
        QCOMPARE(lines[0], lines[1]);
        auto& tr = b.transaction();
        InspectionFixture probe(tr);
        QCOMPARE(probe.count("SELECT COUNT(*) FROM NARZ WHERE PRZE_GRUPY_PK IS NOT NULL"), sum.instruments);
        QCOMPARE(probe.count("SELECT COUNT(*) FROM PRZE_BADANIA"), int(sum.inspections));
        QCOMPARE(
            probe.count("SELECT COUNT(*) FROM NARZ N WHERE N.PRZE_GRUPY_PK IS NOT NULL AND N.TERMIN_KONTR IS "
                        "DISTINCT FROM (SELECT FIRST 1 B.DATA_NASTEPNEGO_BADANIA FROM PRZE_BADANIA B WHERE "
                        "B.NARZ_PK = N.NARZ_PK ORDER BY B.DATA DESC, B.NR_BADANIA DESC)"),
            0);
        QVERIFY(probe.count("SELECT COUNT(*) FROM NARZ WHERE TERMIN_KONTR < CURRENT_DATE") > 0);
        QVERIFY(db::checkDatabase(tr).isEmpty());
        // A new inspection is numbered after the crib's.
        const int maxNumber = probe.count("SELECT MAX(NR_BADANIA) FROM PRZE_BADANIA");
        const int tool =
            probe.count("SELECT MIN(NARZ_PK) FROM NARZ WHERE PRZE_GRUPY_PK IS NOT NULL AND MAG_PK = 1");
        const int key = probe.inspect(tool, QDate::currentDate(), QDate::currentDate().addYears(1));
        QCOMPARE(probe.count("SELECT NR_BADANIA FROM PRZE_BADANIA WHERE PRZE_BADANIA_PK = ?", {key}),
                 maxNumber + 1);
        tr.rollback();

        RecallFilter filter;
        filter.today = QDate::currentDate();
        filter.days = 30;
        filter.allWarehouses = true;
        QSet<QString> got;
        for (const ReportRecord& r : recallListData(tr, filter).lists.value("przyrzady"))
            got.insert(QString("%1/%2/%3/%4")
                           .arg(r.values.value("NARZ_PK").toInt())
                           .arg(r.values.value("KONT_PK").toInt())
                           .arg(r.values.value("ILOSC").value<Decimal>().toString(3))
                           .arg(r.values.value("DATA_WYDANIA").toDate().toString(Qt::ISODate)));
        db::Statement st(
            tr, "SELECT N.NARZ_PK, K.KONT_PK, "
                "(SELECT COALESCE(SUM(P.ROZCHOD), 0) FROM WYDP P JOIN WYD W ON W.WYD_PK = P.WYD_PK "
                " WHERE P.NARZ_PK = N.NARZ_PK AND W.KONT_PK = K.KONT_PK AND W.RODZAJ IN ('W', 'Y')) - "
                "(SELECT COALESCE(SUM(P.PRZYCHOD), 0) FROM WYDP P JOIN WYD W ON W.WYD_PK = P.WYD_PK "
                " WHERE P.NARZ_PK = N.NARZ_PK AND W.KONT_PK = K.KONT_PK AND W.RODZAJ = 'Z') AS HOLDS, "
                "(SELECT MAX(W.DATA) FROM WYDP P JOIN WYD W ON W.WYD_PK = P.WYD_PK "
                " WHERE P.NARZ_PK = N.NARZ_PK AND W.KONT_PK = K.KONT_PK AND W.RODZAJ IN ('W', 'Y')) "
                "FROM NARZ N, KONT K WHERE N.TERMIN_KONTR <= DATEADD(30 DAY TO CURRENT_DATE)");
        st.execute();
        QSet<QString> expected;
        while (st.next())
            if (st.value(2).value<Decimal>() > Decimal::fromInt(0))
                expected.insert(QString("%1/%2/%3/%4")
                                    .arg(st.value(0).toInt())
                                    .arg(st.value(1).toInt())
                                    .arg(st.value(2).value<Decimal>().toString(3))
                                    .arg(st.value(3).toDate().toString(Qt::ISODate)));
        QVERIFY(expected.size() > 5);
        QCOMPARE(got, expected);
    }
};

QTEST_MAIN(TestInspectionReports)
#include "tst_inspectionreports.moc"

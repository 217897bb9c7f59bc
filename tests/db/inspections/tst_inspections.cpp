#include "core/decimal.h"
#include "db/app/databasecheck.h"
#include "db/dataset/dataset.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/inspections/controldate.h"
#include "db/inspections/inspections.h"
#include "db/inspections/testdictionary.h"
#include "db/schema/schemaextension.h"
#include "support/inspectionfixture.h"
#include "support/testdatabase.h"

#include <QTest>
#include <functional>

using namespace stelmar;
using namespace stelmar::db::inspections;
using test::InspectionFixture;

namespace {

const QList<std::pair<QString, QString>> kThreeItems = {
    {QStringLiteral("Stan powierzchni"), QStringLiteral("bez uszkodzeń")},
    {QStringLiteral("Błąd wskazania"), QStringLiteral("0,02 mm")},
    {QStringLiteral("Płaskość"), QStringLiteral("0,005 mm")}};

// The refusal text a call throws (InspectionRefused), empty when it did not.
QString refusalOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const InspectionRefused& e) {
        return e.message();
    }
    return {};
}

} // namespace

class TestInspections : public QObject
{
    Q_OBJECT

private slots:
    // Whole calendar months, the last day of a shorter month; no interval: the inspection date.
    void nextDate_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QVariant>("months");
        QTest::addColumn<QDate>("next");
        QTest::newRow("31 Jan 2024 + 1, leap year")
            << QDate(2024, 1, 31) << QVariant(1) << QDate(2024, 2, 29);
        QTest::newRow("31 Jan 2025 + 1") << QDate(2025, 1, 31) << QVariant(1) << QDate(2025, 2, 28);
        QTest::newRow("30 Nov 2023 + 3, leap year")
            << QDate(2023, 11, 30) << QVariant(3) << QDate(2024, 2, 29);
        QTest::newRow("30 Nov 2024 + 3") << QDate(2024, 11, 30) << QVariant(3) << QDate(2025, 2, 28);
        QTest::newRow("15 Mar + 12") << QDate(2024, 3, 15) << QVariant(12) << QDate(2025, 3, 15);
        QTest::newRow("31 Mar + 1") << QDate(2025, 3, 31) << QVariant(1) << QDate(2025, 4, 30);
        QTest::newRow("29 Feb + 12") << QDate(2024, 2, 29) << QVariant(12) << QDate(2025, 2, 28);
        QTest::newRow("interval 0") << QDate(2024, 5, 10) << QVariant(0) << QDate(2024, 5, 10);
        QTest::newRow("interval -1") << QDate(2024, 5, 10) << QVariant(-1) << QDate(2024, 5, 10);
        QTest::newRow("interval NULL")
            << QDate(2024, 5, 10) << QVariant(QMetaType::fromType<int>()) << QDate(2024, 5, 10);
        QTest::newRow("no interval") << QDate(2024, 5, 10) << QVariant() << QDate(2024, 5, 10);
    }

    void nextDate()
    {
        QFETCH(QDate, date);
        QFETCH(QVariant, months);
        QFETCH(QDate, next);
        QCOMPARE(nextInspectionDate(date, months), next);
    }

    // The first inspection of an empty database gets 2, the next 3 (the numbering's start is the
    // extension's); an inspection cancelled (rolled back) leaves its number unused, a gap only.
    void numbersFromTheSequence()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        InspectionFixture f(tr);
        const int g = f.group(QStringLiteral("SUWMIARKI"), kThreeItems);
        const int t = f.tool(1, QStringLiteral("S-1"), QStringLiteral("SUWMIARKA"), g, 12);
        tr.commit();
        const int first = f.inspect(t, QDate(2024, 1, 10), QDate(2025, 1, 10));
        const int second = f.inspect(t, QDate(2024, 2, 10), QDate(2025, 2, 10));
        QCOMPARE(f.count("SELECT NR_BADANIA FROM PRZE_BADANIA WHERE PRZE_BADANIA_PK = ?", {first}), 2);
        QCOMPARE(f.count("SELECT NR_BADANIA FROM PRZE_BADANIA WHERE PRZE_BADANIA_PK = ?", {second}), 3);
        tr.commit();
        f.inspect(t, QDate(2024, 3, 10), QDate(2025, 3, 10)); // number 4, cancelled
        tr.rollback();
        const int third = f.inspect(t, QDate(2024, 4, 10), QDate(2025, 4, 10));
        QCOMPARE(f.count("SELECT NR_BADANIA FROM PRZE_BADANIA WHERE PRZE_BADANIA_PK = ?", {third}), 5);
        QCOMPARE(f.count("SELECT COUNT(*) FROM PRZE_BADANIA"), 3);
        // A number an older database holds beyond the sequence is never given again.
        f.exec("UPDATE PRZE_BADANIA SET NR_BADANIA = 6 WHERE PRZE_BADANIA_PK = ?", {third});
        const int fourth = f.inspect(t, QDate(2024, 5, 10), QDate(2025, 5, 10));
        QCOMPARE(f.count("SELECT NR_BADANIA FROM PRZE_BADANIA WHERE PRZE_BADANIA_PK = ?", {fourth}), 7);
    }

    // The sequence starts at the largest number of a database the extension step finds: an
    // upgraded database goes on after its numbers.
    void numberingStartsAfterExistingNumbers()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        InspectionFixture f(tr);
        const int t = f.tool(1, QStringLiteral("S-1"), QStringLiteral("SUWMIARKA"),
                             f.group(QStringLiteral("G"), {}), 12);
        f.exec("INSERT INTO PRZE_BADANIA (DATA, NR_BADANIA, NARZ_PK, KTO_PRZEPROWADZAL_PK, OCENA_OGOLNA_PK) "
               "VALUES ('2020-01-01', 41, ?, ?, 1)",
               {t, f.inspector()});
        // The step's start, as it runs on a database at the previous extension version.
        f.exec("EXECUTE BLOCK AS DECLARE VARIABLE V_MAX INTEGER; DECLARE VARIABLE V_X BIGINT; BEGIN "
               "SELECT COALESCE(MAX(NR_BADANIA), 1) FROM PRZE_BADANIA INTO :V_MAX; "
               "V_X = GEN_ID(GEN_PRZE_NR_BADANIA, :V_MAX - GEN_ID(GEN_PRZE_NR_BADANIA, 0)); END");
        const int key = f.inspect(t, QDate(2024, 1, 10), QDate(2025, 1, 10));
        QCOMPARE(f.count("SELECT NR_BADANIA FROM PRZE_BADANIA WHERE PRZE_BADANIA_PK = ?", {key}), 42);
    }

    // One empty result per item of the tool's group, in item order; a group without items gives
    // none. The tool's date becomes the next date.
    void resultsForEveryItem_data()
    {
        QTest::addColumn<int>("items");
        QTest::newRow("three items") << 3;
        QTest::newRow("no item") << 0;
    }

    void resultsForEveryItem()
    {
        QFETCH(int, items);
        test::TestDatabase db;
        auto& tr = db.transaction();
        InspectionFixture f(tr);
        QList<int> itemKeys;
        const int g = f.group(QStringLiteral("SUWMIARKI"), kThreeItems.mid(0, items), &itemKeys);
        f.group(QStringLiteral("INNA"), kThreeItems); // another group's items are not taken
        const int t = f.tool(1, QStringLiteral("S-1"), QStringLiteral("SUWMIARKA"), g, 1);
        const int key = f.inspect(t, QDate(2024, 1, 31), QDate(2024, 2, 29));
        db::Statement st(tr, "SELECT PRZE_GRUPYP_PK, WYNIK FROM PRZE_BADANIAP WHERE PRZE_BADANIA_PK = :K "
                             "ORDER BY PRZE_BADANIAP_PK");
        st.bind("K", key);
        st.execute();
        QList<int> got;
        while (st.next()) {
            got << st.value(0).toInt();
            QVERIFY(st.isNull(1));
        }
        QCOMPARE(got, itemKeys);
        QCOMPARE(f.controlDate(t), QDate(2024, 2, 29));
    }

    // What a stored inspection must hold; a new one is of a tool of the warehouse that has a test
    // group. Nothing is written when refused.
    void refusals_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("tool of another warehouse") << "warehouse"
                                                   << "należy do innego magazynu";
        QTest::newRow("tool without a test group") << "group"
                                                   << "nie ma grupy badań";
        QTest::newRow("next date before the date") << "next"
                                                   << "Data następnego badania nie może być wcześniejsza";
        QTest::newRow("no next date") << "nonext"
                                      << "Data następnego badania";
        QTest::newRow("negative cost") << "negative"
                                       << "Koszt nie może być ujemny.";
        QTest::newRow("three decimals") << "decimals"
                                        << "Koszt może mieć najwyżej dwa miejsca po przecinku.";
        QTest::newRow("no tool") << "notool"
                                 << "Wybierz narzędzie";
    }

    void refusals()
    {
        QFETCH(QString, what);
        QFETCH(QString, refusal);
        test::TestDatabase db;
        auto& tr = db.transaction();
        InspectionFixture f(tr);
        f.exec("INSERT INTO MAG (MAG_PK, NAZWA, AKTYWNY, NR) VALUES (2, 'DRUGI', 'T', 2)");
        const int g = f.group(QStringLiteral("SUWMIARKI"), kThreeItems);
        const int inWarehouse2 = f.tool(2, QStringLiteral("S-2"), QStringLiteral("SUWMIARKA"), g, 12);
        const int noGroup = f.tool(1, QStringLiteral("S-3"), QStringLiteral("SUWMIARKA"));
        const int tool = f.tool(1, QStringLiteral("S-1"), QStringLiteral("SUWMIARKA"), g, 12);
        Inspection in;
        in.key = int(db::nextGeneratorValue(tr, "GEN_PRZE_BADANIA_PK"));
        in.narzPk = what == u"warehouse" ? inWarehouse2
                    : what == u"group"   ? noGroup
                    : what == u"notool"  ? 0
                                         : tool;
        in.date = QDate(2024, 6, 1);
        in.nextDate = what == u"next" ? QDate(2024, 5, 31) : what == u"nonext" ? QDate() : QDate(2025, 6, 1);
        in.inspectorPk = f.inspector();
        in.gradePk = 1;
        in.cost = what == u"negative"   ? Decimal(-100, 2)
                  : what == u"decimals" ? Decimal(1005, 3)
                                        : Decimal(1050, 2);
        const QString got = refusalOf([&] { saveInspection(tr, in, true, 1); });
        QVERIFY2(got.contains(refusal), qPrintable(got));
        QCOMPARE(f.count("SELECT COUNT(*) FROM PRZE_BADANIA"), 0);
        QCOMPARE(f.count("SELECT COUNT(*) FROM PRZE_BADANIAP"), 0);
        // The same inspection with the right values is stored.
        in.narzPk = tool;
        in.nextDate = QDate(2025, 6, 1);
        in.cost = Decimal(1050, 2);
        QVERIFY(refusalOf([&] { saveInspection(tr, in, true, 1); }).isEmpty());
        // Its tool cannot be changed afterwards.
        in.narzPk = noGroup;
        QVERIFY(refusalOf([&] { saveInspection(tr, in, false, 1); }).contains("nie można zmienić"));
    }

    // The tool's date follows its latest inspection (largest date, then number): correcting an older
    // protocol keeps the newer date, editing the latest one moves it, a date set by hand stands
    // until a later inspection is saved. The steps of one instrument's history, in order.
    void toolDateFollowsTheLatestInspection()
    {
        enum Action { New, Edit, ByHand };
        struct Step
        {
            const char* why;
            Action action;
            int inspection; // Edit: the n-th inspection made (0-based)
            QDate date;
            QDate next;
            QDate expected; // the tool's control date after the step
        };
        const Step steps[] = {
            {"the first one", New, 0, QDate(2023, 3, 1), QDate(2024, 3, 1), QDate(2024, 3, 1)},
            {"a later one", New, 0, QDate(2024, 3, 1), QDate(2025, 3, 1), QDate(2025, 3, 1)},
            {"a typo corrected in the older protocol", Edit, 0, QDate(2023, 3, 2), QDate(2024, 3, 2),
             QDate(2025, 3, 1)},
            {"a historic protocol entered now", New, 0, QDate(2021, 1, 10), QDate(2022, 1, 10),
             QDate(2025, 3, 1)},
            {"the latest one corrected", Edit, 1, QDate(2024, 3, 1), QDate(2025, 2, 15), QDate(2025, 2, 15)},
            {"set by hand", ByHand, 0, {}, QDate(2025, 9, 30), QDate(2025, 9, 30)},
            {"an older one saved", Edit, 0, QDate(2023, 3, 3), QDate(2024, 3, 3), QDate(2025, 9, 30)},
            {"the latest saved unchanged", Edit, 1, QDate(2024, 3, 1), QDate(2025, 2, 15),
             QDate(2025, 9, 30)},
            {"a later inspection", New, 0, QDate(2025, 9, 1), QDate(2026, 9, 1), QDate(2026, 9, 1)},
            {"an older one moved after it", Edit, 0, QDate(2025, 10, 1), QDate(2026, 10, 1),
             QDate(2026, 10, 1)},
            {"the same day, a larger number", New, 0, QDate(2025, 10, 1), QDate(2026, 4, 1),
             QDate(2026, 4, 1)},
        };
        test::TestDatabase db;
        auto& tr = db.transaction();
        InspectionFixture f(tr);
        const int g = f.group(QStringLiteral("MIKROMETRY"), kThreeItems);
        const int t = f.tool(1, QStringLiteral("M-1"), QStringLiteral("MIKROMETR"), g, 12, QDate(2022, 1, 1));
        QList<int> made;
        for (const Step& step : steps) {
            if (step.action == New)
                made << f.inspect(t, step.date, step.next);
            else if (step.action == Edit)
                f.edit(made[step.inspection], step.date, step.next);
            else
                setControlDate(tr, t, step.next);
            QVERIFY2(f.controlDate(t) == step.expected, step.why);
        }
        QCOMPARE(latestInspection(tr, t)->key, made.last());
    }

    // Deleting the latest inspection gives the tool the next date of the latest one left; deleting
    // an older one changes nothing; deleting the only one leaves the date and says so.
    void deleteFallsBackToTheLatestRemaining()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        InspectionFixture f(tr);
        const int g = f.group(QStringLiteral("MIKROMETRY"), kThreeItems);
        const int t = f.tool(1, QStringLiteral("M-1"), QStringLiteral("MIKROMETR"), g, 12);
        const int a = f.inspect(t, QDate(2023, 3, 1), QDate(2024, 3, 1));
        const int b = f.inspect(t, QDate(2024, 3, 1), QDate(2025, 3, 1));
        const int c = f.inspect(t, QDate(2025, 3, 1), QDate(2026, 3, 1));
        DeletedInspection d = deleteInspection(tr, a);
        QVERIFY(!d.toolDateChanged);
        QVERIFY(!d.noneLeft);
        QCOMPARE(f.controlDate(t), QDate(2026, 3, 1));
        d = deleteInspection(tr, c);
        QVERIFY(d.toolDateChanged);
        QCOMPARE(d.toolDate, QDate(2025, 3, 1));
        QCOMPARE(f.controlDate(t), QDate(2025, 3, 1));
        QVERIFY2(d.message.contains("2025.03.01"), qPrintable(d.message));
        // The results went with it (the schema cascades).
        QCOMPARE(f.count("SELECT COUNT(*) FROM PRZE_BADANIAP WHERE PRZE_BADANIA_PK = ?", {c}), 0);
        d = deleteInspection(tr, b);
        QVERIFY(d.noneLeft);
        QVERIFY(!d.toolDateChanged);
        QCOMPARE(f.controlDate(t), QDate(2025, 3, 1));
        QCOMPARE(d.message,
                 QString("Narzędzie M-1 MIKROMETR nie ma już żadnego przeglądu: jego termin kontroli "
                         "(2025.03.01) pozostaje bez zmian."));
        QCOMPARE(f.count("SELECT COUNT(*) FROM PRZE_BADANIAP"), 0);
    }

    // The inspection and the tool's date are stored together or not at all: a tool locked by another
    // workstation makes the save fail and leaves no inspection, no result and the old date.
    void inspectionAndDateTogether()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        InspectionFixture f(tr);
        const int g = f.group(QStringLiteral("SUWMIARKI"), kThreeItems);
        const int t = f.tool(1, QStringLiteral("S-1"), QStringLiteral("SUWMIARKA"), g, 12, QDate(2024, 1, 1));
        tr.commit();
        db::Attachment other = db.connectAgain();
        db::Transaction holder(other);
        db::Statement(holder, QString("UPDATE NARZ SET UWAGI = 'w edycji' WHERE NARZ_PK = %1").arg(t))
            .execute();
        db::Transaction quick(db.attachment(), db::TransactionOptions{.lockTimeoutSeconds = 0});
        Inspection in;
        in.key = int(db::nextGeneratorValue(quick, "GEN_PRZE_BADANIA_PK"));
        in.narzPk = t;
        in.date = QDate(2024, 6, 1);
        in.nextDate = QDate(2025, 6, 1);
        in.inspectorPk = f.inspector();
        in.gradePk = 1;
        try {
            saveInspection(quick, in, true, 1);
            QFAIL("saved while the tool was locked");
        } catch (const InspectionRefused& e) {
            QVERIFY(e.isLockConflict());
            QCOMPARE(e.message(), QString("Kartoteka narzędzia S-1 SUWMIARKA jest właśnie zmieniana na innym "
                                          "stanowisku; nic nie zapisano, spróbuj ponownie za chwilę."));
        }
        db::Statement count(quick, "SELECT (SELECT COUNT(*) FROM PRZE_BADANIA), (SELECT COUNT(*) FROM "
                                   "PRZE_BADANIAP), (SELECT TERMIN_KONTR FROM NARZ WHERE NARZ_PK = :N) "
                                   "FROM RDB$DATABASE");
        count.bind("N", t);
        count.execute();
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), 0);
        QCOMPARE(count.value(1).toInt(), 0);
        QCOMPARE(count.value(2).toDate(), QDate(2024, 1, 1));
        count.close();
        holder.rollback();
        // Once the other workstation let go, the same save goes through.
        saveInspection(quick, in, true, 1);
        quick.commit();
        QCOMPARE(
            db.committedValue(QString("SELECT TERMIN_KONTR FROM NARZ WHERE NARZ_PK = %1").arg(t))->toDate(),
            QDate(2025, 6, 1));
    }

    // The screen's dataset posts through the service: the number after the first save, the tool's
    // date, results ready; a refused save keeps the row in insert with the message.
    void datasetPostsThroughTheService()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        InspectionFixture f(tr);
        const int g = f.group(QStringLiteral("SUWMIARKI"), kThreeItems);
        const int t = f.tool(1, QStringLiteral("S-1"), QStringLiteral("SUWMIARKA"), g, 1);
        QObject owner;
        InspectionDatasets ds = createInspectionDatasets(tr, &owner, 1);
        ds.qrPrze_Badania->open();
        ds.qrPrze_BadaniaP->open();
        QVERIFY(ds.qrPrze_Badania->insert());
        ds.qrPrze_Badania->setValue("DATA", QDate(2024, 1, 31));
        ds.qrPrze_Badania->setValue("KTO_PRZEPROWADZAL_PK", f.inspector());
        ds.qrPrze_Badania->setValue("OCENA_OGOLNA_PK", 1);
        ds.qrPrze_Badania->setValue("NARZ_PK", t);
        ds.qrPrze_Badania->setValue("DATA_NASTEPNEGO_BADANIA", QDate(2024, 1, 30));
        QVERIFY(!ds.qrPrze_Badania->post());
        QCOMPARE(ds.qrPrze_Badania->state(), db::Dataset::State::Insert);
        QVERIFY(ds.qrPrze_Badania->lastErrorText().contains("wcześniejsza"));
        ds.qrPrze_Badania->setValue("DATA_NASTEPNEGO_BADANIA", QDate(2024, 2, 29));
        QVERIFY2(ds.qrPrze_Badania->post(), qPrintable(ds.qrPrze_Badania->lastErrorText()));
        QCOMPARE(ds.qrPrze_Badania->value("NR_BADANIA").toInt(), 2);
        QCOMPARE(ds.qrPrze_Badania->value("TERMIN_KONTR").toDate(), QDate(2024, 2, 29));
        QCOMPARE(ds.outcomes->saved->results, 3);
        QCOMPARE(ds.qrPrze_BadaniaP->rowCount(), 3);
        // Only "Wynik" is typed into a result.
        QVERIFY(ds.qrPrze_BadaniaP->edit());
        QVERIFY(!ds.qrPrze_BadaniaP->setValue("CO_ROBIONE", "zmienione"));
        QVERIFY(ds.qrPrze_BadaniaP->setValue("WYNIK", "0,01"));
        QVERIFY(ds.qrPrze_BadaniaP->post());
        QCOMPARE(f.count("SELECT COUNT(*) FROM PRZE_BADANIAP WHERE WYNIK = '0,01'"), 1);
        QVERIFY(!ds.qrPrze_BadaniaP->canInsert());
        QVERIFY(!ds.qrPrze_BadaniaP->canDelete());
    }

    // The tools offered for a new inspection: those of the current warehouse with a test group
    // (liquidated ones left out).
    void toolsOffered()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        InspectionFixture f(tr);
        f.exec("INSERT INTO MAG (MAG_PK, NAZWA, AKTYWNY, NR) VALUES (2, 'DRUGI', 'T', 2)");
        const int g = f.group(QStringLiteral("SUWMIARKI"), kThreeItems);
        const int offered = f.tool(1, QStringLiteral("S-1"), QStringLiteral("SUWMIARKA"), g, 12);
        f.tool(1, QStringLiteral("S-2"), QStringLiteral("SUWMIARKA BEZ GRUPY"));
        f.tool(2, QStringLiteral("S-3"), QStringLiteral("SUWMIARKA DRUGIEGO"), g, 12);
        const int scrapped = f.tool(1, QStringLiteral("S-4"), QStringLiteral("SUWMIARKA ZŁOMOWANA"), g, 12);
        f.exec("UPDATE NARZ SET ZLIKWIDOWANE = 'T' WHERE NARZ_PK = ?", {scrapped});
        QObject owner;
        InspectionDatasets ds = createInspectionDatasets(tr, &owner, 1);
        ds.qrNarz->open();
        ds.qrNarz->fetchAll();
        QCOMPARE(ds.qrNarz->rowCount(), 1);
        QCOMPARE(ds.qrNarz->value("NARZ_PK").toInt(), offered);
    }

    // The dictionary: a group named by a tool, a group whose items have results and an item with
    // results are refused with the reason; an unused group goes with its items.
    void dictionaryDeletes()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        InspectionFixture f(tr);
        QList<int> usedItems;
        const int used = f.group(QStringLiteral("SUWMIARKI"), kThreeItems, &usedItems);
        const int named = f.group(QStringLiteral("MIKROMETRY"), kThreeItems);
        QList<int> freeItems;
        const int unused = f.group(QStringLiteral("SPRAWDZIANY"), kThreeItems, &freeItems);
        const int t = f.tool(1, QStringLiteral("S-1"), QStringLiteral("SUWMIARKA"), used, 12);
        f.inspect(t, QDate(2024, 1, 1), QDate(2025, 1, 1));
        f.exec("UPDATE NARZ SET PRZE_GRUPY_PK = NULL WHERE NARZ_PK = ?", {t}); // results stay
        f.tool(1, QStringLiteral("M-1"), QStringLiteral("MIKROMETR"), named, 12);

        QObject owner;
        TestDictionaryDatasets ds = createTestDictionaryDatasets(tr, &owner);
        ds.qrPrze_Grupy->open();
        ds.qrPrze_GrupyP->open();
        const auto removeGroup = [&](int key) {
            if (!ds.qrPrze_Grupy->locateKey(key))
                return QStringLiteral("<no such group>");
            return ds.qrPrze_Grupy->remove() ? QString() : ds.qrPrze_Grupy->lastErrorText();
        };
        QCOMPARE(removeGroup(named),
                 QString("Grupy badań „MIKROMETRY” nie można usunąć: jest wybrana w kartotece "
                         "narzędzi (liczba narzędzi: 1, np. M-1 MIKROMETR)."));
        QCOMPARE(removeGroup(used),
                 QString("Grupy badań „SUWMIARKI” nie można usunąć: jej pozycje mają wyniki "
                         "zapisane w przeglądach (liczba przeglądów: 1)."));
        QVERIFY(ds.qrPrze_Grupy->locateKey(used));
        QVERIFY(ds.qrPrze_GrupyP->locateKey(usedItems[1]));
        QVERIFY(!ds.qrPrze_GrupyP->remove());
        QCOMPARE(ds.qrPrze_GrupyP->lastErrorText(),
                 QString("Pozycji „Błąd wskazania” nie można usunąć: ma wyniki "
                         "zapisane w przeglądach (liczba przeglądów: 1)."));
        QCOMPARE(f.count("SELECT COUNT(*) FROM PRZE_GRUPYP WHERE PRZE_GRUPY_PK = ?", {used}), 3);
        // An item of an unused group, then the group with the rest of its items.
        QVERIFY(ds.qrPrze_Grupy->locateKey(unused));
        QVERIFY(ds.qrPrze_GrupyP->locateKey(freeItems[0]));
        QVERIFY(ds.qrPrze_GrupyP->remove());
        QCOMPARE(removeGroup(unused), QString());
        QCOMPARE(f.count("SELECT COUNT(*) FROM PRZE_GRUPY WHERE PRZE_GRUPY_PK = ?", {unused}), 0);
        QCOMPARE(f.count("SELECT COUNT(*) FROM PRZE_GRUPYP WHERE PRZE_GRUPY_PK = ?", {unused}), 0);
        QCOMPARE(f.count("SELECT COUNT(*) FROM PRZE_GRUPY"), 2);
    }

    // The protocol's data: the tool read by key in another warehouse than the current one, the
    // results in item order, the inspection's own values.
    void protocolData()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        InspectionFixture f(tr);
        f.exec("INSERT INTO MAG (MAG_PK, NAZWA, AKTYWNY, NR) VALUES (2, 'DRUGI', 'T', 2)");
        const int g = f.group(QStringLiteral("SUWMIARKI"), kThreeItems);
        const int t = f.tool(2, QStringLiteral("S-2"), QStringLiteral("SUWMIARKA"), g, 12, {},
                             QStringLiteral("0-150 mm"));
        const int key = f.inspect(t, QDate(2024, 6, 1), QDate(2025, 6, 1), "12.5", 2);
        f.exec("UPDATE PRZE_BADANIAP SET WYNIK = 'zgodny' WHERE PRZE_BADANIA_PK = ?", {key});
        const ReportData data = protocolReportData(tr, key);
        QCOMPARE(data.values.value("INDEKS").toString(), QString("S-2"));
        QCOMPARE(data.values.value("OPIS").toString(), QString("0-150 mm"));
        QCOMPARE(data.values.value("NR_BADANIA").toInt(), 2);
        QCOMPARE(data.values.value("PRZEPROWADZIL").toString(), QString("ANNA WIŚNIEWSKA"));
        QCOMPARE(data.values.value("OCENA").toString(), QString("bardzo dobra"));
        const auto& results = data.lists.value("wyniki");
        QCOMPARE(results.size(), 3);
        QCOMPARE(results[0].values.value("CO_ROBIONE").toString(), QString("Stan powierzchni"));
        QCOMPARE(results[2].values.value("BLEDY_WSKAZAN").toString(), QString("0,005 mm"));
        QCOMPARE(results[1].values.value("WYNIK").toString(), QString("zgodny"));
        QVERIFY_THROWS_EXCEPTION(db::DbError, protocolReportData(tr, key + 1000));
    }

    // An old database's repeated numbers stay and are listed by the check.
    void checkListsRepeatedNumbers()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        InspectionFixture f(tr);
        const int g = f.group(QStringLiteral("SUWMIARKI"), kThreeItems);
        const int t = f.tool(1, QStringLiteral("S-1"), QStringLiteral("SUWMIARKA"), g, 12);
        const int a = f.inspect(t, QDate(2024, 1, 1), QDate(2025, 1, 1));
        const int b = f.inspect(t, QDate(2024, 2, 1), QDate(2025, 2, 1));
        QStringList out;
        checkInspectionNumbers(tr, out);
        QVERIFY(out.isEmpty());
        f.exec("UPDATE PRZE_BADANIA SET NR_BADANIA = 2 WHERE PRZE_BADANIA_PK = ?", {b});
        QCOMPARE(db::checkDatabase(tr).filter("przeglądu"),
                 QStringList{QString("Numer przeglądu 2 nadany 2 razy (przeglądy %1, %2)").arg(a).arg(b)});
    }
};

QTEST_GUILESS_MAIN(TestInspections)
#include "tst_inspections.moc"

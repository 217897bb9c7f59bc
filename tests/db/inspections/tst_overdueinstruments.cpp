#include "core/documents/documentkinds.h"
#include "core/documents/stockrules.h"
#include "db/documents/documentlines.h"
#include "db/documents/documentnumbering.h"
#include "db/documents/documentsave.h"
#include "db/documents/exchangecards.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/inspections/overduecheck.h"
#include "support/documentfixture.h"
#include "support/testdatabase.h"

#include <QTest>
#include <functional>

// "Nie wydawaj przyrządów po terminie kontroli": the document services refuse a line that hands an
// instrument past its control date to a person, whatever wrote the line.

using namespace stelmar;
using namespace stelmar::db::documents;
using stelmar::documents::DocumentRefused;
using stelmar::documents::findDocumentKind;
using test::DocumentFixture;

namespace {

const QDate kDay(2026, 5, 4);

QString expectedRefusal(const QString& indeks, const QString& nazwa, const char* date)
{
    return QStringLiteral(
               "Przyrząd %1 %2: termin kontroli minął %3. Wydanie zablokowane (Parametry programu).")
        .arg(indeks, nazwa, QString::fromLatin1(date));
}

SaveRequest request(const char* kindName, int wydPk)
{
    SaveRequest r;
    r.kind = findDocumentKind(QString::fromLatin1(kindName));
    r.wydPk = wydPk;
    r.newDocument = true;
    r.magPk = 1;
    r.workingYear = kDay.year();
    r.valueRecords = true;
    return r;
}

// The refusal a save gives, empty when it saved.
QString refusalOf(const std::function<void()>& save)
{
    try {
        save();
    } catch (const DocumentRefused& e) {
        return e.text();
    } catch (const db::DbError& e) {
        return e.message();
    }
    return {};
}

struct Crib
{
    DocumentFixture& f;
    db::Transaction& tr;
    int tool = 0;
    int lot = 0;
    int person = 0;

    void setControlDate(const QVariant& date)
    {
        db::Statement st(tr, "UPDATE NARZ SET TERMIN_KONTR = :D WHERE NARZ_PK = :N");
        st.bind("D", date).bind("N", tool);
        st.execute();
    }

    void setParameter(bool on)
    {
        db::Statement(tr, QString("UPDATE FIRMY SET NIE_WYDAWAJ_PO_TERMINIE = '%1'").arg(on ? "T" : "N"))
            .execute();
    }

    int exchangeCard()
    {
        const int card = int(db::nextGeneratorValue(tr, "GEN_WYD_PK"));
        db::Statement head(tr,
                           "INSERT INTO WYD (WYD_PK, ROZCHOD, RODZAJ, KONT_PK, DATA, TERMIN, MAG_PK, ROK, "
                           "RODZAJ_DOK_PK, RODZAJ_ZNISZCZENIA) VALUES (:ID, 'T', 'KZ', :K, :D, :D, 1, :ROK, "
                           ":RD, 'N')");
        head.bind("ID", card)
            .bind("K", person)
            .bind("D", kDay)
            .bind("ROK", kDay.year())
            .bind("RD", exchangeCardKindRow(tr));
        head.execute();
        ExchangeCardLine line;
        line.wydPk = card;
        line.narzPk = tool;
        line.quantity = Decimal::fromInt(1);
        line.lot = lot;
        line.price = Decimal::fromInt(40);
        saveExchangeCard(tr, line);
        return card;
    }

    // A document of the kind taking (or, for a return, bringing back) one piece of the tool, saved
    // as its screen or the collector import saves it.
    void save(const QString& kind)
    {
        if (kind == u"KZ") {
            exchangeCard();
            return;
        }
        if (kind == u"collector") {
            const int w = f.draft("WYDANIE", 1, person, kDay);
            if (!allocateIssueLines(tr, w, tool, 1, true, Decimal::fromInt(1)).ok)
                QFAIL("the collector's line was not allocated");
            saveDocument(tr, request("WYDANIE", w));
            return;
        }
        if (kind == u"Z") {
            const int w = f.document("WYDANIE", 1, person, kDay.addDays(-30));
            f.line(w, tool, "0", "1", "40", lot);
            const int z = f.draft("ZWROT", 1, person, kDay);
            f.line(z, tool, "1", "0", "40", lot);
            saveDocument(tr, request("ZWROT", z));
            return;
        }
        const char* name = kind == u"W"     ? "WYDANIE"
                           : kind == u"Y"   ? "WYNAJEM"
                           : kind == u"L"   ? "LIKWIDACJA"
                           : kind == u"V"   ? "ZUZYCIE"
                           : kind == u"MM-" ? "Przeniesienie"
                                            : nullptr;
        QVERIFY2(name, qPrintable(kind));
        const int doc = f.draft(name, 1, kind == u"MM-" ? -1 : kind == u"L" ? 4 : person, kDay);
        if (kind == u"MM-")
            db::Statement(tr, QString("UPDATE WYD SET DOMAG_PK = 2 WHERE WYD_PK = %1").arg(doc)).execute();
        f.line(doc, tool, "0", "1", "40", lot);
        saveDocument(tr, request(name, doc));
    }
};

} // namespace

class TestOverdueInstruments : public QObject
{
    Q_OBJECT

private slots:
    // Parameter off/on x control date yesterday/today/empty x every kind: only the kinds that hand
    // the tool to a person are refused, only with the parameter on and a date before the document's.
    void documentsRefuseOverdueInstruments_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QDate>("controlDate");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("refused");
        const QList<std::pair<const char*, bool>> kinds = {{"W", true},         {"Y", true},  {"KZ", true},
                                                           {"collector", true}, {"L", false}, {"V", false},
                                                           {"MM-", false},      {"Z", false}};
        const QList<std::pair<const char*, QDate>> dates = {
            {"yesterday", kDay.addDays(-1)}, {"today", kDay}, {"empty", QDate()}};
        for (bool on : {false, true})
            for (const auto& [dateName, date] : dates)
                for (const auto& [kind, handsOut] : kinds)
                    QTest::addRow("%s, %s, %s", on ? "on" : "off", dateName, kind)
                        << on << date << QString::fromLatin1(kind)
                        << (on && handsOut && date == kDay.addDays(-1));
    }

    void documentsRefuseOverdueInstruments()
    {
        QFETCH(bool, on);
        QFETCH(QDate, controlDate);
        QFETCH(QString, kind);
        QFETCH(bool, refused);
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        f.warehouse(2, 2);
        f.valueRecords(true);
        Crib c{f, tr};
        c.tool = f.tool(1, QStringLiteral("SUWMIARKA 150"));
        c.lot = f.receipt(1, c.tool, "10", "40", kDay.addDays(-60));
        c.person = f.person(QStringLiteral("KOWALSKI JAN"));
        c.setControlDate(controlDate.isValid() ? QVariant(controlDate) : QVariant());
        c.setParameter(on);
        const int before = f.count("SELECT COUNT(*) FROM WYDP");
        const QString got = refusalOf([&] { c.save(kind); });
        if (refused) {
            QCOMPARE(got, expectedRefusal(QString("IDX-%1").arg(c.tool), "SUWMIARKA 150", "2026.05.03"));
            // Nothing of the refused document is numbered.
            QCOMPARE(f.count("SELECT COUNT(*) FROM WYD WHERE DOKUMENT IS NOT NULL AND DATA = '2026-05-04' "
                             "AND RODZAJ IN ('W', 'Y', 'KZ')"),
                     0);
        } else {
            QVERIFY2(got.isEmpty(), qPrintable(got));
            QVERIFY(f.count("SELECT COUNT(*) FROM WYDP") > before);
        }
    }

    // Every component of an assembled tool is checked: the overdue one is named.
    void assembledToolComponents()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        f.valueRecords(true);
        const int set = f.tool(1, QStringLiteral("ZESTAW POMIAROWY"));
        const int calliper = f.tool(1, QStringLiteral("SUWMIARKA"));
        const int micrometer = f.tool(1, QStringLiteral("MIKROMETR"));
        f.component(set, calliper, "1");
        f.component(set, micrometer, "1");
        for (int t : {calliper, micrometer})
            f.receipt(1, t, "5", "10", kDay.addDays(-60));
        db::Statement(tr,
                      QString("UPDATE NARZ SET TERMIN_KONTR = '2026-06-01' WHERE NARZ_PK = %1").arg(calliper))
            .execute();
        db::Statement(
            tr, QString("UPDATE NARZ SET TERMIN_KONTR = '2026-04-30' WHERE NARZ_PK = %1").arg(micrometer))
            .execute();
        db::Statement(tr, "UPDATE FIRMY SET NIE_WYDAWAJ_PO_TERMINIE = 'T'").execute();
        const int issue = f.draft("WYDANIE", 1, f.person(QStringLiteral("NOWAK")), kDay);
        QVERIFY(explodeAssembledTool(tr, issue, set, 1, true).ok);
        QCOMPARE(f.count(QString("SELECT COUNT(*) FROM WYDP WHERE WYD_PK = %1").arg(issue)), 2);
        QCOMPARE(refusalOf([&] { saveDocument(tr, request("WYDANIE", issue)); }),
                 expectedRefusal(QString("IDX-%1").arg(micrometer), "MIKROMETR", "2026.04.30"));
        // With the micrometer back from calibration the set is issued.
        db::Statement(
            tr, QString("UPDATE NARZ SET TERMIN_KONTR = '2027-04-30' WHERE NARZ_PK = %1").arg(micrometer))
            .execute();
        QCOMPARE(refusalOf([&] { saveDocument(tr, request("WYDANIE", issue)); }), QString());
    }

    // A reservation turned into an issue hands the tools over: refused, and it stays a reservation.
    void reservationTurnedIntoAnIssue()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        DocumentFixture f(tr);
        const int t = f.tool(1, QStringLiteral("KLUCZ DYNAMOMETRYCZNY"));
        const int lot = f.receipt(1, t, "3", "10", kDay.addDays(-60));
        const int r = f.document("REZERWACJA", 1, f.person(QStringLiteral("NOWAK")), kDay);
        f.line(r, t, "0", "1", "10", lot);
        db::Statement(tr, QString("UPDATE NARZ SET TERMIN_KONTR = '2026-05-01' WHERE NARZ_PK = %1").arg(t))
            .execute();
        db::Statement(tr, "UPDATE FIRMY SET NIE_WYDAWAJ_PO_TERMINIE = 'T'").execute();
        QCOMPARE(refusalOf([&] { turnReservationIntoIssue(tr, r); }),
                 expectedRefusal(QString("IDX-%1").arg(t), "KLUCZ DYNAMOMETRYCZNY", "2026.05.01"));
        QCOMPARE(f.value(QString("SELECT RODZAJ FROM WYD WHERE WYD_PK = %1").arg(r)).toString(),
                 QString("R"));
        db::Statement(tr, "UPDATE FIRMY SET NIE_WYDAWAJ_PO_TERMINIE = 'N'").execute();
        QCOMPARE(refusalOf([&] { turnReservationIntoIssue(tr, r); }), QString());
        QCOMPARE(f.value(QString("SELECT RODZAJ FROM WYD WHERE WYD_PK = %1").arg(r)).toString(),
                 QString("W"));
    }

    // The kinds: issues, rentals and worn-tool cards hand tools to a person.
    void kindsThatHandOut()
    {
        for (const char* code : {"W", "Y", "KZ", " W "})
            QVERIFY(db::inspections::handsToolsToPerson(QString::fromLatin1(code)));
        for (const char* code : {"Z", "P", "L", "V", "MM-", "MM+", "R", "PZK", ""})
            QVERIFY(!db::inspections::handsToolsToPerson(QString::fromLatin1(code)));
    }
};

QTEST_GUILESS_MAIN(TestOverdueInstruments)
#include "tst_overdueinstruments.moc"

/*
 * Tests how document headers get their numbers, against a real Firebird test database. A header is
 * drafted by createHeader, posted by insertHeader without a number, and numbered later by
 * numberDocument inside the caller's transaction. A series is one warehouse, one kind code and one
 * year, and the next number is one above the highest in it. The later tests run two attachments
 * against each other to show that a number held by an uncommitted save blocks or diverts the other
 * save, and that the committed numbers stay unique.
 */
#include "core/documents/documentkinds.h"
#include "db/documents/documentnumbering.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "support/testdatabase.h"

#include <QSet>
#include <QTest>
#include <atomic>
#include <chrono>
#include <thread>

using namespace stelmar;
using namespace stelmar::db::documents;
using stelmar::documents::findDocumentKind;

namespace {

// qFatal ends the process, so the returned reference is bound to an existing kind.
const DocumentKind& kind(const char* name)
{
    const DocumentKind* k = findDocumentKind(QString::fromLatin1(name));
    if (!k)
        qFatal("unknown kind %s", name);
    return *k;
}

// A header as the document screen posts it: created for the kind, a party, then posted.
int newHeader(db::Transaction& tr, const char* kindName, int magPk, const QDate& date)
{
    // The draft already carries its key in wydPk before anything is written. Kinds such as ZWROT
    // leave the party null and get contractor 1 here, while LIKWIDACJA and Przeniesienie bring
    // their own (4 and -1), which must not be overwritten.
    HeaderDraft d = createHeader(tr, kind(kindName), QVariant(), date);
    if (d.kontPk.isNull())
        d.kontPk = 1;
    insertHeader(tr, d, magPk);
    return d.wydPk;
}

QVariant field(db::Transaction& tr, int wydPk, const QString& column)
{
    // A column name cannot be a bound parameter, so it is put into the statement text; callers
    // pass literals. A missing row gives a null QVariant just as a NULL column does, so an
    // isNull() check alone does not prove that the row exists.
    db::Statement st(tr, QStringLiteral("SELECT %1 FROM WYD WHERE WYD_PK = :ID").arg(column));
    st.bind("ID", wydPk);
    st.execute();
    return st.next() ? st.value(0) : QVariant();
}

void addWarehouse(db::Transaction& tr, int magPk, int nr)
{
    db::Statement st(tr, "INSERT INTO MAG (MAG_PK, NAZWA, AKTYWNY, NR) VALUES (:K, :N, 'T', :NR)");
    st.bind("K", magPk).bind("N", QString("MAGAZYN %1").arg(nr)).bind("NR", nr);
    st.execute();
}

// Its year, 2010, is the year of the series that the expected numbers and display texts refer to.
const QDate kDay(2010, 3, 1);

} // namespace

// Each test opens its own TestDatabase, so its series start empty and the literal numbers expected
// do not depend on the order in which the tests run.
class TestDocumentNumbering : public QObject
{
    Q_OBJECT

private slots:
    void nextNumberOfASeries()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        addWarehouse(tr, 2, 2);
        // nextDocumentNumber only looks and reserves nothing: an empty series answers 1, and the
        // answer moves on only when numberDocument has stored a number.
        QCOMPARE(nextDocumentNumber(tr, 1, "W", 2010), 1);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(numberDocument(tr, newHeader(tr, "WYDANIE", 1, kDay), kind("WYDANIE")).number, i + 1);
        QCOMPARE(nextDocumentNumber(tr, 1, "W", 2010), 3);
        // Other series: another year, warehouse or code.
        QCOMPARE(nextDocumentNumber(tr, 1, "W", 2011), 1);
        QCOMPARE(nextDocumentNumber(tr, 2, "W", 2010), 1);
        QCOMPARE(nextDocumentNumber(tr, 1, "Z", 2010), 1);
        // An unnumbered header does not count.
        newHeader(tr, "WYDANIE", 1, kDay);
        // The new header has a null DOKUMENT, so the highest number is still 2 and the answer
        // still 3.
        QCOMPARE(nextDocumentNumber(tr, 1, "W", 2010), 3);
    }

    void numberingAtSave_data()
    {
        QTest::addColumn<QString>("kindName");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("co");
        QTest::addColumn<bool>("nrRozchodu");
        const QStringList names = {"WYDANIE", "ZWROT",   "PRZYJECIE",  "KOREKTA_ZAKUPU", "LIKWIDACJA",
                                   "ZUZYCIE", "WYNAJEM", "REZERWACJA", "Przeniesienie"};
        // The three lists are matched by index, so a kind added to one needs its entry at the same
        // place in the others. "ZWROT", for example, takes code "Z" and prefix "Pw", and with
        // codes Z and P the NR_ROZCHODU column is expected to stay empty.
        const QStringList codes = {"W", "Z", "P", "PZK", "L", "V", "Y", "R", "MM-"};
        const QStringList prefixes = {"Rw", "Pw", "PZ", "PZK", "LT", "RwZ", "UW", "Re", "MM-"};
        for (int i = 0; i < names.size(); ++i)
            QTest::newRow(qPrintable(names[i]))
                << names[i] << codes[i] << prefixes[i] << (codes[i] != "Z" && codes[i] != "P");
    }
    void numberingAtSave()
    {
        QFETCH(QString, kindName);
        QFETCH(QString, code);
        QFETCH(QString, co);
        QFETCH(bool, nrRozchodu);
        test::TestDatabase db;
        auto& tr = db.transaction();
        addWarehouse(tr, 2, 2);
        const DocumentKind& k = *findDocumentKind(kindName);
        // Both headers exist before either is numbered, so the numbers follow the order of the
        // numberDocument calls and not the order of posting.
        const int first = newHeader(tr, kindName.toLatin1(), 2, kDay);
        const int second = newHeader(tr, kindName.toLatin1(), 2, kDay);
        // Kinds that show this field also store their number in NAJEM_UMOWY. Only the second
        // header gets a row there, so numbering the first one also shows that a missing row does
        // not stop it.
        if (k.shows(stelmar::documents::FieldUmowa)) {
            db::Statement st(tr, "INSERT INTO NAJEM_UMOWY (WYD_PK, KAUCJA) VALUES (:ID, 0)");
            st.bind("ID", second);
            st.execute();
        }
        QCOMPARE(documentDisplayNumber(tr, first), QString()); // no number before saving
        QCOMPARE(numberDocument(tr, first, k).number, 1);
        const NumberingResult r = numberDocument(tr, second, k);
        QCOMPARE(r.number, 2);
        QVERIFY(!r.kept);
        QCOMPARE(field(tr, second, "RODZAJ").toString(), code);
        QCOMPARE(field(tr, second, "ROK").toInt(), 2010);
        QCOMPARE(field(tr, second, "NR_ROZCHODU").toString(), nrRozchodu ? QString("2") : QString());
        // Prefix, number, year and warehouse: with prefix "Rw" the text is "Rw 2/2010/2". The
        // tests in warehouse 1 expect no last part, as in "Rw 1/2010".
        QCOMPARE(documentDisplayNumber(tr, second), QString("%1 2/2010/2").arg(co));
        if (k.shows(stelmar::documents::FieldUmowa)) {
            db::Statement st(tr, "SELECT NUMER_UMOWY FROM NAJEM_UMOWY WHERE WYD_PK = :ID");
            st.bind("ID", second);
            st.execute();
            QVERIFY(st.next());
            QCOMPARE(st.value(0).toInt(), 2);
        }
        tr.commit();
    }

    // Numbers an older program repeated in a series are kept; new numbers go above them.
    void legacyRepeatedNumbersKept()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        // Two rows share number 5 and carry the NR_DAWNY mark 'T'. The highest number is 5 however
        // often it occurs, so the next save gets 6, and its own mark stays null.
        for (int i = 0; i < 2; ++i)
            db::Statement(tr, "INSERT INTO WYD (ROZCHOD, RODZAJ, MAG_PK, ROK, DOKUMENT, NR_DAWNY) "
                              "VALUES ('T', 'W', 1, 2010, 5, 'T')")
                .execute();
        const int id = newHeader(tr, "WYDANIE", 1, kDay);
        QCOMPARE(numberDocument(tr, id, kind("WYDANIE")).number, 6);
        QVERIFY(field(tr, id, "NR_DAWNY").isNull());
    }

    void numberKeptOnResave()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        const int id = newHeader(tr, "WYDANIE", 1, kDay);
        QCOMPARE(numberDocument(tr, id, kind("WYDANIE")).number, 1);
        // Takes number 2, so the first document is no longer the latest of its series when it is
        // saved again.
        numberDocument(tr, newHeader(tr, "WYDANIE", 1, kDay), kind("WYDANIE"));
        // Edited later, even its date moved into another year: the number stays.
        db::Statement(tr,
                      QString("UPDATE WYD SET DATA = '2011-01-05', CEL = 'ZMIANA' WHERE WYD_PK = %1").arg(id))
            .execute();
        const NumberingResult again = numberDocument(tr, id, kind("WYDANIE"));
        // A fresh number in the empty 2011 series would be 1 as well, so it is the kept flag and
        // the year 2010 in the display text that prove nothing was renumbered.
        QVERIFY(again.kept);
        QCOMPARE(again.number, 1);
        QCOMPARE(field(tr, id, "DOKUMENT").toInt(), 1);
        QCOMPARE(documentDisplayNumber(tr, id), QString("Rw 1/2010"));
    }

    void eachYearItsOwnSeries()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        // Fills 2010 with numbers 1 to 3, which is why the late document below gets 4.
        for (int i = 0; i < 3; ++i)
            numberDocument(tr, newHeader(tr, "WYDANIE", 1, QDate(2010, 12, 31)), kind("WYDANIE"));
        // The first document of a new year starts at 1 again.
        const int ny = newHeader(tr, "WYDANIE", 1, QDate(2011, 1, 1));
        QCOMPARE(numberDocument(tr, ny, kind("WYDANIE")).number, 1);
        // A document dated in an earlier year is numbered in that year's series, whatever ROK the
        // header was posted with.
        const int late = newHeader(tr, "WYDANIE", 1, QDate(2011, 1, 2));
        // The header was posted with ROK 2011. Moving only DATA makes the two disagree, and
        // numberDocument must follow DATA and correct ROK to 2010.
        db::Statement(tr, QString("UPDATE WYD SET DATA = '2010-06-01' WHERE WYD_PK = %1").arg(late))
            .execute();
        const NumberingResult r = numberDocument(tr, late, kind("WYDANIE"));
        QCOMPARE(r.number, 4);
        QCOMPARE(r.year, 2010);
        QCOMPARE(field(tr, late, "ROK").toInt(), 2010);
    }

    void reservationBecomesIssueInPlace()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        // This issue takes W number 1, so the converted reservation must get 2. Its old
        // reservation number was 1, so a number carried over unchanged would show.
        numberDocument(tr, newHeader(tr, "WYDANIE", 1, kDay), kind("WYDANIE"));
        const int r1 = newHeader(tr, "REZERWACJA", 1, kDay);
        const int r2 = newHeader(tr, "REZERWACJA", 1, kDay);
        numberDocument(tr, r1, kind("REZERWACJA"));
        numberDocument(tr, r2, kind("REZERWACJA"));
        // A reservation whose number an older program repeated: its new issue number is checked.
        db::Statement(tr, QString("UPDATE WYD SET NR_DAWNY = 'T' WHERE WYD_PK = %1").arg(r1)).execute();
        // The row keeps its key: kind code, kind row and number are rewritten in it, and the
        // NR_DAWNY mark is cleared because it belonged to the old number.
        const NumberingResult r = turnReservationIntoIssue(tr, r1);
        QVERIFY(field(tr, r1, "NR_DAWNY").isNull());
        QCOMPARE(r.number, 2);
        QCOMPARE(field(tr, r1, "RODZAJ").toString(), QString("W"));
        QCOMPARE(field(tr, r1, "RODZAJ_DOK_PK").toInt(), findRodzajDok(tr, "W")->key);
        QCOMPARE(documentDisplayNumber(tr, r1), QString("Rw 2/2010"));
        // The reservation series keeps its gap: number 1 is gone, the next is 3.
        QCOMPARE(nextDocumentNumber(tr, 1, "R", 2010), 3);
        QCOMPARE(field(tr, r2, "DOKUMENT").toInt(), 2);
        // An issue is not a reservation.
        QVERIFY_THROWS_EXCEPTION(db::DbError, turnReservationIntoIssue(tr, r1));
        // The refused call left the issue's number as it was.
        QCOMPARE(field(tr, r1, "DOKUMENT").toInt(), 2);
    }

    void duplicateKindRowsTakeTheFirst()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        // Adds a second row for code L under key 100. The lookup must still return the row with
        // key 2 and prefix LT.
        db::Statement(tr,
                      "INSERT INTO RODZAJ_DOK (RODZAJ_DOK_PK, RODZAJ, CO, OPIS) VALUES (100, 'L', 'XX', 'X')")
            .execute();
        const auto row = findRodzajDok(tr, "L");
        QVERIFY(row);
        QCOMPARE(row->key, 2);
        QCOMPARE(row->co, QString("LT"));
        // An unknown code gives an empty result and no exception; it is numberDocument that turns
        // a missing row into a DbError.
        QVERIFY(!findRodzajDok(tr, "Q"));
        // A kind whose row is missing cannot be numbered.
        const int id = newHeader(tr, "WYDANIE", 1, kDay);
        db::Statement(tr, "UPDATE RODZAJ_DOK SET RODZAJ = 'Q' WHERE RODZAJ = 'W'").execute();
        QVERIFY_THROWS_EXCEPTION(db::DbError, numberDocument(tr, id, kind("WYDANIE")));
        // The failed call must not leave a number behind in the header.
        QVERIFY(field(tr, id, "DOKUMENT").isNull());
    }

    void headerDefaults()
    {
        test::TestDatabase db;
        auto& tr = db.transaction();
        const QDate today(2026, 12, 16);
        const HeaderDraft liq = createHeader(tr, kind("LIKWIDACJA"), QVariant(), today);
        // The party is looked up among active contractors by name, as the deactivation further
        // down shows, and is not a fixed key.
        QCOMPARE(liq.kontPk.toInt(), 4);
        QCOMPARE(liq.kontName, QString("LIKWIDACJA"));
        QCOMPARE(liq.rozchod, QString("T"));
        QCOMPARE(liq.rodzaj, QString("L"));
        QCOMPARE(liq.rodzajDokPk.toInt(), 2);
        QCOMPARE(liq.data, today);
        QCOMPARE(liq.termin, today);
        QCOMPARE(liq.ezt, QString("N"));
        const HeaderDraft mm = createHeader(tr, kind("Przeniesienie"), QVariant(), today);
        QCOMPARE(mm.kontPk.toInt(), -1);
        QCOMPARE(mm.rodzaj, QString("MM-"));
        // Neither draft has been inserted yet, so keys are handed out by createHeader, in rising
        // order, and not by the insert.
        QVERIFY(mm.wydPk > liq.wydPk);
        const HeaderDraft ret = createHeader(tr, kind("ZWROT"), QVariant(), today);
        QCOMPARE(ret.rozchod, QString("N"));
        QVERIFY(ret.kontPk.isNull());
        const HeaderDraft use = createHeader(tr, kind("ZUZYCIE"), QVariant(), today);
        QCOMPARE(use.rodzaj, QString("V"));
        // Without an active liquidation pseudo-contractor the party stays empty.
        db::Statement(tr, "UPDATE KONT SET AKTYWNY = 'N' WHERE NAZWA STARTING WITH 'LIKWIDACJA'").execute();
        QVERIFY(createHeader(tr, kind("LIKWIDACJA"), QVariant(), today).kontPk.isNull());
        // "KZ" is a known kind, or kind() would have aborted, but no header can be created for it.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, createHeader(tr, kind("KZ"), QVariant(), today));
        // Posted: warehouse and year of the date.
        insertHeader(tr, mm, 1);
        QCOMPARE(field(tr, mm.wydPk, "ROK").toInt(), 2026);
        QCOMPARE(field(tr, mm.wydPk, "KONT_PK").toInt(), -1);
    }

    // Two workstations number a document of one series at the same moment. The second waits
    // only for the first one's commit, then takes the next number; both saves stay whole.
    void twoWorkstationsNeverShareANumber()
    {
        test::TestDatabase db;
        auto& trA = db.transaction();
        db::Attachment other = db.connectAgain();
        db::Transaction trB(other);
        const int a = newHeader(trA, "WYDANIE", 1, kDay);
        // Makes A's header permanent while trA stays usable, so the number taken below is the only
        // work A holds uncommitted.
        trA.commitRetaining();
        const int b = newHeader(trB, "WYDANIE", 1, kDay);
        db::Statement(trB, QString("UPDATE WYD SET CEL = 'ZAPIS B' WHERE WYD_PK = %1").arg(b)).execute();

        QCOMPARE(numberDocument(trA, a, kind("WYDANIE")).number, 1); // not committed yet
        // Atomic because this thread reads it while the other still runs. The result and the error
        // text need no lock, as they are read only after join().
        std::atomic<bool> bDone = false;
        NumberingResult rb;
        QString bError;
        // An exception that leaves a std::thread ends the process, so a DbError is caught and its
        // text carried out to the main thread.
        std::thread t([&] {
            try {
                rb = numberDocument(trB, b, kind("WYDANIE"));
            } catch (const db::DbError& e) {
                bError = e.message();
            }
            bDone = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        // Must be read before A commits, since B may finish at any moment after that.
        const bool waitedForA = !bDone;
        trA.commit();
        // Joined before the first check: a failing QVERIFY returns from the function, and
        // destroying a thread that is still joinable would end the process.
        t.join();
        QVERIFY2(bError.isEmpty(), qPrintable(bError));
        QVERIFY(waitedForA);
        QCOMPARE(rb.number, 2);
        // B first tried 1, found it taken once A had committed, and moved on to 2: one conflict.
        QCOMPARE(rb.conflicts, 1);
        trB.commit();

        // A new transaction sees what both sides have committed, independent of the views that trA
        // and trB worked with.
        db::Transaction check(db.attachment());
        QCOMPARE(field(check, a, "DOKUMENT").toInt(), 1);
        QCOMPARE(field(check, b, "DOKUMENT").toInt(), 2);
        QCOMPARE(field(check, b, "CEL").toString(), QString("ZAPIS B")); // B's earlier work kept
        QCOMPARE(field(check, b, "NR_ROZCHODU").toString(), QString("2"));
    }

    // A workstation that does not wait for locks takes the next number at once instead.
    void noWaitSaveTakesTheNextNumber()
    {
        test::TestDatabase db;
        auto& trA = db.transaction();
        db::Attachment other = db.connectAgain();
        db::TransactionOptions noWait;
        // With zero a lock conflict is reported at once, so B can be numbered on this same thread
        // while A still holds number 1 uncommitted; with waiting, this call would block for A's
        // commit below.
        noWait.lockTimeoutSeconds = 0;
        db::Transaction trB(other, noWait);
        const int a = newHeader(trA, "WYDANIE", 1, kDay);
        trA.commitRetaining();
        const int b = newHeader(trB, "WYDANIE", 1, kDay);
        QCOMPARE(numberDocument(trA, a, kind("WYDANIE")).number, 1);
        const NumberingResult rb = numberDocument(trB, b, kind("WYDANIE"));
        QCOMPARE(rb.number, 2);
        QCOMPARE(rb.conflicts, 1);
        // B commits before A; numbers 1 and 2 no longer touch each other, so either order works.
        trB.commit();
        trA.commit();
        db::Transaction check(db.attachment());
        QCOMPARE(field(check, a, "DOKUMENT").toInt(), 1);
        QCOMPARE(field(check, b, "DOKUMENT").toInt(), 2);
    }

    // The first save rolls back: the second one keeps the number it tried first.
    void numberOfARolledBackSaveIsReused()
    {
        test::TestDatabase db;
        auto& trA = db.transaction();
        db::Attachment other = db.connectAgain();
        db::Transaction trB(other);
        const int a = newHeader(trA, "WYDANIE", 1, kDay);
        trA.commitRetaining();
        const int b = newHeader(trB, "WYDANIE", 1, kDay);
        numberDocument(trA, a, kind("WYDANIE"));
        NumberingResult rb;
        std::thread t([&] { rb = numberDocument(trB, b, kind("WYDANIE")); });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // Gives up A's number 1 while B is waiting on it. B's first attempt then succeeds, so its
        // result is number 1 with no conflict counted.
        trA.rollback();
        t.join();
        QCOMPARE(rb.number, 1);
        QCOMPARE(rb.conflicts, 0);
        trB.commit();
    }

    // Many saves from two workstations at once: every document numbered, no number twice, no gap.
    void concurrentSavesStayUniqueAndDense()
    {
        test::TestDatabase db;
        db.transaction().commit();
        constexpr int kEach = 40;
        const auto work = [&](QString* error) {
            try {
                // Each worker has its own attachment, like a separate workstation, and one
                // transaction per document, so a number is held only until that document's commit.
                db::Attachment att = db.connectAgain();
                for (int i = 0; i < kEach; ++i) {
                    db::Transaction tr(att);
                    const int id = newHeader(tr, "WYDANIE", 1, kDay);
                    numberDocument(tr, id, kind("WYDANIE"));
                    tr.commit();
                }
            } catch (const db::DbError& e) {
                *error = e.message();
            }
        };
        // One error text per thread, so the workers share no variable that they write to.
        QString e1, e2;
        std::thread t1(work, &e1), t2(work, &e2);
        t1.join();
        t2.join();
        QVERIFY2(e1.isEmpty(), qPrintable(e1));
        QVERIFY2(e2.isEmpty(), qPrintable(e2));
        db::Transaction check(db.attachment());
        db::Statement st(check, "SELECT DOKUMENT FROM WYD WHERE RODZAJ = 'W' ORDER BY DOKUMENT");
        st.execute();
        QList<int> numbers;
        while (st.next())
            numbers << st.value(0).toInt();
        QCOMPARE(numbers.size(), 2 * kEach);
        // The list is sorted and holds 80 numbers, so matching 1 to 80 in turn rules out both a
        // repeated number and a gap.
        for (int i = 0; i < numbers.size(); ++i)
            QCOMPARE(numbers[i], i + 1);
    }
};

QTEST_GUILESS_MAIN(TestDocumentNumbering)
#include "tst_documentnumbering.moc"

// The stored procedures and triggers of the schema on small cribs built for each case.

#include "core/decimal.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "support/testdatabase.h"

#include <QTest>
#include <optional>

using namespace stelmar;
using namespace stelmar::db;

namespace {

using Binds = QList<QPair<QString, QVariant>>;

// Binds by parameter name, executes, and returns the open Statement so that the caller can fetch
// from it. A name used several times in the SQL, such as :k in card(), is given once in the list.
Statement run(Transaction& tr, const QString& sql, const Binds& binds = {})
{
    Statement st(tr, sql);
    for (const auto& [name, value] : binds)
        st.bind(name, value);
    st.execute();
    return st;
}

// First column of the first row. An invalid QVariant means that no row came back, and isNull() is
// true for it as well, so a test on isNull() cannot tell a missing row from a null column.
QVariant scalar(Transaction& tr, const QString& sql, const Binds& binds = {})
{
    Statement st = run(tr, sql, binds);
    return st.next() ? st.value(0) : QVariant();
}

// Turns a result set into one string per row with the cells joined by '|', so that a whole result
// is compared in a single QCOMPARE. The order of the strings is that of the query.
QStringList rows(Transaction& tr, const QString& sql, const Binds& binds = {})
{
    Statement st = run(tr, sql, binds);
    QStringList result;
    while (st.next()) {
        QStringList cells;
        for (int i = 0; i < st.columnCount(); ++i) {
            const QVariant v = st.value(i);
            // Null is tested before the type, so it shows as <null> and cannot be mistaken for an
            // empty text. Decimals go through toString() and keep their scale: a stored 2 with
            // three decimals prints as 2.000, and the expected strings depend on that. Other
            // values are trimmed, which drops trailing padding.
            if (st.isNull(i))
                cells << QStringLiteral("<null>");
            else if (v.userType() == qMetaTypeId<Decimal>())
                cells << v.value<Decimal>().toString();
            else if (v.userType() == QMetaType::QDate)
                cells << v.toDate().toString(Qt::ISODate);
            else
                cells << v.toString().trimmed();
        }
        result << cells.join(u'|');
    }
    return result;
}

// Quantities and prices travel with three decimals at least, as the screens send them.
QVariant qty(const char* text)
{
    // The result is dereferenced without a test, so the text has to be a valid decimal literal.
    const Decimal value = *Decimal::fromString(QString::fromLatin1(text));
    // "5" becomes 5.000 and "3.25" becomes 3.250; a text with more than three decimals keeps its
    // own scale.
    return QVariant::fromValue(value.scale() < 3 ? value.rescaled(3) : value);
}

// A text that is not an ISO date gives an invalid QDate, not an error.
QDate day(const char* iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// Builds the rows a case needs with generated keys, the way the program posts them.
class Crib
{
public:
    // Keeps a reference to the transaction, so a Crib has to be dropped before the transaction
    // goes away.
    explicit Crib(Transaction& tr) : m_tr(tr) {}

    // Returns the new card's key, which is also written to narzprz_pk, so a fresh card refers to
    // itself. The index and the DKJ number are cut to 20 characters with their prefixes:
    // "SPRAWDZIAN 10H7 NOWY" gets the index "I-SPRAWDZIAN 10H7 NO". Two cards with the same name
    // therefore share both values, and duplicateCardsMerged builds its duplicates that way.
    int card(const QString& name, const QString& unique = "N", int warehouse = 1, const char* price = "0")
    {
        const int key = int(nextGeneratorValue(m_tr, "GEN_NARZ_PK"));
        run(m_tr,
            "insert into narz (narz_pk, nazwa, indeks, nr_dkj, polozenie, unikatowe, mag_pk, narzprz_pk, "
            "cena) "
            "values (:k, :n, :i, :d, :p, :u, :m, :k, :c)",
            {{"k", key},
             {"n", name},
             {"i", "I-" + name.left(18)},
             {"d", "DKJ-" + name.left(16)},
             {"p", "REGAŁ 1"},
             {"u", unique},
             {"m", warehouse},
             {"c", qty(price)}});
        return key;
    }

    // The person is entered as active ('T'). The returned key is what document() and the
    // procedures take.
    int person(const QString& name)
    {
        const int key = int(nextGeneratorValue(m_tr, "GEN_KONT_PK"));
        run(m_tr, "insert into kont (kont_pk, nazwa, aktywny) values (:k, :n, 'T')",
            {{"k", key}, {"n", name}});
        return key;
    }

    int place(const QString& name)
    {
        const int key = int(nextGeneratorValue(m_tr, "GEN_MIEJSCE_PK"));
        run(m_tr, "insert into miejsce (miejsce_pk, nazwa) values (:k, :n)", {{"k", key}, {"n", name}});
        return key;
    }

    // The number goes into nr only. Documents and cards refer to the generated key that is
    // returned.
    int warehouse(int number)
    {
        const int key = int(nextGeneratorValue(m_tr, "GEN_MAG_PK"));
        run(m_tr, "insert into mag (mag_pk, nazwa, nr) values (:k, 'MAGAZYN', :n)",
            {{"k", key}, {"n", number}});
        return key;
    }

    // A header of the given kind code; W, Y, L, V, R, MM- and PZK are outgoing.
    int document(const QString& kind, int person, QDate date, QVariant place = 1, int warehouse = 1,
                 QVariant number = {})
    {
        const int key = int(nextGeneratorValue(m_tr, "GEN_WYD_PK"));
        // Any kind outside this list counts as outgoing, a mistyped one included, and gets rozchod
        // 'T'. The remaining columns follow from the arguments: the term equals the document date,
        // the year is taken from the date, and the purpose is "CEL " plus the kind, which
        // returnProposalPerLot reads back.
        const bool outgoing = !QStringList{"P", "Z", "MM+"}.contains(kind);
        run(m_tr,
            "insert into wyd (wyd_pk, rozchod, rodzaj, dokument, kont_pk, data, termin, miejsce_pk, mag_pk, "
            "rok, cel, "
            "ezt) values (:k, :r, :t, :d, :o, :dt, :dt, :m, :g, :y, :c, 'N')",
            {{"k", key},
             {"r", outgoing ? "T" : "N"},
             {"t", kind},
             {"d", number},
             {"o", person},
             {"dt", date},
             {"m", place},
             {"g", warehouse},
             {"y", date.year()},
             {"c", "CEL " + kind}});
        return key;
    }

    // A line; a receipt line without a lot given is its own lot.
    int line(int document, int card, const char* received, const char* issued, QVariant lot = {},
             const char* price = "0")
    {
        const int key = int(nextGeneratorValue(m_tr, "GEN_WYDP_PK"));
        // An explicit lot wins. Without one, a line issuing exactly "0" takes its own key as lot,
        // while an issue line stays without a lot. The QByteArray compares the characters;
        // comparing the bare pointers would not.
        if (!lot.isValid() && QByteArray(issued) == "0")
            lot = key;
        run(m_tr,
            "insert into wydp (wydp_pk, wyd_pk, narz_pk, przychod, rozchod, wydp_pk_zakup, cena_zakupu) "
            "values (:k, :w, :n, :p, :r, :z, :c)",
            {{"k", key},
             {"w", document},
             {"n", card},
             {"p", qty(received)},
             {"r", qty(issued)},
             {"z", lot},
             {"c", qty(price)}});
        return key;
    }

    // A receipt document from the purchases counterparty with one lot of the card.
    int receive(int card, const char* quantity, const char* price = "10", int warehouse = 1)
    {
        // Person 1, a fixed date and no place. The warehouse is the document's, not the card's, so
        // a caller who wants another one has to pass it.
        const int doc = document("P", 1, day("2026-01-02"), QVariant(), warehouse);
        // The line's key is at the same time the lot's key, so callers pass the result straight on
        // as the lot of later issues and returns.
        return line(doc, card, quantity, "0", {}, price);
    }

    // Returns text so that three outcomes stay apart in a failure message: no such card, a null
    // stock, and an amount with its decimals.
    QString stock(int card)
    {
        Statement st = run(m_tr, "select stan_akt from narz where narz_pk = :k", {{"k", card}});
        if (!st.next())
            return QStringLiteral("no card");
        return st.isNull(0) ? QStringLiteral("<null>") : st.value(0).value<Decimal>().toString();
    }

    // Writes the stored stock directly, past the lines, to plant a wrong, null or known value.
    // Call it after the card's lines are posted, so that the planted value is the last one
    // written.
    void setStock(int card, QVariant value)
    {
        run(m_tr, "update narz set stan_akt = :s where narz_pk = :k", {{"s", value}, {"k", card}});
    }

private:
    // Not owned. Rows built here stay uncommitted until the test itself commits, so another
    // connection does not see them before that.
    Transaction& m_tr;
};

// A table name cannot be a bound parameter in SQL, so it is joined into the text.
int count(Transaction& tr, const QString& table)
{
    return scalar(tr, "select count(*) from " + table).toInt();
}

} // namespace

// Each test opens its own TestDatabase, so no case sees rows of another. Qt Test pairs a slot with
// the slot of the same name ending in _data and runs it once per row defined there. A typical test
// builds rows through Crib, runs a procedure or a plain update or delete that fires a trigger, and
// compares the tables afterwards.
class TestProcedures : public QObject
{
    Q_OBJECT

private slots:
    void returnProposalPerLot();
    void returnProposalNothingOutstanding_data();
    void returnProposalNothingOutstanding();

    void loanDays_data();
    void loanDays();

    void recalculateAllStock();
    void stockControl();

    void assembledToolIssue_data();
    void assembledToolIssue();

    void materialsIndexImport();

    void instrumentExchange();
    void instrumentExchangeNothingHeld();
    void instrumentExchangeBelowStock_data();
    void instrumentExchangeBelowStock();

    void lotRepair();
    void duplicateCardsMerged();
    void openingBalanceWithPrices();
    void openingBalanceWithoutDocumentOne();
    void allRightsForEveryOperator();

    void dataReset_data();
    void dataReset();
    void dataResetFailureKeepsStockTrigger();

    void receiptHeaderUpdateDropsEmptyLines_data();
    void receiptHeaderUpdateDropsEmptyLines();
    void deletingLinesCorrectsStock_data();
    void deletingLinesCorrectsStock();
    void deletingDocumentCorrectsStock();
    void personHistory_data();
    void personHistory();
};

// ------------------------------------------------------------------ ZWROT

void TestProcedures::returnProposalPerLot()
{
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    Crib crib(tr);
    const int caliper = crib.card("SUWMIARKA");
    const int drill = crib.card("WIERTŁO");
    // Two lots of one card at different prices, because the proposal is expected per lot and not
    // per card.
    const int lot1 = crib.receive(caliper, "5", "40.5");
    const int lot2 = crib.receive(caliper, "5", "42");
    const int drillLot = crib.receive(drill, "10", "3");
    const int smith = crib.person("KOWALSKI JAN");
    const int other = crib.person("NOWAK ADAM");
    const int hall = crib.place("HALA 2");

    // Place and warehouse are left at their default of 1, the values zwrot is asked for below.
    const int issue = crib.document("W", smith, day("2026-02-01"));
    crib.line(issue, caliper, "0", "2", lot1, "40.5");
    crib.line(issue, caliper, "0", "1", lot2, "42");
    crib.line(issue, drill, "0", "4", drillLot, "3");
    // The drill line alone gets a number of loan days. It is fully returned further down, so the
    // 14 must not turn up in the result.
    run(tr, "update wydp set liczba_dni = 14 where wyd_pk = :w and narz_pk = :n",
        {{"w", issue}, {"n", drill}});
    // One of the two calipers of the first lot comes back, leaving 2 issued and 1 returned; the
    // drills come out at 4 and 4 and drop out of the proposal.
    const int earlierReturn = crib.document("Z", smith, day("2026-02-03"));
    crib.line(earlierReturn, caliper, "1", "0", lot1);
    crib.line(earlierReturn, drill, "4", "0", drillLot); // the drills are all back
    // not part of this proposal: another person, another place, another kind
    crib.line(crib.document("W", other, day("2026-02-01")), caliper, "0", "1", lot1);
    // These three issues each miss on one point. Counting the other person's or the other place's
    // line would raise the first lot from 2.000 issued to 3.000, and counting the L line would
    // raise the second lot from 1.000 to 2.000.
    crib.line(crib.document("W", smith, day("2026-02-01"), hall), caliper, "0", "1", lot1);
    crib.line(crib.document("L", smith, day("2026-02-01")), caliper, "0", "1", lot2);

    const int ret = crib.document("Z", smith, day("2026-02-10"));
    // The last argument is the place, as the call with the hall in instrumentExchange shows.
    run(tr, "execute procedure zwrot(:w, :k, 1, 1)", {{"w", ret}, {"k", smith}});
    // For the first lot the purpose is that of the earlier return ("CEL Z"), yet the price is the
    // 40.5 of the issue and not the 0 on the return line. The second lot has no return and keeps
    // "CEL W". The quantity to give back starts at 0.000 in both rows.
    QCOMPARE(
        rows(tr,
             "select narz_pk, wydp_pk_zakup, wydano, zwrocono, zwraca, ezt, cel, cena_zakupu, "
             "liczba_dni, miejsce_pk, nr_dkj, polozenie from wydp_zwrot where zwrot_wyd_pk = :w "
             "order by wydp_pk_zakup",
             {{"w", ret}}),
        (QStringList{QStringLiteral("%1|%2|2.000|1.000|0.000|N|CEL Z|40.5000|<null>|1|DKJ-SUWMIARKA|REGAŁ 1")
                         .arg(caliper)
                         .arg(lot1),
                     QStringLiteral("%1|%2|1.000|0.000|0.000|N|CEL W|42.0000|<null>|1|DKJ-SUWMIARKA|REGAŁ 1")
                         .arg(caliper)
                         .arg(lot2)}));
}

// Three pieces are issued in the test. Returning 3 leaves 0 and returning 4 leaves -1; neither may
// produce a proposal line.
void TestProcedures::returnProposalNothingOutstanding_data()
{
    QTest::addColumn<QString>("returned");
    QTest::newRow("everything returned") << "3";
    QTest::newRow("more returned than issued") << "4";
}

void TestProcedures::returnProposalNothingOutstanding()
{
    QFETCH(QString, returned);
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    Crib crib(tr);
    const int tool = crib.card("KLUCZ");
    const int lot = crib.receive(tool, "5");
    const int smith = crib.person("KOWALSKI JAN");
    crib.line(crib.document("W", smith, day("2026-02-01")), tool, "0", "3", lot);
    // The byte array behind constData() is a temporary that lives until the end of this full
    // expression, so the pointer is valid for the whole call. Storing the pointer first and using
    // it in a later statement would leave it dangling.
    crib.line(crib.document("Z", smith, day("2026-02-02")), tool, returned.toLatin1().constData(), "0", lot);
    const int ret = crib.document("Z", smith, day("2026-02-10"));
    run(tr, "execute procedure zwrot(:w, :k, 1, 1)", {{"w", ret}, {"k", smith}});
    // Counts the whole table rather than the rows of this return, so a line written under any
    // other document fails the test too.
    QCOMPARE(count(tr, "wydp_zwrot"), 0);
}

// ------------------------------------------------------------------ ILE_DNI_WYPOZYCZONE

void TestProcedures::loanDays_data()
{
    // The period is fixed in loanDays at 2026-01-01 to 2026-01-31. An expected row holds start,
    // end and days, where the days are the difference of the two dates and not a count of calendar
    // days touched.
    QTest::addColumn<QString>("unique");
    QTest::addColumn<QStringList>("events"); // "kind date" in the order of entry
    QTest::addColumn<QStringList>("expected");
    const QString w = QStringLiteral("W %1"), z = QStringLiteral("Z %1");
    // Both ends are cut to the period: the start moves from 1 December to 1 January and the open
    // end becomes 31 January, giving 30 days.
    QTest::newRow("issued before the period and still out")
        << "T" << QStringList{"W 2025-12-01"} << QStringList{"2026-01-01|2026-01-31|30"};
    // Zero days give no row at all, not a row with 0.
    QTest::newRow("issued and returned the same day")
        << "T" << QStringList{"W 2026-01-10", "Z 2026-01-10"} << QStringList{};
    QTest::newRow("loan inside the period")
        << "T" << QStringList{"W 2026-01-05", "Z 2026-01-15"} << QStringList{"2026-01-05|2026-01-15|10"};
    // The end is cut to 31 January, so 20 to 31 January gives 11 days; the ten days in February do
    // not count.
    QTest::newRow("returned after the period")
        << "T" << QStringList{"W 2026-01-20", "Z 2026-02-10"} << QStringList{"2026-01-20|2026-01-31|11"};
    // Each return closes the loan opened before it: 2 to 4 January is 2 days and 10 to 13 January
    // is 3 days, in two separate rows.
    QTest::newRow("two loans") << "T"
                               << QStringList{"W 2026-01-02", "Z 2026-01-04", "W 2026-01-10", "Z 2026-01-13"}
                               << QStringList{"2026-01-02|2026-01-04|2", "2026-01-10|2026-01-13|3"};
    // Two issues without a return between them make one loan counted from the second: 5 to 8
    // January is 3 days, where counting from the first would give 6.
    QTest::newRow("a later issue moves the start")
        << "T" << QStringList{"W 2026-01-02", "W 2026-01-05", "Z 2026-01-08"}
        << QStringList{"2026-01-05|2026-01-08|3"};
    QTest::newRow("rental counts as a loan")
        << "T" << QStringList{"Y 2026-01-21"} << QStringList{"2026-01-21|2026-01-31|10"};
    // A loan closed before the period must not be cut to an empty or negative range and reported.
    QTest::newRow("loan entirely before the period")
        << "T" << QStringList{"W 2025-11-01", "Z 2025-12-01"} << QStringList{};
    QTest::newRow("liquidation is no loan") << "T" << QStringList{"L 2026-01-05"} << QStringList{};
    // The same issue on a unique card would give a row from 5 to 31 January.
    QTest::newRow("tool that is not unique") << "N" << QStringList{"W 2026-01-05"} << QStringList{};
}

// Replays the events of a data row as documents for one person and compares what the procedure
// reports for the period.
void TestProcedures::loanDays()
{
    QFETCH(QString, unique);
    QFETCH(QStringList, events);
    QFETCH(QStringList, expected);
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    Crib crib(tr);
    const int tool = crib.card("MIKROMETR", unique);
    const int lot = crib.receive(tool, "1");
    const int smith = crib.person("KOWALSKI JAN");
    const int other = crib.person("NOWAK ADAM");
    // Issued before the period and not returned, so it would add a row to every case if the
    // procedure ignored its person argument.
    crib.line(crib.document("W", other, day("2025-12-01")), tool, "0", "1", lot); // someone else's loan
    for (const QString& event : events) {
        const QStringList parts = event.split(u' ');
        // An event reads "W 2026-01-05". Only Z brings the tool back; every other kind is posted
        // as one piece going out.
        const bool out = parts[0] != u"Z";
        crib.line(crib.document(parts[0], smith, QDate::fromString(parts[1], Qt::ISODate)), tool,
                  out ? "0" : "1", out ? "1" : "0", lot);
    }

    QStringList prefixed;
    // The data rows give only the dates and days. The person, index and name in front and the
    // warehouse key 1 at the end are the same for all cases.
    for (const QString& row : expected)
        prefixed << "KOWALSKI JAN|I-MIKROMETR|MIKROMETR|" + row + "|1";
    // There is no order by, so the case with two loans also relies on the procedure returning them
    // by date.
    QCOMPARE(rows(tr,
                  "select kontrahent, indeks, nazwa, data_poczatkowa, data_koncowa, iledni, mag_pk "
                  "from ile_dni_wypozyczone(:od, :do, :k) where 1=1",
                  {{"od", day("2026-01-01")}, {"do", day("2026-01-31")}, {"k", smith}}),
             prefixed);
}

// ------------------------------------------------------------------ stock

void TestProcedures::recalculateAllStock()
{
    // Four starting states: a wrong stock and a null stock on cards without lines, a wrong stock
    // on a card with lines, and a stock that is already right.
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    Crib crib(tr);
    const int noLinesWrong = crib.card("A");
    const int noLinesNull = crib.card("B");
    const int withLines = crib.card("C");
    const int exact = crib.card("D");
    crib.setStock(noLinesWrong, qty("4"));
    crib.setStock(noLinesNull, QVariant());
    const int lot = crib.receive(withLines, "10.5");
    // 10.5 received less 3.25 issued leaves the 7.250 expected below.
    crib.line(crib.document("W", 1, day("2026-02-01")), withLines, "0", "3.25", lot);
    crib.receive(exact, "2");
    crib.setStock(exact, qty("2"));
    // Planted after the lines, so the recalculation has a wrong value to replace on a card that
    // has movements.
    crib.setStock(withLines, qty("99"));

    run(tr, "execute procedure przelicz_stany");
    QCOMPARE(crib.stock(noLinesWrong), QStringLiteral("0.000"));
    // A card without lines has no sum to take, yet its null stock has to become 0.000 and not stay
    // null.
    QCOMPARE(crib.stock(noLinesNull), QStringLiteral("0.000"));
    QCOMPARE(crib.stock(withLines), QStringLiteral("7.250"));
    QCOMPARE(crib.stock(exact), QStringLiteral("2.000"));
}

// The check lists cards whose stored stock differs from the sum of their lines, and the test
// plants one card for each outcome.
void TestProcedures::stockControl()
{
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    Crib crib(tr);
    const int right = crib.card("A");
    const int wrong = crib.card("B");
    const int empty = crib.card("C");
    const int nullStock = crib.card("D");
    crib.receive(right, "3");
    crib.receive(wrong, "3");
    crib.receive(nullStock, "1");
    crib.setStock(right, qty("3"));
    crib.setStock(wrong, qty("2"));
    crib.setStock(empty, qty("5")); // no lines: not checked
    // The lines say 1 and the stored value is null. In SQL a plain inequality with null is not
    // true, so the check has to treat null explicitly for this card to be listed.
    crib.setStock(nullStock, QVariant());
    QCOMPARE(rows(tr, "select narz_pk from kontrola_stanow order by 1"),
             (QStringList{QString::number(wrong), QString::number(nullStock)}));
}

// ------------------------------------------------------------------ WYD_SKL

void TestProcedures::assembledToolIssue_data()
{
    // A set takes 2 of A and 1 of B. In stock are A with 3 at 10 in the first lot and 5 at 12 in
    // the second, and B with 2 at 7. The column "added" is the number of lines written, not of
    // pieces.
    QTest::addColumn<QString>("sets");
    QTest::addColumn<QString>("belowStockAllowed"); // FIRMY.WYDAJ_PONIZEJ_STANOW
    QTest::addColumn<int>("added");
    QTest::addColumn<QStringList>("lines"); // component, lot number (1, 2, b or <null>), quantity, price
    QTest::newRow("one set from the oldest lots")
        << "1"
        << "N" << 2 << QStringList{"A|1|2.000|10.0000", "B|b|1.000|7.0000"};
    // Two sets need 4 of A: the first lot gives its 3 and the second gives 1 at its own price, so
    // A takes two lines and B one.
    QTest::newRow("the first lot runs out")
        << "2"
        << "N" << 3 << QStringList{"A|1|3.000|10.0000", "A|2|1.000|12.0000", "B|b|2.000|7.0000"};
    // Three sets need 6 of A, which the 8 in stock cover, and 3 of B, of which there are 2. The
    // shortage of B must also keep the lines of A from being written.
    QTest::newRow("one component short") << "3"
                                         << "N" << 0 << QStringList{};
    QTest::newRow("nothing to issue") << "0"
                                      << "N" << 0 << QStringList{};
    QTest::newRow("below stock allowed, enough stock")
        << "1"
        << "T" << 2 << QStringList{"A|1|2.000|10.0000", "B|b|1.000|7.0000"};
    // What no lot covers goes out without a lot at the card's price, as an instrument exchange does.
    QTest::newRow("below stock allowed, one component short")
        << "3"
        << "T" << 4
        << QStringList{"A|1|3.000|10.0000", "A|2|3.000|12.0000", "B|<null>|1.000|6.5000", "B|b|2.000|7.0000"};
    // Permission to go below stock must not by itself create lines when the quantity is zero.
    QTest::newRow("below stock allowed, nothing to issue") << "0"
                                                           << "T" << 0 << QStringList{};
}

void TestProcedures::assembledToolIssue()
{
    QFETCH(QString, sets);
    QFETCH(QString, belowStockAllowed);
    QFETCH(int, added);
    QFETCH(QStringList, lines);
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    Crib crib(tr);
    // No where clause, so the setting changes in every company row.
    run(tr, "update firmy set wydaj_ponizej_stanow = :p", {{"p", belowStockAllowed}});
    const int kit = crib.card("ZESTAW");
    const int a = crib.card("A");
    // The card's own price differs from its lot's 7, so the expected price tells whether a line
    // was covered by a lot.
    const int b = crib.card("B", "N", 1, "6.5");
    run(tr, "update narz set skladane = 'T' where narz_pk = :k", {{"k", kit}});
    run(tr, "insert into narz_skl (narz_pk, skladowe_pk, ilosc) values (:k, :s, 2)", {{"k", kit}, {"s", a}});
    run(tr, "insert into narz_skl (narz_pk, skladowe_pk, ilosc) values (:k, :s, 1)", {{"k", kit}, {"s", b}});
    const int lot1 = crib.receive(a, "3", "10");
    const int lot2 = crib.receive(a, "5", "12");
    const int lotB = crib.receive(b, "2", "7");
    // stock of B in another warehouse does not count for this document
    const int other = crib.warehouse(2);
    // If these 50 pieces counted, three sets would be covered and the cases that are short of B
    // would come out differently.
    crib.line(crib.document("P", 1, day("2026-01-02"), QVariant(), other), b, "50", "0", lotB, "7");

    const int doc = crib.document("W", crib.person("KOWALSKI JAN"), day("2026-02-01"));
    // An executed procedure hands its output parameters back as a single row, so the fetch has to
    // succeed even when nothing was added.
    Statement st = run(tr, "execute procedure wyd_skl(:w, :n, :r)",
                       {{"w", doc}, {"n", kit}, {"r", qty(qPrintable(sets))}});
    QVERIFY(st.next());
    QCOMPARE(st.value("DOPISANO").toInt(), added);

    QStringList expected;
    // Taken by value because the replacements change the string. The keys of cards and lots are
    // known only at run time, so the data rows carry the short forms "A|1|", "A|2|", "B|b|" and
    // "B|<null>|", and these are swapped for the real keys here.
    for (QString line : lines) {
        line.replace(QStringLiteral("A|1|"), QStringLiteral("%1|%2|").arg(a).arg(lot1));
        line.replace(QStringLiteral("A|2|"), QStringLiteral("%1|%2|").arg(a).arg(lot2));
        line.replace(QStringLiteral("B|b|"), QStringLiteral("%1|%2|").arg(b).arg(lotB));
        line.replace(QStringLiteral("B|<null>|"), QStringLiteral("%1|<null>|").arg(b));
        expected << line;
    }
    // Firebird sorts nulls first in ascending order, so the line of B without a lot is expected
    // ahead of the one with a lot.
    QCOMPARE(rows(tr,
                  "select narz_pk, wydp_pk_zakup, rozchod, cena_zakupu from wydp where wyd_pk = :w "
                  "and przychod = 0 order by narz_pk, wydp_pk_zakup",
                  {{"w", doc}}),
             expected);
}

// ------------------------------------------------------------------ IMPORT_KI

void TestProcedures::materialsIndexImport()
{
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    const QString call = "execute procedure import_ki(:s, :n, :j)";
    run(tr, call, {{"s", "123-456-7890"}, {"n", "Wiertło kręte"}, {"j", "szt"}});
    run(tr, call, {{"s", "999-000-1"}, {"n", "Pilnik"}, {"j", "szt"}});
    QCOMPARE(rows(tr, "select sim, nazwa, jm from ki order by sim"),
             (QStringList{"123-456-7890|Wiertło kręte|szt", "999-000-1|Pilnik|szt"}));
    // a material already there is refreshed, not doubled
    run(tr, call, {{"s", "123-456-7890"}, {"n", "Wiertło kręte NWKa"}, {"j", "kpl"}});
    // The code in sim decides that it is the same material: name and unit are both overwritten,
    // the row count stays at two, and the other material is untouched.
    QCOMPARE(rows(tr, "select sim, nazwa, jm from ki order by sim"),
             (QStringList{"123-456-7890|Wiertło kręte NWKa|kpl", "999-000-1|Pilnik|szt"}));
    // a record without a code is skipped
    run(tr, call, {{"s", "  "}, {"n", "Bez kodu"}, {"j", "szt"}});
    QCOMPARE(count(tr, "ki"), 2);
}

// ------------------------------------------------------------------ PODMIEN_NARZ

void TestProcedures::instrumentExchange()
{
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    Crib crib(tr);
    const int oldGauge = crib.card("SPRAWDZIAN 10H7", "T");
    const int newGauge = crib.card("SPRAWDZIAN 10H7 NOWY", "T");
    // Two new instruments are received after this at 95 and 99; the exchange is expected to take
    // the earlier lot, so the price 95 identifies it.
    const int oldLot = crib.receive(oldGauge, "1", "80");
    const int newLot1 = crib.receive(newGauge, "1", "95");
    crib.receive(newGauge, "1", "99");
    const int smith = crib.person("KOWALSKI JAN");
    const int hall = crib.place("HALA 2");
    crib.line(crib.document("W", smith, day("2026-01-10"), hall), oldGauge, "0", "1", oldLot, "80");
    // The procedure dates its documents with the current date, so the numbers already given have
    // to lie in the current year and not in a fixed one.
    const int year = QDate::currentDate().year();
    // numbers already given in this year's series
    crib.document("Z", 1, QDate(year, 1, 1), QVariant(), 1, 4);
    // Returns and issues are numbered apart: after 4 the new return gets 5, and after 7 the new
    // issue gets 8. One common series would give neither pair.
    crib.document("W", 1, QDate(year, 1, 1), QVariant(), 1, 7);

    Statement st = run(tr, "execute procedure podmien_narz(:n, :s, :k)",
                       {{"n", newGauge}, {"s", oldGauge}, {"k", smith}});
    // The output row holds the quantity exchanged and the keys of the two documents written, the
    // return and the issue.
    QVERIFY(st.next());
    QCOMPARE(st.value("ILOSC").value<Decimal>(), Decimal::fromInt(1));
    const QVariant back = st.value("ZWROT_WYD_PK");
    const QVariant out = st.value("WYDANIE_WYD_PK");

    // The date is compared inside the database, so the cell reads "true" and no date has to be
    // formatted here. The subselect checks that the reference to the document kind agrees with the
    // kind code in the header.
    const QString header =
        "select rodzaj, rozchod, dokument, rok, data = current_date, kont_pk, miejsce_pk, mag_pk, "
        "(select rodzaj from rodzaj_dok r where r.rodzaj_dok_pk = wyd.rodzaj_dok_pk) "
        "from wyd where wyd_pk = :w";
    // The new headers take over the hall, the place where the old instrument was held, and not the
    // default place.
    QCOMPARE(rows(tr, header, {{"w", back}}),
             QStringList{QStringLiteral("Z|N|5|%1|true|%2|%3|1|Z").arg(year).arg(smith).arg(hall)});
    QCOMPARE(rows(tr, header, {{"w", out}}),
             QStringList{QStringLiteral("W|T|8|%1|true|%2|%3|1|W").arg(year).arg(smith).arg(hall)});
    QCOMPARE(rows(tr, "select nr_rozchodu from wyd where wyd_pk = :w", {{"w", out}}), QStringList{"8"});
    const QString lines =
        "select narz_pk, przychod, rozchod, wydp_pk_zakup, cena_zakupu from wydp where wyd_pk = :w";
    // The return goes back to the lot it was issued from, at the 80 of that issue.
    QCOMPARE(rows(tr, lines, {{"w", back}}),
             QStringList{QStringLiteral("%1|1.000|0.000|%2|80.0000").arg(oldGauge).arg(oldLot)});
    QCOMPARE(rows(tr, lines, {{"w", out}}),
             QStringList{QStringLiteral("%1|0.000|1.000|%2|95.0000").arg(newGauge).arg(newLot1)});
    // The old card has 1 received, 1 issued and 1 returned, the new one 2 received and 1 issued,
    // so both end at 1.000.
    QCOMPARE(crib.stock(oldGauge), QStringLiteral("1.000"));
    QCOMPARE(crib.stock(newGauge), QStringLiteral("1.000"));

    // the person now holds the new instrument and has given the old one back
    const int ret = crib.document("Z", smith, QDate::currentDate(), hall);
    // Had the exchange written a wrong person, place or lot, the old instrument would still appear
    // here as held or the new one would be absent.
    run(tr, "execute procedure zwrot(:w, :k, 1, :m)", {{"w", ret}, {"k", smith}, {"m", hall}});
    QCOMPARE(
        rows(tr, "select narz_pk, wydano, zwrocono from wydp_zwrot where zwrot_wyd_pk = :w", {{"w", ret}}),
        QStringList{QStringLiteral("%1|1.000|0.000").arg(newGauge)});
}

void TestProcedures::instrumentExchangeNothingHeld()
{
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    Crib crib(tr);
    const int oldGauge = crib.card("STARY", "T");
    const int newGauge = crib.card("NOWY", "T");
    const int lot = crib.receive(oldGauge, "1");
    crib.receive(newGauge, "1");
    const int smith = crib.person("KOWALSKI JAN");
    crib.line(crib.document("W", smith, day("2026-01-10")), oldGauge, "0", "1", lot);
    // The loan is closed before the exchange, so the person holds none of the old instruments.
    crib.line(crib.document("Z", smith, day("2026-01-20")), oldGauge, "1", "0", lot);
    const int documents = count(tr, "wyd");
    Statement st = run(tr, "execute procedure podmien_narz(:n, :s, :k)",
                       {{"n", newGauge}, {"s", oldGauge}, {"k", smith}});
    // A row comes back even when nothing is exchanged, with quantity 0 and a null document key. No
    // header may be left behind without lines.
    QVERIFY(st.next());
    QCOMPARE(st.value("ILOSC").value<Decimal>(), Decimal::fromInt(0));
    QVERIFY(st.isNull("ZWROT_WYD_PK"));
    QCOMPARE(count(tr, "wyd"), documents);
}

void TestProcedures::instrumentExchangeBelowStock_data()
{
    QTest::addColumn<QString>("belowStockAllowed");
    QTest::newRow("refused") << "N";
    QTest::newRow("allowed by the company") << "T";
}

void TestProcedures::instrumentExchangeBelowStock()
{
    QFETCH(QString, belowStockAllowed);
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    Crib crib(tr);
    run(tr, "update firmy set wydaj_ponizej_stanow = :p", {{"p", belowStockAllowed}});
    // Neither card is unique, so several pieces can be held: the exchange needs 3 of the new card
    // while 1 is in stock. The card price of 55 and the lot price of 50 tell the covered part from
    // the uncovered one.
    const int oldGauge = crib.card("STARY", "N");
    const int newGauge = crib.card("NOWY", "N", 1, "55");
    const int lot = crib.receive(oldGauge, "3");
    const int newLot = crib.receive(newGauge, "1", "50");
    const int smith = crib.person("KOWALSKI JAN");
    crib.line(crib.document("W", smith, day("2026-01-10")), oldGauge, "0", "3", lot);
    const int documents = count(tr, "wyd");
    const int lines = count(tr, "wydp");

    // A copy of the error outlives the catch block, so both outcomes can be checked after it.
    std::optional<DbError> refused;
    try {
        run(tr, "execute procedure podmien_narz(:n, :s, :k)",
            {{"n", newGauge}, {"s", oldGauge}, {"k", smith}});
    } catch (const DbError& e) {
        refused = e;
    }
    // Firebird undoes the work of a failed statement but leaves the transaction usable, so these
    // counts run in the same transaction and must match those taken before the call.
    if (belowStockAllowed == u"N") {
        QVERIFY(refused.has_value());
        QVERIFY2(refused->message().contains(QStringLiteral("Za niskie stany magazynowe")),
                 qPrintable(refused->message()));
        QCOMPARE(count(tr, "wyd"), documents);
        QCOMPARE(count(tr, "wydp"), lines);
        return;
    }
    // The condition in the message matters: without it the text would be read from an empty
    // optional in the case that succeeds.
    QVERIFY2(!refused, refused ? qPrintable(refused->message()) : "");
    // One piece comes from the lot at 50; the other two go out without a lot at the card's 55.
    QCOMPARE(
        rows(tr,
             "select p.rozchod, p.wydp_pk_zakup, p.cena_zakupu from wydp p join wyd w on w.wyd_pk = p.wyd_pk "
             "where w.rodzaj = 'W' and p.narz_pk = :n order by p.wydp_pk",
             {{"n", newGauge}}),
        (QStringList{QStringLiteral("1.000|%1|50.0000").arg(newLot), "2.000|<null>|55.0000"}));
    // 1 received less 3 issued.
    QCOMPARE(crib.stock(newGauge), QStringLiteral("-2.000"));
}

// ------------------------------------------------------------------ maintenance procedures

void TestProcedures::lotRepair()
{
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    Crib crib(tr);
    const int tool = crib.card("A");
    const int transferred = crib.card("B");
    const int firstReceipt = crib.receive(tool, "2");
    crib.receive(tool, "3");
    // A transfer in is given a made-up lot, which the repair has to replace with the line's own
    // key.
    const int transferIn = crib.document("MM+", -1, day("2026-01-01"));
    crib.line(transferIn, transferred, "1", "0", 12345); // a transfer in opens a lot of its own
    const int issue = crib.document("W", 1, day("2026-02-01"));
    // A made-up lot on an issue of a card that does have receipts; the repair should point it to
    // the first of them.
    const int issued = crib.line(issue, tool, "0", "1", QVariant(999));
    // Card C has no receipt, so there is no lot to point to and the made-up one has to become
    // null.
    const int orphan =
        crib.line(crib.document("L", 1, day("2026-02-01")), crib.card("C"), "0", "1", QVariant(7));
    run(tr, "execute procedure napraw_wydp_pk_zakup");
    const QString lot = "select wydp_pk_zakup from wydp where wydp_pk = :k";
    QCOMPARE(scalar(tr, lot, {{"k", issued}}).toInt(), firstReceipt);
    // All three lines of the card end on the first receipt's lot: that receipt, the issue, and the
    // second receipt, which started as its own lot.
    QCOMPARE(scalar(tr, "select count(*) from wydp where narz_pk = :n and wydp_pk_zakup = :z",
                    {{"n", tool}, {"z", firstReceipt}})
                 .toInt(),
             3);
    QCOMPARE(
        scalar(tr, "select wydp_pk_zakup - wydp_pk from wydp where wyd_pk = :w", {{"w", transferIn}}).toInt(),
        0);
    QVERIFY(scalar(tr, lot, {{"k", orphan}}).isNull());
}

void TestProcedures::duplicateCardsMerged()
{
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    Crib crib(tr);
    // The first two cards agree in name, index, number, warehouse and the unique flag. The next
    // two differ from them in one respect each, the flag or the warehouse, and must keep their
    // lines.
    const int first = crib.card("PILNIK");
    const int second = crib.card("PILNIK");
    const int unique = crib.card("PILNIK", "T");
    const int elsewhere = crib.card("PILNIK", "N", crib.warehouse(2));
    const int alone = crib.card("RASZPLA");
    // The quantities are powers of two, so a sum shows which cards were merged: 3 is the intended
    // pair, while 7 would mean that the unique card was drawn in as well.
    crib.receive(first, "1");
    crib.receive(second, "2");
    crib.receive(unique, "4");
    crib.receive(alone, "8");
    crib.line(crib.document("P", 1, day("2026-01-02"), QVariant(), 2), elsewhere, "16", "0");
    run(tr, "execute procedure usun_podwojne_kartoteki");
    // The second card is absent because its line now belongs to the first, which has 2 lines and a
    // total of 3.000.
    QCOMPARE(
        rows(tr, "select narz_pk, count(*), sum(przychod) from wydp group by narz_pk order by narz_pk"),
        (QStringList{QStringLiteral("%1|2|3.000").arg(first), QStringLiteral("%1|1|4.000").arg(unique),
                     QStringLiteral("%1|1|16.000").arg(elsewhere), QStringLiteral("%1|1|8.000").arg(alone)}));
    QCOMPARE(count(tr, "narz"), 5); // the cards stay
    // Moving lines is not enough; the stored stock of both cards has to follow, down to 0.000 on
    // the one left without lines.
    QCOMPARE(crib.stock(first), QStringLiteral("3.000"));
    QCOMPARE(crib.stock(second), QStringLiteral("0.000"));
}

void TestProcedures::openingBalanceWithPrices()
{
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    Crib crib(tr);
    crib.document("P", 1, day("2026-01-01")); // document 1
    // B is created first and so has the lower key, but gets the higher index 'Z' below. Lines that
    // come out with A first therefore did not follow the key order.
    const int b = crib.card("B", "N", 1, "2.5");
    const int a = crib.card("A", "N", 1, "7");
    // The minimum stock is the quantity the import writes as received: 4 for this card and 1 for
    // the other.
    run(tr, "update narz set stan_minim = 4, indeks = 'Z' where narz_pk = :k", {{"k", b}});
    run(tr, "update narz set stan_minim = 1, indeks = 'Y' where narz_pk = :k", {{"k", a}});
    run(tr, "execute procedure import_z_cenami");
    // Ordering by the line key shows the order of writing. A difference of 0 in the last cell
    // means that the line is its own lot.
    QCOMPARE(rows(tr,
                  "select wyd_pk, narz_pk, przychod, rozchod, cena_zakupu, wydp_pk_zakup - wydp_pk from wydp "
                  "order by wydp_pk"),
             (QStringList{QStringLiteral("1|%1|1.000|0.000|7.0000|0").arg(a),
                          QStringLiteral("1|%1|4.000|0.000|2.5000|0").arg(b)}));
}

// Lines refer to their header: without document 1 nothing is written and the reason is named.
void TestProcedures::openingBalanceWithoutDocumentOne()
{
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    Crib crib(tr);
    crib.card("A", "N", 1, "7");
    try {
        run(tr, "execute procedure import_z_cenami");
        // Reached only when the call did not throw; QFAIL records the failure and leaves the test.
        QFAIL("IMPORT_Z_CENAMI wrote into a document that does not exist");
    } catch (const DbError& e) {
        // Both the exception's name and its text have to reach the program, so the two are checked
        // separately.
        QVERIFY2(e.message().contains(QStringLiteral("E_BRAK_DOKUMENTU_1")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("Brak dokumentu o kluczu 1")), qPrintable(e.message()));
    }
    QCOMPARE(count(tr, "wydp"), 0);
}

void TestProcedures::allRightsForEveryOperator()
{
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    run(tr, "insert into oper (login, nazwisko) values ('ADMIN', 'KOWALSKA')");
    run(tr, "insert into oper (login, nazwisko) values ('MAGAZYN', 'NOWAK')");
    // One operator already holds a right and the other has none, so the procedure has to fill gaps
    // without doubling what is there.
    run(tr, "insert into operdostep (oper_pk, operdefdostep_pk) select oper_pk, 5 from oper where login = "
            "'MAGAZYN'");
    run(tr, "execute procedure ustaw_prawa");
    // Equal total and distinct counts show that no right was given twice; a second copy of the
    // existing one would read 25|24.
    QCOMPARE(rows(tr, "select o.login, count(*), count(distinct d.operdefdostep_pk) from operdostep d "
                      "join oper o on o.oper_pk = d.oper_pk group by o.login order by o.login"),
             (QStringList{"ADMIN|24|24", "MAGAZYN|24|24"}));
}

// ------------------------------------------------------------------ ZERUJ_DANE

void TestProcedures::dataReset_data()
{
    QTest::addColumn<QVariant>("guard"); // KONFIG.ZERUJ_DANE_KOD
    QTest::addColumn<QVariant>("given"); // ZEROWAC
    QTest::addColumn<bool>("reset");
    // With a null guard no number may match, zero included.
    QTest::newRow("no guard set, zero given") << QVariant() << QVariant(0) << false;
    QTest::newRow("no guard set, nothing given") << QVariant() << QVariant() << false;
    // Guard and argument are equal here and the reset is still refused: a guard of zero counts as
    // not set.
    QTest::newRow("guard zero") << QVariant(0) << QVariant(0) << false;
    QTest::newRow("wrong number") << QVariant(580214) << QVariant(580215) << false;
    QTest::newRow("nothing given") << QVariant(580214) << QVariant() << false;
    QTest::newRow("right number") << QVariant(580214) << QVariant(580214) << true;
}

void TestProcedures::dataReset()
{
    QFETCH(QVariant, guard);
    QFETCH(QVariant, given);
    QFETCH(bool, reset);
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    Crib crib(tr);
    run(tr, "update konfig set zeruj_dane_kod = :g", {{"g", guard}});
    const int source = crib.card("FREZ");
    const int copy = crib.card("FREZ", "N", crib.warehouse(2));
    // Makes one card refer to another, so the reset has to cope with cards linked to each other.
    run(tr, "update narz set narzprz_pk = :s where narz_pk = :c", {{"s", source}, {"c", copy}});
    const int smith = crib.person("KOWALSKI JAN");
    const int lot = crib.receive(source, "5");
    crib.line(crib.document("W", smith, day("2026-01-10")), source, "0", "1", lot);
    // Setting the change time makes the trigger write a history row, so KONT_HIST is not empty
    // before the reset.
    run(tr, "update kont set chgdate = current_timestamp where kont_pk = :k", {{"k", smith}});
    run(tr, "insert into kont_k (kont_pk, kontakt) values (:k, '600 100 200')", {{"k", smith}});
    run(tr, "insert into lista (nazwa) values ('WAŁ')");
    // The database assigns the parent's key, so the child rows fetch it by selecting from the
    // parent table, which holds a single row at this point.
    run(tr, "insert into listap (lista_pk, naglowek) select lista_pk, 'TOCZENIE' from lista");
    run(tr, "insert into listapp (listap_pk, narz_pk, ilosc) select listap_pk, :n, 1 from listap",
        {{"n", source}});
    run(tr, "insert into zapo (nr) values ('1')");
    run(tr, "insert into zapop (zapo_pk, narz_pk, ilosc) select zapo_pk, :n, 1 from zapo", {{"n", source}});
    run(tr, "insert into zlecenie (zlecenie, nazwa) values ('Z/1', 'WAŁ')");
    run(tr, "insert into fa_fa (fa_typdok_pk, nr, faktura, rok, kont_pk) values (1, 1, '1', 2026, :k)",
        {{"k", smith}});
    run(tr, "insert into test (tekst) values ('x')");
    run(tr, "insert into prze_grupy (nazwa) values ('SUWMIARKI')");
    const QStringList tables = {"NARZ",    "WYD",  "WYDP",  "KONT_HIST", "KONT_K", "LISTA", "LISTAP",
                                "LISTAPP", "ZAPO", "ZAPOP", "ZLECENIE",  "FA_FA",  "TEST",  "PRZE_GRUPY"};
    QStringList before;
    for (const QString& t : tables)
        before << t + " " + QString::number(count(tr, t));
    const QStringList peopleBefore = rows(tr, "select kont_pk, nazwa from kont order by kont_pk");
    // A step of 0 reads the generator without moving it. Generators stand outside transaction
    // control, so a refused reset that touched one could not be undone by a rollback.
    const qint64 documentGeneratorBefore =
        scalar(tr, "select gen_id(gen_wyd_pk, 0) from rdb$database").toLongLong();

    run(tr, "execute procedure zeruj_dane(:z)", {{"z", given}});

    QStringList after;
    for (const QString& t : tables)
        after << t + " " + QString::number(count(tr, t));
    // A refused reset must leave rows, people and generators exactly as they were, and must do so
    // without raising an error.
    if (!reset) {
        QCOMPARE(after, before);
        QCOMPARE(rows(tr, "select kont_pk, nazwa from kont order by kont_pk"), peopleBefore);
        QCOMPARE(scalar(tr, "select gen_id(gen_wyd_pk, 0) from rdb$database").toLongLong(),
                 documentGeneratorBefore);
        return;
    }
    // The space in the pattern matters: "NARZ 10" also ends in 0 but does not end in " 0".
    for (const QString& line : after)
        QVERIFY2(line.endsWith(u" 0"), qPrintable(line));
    // The people are not simply emptied: the nine fixed counterparties remain or are put back with
    // their set keys, while the person added above is gone.
    QCOMPARE(
        rows(tr, "select kont_pk, id, grp_kont_fk, kont, aktywny, firmy_id from kont order by kont_pk"),
        (QStringList{"-2|WYDANIE DO ZUŻYCIA|11|0|T|1", "-1|PRZERZUT MM|2|0|T|1", "1|ZAKUPY|3|0|T|1",
                     "2|PRZEGLĄD|14|0|T|1", "3|NAPRAWA|12|0|T|1", "4|LIKWIDACJA|11|0|T|1",
                     "5|KONTRAHENT ZEWNĘTRZN|15|0|T|1", "6|MAGAZYN WIRTUALNY|2|0|T|1", "7|BO|16|0|T|1"}));
    // The people's generator stands at 7, the highest fixed key, so the next person gets 8 and
    // does not collide. The others restart at 0, which makes the next document number 1 in key.
    QCOMPARE(rows(tr, "select gen_id(gen_wyd_pk, 0), gen_id(gen_wydp_pk, 0), gen_id(gen_narz_pk, 0), "
                      "gen_id(gen_kont_pk, 0), gen_id(gen_lista_pk, 0), gen_id(gen_prze_grupy_pk, 0) "
                      "from rdb$database"),
             QStringList{"0|0|0|7|0|0"});
    // dictionaries and settings stay
    QCOMPARE(count(tr, "rodzaj_dok"), 13);
    // The warehouse the schema starts with and the one added by this test.
    QCOMPARE(count(tr, "mag"), 2);
    QCOMPARE(count(tr, "grp_kont"), 8);
}

// A reset stopped by a row another workstation holds must not leave the line trigger switched off
// for the rest of the caller's transaction.
void TestProcedures::dataResetFailureKeepsStockTrigger()
{
    test::TestDatabase db;
    int person = 0;
    int tool = 0;
    {
        // Built and committed in a block of its own, because the second connection can lock only
        // rows it can see.
        Transaction& tr = db.transaction();
        Crib crib(tr);
        run(tr, "update konfig set zeruj_dane_kod = 4711");
        tool = crib.card("FREZ");
        person = crib.person("NOWAK ANNA");
        const int lot = crib.receive(tool, "5");
        crib.line(crib.document("W", person, day("2026-01-10")), tool, "0", "2", lot);
        // Brings the stored stock to 5 - 2 = 3, the value the last check must see change.
        run(tr, "execute procedure przelicz_stany");
        tr.commit();
    }
    Attachment other = db.connectAgain();
    Transaction holder(other);
    // The update is left uncommitted, so this transaction holds the person's row until the end of
    // the test. The reset has to change that row and runs into the lock.
    run(holder, "update kont set nazwa = 'NOWAK ANNA MARIA' where kont_pk = :k", {{"k", person}});

    TransactionOptions noWait;
    // The holder does not let go during the test, so waiting would gain nothing; with a timeout of
    // 0 the conflict is reported at once.
    noWait.lockTimeoutSeconds = 0;
    Transaction tr(db.attachment(), noWait);
    bool failed = false;
    try {
        run(tr, "execute procedure zeruj_dane(4711)");
    } catch (const DbError& e) {
        // Any other database error leaves the flag false and fails the test, so it cannot pass for
        // the wrong reason.
        failed = e.isLockConflict();
    }
    QVERIFY(failed);
    // A variable in the USER_TRANSACTION namespace lasts until the transaction ends. Left set
    // after the failure, it would still affect every later statement here.
    QVERIFY(scalar(tr, "select rdb$get_context('USER_TRANSACTION', 'STELMAR_ZERUJ_DANE') from rdb$database")
                .isNull());
    // The behaviour itself is checked too: removing the issue of 2 takes the stock from 3 to 5
    // only if the line trigger runs, otherwise it stays at 3.
    run(tr, "delete from wydp where narz_pk = :t and rozchod > 0", {{"t", tool}});
    QCOMPARE(scalar(tr, "select stan_akt from narz where narz_pk = :t", {{"t", tool}}).value<Decimal>(),
             Decimal::fromInt(5));
}

// ------------------------------------------------------------------ triggers

void TestProcedures::receiptHeaderUpdateDropsEmptyLines_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("remaining"); // received|issued of the lines left, in entry order
    // Four lines are entered, as received and issued: 5|0, 0|3, null|1 and 2|1. On incoming kinds
    // those with nothing received disappear, null counting as nothing, and the last one keeps its
    // 2 but loses the issued 1.
    QTest::newRow("receipt") << "P" << QStringList{"5.000|0.000", "2.000|0.000"};
    QTest::newRow("return") << "Z" << QStringList{"5.000|0.000", "2.000|0.000"};
    QTest::newRow("issue keeps its lines")
        << "W" << QStringList{"5.000|0.000", "0.000|3.000", "<null>|1.000", "2.000|1.000"};
}

void TestProcedures::receiptHeaderUpdateDropsEmptyLines()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, remaining);
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    Crib crib(tr);
    const int tool = crib.card("WIERTŁO");
    const int other = crib.card("FREZ");
    const int doc = crib.document(kind, 1, day("2026-03-01"));
    crib.line(doc, tool, "5", "0");
    crib.line(doc, tool, "0", "3", QVariant(1));
    const int nullReceived = crib.line(doc, other, "0", "1", QVariant(1));
    // line() sends a number for every quantity, so the null has to be set afterwards.
    run(tr, "update wydp set przychod = null where wydp_pk = :k", {{"k", nullReceived}});
    crib.line(doc, other, "2", "1", QVariant(1));
    // Stored and computed stock agree before the header is touched, so a difference found at the
    // end comes from the header update.
    run(tr, "execute procedure przelicz_stany");

    // The changed column has nothing to do with the lines; the update of the header alone sets off
    // the clean-up. For a receipt the first card then goes from 5 - 3 = 2 to 5.
    run(tr, "update wyd set nr_przychodu = 'FV 12/2026' where wyd_pk = :w", {{"w", doc}});
    QCOMPARE(rows(tr, "select przychod, rozchod from wydp where wyd_pk = :w order by wydp_pk", {{"w", doc}}),
             remaining);
    // stored stock follows the lines
    QCOMPARE(scalar(tr, "select count(*) from kontrola_stanow").toInt(), 0);
}

void TestProcedures::deletingLinesCorrectsStock_data()
{
    QTest::addColumn<QStringList>("lines"); // received|issued
    QTest::addColumn<int>("deleted");       // index of the line deleted
    QTest::addColumn<QString>("stock");
    // No line is left to add up, and the stock must still become 0.000 and not null.
    QTest::newRow("the only line") << QStringList{"5|0"} << 0 << "0.000";
    // Without the issue of 2, 5 - 1 = 4 remains.
    QTest::newRow("an issue of several") << QStringList{"5|0", "0|2", "0|1"} << 1 << "4.000";
    // Without the receipt of 5, 3 - 2 = 1 remains.
    QTest::newRow("the receipt of several") << QStringList{"5|0", "0|2", "3|0"} << 0 << "1.000";
}

void TestProcedures::deletingLinesCorrectsStock()
{
    QFETCH(QStringList, lines);
    QFETCH(int, deleted);
    QFETCH(QString, stock);
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    Crib crib(tr);
    const int tool = crib.card("WIERTŁO");
    const int bystander = crib.card("FREZ");
    crib.receive(bystander, "9");
    // A card outside the deleted line, whose stock must come through unchanged.
    crib.setStock(bystander, qty("9"));
    const int doc = crib.document("W", 1, day("2026-03-01"));
    QList<int> keys;
    for (const QString& l : lines) {
        const QStringList q = l.split(u'|');
        // Lines of both directions go on one document, since only the quantities matter here. The
        // keys are kept in entry order so that the data row can name the deleted line by its
        // index.
        keys << crib.line(doc, tool, qPrintable(q[0]), qPrintable(q[1]), QVariant(1));
    }
    // A deliberately wrong stock shows that the trigger sums the remaining lines anew. Adjusting
    // the stored value would give 123 - 5 = 118 in the first case instead of 0.
    crib.setStock(tool, qty("123"));
    run(tr, "delete from wydp where wydp_pk = :k", {{"k", keys[deleted]}});
    QCOMPARE(crib.stock(tool), stock);
    QCOMPARE(crib.stock(bystander), QStringLiteral("9.000"));
}

void TestProcedures::deletingDocumentCorrectsStock()
{
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    Crib crib(tr);
    const int tool = crib.card("WIERTŁO");
    const int lot = crib.receive(tool, "5");
    const int doc = crib.document("W", 1, day("2026-03-01"));
    crib.line(doc, tool, "0", "2", lot);
    run(tr, "execute procedure przelicz_stany");
    QCOMPARE(crib.stock(tool), QStringLiteral("3.000"));
    // Only the header is deleted by the test. Its lines have to go with it, and the stock has to
    // rise by the 2 they had issued.
    run(tr, "delete from wyd where wyd_pk = :w", {{"w", doc}});
    QCOMPARE(scalar(tr, "select count(*) from wydp where wyd_pk = :w", {{"w", doc}}).toInt(), 0);
    QCOMPARE(crib.stock(tool), QStringLiteral("5.000"));
}

void TestProcedures::personHistory_data()
{
    QTest::addColumn<QVariant>("initial"); // CHGDATE before the update
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("history"); // CHGDATE of the history rows written
    const QVariant jan2 = QDateTime(QDate(2026, 1, 2), QTime(8, 0));
    // The history keeps the state before the update, so the row carries the old change time and
    // not the one being set.
    QTest::newRow("new change time")
        << jan2 << "update kont set nazwa = 'NOWAK-KOWALSKA ANNA', chgdate = '2026-05-01 10:00:00'"
        << QStringList{"2026-01-02T08:00:00.000"};
    // Going from null to a value counts as a change, although a plain SQL inequality with null
    // would not be true.
    QTest::newRow("change time set for the first time")
        << QVariant() << "update kont set chgdate = '2026-05-01 10:00:00'" << QStringList{"<null>"};
    // A change of name or town alone writes no history; the change time is what decides.
    QTest::newRow("other columns only")
        << jan2 << "update kont set nazwa = 'NOWAK-KOWALSKA ANNA', miasto = 'RADOM'" << QStringList{};
    // Naming the column in the update is not enough, its value has to differ.
    QTest::newRow("same change time")
        << jan2 << "update kont set miasto = 'RADOM', chgdate = chgdate" << QStringList{};
}

void TestProcedures::personHistory()
{
    QFETCH(QVariant, initial);
    QFETCH(QString, change);
    QFETCH(QStringList, history);
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    // A site that identifies by badge: the history keeps the badge code (a PIN it never keeps in the
    // clear, tst_authorization).
    run(tr, "update firmy set autoryzacja = 'T' where firmy_pk = 1");
    run(tr,
        "insert into kont (kont_pk, nazwa, miasto, kod_poczt, ulica, nip, karta_magn, chgdate) "
        "values (100, 'NOWAK ANNA', 'ŁÓDŹ', '90-001', 'PIOTRKOWSKA 1', '725-000-00-00', 'A1B2', :c)",
        {{"c", initial}});
    run(tr, change + " where kont_pk = 100");
    QStringList expected;
    for (const QString& when : history)
        expected << "100|NOWAK ANNA|ŁÓDŹ|90-001|PIOTRKOWSKA 1|725-000-00-00|A1B2|" + when;
    QCOMPARE(
        rows(tr, "select kont_pk, nazwa, miasto, kod_poczt, ulica, nip, karta_magn, chgdate from kont_hist"),
        expected);
}

// Provides a main() with a QCoreApplication, so no display is needed. The include after it brings
// in the meta-object code for the Q_OBJECT class defined in this source; without it the test does
// not link.
QTEST_GUILESS_MAIN(TestProcedures)
#include "tst_procedures.moc"

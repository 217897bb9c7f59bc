#include "core/decimal.h"
#include "db/dataset/dataset.h"
#include "db/dataset/selectsql.h"
#include "db/firebird/statement.h"
#include "support/testdatabase.h"

#include <QSignalSpy>
#include <QTest>

using namespace stelmar;
using db::Dataset;
using State = db::Dataset::State;

namespace {

// One row of the NARZ table as the tests insert it. The texts are UTF-8 bytes and have to go
// through QString::fromUtf8, or the Polish letters are lost before they reach the database.
struct Tool
{
    const char* nazwa;
    const char* indeks;
    const char* barcode;
    // Warehouse key. 1 is expected to be in the test database already, 2 comes from addWarehouse;
    // addTools also gives a TERMIN_KONTR date to rows with 2 and leaves it null for the rest.
    int mag;
};

// Names chosen for ordering, Polish letters, case and nearest-match cases.
const Tool kTools[] = {
    {"WIERTŁO 5", "W-005", "5901234000011", 1},
    {"wiertło 6", "W-006", "5901234000028", 1},
    {"FREZ", "F-001", "abc", 1},
    {"ŁOŻYSKO", "L-001", "ABC", 1},
    {"LUPA", "L-002", "5901234000035", 2},
    {"CZUJNIK", "C-001", "5901234000042", 2},
    {"ŚRUBA O'BRIEN", "S-001", "100%", 1},
    {"KLUCZ 10%", "K-010", "5901234000059", 2},
    {"ZAWIERTAK", "Z-001", "5901234000066", 1},
    {"AB--CD; DELETE", "A-001", "5901234000073", 1},
};

// Adds the second warehouse without committing; addTools, its caller, commits it together with the
// tools that refer to it.
void addWarehouse(db::Transaction& tr)
{
    db::Statement(tr, "INSERT INTO MAG (MAG_PK, NAZWA, AKTYWNY, NR) VALUES (2, 'DRUGI', 'T', 2)").execute();
}

// Inserts the warehouse first because the tools refer to it, then the tools in the order of
// kTools, so that ordering by NARZ_PK gives back the array's order. The result is seven tools in
// warehouse 1 and three in warehouse 2. The commit at the end makes the rows part of the starting
// state rather than of the change a test makes.
void addTools(db::Transaction& tr)
{
    addWarehouse(tr);
    for (const Tool& t : kTools) {
        db::Statement st(tr, "INSERT INTO NARZ (NAZWA, INDEKS, BARCODE, MAG_PK, TERMIN_KONTR) "
                             "VALUES (:n, :i, :b, :m, :t)");
        // Values are bound, not pasted into the statement, so names such as O'BRIEN or AB--CD;
        // DELETE arrive in the table exactly as written.
        st.bind("n", QString::fromUtf8(t.nazwa))
            .bind("i", QString::fromUtf8(t.indeks))
            .bind("b", QString::fromUtf8(t.barcode))
            .bind("m", t.mag)
            .bind("t", t.mag == 2 ? QVariant(QDate(2024, 5, 1)) : QVariant());
        st.execute();
    }
    tr.commit();
}

void addManyTools(db::Transaction& tr, int count)
{
    db::Statement(tr,
                  QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN "
                                 "WHILE (I < %1) DO BEGIN "
                                 "INSERT INTO NARZ (NAZWA, INDEKS, MAG_PK) VALUES ('N' || LPAD(:I, 5, '0'), "
                                 "'X' || LPAD(:I, 5, '0'), 1); I = I + 1; END END")
                      .arg(count))
        .execute();
    tr.commit();
}

// Meant for a SELECT COUNT(*), which returns one row even for an empty table; the result of next()
// is not looked at. It reads through the transaction it is given, so the caller decides whose view
// of the data is counted.
int countRows(db::Transaction& tr, const QString& sql)
{
    db::Statement st(tr, sql);
    st.execute();
    st.next();
    return st.value(0).toInt();
}

// The dataset used by many of the tests: all tools in key order, with two orderings to choose
// from. Items are numbered from 1 in the order they are added, 0 is the statement's own ORDER BY
// and a negative number means descending. NAZWA has no descending form given, so -1 has to be
// derived, while INDEKS brings its own for -2. The dataset is not opened, so that a test can still
// set it up.
std::unique_ptr<Dataset> toolsDataset(db::Transaction& tr)
{
    auto ds = std::make_unique<Dataset>(tr);
    ds->setSelectSql("SELECT NARZ_PK, NAZWA, INDEKS, BARCODE, MAG_PK, TERMIN_KONTR, STAN_AKT FROM NARZ "
                     "ORDER BY NARZ_PK FOR UPDATE");
    ds->setKeyColumn("NARZ_PK");
    ds->setGenerator("GEN_NARZ_PK");
    ds->addOrdering("NAZWA");
    ds->addOrdering("INDEKS", "INDEKS", "INDEKS DESC");
    return ds;
}

// Reads every remaining row before collecting, because a dataset holds only its first portion
// after opening. A test that checks paging must therefore look at rowCount() before calling this.
QStringList columnValues(Dataset& ds, const QString& name)
{
    ds.fetchAll();
    QStringList out;
    for (int r = 0; r < ds.rowCount(); ++r)
        out << ds.value(r, name).toString();
    return out;
}

// How a contains-filter runs: only in SQL, in SQL while the list for memory is not read yet, or
// narrowing that list in memory.
enum FilterWay { SqlOnly, BeforeTheList, InMemory };

} // namespace

class TestDataset : public QObject
{
    Q_OBJECT

private slots:
    // Each row holds a statement, the column looked for and the parts the parser should cut out.
    // ownColumn is true only where the expression is a plain column of the main table; subqueries,
    // casts and names that are not found give false.
    void parseSelect_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("orderBy");
        QTest::addColumn<bool>("forUpdate");
        QTest::addColumn<bool>("ownColumn");
        QTest::newRow("plain column") << "SELECT OPER_PK, LOGIN FROM OPER where poziom<999 for update"
                                      << "LOGIN"
                                      << "LOGIN"
                                      << "poziom<999"
                                      << "" << true << true;
        // The inner SELECT has its own FROM and WHERE, which must not be taken for those of the
        // outer statement. The alias is written in lower case and looked up in upper case, so the
        // lookup must ignore case.
        QTest::newRow("subquery with alias")
            << "select w.wyd_pk, (select k.nazwa from kont k where k.kont_pk = w.kont_pk) as nazwisko "
               "from wyd w where rodzaj = :rodzaj order by dokument"
            << "NAZWISKO"
            << "(select k.nazwa from kont k where k.kont_pk = w.kont_pk)"
            << "rodzaj = :rodzaj"
            << "dokument" << false << false;
        // The text literal contains a comma, ORDER BY and parentheses, so a parser that does not
        // skip literals would cut the WHERE too early. The alias stands without AS, and the column
        // counts as the main table's own because N is the alias of NARZ.
        QTest::newRow("qualified with bare alias")
            << "SELECT N.NAZWA NAZWA_NARZ, N.NARZ_PK FROM NARZ N JOIN MAG M ON M.MAG_PK = N.MAG_PK "
               "WHERE N.NAZWA = 'A, ORDER BY (x)' ORDER BY 1"
            << "NAZWA_NARZ"
            << "N.NAZWA"
            << "N.NAZWA = 'A, ORDER BY (x)'"
            << "1" << false << true;
        // The AS inside CAST belongs to the expression and only the one after the parenthesis
        // starts the alias. The word where stands in a trailing comment, so the expected condition
        // is empty.
        QTest::newRow("expression with AS in a cast")
            << "SELECT CAST(DATA AS DATE) AS DZIEN, NAZWA || ' ' || OPIS NAZWA_OPIS FROM NARZ -- where x\n"
            << "DZIEN"
            << "CAST(DATA AS DATE)"
            << ""
            << "" << false << false;
        QTest::newRow("no such column") << "SELECT NAZWA FROM NARZ"
                                        << "OPIS"
                                        << ""
                                        << ""
                                        << "" << false << false;
    }

    // A missing column gives a null item, which the checks turn into an empty expression and false
    // instead of following the pointer.
    void parseSelect()
    {
        QFETCH(QString, sql);
        QFETCH(QString, alias);
        QFETCH(QString, expression);
        QFETCH(QString, where);
        QFETCH(QString, orderBy);
        QFETCH(bool, forUpdate);
        QFETCH(bool, ownColumn);
        const db::SelectSql s = db::SelectSql::parse(sql);
        QVERIFY(s.valid);
        const db::SelectItem* item = s.item(alias);
        QCOMPARE(item ? item->expression : QString(), expression);
        QCOMPARE(s.where, where);
        QCOMPARE(s.orderBy, orderBy);
        QCOMPARE(s.forUpdate, forUpdate);
        QCOMPARE(item && s.belongsToMainTable(*item), ownColumn);
        // A statement rebuilt with an added condition must drop FOR UPDATE, even when the parsed
        // one had it in lower case, as the first data row does.
        QVERIFY(!s.build({"X = 1"}).contains("FOR UPDATE", Qt::CaseInsensitive));
    }

    // A term without a direction counts as ascending and becomes DESC, while DESC becomes an
    // explicit ASC. Each term is turned on its own: "NAZWA, DATA DESC" gives "NAZWA DESC, DATA
    // ASC", not one DESC at the end.
    void reverseOrdering_data()
    {
        QTest::addColumn<QString>("ordering");
        QTest::addColumn<QString>("reversed");
        QTest::newRow("one") << "NAZWA"
                             << "NAZWA DESC";
        QTest::newRow("two with desc") << "NAZWA, DATA DESC"
                                       << "NAZWA DESC, DATA ASC";
        QTest::newRow("function") << "UPPER(NAZWA) ASC"
                                  << "UPPER(NAZWA) DESC";
    }

    void reverseOrdering()
    {
        QFETCH(QString, ordering);
        QFETCH(QString, reversed);
        QCOMPARE(db::reverseOrdering(ordering), reversed);
    }

    // Walks through the states once and compares the whole sequence of signals, so a missing,
    // repeated or extra change fails as well as a wrong one.
    void stateTransitions()
    {
        test::TestDatabase tdb;
        addTools(tdb.transaction());
        auto ds = toolsDataset(tdb.transaction());
        // The spy must exist before open(), or the change to Browse would be missing from the
        // list.
        QSignalSpy states(ds.get(), &Dataset::stateChanged);
        QCOMPARE(ds->state(), State::Inactive);
        ds->open();
        QCOMPARE(ds->rowCount(), int(std::size(kTools)));
        QVERIFY(ds->edit());
        ds->cancel();
        QVERIFY(ds->insert());
        // The new row is counted from insert() on, before any post: 11 rows here, and 10 again
        // once cancel() has dropped it.
        QCOMPARE(ds->rowCount(), int(std::size(kTools)) + 1);
        ds->cancel();
        QCOMPARE(ds->rowCount(), int(std::size(kTools)));
        ds->enterSearch();
        ds->cancel();
        ds->close();
        QList<State> seen;
        for (const auto& args : states)
            seen << args.at(0).value<State>();
        const QList<State> expected = {State::Browse, State::Edit,   State::Browse, State::Insert,
                                       State::Browse, State::Search, State::Browse, State::Inactive};
        QCOMPARE(seen, expected);
        // Browse-only actions are refused elsewhere.
        QVERIFY(!ds->edit());
        // The dataset was closed above, so these calls are made in the Inactive state; each one
        // has to report the refusal by returning false.
        QVERIFY(!ds->insert());
        QVERIFY(!ds->remove());
        QVERIFY(!ds->setValue("NAZWA", "X"));
    }

    void postEditDelete_data()
    {
        QTest::addColumn<bool>("ownTransaction");
        QTest::newRow("shared transaction") << false;
        QTest::newRow("own transaction commits each change") << true;
    }

    // Takes one row through insert, edit, cancelled edit and delete, with both kinds of
    // transaction. Built on the attachment, the dataset commits each change itself; built on a
    // transaction, it leaves the commit to the caller.
    void postEditDelete()
    {
        QFETCH(bool, ownTransaction);
        test::TestDatabase tdb;
        auto owned = ownTransaction ? std::make_unique<Dataset>(tdb.attachment())
                                    : std::make_unique<Dataset>(tdb.transaction());
        Dataset& ds = *owned;
        ds.setSelectSql("SELECT RODZAJ_PK, NAZWA, KOMENTARZ FROM RODZAJ ORDER BY NAZWA FOR UPDATE");
        ds.setKeyColumn("RODZAJ_PK");
        ds.setGenerator("GEN_RODZAJ_PK");
        ds.setUpperCaseColumns({"NAZWA"});
        ds.open();
        QVERIFY(ds.isEmpty());
        QVERIFY(ds.insert());
        // The key is there straight after insert(), before the row is stored, so the program can
        // use it while the row is still being filled in.
        QVERIFY(ds.keyValue().toInt() > 0);
        QVERIFY(ds.setValue("NAZWA", QString("wiertła łożyskowe")));
        // Upper case is applied when the value is set, not when it is posted, so the operator sees
        // what will be stored. KOMENTARZ is not in the list of upper-case columns and keeps its
        // letters.
        QCOMPARE(ds.value("NAZWA").toString(), QString("WIERTŁA ŁOŻYSKOWE"));
        QVERIFY(ds.setValue("KOMENTARZ", QString("bez zmian wielkości")));
        QVERIFY(ds.post());
        QCOMPARE(ds.state(), State::Browse);
        const int key = ds.keyValue().toInt();

        // What another workstation sees tells whether the change was committed.
        db::Attachment other = tdb.connectAgain();
        // The second connection gets its own transaction, so it sees the new row only once that
        // row has been committed.
        db::Transaction otherTr(other);
        const QString count = QStringLiteral("SELECT COUNT(*) FROM RODZAJ WHERE NAZWA = 'WIERTŁA ŁOŻYSKOWE' "
                                             "AND KOMENTARZ = 'bez zmian wielkości'");
        QCOMPARE(countRows(otherTr, count), ownTransaction ? 1 : 0);
        // Ending this transaction after each count makes the next count start with a new view of
        // the data; an old one could hide the commit that follows.
        otherTr.commit();
        if (!ownTransaction)
            tdb.transaction().commit();
        // Both variants meet here: the row is visible to others, either because post() committed
        // it or because the shared transaction was committed just above.
        QCOMPARE(countRows(otherTr, count), 1);
        otherTr.commit();

        QVERIFY(ds.edit());
        QVERIFY(ds.setValue("KOMENTARZ", QString("poprawione")));
        QVERIFY(ds.isModified());
        QVERIFY(ds.post());
        // Counts through the dataset's own transaction, so the check holds whether or not the edit
        // has been committed yet.
        QCOMPARE(
            countRows(ds.transaction(),
                      QString("SELECT COUNT(*) FROM RODZAJ WHERE KOMENTARZ = 'poprawione' AND RODZAJ_PK = %1")
                          .arg(key)),
            1);
        QCOMPARE(ds.value("KOMENTARZ").toString(), QString("poprawione"));

        // Cancel drops the edit.
        QVERIFY(ds.edit());
        QVERIFY(ds.setValue("KOMENTARZ", QString("porzucone")));
        ds.cancel();
        QCOMPARE(ds.value("KOMENTARZ").toString(), QString("poprawione"));

        // remove() acts at once and needs no post(). The row leaves both the list and the table.
        QVERIFY(ds.remove());
        QVERIFY(ds.isEmpty());
        QCOMPARE(
            countRows(ds.transaction(), QString("SELECT COUNT(*) FROM RODZAJ WHERE RODZAJ_PK = %1").arg(key)),
            0);
        // With its own transaction the delete is committed too, so the other connection must no
        // longer find the row.
        if (ownTransaction) {
            QCOMPARE(countRows(otherTr, QString("SELECT COUNT(*) FROM RODZAJ WHERE RODZAJ_PK = %1").arg(key)),
                     0);
            otherTr.commit();
        }
    }

    // Uses statements supplied by the program in place of generated ones. Parameters named after
    // columns take the values of the current row, and those with OLD_ in front take the values
    // from before the edit.
    void givenStatements()
    {
        test::TestDatabase tdb;
        Dataset ds(tdb.transaction());
        ds.setSelectSql(
            "SELECT R.RODZAJ_PK, R.NAZWA, (SELECT COUNT(*) FROM NARZ N WHERE N.RODZAJ_PK = R.RODZAJ_PK) "
            "AS ILE FROM RODZAJ R");
        ds.setKeyColumn("RODZAJ_PK");
        ds.setGenerator("GEN_RODZAJ_PK");
        ds.setInsertSql(
            "INSERT INTO RODZAJ (RODZAJ_PK, NAZWA, KOMENTARZ) VALUES (:RODZAJ_PK, :NAZWA, 'dodany')");
        // The old name is written into the comment so that the test can tell the two values apart:
        // changing A to B must store NAZWA 'B' and KOMENTARZ 'było A'. The key is matched by its
        // old value as well.
        ds.setUpdateSql("UPDATE RODZAJ SET NAZWA = :NAZWA, KOMENTARZ = 'było ' || :OLD_NAZWA "
                        "WHERE RODZAJ_PK = :OLD_RODZAJ_PK");
        ds.setDeleteSql("DELETE FROM RODZAJ WHERE RODZAJ_PK = :OLD_RODZAJ_PK");
        ds.open();
        QVERIFY(ds.insert());
        ds.setValue("NAZWA", QString("A"));
        QVERIFY2(ds.post(), qPrintable(ds.lastErrorText()));
        QCOMPARE(ds.value("ILE").toInt(), 0); // the row was read back
        QVERIFY(ds.edit());
        ds.setValue("NAZWA", QString("B"));
        QVERIFY2(ds.post(), qPrintable(ds.lastErrorText()));
        QCOMPARE(countRows(tdb.transaction(),
                           "SELECT COUNT(*) FROM RODZAJ WHERE NAZWA = 'B' AND KOMENTARZ = 'było A'"),
                 1);
        QVERIFY2(ds.remove(), qPrintable(ds.lastErrorText()));
        QCOMPARE(countRows(tdb.transaction(), "SELECT COUNT(*) FROM RODZAJ"), 0);
    }

    void forbiddenActions_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::newRow("insert") << "insert";
        QTest::newRow("edit") << "edit";
        QTest::newRow("delete") << "delete";
        QTest::newRow("read-only") << "readonly";
    }

    // Sets one prohibition at a time and tries all three actions, so a flag that blocks too much
    // fails like one that blocks too little. Read-only blocks insert, edit and delete together.
    void forbiddenActions()
    {
        QFETCH(QString, flag);
        test::TestDatabase tdb;
        addTools(tdb.transaction());
        auto ds = toolsDataset(tdb.transaction());
        ds->setPreventInsert(flag == "insert");
        ds->setPreventEdit(flag == "edit");
        ds->setPreventDelete(flag == "delete");
        ds->setReadOnly(flag == "readonly");
        ds->open();
        const int rows = ds->rowCount();
        const bool insertAllowed = flag != "insert" && flag != "readonly";
        const bool editAllowed = flag != "edit" && flag != "readonly";
        const bool deleteAllowed = flag != "delete" && flag != "readonly";
        QCOMPARE(ds->canInsert(), insertAllowed);
        QCOMPARE(ds->insert(), insertAllowed);
        // cancel() is called even when insert() was refused and there is nothing to cancel; the
        // dataset must simply stay in Browse, as the state check below requires.
        ds->cancel();
        QCOMPARE(ds->edit(), editAllowed);
        ds->cancel();
        QCOMPARE(ds->state(), State::Browse);
        // A tool referenced by nothing can be deleted when allowed.
        QCOMPARE(ds->remove(), deleteAllowed);
        QCOMPARE(ds->rowCount(), deleteAllowed ? rows - 1 : rows);
        // The list and the table must agree: 9 rows after an allowed delete, 10 after a refused
        // one.
        QCOMPARE(countRows(tdb.transaction(), "SELECT COUNT(*) FROM NARZ"), deleteAllowed ? rows - 1 : rows);
    }

    // A new row is filled before the program first sees it. The handler runs within insert() and
    // may use setValue(), so the row must already accept changes when it is called.
    void defaultsAndNewRowHandler()
    {
        test::TestDatabase tdb;
        Dataset ds(tdb.transaction());
        ds.setSelectSql("SELECT GRP_KONT_PK, NAZWA, FIRMY_ID, KOMENTARZ FROM GRP_KONT FOR UPDATE");
        ds.setKeyColumn("GRP_KONT_PK");
        ds.setGenerator("GEN_GRP_KONT");
        ds.setDefault("KOMENTARZ", QString("domyślny"));
        ds.setNewRowHandler([](Dataset& d) { d.setValue("NAZWA", QString("NOWA GRUPA")); });
        ds.open();
        QVERIFY(ds.insert());
        // FIRMY_ID gets neither a setDefault() nor a value from the handler, yet the new row
        // already shows 1 before it is posted.
        QCOMPARE(ds.value("FIRMY_ID").toInt(), 1);
        QCOMPARE(ds.value("KOMENTARZ").toString(), QString("domyślny"));
        QCOMPARE(ds.value("NAZWA").toString(), QString("NOWA GRUPA"));
        QVERIFY(ds.post());
        QCOMPARE(countRows(tdb.transaction(),
                           "SELECT COUNT(*) FROM GRP_KONT WHERE FIRMY_ID = 1 AND NAZWA = 'NOWA GRUPA'"),
                 1);
    }

    // When the database refuses a row, the operator must not lose what was typed: the dataset
    // stays in Insert with all its values, and post() can be tried again after a correction.
    void failingPostKeepsTheEdit()
    {
        test::TestDatabase tdb;
        Dataset ds(tdb.transaction());
        ds.setSelectSql(
            "SELECT OPER_PK, LOGIN, NAZWISKO, IMIE, AKTYWNY, POZIOM FROM OPER where poziom<999 for update");
        // The key column and the generator are given in lower case here, so these names must be
        // accepted whatever their case.
        ds.setKeyColumn("oper_pk");
        ds.setGenerator("gen_oper_pk");
        ds.setUpperCaseColumns({"LOGIN"});
        ds.setInsertOnlyColumns({"LOGIN"});
        ds.setDefault("AKTYWNY", "T");
        ds.setDefault("POZIOM", 1);
        ds.open();
        QVERIFY(ds.insert());
        ds.setValue("LOGIN", QString("jan"));
        ds.setValue("NAZWISKO", QString("Kowalski"));
        QVERIFY(ds.post());
        QVERIFY(!ds.lastError());
        QVERIFY(ds.edit());
        QVERIFY(!ds.setValue("LOGIN", QString("inny"))); // cannot be changed once stored
        ds.cancel();

        // Created only now, so that the refused change of LOGIN above is not counted; the single
        // error expected below is that of the failed post().
        QSignalSpy errors(&ds, &Dataset::errorOccurred);
        QVERIFY(ds.insert());
        // "Jan" becomes JAN through the upper-case columns and so collides with the "jan" stored
        // before. Without that conversion the two logins would differ and the post would succeed.
        ds.setValue("LOGIN", QString("Jan"));
        ds.setValue("NAZWISKO", QString("Nowak"));
        ds.setValue("IMIE", QString("Józef"));
        QVERIFY(!ds.post());
        QCOMPARE(ds.state(), State::Insert);
        QVERIFY(ds.lastError());
        QVERIFY(ds.lastError()->isUniqueViolation());
        QCOMPARE(errors.size(), 1);
        QCOMPARE(ds.value("NAZWISKO").toString(), QString("Nowak"));
        QCOMPARE(ds.value("IMIE").toString(), QString("Józef"));
        // Only the login is corrected; the surname and first name typed before the failure go into
        // the table with it.
        QVERIFY(ds.setValue("LOGIN", QString("jozef")));
        QVERIFY2(ds.post(), qPrintable(ds.lastErrorText()));
        QCOMPARE(countRows(tdb.transaction(), "SELECT COUNT(*) FROM OPER WHERE LOGIN IN ('JAN', 'JOZEF')"),
                 2);

        // A value the column cannot take is refused before it reaches the row.
        QVERIFY(ds.edit());
        QVERIFY(!ds.setValue("POZIOM", QString("dużo")));
        QVERIFY(ds.lastErrorText().contains("POZIOM"));
        // Text that can be read as the column's type is converted when it is set, so "5" comes
        // back as the number 5 and not as a string.
        QVERIFY(ds.setValue("POZIOM", QString("5")));
        QCOMPARE(ds.value("POZIOM"), QVariant(5));
        QVERIFY(ds.post());
    }

    void ordering_data()
    {
        QTest::addColumn<int>("itemNo");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("descending");
        QTest::newRow("own order") << 0 << "NARZ_PK" << false;
        QTest::newRow("name") << 1 << "NAZWA" << false;
        QTest::newRow("name descending, derived") << -1 << "NAZWA" << true;
        QTest::newRow("index descending, given") << -2 << "INDEKS" << true;
    }

    // Compares the dataset with the database's own sorting of the same column, so the place of
    // Polish letters and lower case need not be spelled out in the test. The column sorted by has
    // no repeated values in kTools, which keeps the order unambiguous.
    void ordering()
    {
        QFETCH(int, itemNo);
        QFETCH(QString, column);
        QFETCH(bool, descending);
        test::TestDatabase tdb;
        addTools(tdb.transaction());
        auto ds = toolsDataset(tdb.transaction());
        ds->setOrderingItemNo(itemNo);
        ds->open();
        // The number chosen before opening must survive open(), sign included.
        QCOMPARE(ds->orderingItemNo(), itemNo);
        // The database's own order of the same column.
        db::Statement st(
            tdb.transaction(),
            QString("SELECT %1 FROM NARZ ORDER BY %1 %2").arg(column, descending ? "DESC" : "ASC"));
        st.execute();
        QStringList expected;
        while (st.next())
            expected << st.value(0).toString();
        QCOMPARE(columnValues(*ds, column), expected);
    }

    // Clicking a column title picks the ordering linked to that column, and clicking it again
    // turns the direction round.
    void orderingLinksAndTitleClicks()
    {
        test::TestDatabase tdb;
        addTools(tdb.transaction());
        auto ds = toolsDataset(tdb.transaction());
        // The column is found whatever its case; 0 is the answer for a column that no ordering
        // item belongs to.
        QCOMPARE(ds->orderingItemForColumn("nazwa"), 1);
        QCOMPARE(ds->orderingItemForColumn("INDEKS"), 2);
        QCOMPARE(ds->orderingItemForColumn("BARCODE"), 0);
        ds->open();
        // Moves off the first row, so that keeping the current row differs from just standing at
        // the top after the list is read in its new order.
        ds->moveTo(3);
        const QVariant key = ds->keyValue();
        QVERIFY(ds->toggleOrderingByColumn("INDEKS"));
        QCOMPARE(ds->orderingItemNo(), 2);
        QCOMPARE(ds->keyValue(), key); // the current row is kept
        QCOMPARE(ds->value(0, "INDEKS").toString(), QString("A-001"));
        QVERIFY(ds->toggleOrderingByColumn("INDEKS"));
        QCOMPARE(ds->orderingItemNo(), -2);
        QCOMPARE(ds->value(0, "INDEKS").toString(), QString("Z-001"));
        // A column without an ordering is refused, and the order chosen before stays in force.
        QVERIFY(!ds->toggleOrderingByColumn("BARCODE"));
        QCOMPARE(ds->orderingItemNo(), -2);
    }

    void filterTextNeverChangesTheStatement_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("text");
        // Texts that would mean something in SQL or in a LIKE pattern. Each has to be matched
        // letter by letter: "%" should find only KLUCZ 10%, and "_" nothing, whereas as wildcards
        // they would find every row.
        const QList<QPair<const char*, QString>> texts = {
            {"letters", "wie"},
            {"polish letters", QString::fromUtf8("łoż")},
            {"quote", "O'BRIEN"},
            {"lone quote", "'"},
            {"percent", "%"},
            {"underscore", "_"},
            {"comment", "--"},
            {"semicolon and statement", "; DELETE"},
            {"always true", "' OR '1'='1"},
            {"closing parenthesis", "') OR (1=1"},
            {"nothing matches", "QQQ"},
        };
        // Indexed by FilterWay, so these names have to stay in the order of the enum. The loops
        // below give 3 ways times 11 texts, 33 test rows.
        const char* ways[] = {"in SQL", "before the list", "in memory"};
        for (const int way : {SqlOnly, BeforeTheList, InMemory})
            for (const auto& [name, text] : texts)
                QTest::addRow("%s, %s", ways[way], name) << way << text;
    }

    // The same text must give the same rows whichever way the filter runs.
    void filterTextNeverChangesTheStatement()
    {
        QFETCH(int, way);
        QFETCH(QString, text);
        test::TestDatabase tdb;
        addTools(tdb.transaction());
        auto ds = toolsDataset(tdb.transaction());
        ds->setFilterInMemory(way != SqlOnly);
        ds->open();
        // prepareFilter() starts reading the list and finishFilterPreparation() completes it
        // without waiting for idle time. In the "before the list" way this is left out, so the
        // filter set next still has to run in SQL.
        if (way == InMemory) {
            ds->prepareFilter(ds->columnExpression("NAZWA"));
            ds->finishFilterPreparation();
            QVERIFY(ds->isFilterPrepared(ds->columnExpression("NAZWA")));
        }
        ds->setFilter(ds->columnExpression("NAZWA"), text);
        QCOMPARE(ds->isFilterPrepared(ds->columnExpression("NAZWA")), way == InMemory);
        QVERIFY2(!ds->lastError(), qPrintable(ds->lastErrorText()));
        QVERIFY(ds->isFiltered());
        // The expected names are worked out in C++ with a plain contains() on upper-case text,
        // apart from any SQL. For "wie" that gives WIERTŁO 5, wiertło 6 and ZAWIERTAK.
        QStringList expected;
        for (const Tool& t : kTools)
            if (QString::fromUtf8(t.nazwa).toUpper().contains(text.toUpper()))
                expected << QString::fromUtf8(t.nazwa);
        QStringList got = columnValues(*ds, "NAZWA");
        // Both lists are sorted because only the set of rows matters here; the order of filtered
        // rows is checked in the paging tests.
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
        QCOMPARE(ds->recordCount(), int(expected.size()));
        ds->clearFilter();
        QCOMPARE(ds->rowCount(), int(std::size(kTools)));
        // Counts the table itself, not the dataset: a text such as "; DELETE" must not have
        // removed anything.
        QCOMPARE(countRows(tdb.transaction(), "SELECT COUNT(*) FROM NARZ"), int(std::size(kTools)));
    }

    void filterMatches_data()
    {
        QTest::addColumn<int>("match");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        QTest::newRow("starts with") << int(Dataset::FilterMatch::StartsWith) << "wie" << 2;
        QTest::newRow("starts with, not inside") << int(Dataset::FilterMatch::StartsWith) << "ERT" << 0;
        QTest::newRow("equals") << int(Dataset::FilterMatch::Equals) << "frez" << 1;
        // -1 is no FilterMatch value; it tells the test to filter by a subquery with the default
        // match. DRUGI is the name of warehouse 2, which holds three tools.
        QTest::newRow("subquery expression") << -1 << "DRUGI" << 3;
    }

    void filterMatches()
    {
        QFETCH(int, match);
        QFETCH(QString, text);
        QFETCH(int, rows);
        test::TestDatabase tdb;
        addTools(tdb.transaction());
        auto ds = toolsDataset(tdb.transaction());
        ds->open();
        // The filter takes any SQL expression over the dataset's table, not just a column of its
        // list. The subquery refers to NARZ by name, as the FROM of the dataset's statement has
        // it.
        if (match < 0)
            ds->setFilter("(SELECT M.NAZWA FROM MAG M WHERE M.MAG_PK = NARZ.MAG_PK)", text);
        else
            ds->setFilter("NAZWA", text, Dataset::FilterMatch(match));
        QVERIFY2(!ds->lastError(), qPrintable(ds->lastErrorText()));
        ds->fetchAll();
        QCOMPARE(ds->rowCount(), rows);
    }

    // Follows an operator typing into the filter once the list is in memory. The list gives the
    // matching keys, and the rows themselves are read from the database 50 at a time.
    void filterInMemoryNarrowsAndPages()
    {
        test::TestDatabase tdb;
        addManyTools(tdb.transaction(), 1000);
        auto ds = toolsDataset(tdb.transaction());
        // Descending order shows that the filtered rows follow the dataset's ordering: "n00"
        // matches all 1000 names and the first must be N00999, not N00000.
        ds->setOrderingItemNo(-1);
        ds->open();
        ds->prepareFilter("NAZWA");
        ds->finishFilterPreparation();
        QVERIFY(ds->isFilterPrepared("NAZWA"));
        ds->setFilter("NAZWA", "n00");
        QCOMPARE(ds->rowCount(), 50); // read by key, a screenful at a time
        QVERIFY(ds->canFetchMore());
        QCOMPARE(ds->recordCount(), 1000);
        QCOMPARE(ds->value(0, "NAZWA").toString(), QString("N00999")); // in the dataset's order
        ds->setFilter("NAZWA", "n001");
        // "n001" matches N00100 to N00199. The count of 100 is known at once, while all 100 rows
        // are held only after columnValues() has fetched them.
        QCOMPARE(ds->recordCount(), 100);
        QCOMPARE(columnValues(*ds, "NAZWA").first(), QString("N00199"));
        QCOMPARE(ds->rowCount(), 100);
        ds->setFilter("NAZWA", "n0012");
        QCOMPARE(columnValues(*ds, "NAZWA"), QStringList({"N00129", "N00128", "N00127", "N00126", "N00125",
                                                          "N00124", "N00123", "N00122", "N00121", "N00120"}));
        // A row changed through the dataset leaves the filter at the next keystroke.
        QVERIFY(ds->edit());
        ds->setValue("NAZWA", QString("INNA"));
        QVERIFY(ds->post());
        // Posting a changed row throws the list away, because the name kept in memory for that row
        // is no longer the one in the table.
        QVERIFY(!ds->isFilterPrepared("NAZWA"));
        // Setting the filter is enough to have the list read again; no new prepareFilter() call is
        // needed before finishing it.
        ds->setFilter("NAZWA", "n001");
        ds->finishFilterPreparation(); // read again, with the changed row
        QVERIFY(ds->isFilterPrepared("NAZWA"));
        ds->setFilter("NAZWA", "n0012");
        // One of the ten rows is now called INNA, which leaves nine.
        QCOMPARE(ds->recordCount(), 9);
        // A row deleted elsewhere is left out of the page.
        db::Statement(tdb.transaction(), "DELETE FROM NARZ WHERE NAZWA = 'N00128'").execute();
        // Going to the wider text and back makes the page be read anew. The list still knows the
        // key of N00128, but no row comes back for it: ten less the renamed and the deleted one is
        // 8.
        ds->setFilter("NAZWA", "n001");
        ds->setFilter("NAZWA", "n0012");
        QCOMPARE(columnValues(*ds, "NAZWA").size(), 8);
        // Locate inside the filtered rows, and back to every row.
        QVERIFY(ds->locate("NAZWA", "N00123"));
        QCOMPARE(ds->value("NAZWA").toString(), QString("N00123"));
        ds->clearFilter();
        // Without the filter the renamed row counts again and only the deleted one is missing, so
        // 999 of 1000.
        QCOMPARE(ds->recordCount(), 999);
    }

    // Before the list for memory is read a filter runs in SQL: a screenful first, the rest as the
    // grid asks; a text that grew from one whose every match is held narrows the rows held. The list
    // is read in idle time and is read again when the search changes.
    void filterBeforeTheListIsRead()
    {
        test::TestDatabase tdb;
        addManyTools(tdb.transaction(), 1000);
        auto ds = toolsDataset(tdb.transaction());
        ds->setOrderingItemNo(1);
        ds->open();
        ds->setFilter("NAZWA", "n00");
        QVERIFY(!ds->isFilterPrepared("NAZWA"));
        QCOMPARE(ds->rowCount(), 50);
        QVERIFY(ds->canFetchMore());
        // The number of matches comes from the database, although only 50 rows are held at this
        // point.
        QCOMPARE(ds->recordCount(), 1000);
        // Later portions are larger than the first: 50 rows plus 200 make 250, so the last index
        // is 249.
        QCOMPARE(ds->fetchMore(), 200);
        QCOMPARE(ds->value(249, "NAZWA").toString(), QString("N00249"));
        // This text grew from "n00", but only 250 of its 1000 matches were held. Narrowing those
        // could miss rows, so the database has to be asked. All ten matches are held afterwards,
        // which is what allows the next step to work from memory.
        ds->setFilter("NAZWA", "n0012");
        QCOMPARE(ds->rowCount(), 10);
        QVERIFY(!ds->canFetchMore());
        ds->setFilter("NAZWA", "n00123"); // narrowed from the ten rows held
        QCOMPARE(columnValues(*ds, "NAZWA"), QStringList({"N00123"}));
        QCOMPARE(ds->currentRow(), 0);
        ds->setFilter("NAZWA", "0012");                  // not grown from the last text: asked again
        QCOMPARE(columnValues(*ds, "NAZWA").size(), 11); // N00012 too
        ds->setFilter("NAZWA", "n0099x");
        QCOMPARE(ds->rowCount(), 0);
        // With no rows left there is no current row, and -1 says so; row 0 would point at nothing.
        QCOMPARE(ds->currentRow(), -1);

        // The list is read while the program waits for the operator.
        QTRY_VERIFY_WITH_TIMEOUT(ds->isFilterPrepared("NAZWA"), 120000);
        // From here the list answers: "n0098" stands for N00980 to N00989, ten rows.
        ds->setFilter("NAZWA", "n0098");
        QCOMPARE(columnValues(*ds, "NAZWA").size(), 10);
        QCOMPARE(ds->recordCount(), 10);

        // A search changes the rows: the list no longer fits and the filter runs in SQL again.
        ds->enterSearch();
        // INDEKS starting with X009 leaves the 100 tools numbered 900 to 999. The filter "n0098"
        // stays in force during the search, so the two conditions together still give ten rows.
        QVERIFY(ds->setValue("INDEKS", "X009"));
        QVERIFY(ds->post());
        QVERIFY(!ds->isFilterPrepared("NAZWA"));
        QCOMPARE(columnValues(*ds, "NAZWA").size(), 10);
        ds->setFilter("NAZWA", "n00985");
        QCOMPARE(columnValues(*ds, "NAZWA"), QStringList({"N00985"}));
        // The new list is built for the rows of the search, so "n0097" is looked for among those
        // 100 tools only.
        ds->finishFilterPreparation();
        QVERIFY(ds->isFilterPrepared("NAZWA"));
        ds->setFilter("NAZWA", "n0097");
        QCOMPARE(columnValues(*ds, "NAZWA").size(), 10);
        ds->close();
        // A closed dataset must not keep a list that could be out of date when it is opened again.
        QVERIFY(!ds->isFilterPrepared("NAZWA"));
    }

    // A commit of the shared transaction while the list is being read: the list is read again from
    // the start, so a row committed meanwhile is neither missed nor repeated.
    void filterListSurvivesACommit()
    {
        test::TestDatabase tdb;
        // Large enough that a few turns of the event loop cannot read the whole list; the commit
        // has to fall in the middle of the reading.
        addManyTools(tdb.transaction(), 20000);
        auto ds = toolsDataset(tdb.transaction());
        ds->setOrderingItemNo(1);
        ds->open();
        ds->prepareFilter("NAZWA");
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(); // a few slices of the list, not all of it
        // Guards the test itself: were the list complete already, the commit below would prove
        // nothing.
        QVERIFY(!ds->isFilterPrepared("NAZWA"));
        // A0 sorts before every N name, in the part of the list that has been passed already.
        // Reading on from the same place would miss it, and skipping by a count of rows would
        // repeat another.
        db::Statement(tdb.transaction(), "INSERT INTO NARZ (NAZWA, INDEKS, MAG_PK) VALUES ('A0', 'A0', 1)")
            .execute();
        tdb.transaction().commit();
        ds->finishFilterPreparation();
        QVERIFY(ds->isFilterPrepared("NAZWA"));
        // No letter N occurs in A0, so this must count exactly the 20000 generated rows; one read
        // twice would show up here.
        ds->setFilter("NAZWA", "n");
        QCOMPARE(ds->recordCount(), 20000);
        ds->setFilter("NAZWA", "A0");
        QCOMPARE(columnValues(*ds, "NAZWA"), QStringList({"A0"}));
    }

    // The first seven cases run in both orders, because the answer to a true match must not depend
    // on whether the list is sorted by the column searched.
    void locate_data()
    {
        QTest::addColumn<bool>("ordered");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("currentName"); // empty: the current row did not move
        for (const bool ordered : {false, true}) {
            const char* o = ordered ? "ordered: " : "unordered: ";
            QTest::addRow("%sprefix", o) << ordered << "NAZWA"
                                         << "FRE" << false << true << "FREZ";
            QTest::addRow("%scase-insensitive", o) << ordered << "NAZWA"
                                                   << "zaw" << false << true << "ZAWIERTAK";
            QTest::addRow("%spolish letters", o) << ordered << "NAZWA"
                                                 << "łoż" << false << true << "ŁOŻYSKO";
            // The barcodes "ABC" and "abc" belong to different tools, so an exact search has to
            // respect case, unlike the prefix search on names.
            QTest::addRow("%sexact barcode", o) << ordered << "BARCODE"
                                                << "ABC" << true << true << "ŁOŻYSKO";
            QTest::addRow("%sexact barcode, case", o) << ordered << "BARCODE"
                                                      << "abc" << true << true << "FREZ";
            // These twelve digits begin the barcode of WIERTŁO 5. In exact mode a beginning is not
            // a match, and the current row stays where it was.
            QTest::addRow("%sexact barcode, prefix only", o) << ordered << "BARCODE"
                                                             << "590123400001" << true << false << "";
            QTest::addRow("%sbarcode with a quote", o) << ordered << "BARCODE"
                                                       << "' OR ''='" << true << false << "";
        }
        // Nearest match needs the order of the column.
        QTest::newRow("ordered: nearest") << true << "NAZWA"
                                          << "KLUCZ 2" << false << false << "LUPA";
        QTest::newRow("ordered: nearest after everything") << true << "NAZWA"
                                                           << "ŻŻŻ" << false << false << "ZAWIERTAK";
    }

    // The return value and the position are checked apart, since a nearest match moves the current
    // row although nothing was found.
    void locate()
    {
        QFETCH(bool, ordered);
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(bool, exact);
        QFETCH(bool, found);
        QFETCH(QString, currentName);
        test::TestDatabase tdb;
        addTools(tdb.transaction());
        auto ds = toolsDataset(tdb.transaction());
        if (ordered)
            ds->setOrderingItemNo(1);
        ds->open();
        // Starts away from the first row, so a failed search that jumps back to the top is
        // noticed.
        ds->moveTo(2);
        const QString before = ds->value("NAZWA").toString();
        QCOMPARE(ds->locate(column, text, exact ? Dataset::LocateMode::Exact : Dataset::LocateMode::Prefix),
                 found);
        QVERIFY2(!ds->lastError(), qPrintable(ds->lastErrorText()));
        QCOMPARE(ds->value("NAZWA").toString(), currentName.isEmpty() ? before : currentName);
    }

    // Locating a row deep in a sorted list reads a window around it instead of all 2500 rows
    // before it. The test then moves out of that window in both directions.
    void locateFarAwayKeepsFewRows()
    {
        test::TestDatabase tdb;
        addManyTools(tdb.transaction(), 3000);
        auto ds = toolsDataset(tdb.transaction());
        ds->setOrderingItemNo(1);
        ds->open();
        QCOMPARE(ds->rowCount(), 200);
        // "n0250" covers N02500 to N02509, and the first of them in order is the one to land on.
        QVERIFY(ds->locate("NAZWA", "n0250"));
        QCOMPARE(ds->value("NAZWA").toString(), QString("N02500"));
        QVERIFY(ds->rowCount() <= 400); // not every row before it
        QVERIFY(ds->hasRowsBefore());
        // Moving back reads the rows before, in order.
        QVERIFY(ds->prior());
        QCOMPARE(ds->value("NAZWA").toString(), QString("N02499"));
        QVERIFY(ds->prior());
        QCOMPARE(ds->value("NAZWA").toString(), QString("N02498"));
        // Taken after the two steps back, because rows read in front of the window shift the
        // indexes. N02498 is current, so two rows further must be N02500, with none missing where
        // the portions meet.
        const int row = ds->currentRow();
        QCOMPARE(ds->value(row + 2, "NAZWA").toString(), QString("N02500"));
        // Locating a row held needs no new window; first() goes back to the beginning.
        QVERIFY(ds->locate("NAZWA", "N0251"));
        QCOMPARE(ds->value("NAZWA").toString(), QString("N02510"));
        QVERIFY(ds->first());
        QCOMPARE(ds->value("NAZWA").toString(), QString("N00000"));
        QVERIFY(!ds->hasRowsBefore());
        // A key far away, then the next rows follow it.
        QVERIFY(ds->locate("NAZWA", "N02999"));
        // N02999 is the last name, so next() has to fail and mark the end instead of wrapping
        // round or staying silent.
        QVERIFY(!ds->next());
        QVERIFY(ds->eof());
    }

    // A locate of a row the dataset does not hold asks the database instead of reading the list
    // page by page: a text nobody has costs one probe and no row; a row found by key opens a
    // window at it. Counted in rows read, on 3 000 rows of which one page is held.
    void locateAsksTheDatabase_data()
    {
        QTest::addColumn<bool>("keyed");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QString>("found"); // the name found; empty: none
        QTest::addColumn<int>("maxRead");   // rows the locate may read
        for (const bool keyed : {false, true}) {
            const char* k = keyed ? "key: " : "no key: ";
            QTest::addRow("%sexact, nobody has it", k) << keyed << "INDEKS"
                                                       << "X9" << true << "" << 0;
            QTest::addRow("%sprefix, nobody has it", k) << keyed << "NAZWA"
                                                        << "Q" << false << "" << 0;
            QTest::addRow("%sexact, a digit of a longer code", k) << keyed << "INDEKS"
                                                                  << "X0299" << true << "" << 0;
        }
        QTest::newRow("key: exact, far away") << true << "INDEKS"
                                              << "X02990" << true << "N02990" << 400;
        QTest::newRow("key: prefix, far away") << true << "NAZWA"
                                               << "n0295" << false << "N02950" << 400;
        // Without a key the row can only be reached by reading up to it.
        QTest::newRow("no key: prefix, far away") << false << "NAZWA"
                                                  << "N0295" << false << "N02950" << 3000;
    }

    void locateAsksTheDatabase()
    {
        QFETCH(bool, keyed);
        QFETCH(QString, column);
        QFETCH(QString, text);
        QFETCH(bool, exact);
        QFETCH(QString, found);
        QFETCH(int, maxRead);
        test::TestDatabase tdb;
        addManyTools(tdb.transaction(), 3000);
        Dataset ds(tdb.transaction());
        // Ordered by the key, searched by other columns: no window on the searched column.
        ds.setSelectSql("SELECT NAZWA, INDEKS, NARZ_PK FROM NARZ ORDER BY NARZ_PK");
        if (keyed)
            ds.setKeyColumn("NARZ_PK");
        ds.open();
        QCOMPARE(ds.rowCount(), 200);
        ds.moveTo(5);
        const QString before = ds.value("NAZWA").toString();
        const qint64 read = ds.rowsRead();
        QCOMPARE(ds.locate(column, text, exact ? Dataset::LocateMode::Exact : Dataset::LocateMode::Prefix),
                 !found.isEmpty());
        QVERIFY2(!ds.lastError(), qPrintable(ds.lastErrorText()));
        QVERIFY2(ds.rowsRead() - read <= maxRead, qPrintable(QString::number(ds.rowsRead() - read)));
        QCOMPARE(ds.value("NAZWA").toString(), found.isEmpty() ? before : found);
        if (found.isEmpty())
            QCOMPARE(ds.rowCount(), 200);
    }

    // A select from a procedure that starts where it is told: a locate on its order opens a window
    // there, the rows before come back in order, a lookup finds a row by another column and the
    // key, and whatever the way the rows are those of the whole list.
    void procedureWindow()
    {
        test::TestDatabase tdb;
        addManyTools(tdb.transaction(), 3000);
        db::Statement(
            tdb.transaction(),
            "CREATE PROCEDURE OKNO (OD VARCHAR(50), OD_PK INTEGER, WSTECZ CHAR(1)) "
            "RETURNS (NARZ_PK INTEGER, NAZWA VARCHAR(50), INDEKS VARCHAR(20)) AS BEGIN "
            "IF (OD IS NULL) THEN FOR SELECT NARZ_PK, NAZWA, INDEKS FROM NARZ ORDER BY NAZWA, NARZ_PK "
            "INTO :NARZ_PK, :NAZWA, :INDEKS DO SUSPEND; "
            "ELSE IF (WSTECZ = 'T') THEN FOR SELECT NARZ_PK, NAZWA, INDEKS FROM NARZ "
            "WHERE NAZWA < :OD OR (NAZWA = :OD AND NARZ_PK < COALESCE(:OD_PK, -1)) "
            "ORDER BY NAZWA DESC, NARZ_PK DESC INTO :NARZ_PK, :NAZWA, :INDEKS DO SUSPEND; "
            "ELSE FOR SELECT NARZ_PK, NAZWA, INDEKS FROM NARZ "
            "WHERE NAZWA > :OD OR (NAZWA = :OD AND NARZ_PK >= COALESCE(:OD_PK, -1)) "
            "ORDER BY NAZWA, NARZ_PK INTO :NARZ_PK, :NAZWA, :INDEKS DO SUSPEND; END")
            .execute();
        tdb.transaction().commit();
        QStringList whole;
        {
            db::Statement st(tdb.transaction(), "SELECT NAZWA FROM NARZ ORDER BY NAZWA, NARZ_PK");
            st.execute();
            while (st.next())
                whole << st.value(0).toString();
        }
        Dataset ds(tdb.transaction());
        ds.setSelectSql("SELECT NAZWA, INDEKS, NARZ_PK FROM OKNO(:OD, :OD_PK, :WSTECZ)");
        ds.setKeyColumn("NARZ_PK");
        ds.setProcedureWindow({"NAZWA", "NARZ_PK"}, {"OD", "OD_PK"}, "WSTECZ");
        ds.setLocateSql("INDEKS",
                        "SELECT FIRST 1 NARZ_PK, NAZWA, NARZ_PK FROM NARZ WHERE INDEKS = :DS_VALUE");
        ds.setLocateSql("NARZ_PK", "SELECT NARZ_PK, NAZWA, NARZ_PK FROM NARZ WHERE NARZ_PK = :DS_VALUE");
        ds.open();
        QCOMPARE(ds.rowCount(), 200);
        QCOMPARE(ds.value(0, "NAZWA").toString(), whole.first());

        qint64 read = ds.rowsRead();
        QVERIFY(ds.locate("NAZWA", "n0250"));
        QCOMPARE(ds.value("NAZWA").toString(), QString("N02500"));
        QVERIFY(ds.rowsRead() - read <= 200);
        QVERIFY(ds.hasRowsBefore());
        QVERIFY(ds.prior());
        QCOMPARE(ds.value("NAZWA").toString(), QString("N02499"));
        for (int r = 0; r < ds.rowCount(); ++r) // the window and the rows read back, in order
            QCOMPARE(ds.value(r, "NAZWA").toString(),
                     whole[whole.indexOf(ds.value(0, "NAZWA").toString()) + r]);

        // Nearest match after everything: the last row.
        QVERIFY(!ds.locate("NAZWA", "ZZZ"));
        QCOMPARE(ds.value("NAZWA").toString(), whole.last());

        // A lookup by another column; one nobody has reads nothing.
        read = ds.rowsRead();
        QVERIFY(!ds.locate("INDEKS", "X9", Dataset::LocateMode::Exact));
        QCOMPARE(ds.rowsRead(), read);
        QVERIFY(ds.locate("INDEKS", "X01234", Dataset::LocateMode::Exact));
        QCOMPARE(ds.value("NAZWA").toString(), QString("N01234"));
        QVERIFY(ds.rowsRead() - read <= 200);

        // The key: refresh keeps the row without reading up to it; first() goes back to the start.
        read = ds.rowsRead();
        ds.refresh();
        QCOMPARE(ds.value("NAZWA").toString(), QString("N01234"));
        QVERIFY(ds.rowsRead() - read <= 400);
        QVERIFY(ds.first());
        QVERIFY(!ds.hasRowsBefore());
        QCOMPARE(ds.value("NAZWA").toString(), whole.first());
        ds.fetchAll();
        QCOMPARE(ds.rowCount(), whole.size());
    }

    // The last page of a long ordered list: only the rows at its end are read, the ones before come
    // back in order as the program moves there; a row without a value to order by, a list ordered
    // otherwise or a short one are read whole, as last() does.
    void lastPageReadsTheEnd()
    {
        test::TestDatabase tdb;
        addManyTools(tdb.transaction(), 3000);
        auto ds = toolsDataset(tdb.transaction());
        ds->setOrderingItemNo(1); // NAZWA
        ds->open();
        QVERIFY(ds->lastPage());
        QVERIFY2(!ds->lastError(), qPrintable(ds->lastErrorText()));
        QCOMPARE(ds->value("NAZWA").toString(), QString("N02999"));
        QVERIFY(ds->eof());
        QVERIFY(ds->rowCount() <= 400); // not the 3000 rows
        QVERIFY(ds->hasRowsBefore());
        // How many rows are held is left open and the expected names are derived from it: with 200
        // held, row 0 would be N02800 and the row before it N02799.
        const int held = ds->rowCount();
        QCOMPARE(ds->value(0, "NAZWA").toString(), QString("N%1").arg(3000 - held, 5, 10, QChar(u'0')));
        // Row 0 is the first row held, not the first of the list; prior() from here has to read
        // more rows instead of stopping.
        QVERIFY(ds->moveTo(0));
        QVERIFY(ds->prior());
        QCOMPARE(ds->value("NAZWA").toString(), QString("N%1").arg(3000 - held - 1, 5, 10, QChar(u'0')));
        QVERIFY(ds->first());
        QCOMPARE(ds->value("NAZWA").toString(), QString("N00000"));

        // A card without a name is listed first: the whole list is read.
        db::Statement(tdb.transaction(), "INSERT INTO NARZ (NAZWA, INDEKS, MAG_PK) VALUES (NULL, 'BEZ', 1)")
            .execute();
        // The new card was inserted past the dataset, which learns of it only by reading again.
        ds->refresh();
        QVERIFY(ds->lastPage());
        // 3000 generated rows and the one without a name, all held, with the nameless one at row
        // 0.
        QCOMPARE(ds->rowCount(), 3001);
        QCOMPARE(ds->value("NAZWA").toString(), QString("N02999"));
        QVERIFY(ds->value(0, "NAZWA").isNull());

        // Ordered by a descending expression: read whole as well.
        ds->setOrderingItemNo(-2); // INDEKS DESC
        QVERIFY(ds->lastPage());
        QCOMPARE(ds->rowCount(), 3001);
    }

    // Checks that rows are read in portions of 200 and that counting, or a commit in between, does
    // not disturb this.
    void fetchOnDemand()
    {
        test::TestDatabase tdb;
        addManyTools(tdb.transaction(), 1000);
        auto ds = toolsDataset(tdb.transaction());
        QSignalSpy appended(ds.get(), &Dataset::rowsAppended);
        ds->open();
        QCOMPARE(ds->rowCount(), 200);
        QVERIFY(ds->canFetchMore());
        QCOMPARE(ds->recordCount(), 1000); // counted by the database, not by fetching
        QCOMPARE(ds->rowCount(), 200);
        QCOMPARE(ds->fetchMore(), 200);
        QCOMPARE(ds->rowCount(), 400);
        // One signal after one fetchMore(): the portion read by open() is not announced as
        // appended rows. Its arguments are the first and last new index, both included, so 200 to
        // 399.
        QCOMPARE(appended.size(), 1);
        QCOMPARE(appended.at(0).at(0).toInt(), 200);
        QCOMPARE(appended.at(0).at(1).toInt(), 399);
        // A commit of the shared transaction closes the cursor; the rows still come.
        tdb.transaction().commit();
        QCOMPARE(ds->fetchMore(), 200);
        // The third portion covers indexes 400 to 599. Its last row must be X00599; a reading that
        // restarted after the commit without finding its place would show another one.
        QCOMPARE(ds->value(599, "INDEKS").toString(), QString("X00599"));
        QVERIFY(ds->last());
        QCOMPARE(ds->rowCount(), 1000);
        QVERIFY(!ds->canFetchMore());
        QCOMPARE(ds->currentRow(), 999);
        QVERIFY(ds->eof());
    }

    // What may be typed into a field in search mode and how many of the ten tools it lists. Plain
    // text is a prefix whatever its case, numbers and dates are compared as equal, and an operator
    // in front changes the comparison.
    void searchMode_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("criterion");
        QTest::addColumn<int>("rows");
        QTest::newRow("text prefix, case-insensitive") << "NAZWA" << QVariant("wie") << 2;
        // Searching by "śru" needs upper case to work for Polish letters too, or ŚRUBA O'BRIEN
        // would not be found.
        QTest::newRow("text prefix, polish") << "NAZWA" << QVariant("śru") << 1;
        QTest::newRow("text is only a prefix") << "NAZWA" << QVariant("IERT") << 0;
        QTest::newRow("quote in criterion") << "NAZWA" << QVariant("ŚRUBA O'B") << 1;
        QTest::newRow("injection attempt") << "NAZWA" << QVariant("' OR 1=1 --") << 0;
        QTest::newRow("percent is a letter") << "BARCODE" << QVariant("100%") << 1;
        QTest::newRow("number equal") << "MAG_PK" << QVariant("2") << 3;
        QTest::newRow("date typed") << "TERMIN_KONTR" << QVariant("2024.05.01") << 3;
        QTest::newRow("date value") << "TERMIN_KONTR" << QVariant(QDate(2024, 5, 2)) << 0;
        // Comparisons typed before the value.
        QTest::newRow("number greater") << "MAG_PK" << QVariant(">1") << 3;
        QTest::newRow("number less") << "MAG_PK" << QVariant("<2") << 7;
        QTest::newRow("number at least") << "MAG_PK" << QVariant(">= 2") << 3;
        QTest::newRow("number at most") << "MAG_PK" << QVariant("<=1") << 7;
        QTest::newRow("number not equal") << "MAG_PK" << QVariant("<>1") << 3;
        QTest::newRow("key greater") << "NARZ_PK" << QVariant(">0") << 10;
        QTest::newRow("date after") << "TERMIN_KONTR" << QVariant(">2024.04.30") << 3;
        // The three dated tools all have 2024.05.01, which is not before itself, and the seven
        // without a date match no comparison at all, so nothing is listed.
        QTest::newRow("date before, nulls not listed") << "TERMIN_KONTR" << QVariant("<2024.05.01") << 0;
        QTest::newRow("date at most") << "TERMIN_KONTR" << QVariant("<=2024.05.01") << 3;
        // W as a bound lets through both drills and ZAWIERTAK: three rows, including the name
        // stored in lower case.
        QTest::newRow("text greater, case-insensitive") << "NAZWA" << QVariant(">w") << 3;
        QTest::newRow("text less") << "NAZWA" << QVariant("<C") << 1;
        // Ś sorts between S and T, so ŚRUBA O'BRIEN itself, the two drills and ZAWIERTAK qualify:
        // four rows.
        QTest::newRow("text at least, polish") << "NAZWA" << QVariant(">=ŚRUBA") << 4;
        // Only the tool whose barcode is 100% fails to be greater than it, which leaves nine; with
        // >= all ten are listed.
        QTest::newRow("percent compared as a letter") << "BARCODE" << QVariant(">100%") << 9;
        QTest::newRow("percent at least") << "BARCODE" << QVariant(">=100%") << 10;
        QTest::newRow("injection after an operator") << "NAZWA" << QVariant(">=ZZZ' OR '1'='1") << 0;
        QTest::newRow("comment after an operator") << "NAZWA" << QVariant("<A' --") << 0;
        QTest::newRow("statement after an operator") << "INDEKS" << QVariant(">ZZ; DELETE FROM NARZ") << 0;
        // With nothing after it, ">" is taken in a text column as the beginning of a name, and no
        // name begins so. In a number column the same input is an error, as the test of refused
        // criteria shows.
        QTest::newRow("an operator alone is text") << "NAZWA" << QVariant(">") << 0;
    }

    void searchMode()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, criterion);
        QFETCH(int, rows);
        test::TestDatabase tdb;
        addTools(tdb.transaction());
        auto ds = toolsDataset(tdb.transaction());
        ds->enterSearch(); // before opening: the registry starts so
        QCOMPARE(ds->state(), State::Search);
        QVERIFY(ds->setValue(column, criterion));
        // In search mode the field keeps the criterion as typed, so ">= 2" can stand in a number
        // column that would refuse it in an ordinary edit.
        QCOMPARE(ds->value(column), criterion);
        // In the Search state post() runs the search instead of storing a row, and then returns to
        // Browse.
        QVERIFY2(ds->post(), qPrintable(ds->lastErrorText()));
        QCOMPARE(ds->state(), State::Browse);
        ds->fetchAll();
        QCOMPARE(ds->rowCount(), rows);
        QCOMPARE(ds->recordCount(), rows);
        // Recall brings the criteria back; clearing them lists everything.
        ds->recallSearch();
        QCOMPARE(ds->value(column), criterion);
        // Clearing empties the fields only; the full list comes back when applySearch() runs with
        // no criteria left.
        ds->clearSearch();
        QVERIFY(!ds->value(column).isValid());
        QVERIFY(ds->applySearch());
        ds->fetchAll();
        QCOMPARE(ds->rowCount(), int(std::size(kTools)));
    }

    // Criteria that cannot be read as the column's type. The whole text after the operator has to
    // be a number or a date: ">=1; DELETE FROM NARZ" is refused, not cut down to 1.
    void searchRefusesBadNumbers_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("criterion");
        QTest::newRow("a word for a number") << "MAG_PK"
                                             << "dwa";
        QTest::newRow("a word after an operator") << "MAG_PK"
                                                  << ">dwa";
        QTest::newRow("a statement after a number") << "MAG_PK"
                                                    << ">=1; DELETE FROM NARZ";
        QTest::newRow("a condition after a number") << "NARZ_PK"
                                                    << "<1 OR 1=1";
        QTest::newRow("an operator alone") << "MAG_PK"
                                           << "<";
        QTest::newRow("a bad date after an operator") << "TERMIN_KONTR"
                                                      << ">2024.13.01";
    }

    void searchRefusesBadNumbers()
    {
        QFETCH(QString, column);
        QFETCH(QString, criterion);
        test::TestDatabase tdb;
        addTools(tdb.transaction());
        auto ds = toolsDataset(tdb.transaction());
        ds->open();
        ds->enterSearch();
        ds->setValue(column, criterion);
        QVERIFY(!ds->post());
        // After a refusal the dataset stays in Search so the criterion can be corrected, and the
        // message names both the column and the text typed.
        QCOMPARE(ds->state(), State::Search);
        QVERIFY(ds->lastErrorText().contains(column));
        QVERIFY(ds->lastErrorText().contains(criterion));
        ds->cancel();
        QCOMPARE(ds->state(), State::Browse);
        // The refused search left the earlier list alone, so cancelling gives all ten rows back.
        QCOMPARE(ds->rowCount(), int(std::size(kTools)));
    }

    // The detail list follows the master's current row: each move of mag fills :MAG_PK anew and
    // reads narz again.
    void masterDetail()
    {
        test::TestDatabase tdb;
        addTools(tdb.transaction());
        Dataset mag(tdb.transaction());
        mag.setSelectSql("SELECT MAG_PK, NAZWA FROM MAG ORDER BY MAG_PK");
        mag.setKeyColumn("MAG_PK");
        Dataset narz(tdb.transaction());
        narz.setSelectSql("SELECT NARZ_PK, NAZWA, MAG_PK FROM NARZ WHERE MAG_PK = :MAG_PK ORDER BY NAZWA");
        narz.setKeyColumn("NARZ_PK");
        narz.setGenerator("GEN_NARZ_PK");
        narz.setMaster(&mag, {"MAG.MAG_PK=MAG_PK"});
        // The master is opened first so that it has a current row to supply the parameter when the
        // detail opens.
        mag.open();
        narz.open();
        QCOMPARE(columnValues(narz, "NAZWA").size(), 7);
        QVERIFY(mag.next());
        QCOMPARE(columnValues(narz, "NAZWA"), QStringList({"CZUJNIK", "KLUCZ 10%", "LUPA"}));
        // A new detail row takes the master's key.
        QVERIFY(narz.insert());
        // The key comes through the link to the master; the test itself sets only the name.
        QCOMPARE(narz.value("MAG_PK").toInt(), 2);
        narz.setValue("NAZWA", QString("NOWY"));
        QVERIFY2(narz.post(), qPrintable(narz.lastErrorText()));
        QVERIFY(mag.prior());
        // The detail is read again by the move alone, with no call on narz: 7 tools in warehouse
        // 1, and in warehouse 2 the 3 from before plus the new one.
        QCOMPARE(narz.rowCount(), 7);
        QVERIFY(mag.next());
        QCOMPARE(narz.rowCount(), 4);
    }

    // Models a dictionary opened from a field of another list: rodzaj finds the value the caller's
    // row has now, and pick() writes the chosen one back.
    void keySeekingAndPick()
    {
        test::TestDatabase tdb;
        for (const auto& [key, name] : {std::pair(10, "FREZY"), {20, "WIERTŁA"}, {30, "SPRAWDZIANY"}})
            db::Statement(tdb.transaction(), "INSERT INTO RODZAJ (RODZAJ_PK, NAZWA) VALUES (:k, :n)")
                .bind("k", key)
                .bind("n", QString::fromUtf8(name))
                .execute();
        addTools(tdb.transaction());
        // Gives every tool the same kind before narz is opened, so its current row holds key 20.
        // By name the kinds run FREZY, SPRAWDZIANY, WIERTŁA, which puts key 20 last and not where
        // an opened list would stand anyway.
        db::Statement(tdb.transaction(), "UPDATE NARZ SET RODZAJ_PK = 20").execute();
        Dataset narz(tdb.transaction());
        narz.setSelectSql("SELECT N.NARZ_PK, N.NAZWA, N.RODZAJ_PK, "
                          "(SELECT R.NAZWA FROM RODZAJ R WHERE R.RODZAJ_PK = N.RODZAJ_PK) AS RODZAJ_NAZWA "
                          "FROM NARZ N ORDER BY N.NARZ_PK FOR UPDATE");
        narz.setKeyColumn("NARZ_PK");
        narz.open();
        Dataset rodzaj(tdb.transaction());
        rodzaj.setSelectSql("SELECT RODZAJ_PK, NAZWA FROM RODZAJ");
        rodzaj.setKeyColumn("RODZAJ_PK");
        rodzaj.addOrdering("NAZWA");
        rodzaj.setOrderingItemNo(1);
        // The first list pairs the dictionary's key with the caller's column, for seeking and for
        // writing back. The second names further columns to copy, here the name that the caller
        // shows beside the key.
        rodzaj.setKeySource(&narz, {"RODZAJ.RODZAJ_PK=NARZ.RODZAJ_PK"}, {"RODZAJ.NAZWA=RODZAJ_NAZWA"});
        rodzaj.open(); // follows the key of the caller's row
        QCOMPARE(rodzaj.value("NAZWA").toString(), QString("WIERTŁA"));
        QVERIFY(rodzaj.first());
        QCOMPARE(rodzaj.value("NAZWA").toString(), QString("FREZY"));
        // Returns to the caller's key after the operator has moved elsewhere in the dictionary.
        QVERIFY(rodzaj.seekKey());
        QCOMPARE(rodzaj.value("RODZAJ_PK").toInt(), 20);
        QVERIFY(rodzaj.locate("NAZWA", "spr"));
        QVERIFY(rodzaj.pick());
        // pick() puts the caller into Edit and fills in the values but does not store them; that
        // is left to the caller's post().
        QCOMPARE(narz.state(), State::Edit);
        QCOMPARE(narz.value("RODZAJ_PK").toInt(), 30);
        // RODZAJ_NAZWA is a subquery and not a column of NARZ, so the picked name is only shown
        // until post() stores the key and the row is read again.
        QCOMPARE(narz.value("RODZAJ_NAZWA").toString(), QString("SPRAWDZIANY"));
        QVERIFY(narz.post());
        QCOMPARE(countRows(tdb.transaction(), "SELECT COUNT(*) FROM NARZ WHERE RODZAJ_PK = 30"), 1);
        QCOMPARE(narz.value("RODZAJ_NAZWA").toString(), QString("SPRAWDZIANY")); // read back
        // A caller that forbids edits gets nothing written.
        narz.setPreventEdit(true);
        QVERIFY(rodzaj.first());
        // The refusal has to be reported by false, and the caller must not be left in Edit.
        QVERIFY(!rodzaj.pick());
        QCOMPARE(narz.state(), State::Browse);
    }

    // Two kinds of columns that are not in the SELECT: one computed by a function from the row,
    // one looked up by key in another dataset.
    void calculatedAndLookupColumns()
    {
        test::TestDatabase tdb;
        addTools(tdb.transaction());
        // The test never opens this dataset itself; the lookup has to get its values from it all
        // the same.
        Dataset mag(tdb.transaction());
        mag.setSelectSql("SELECT MAG_PK, NAZWA FROM MAG");
        auto ds = toolsDataset(tdb.transaction());
        ds->addCalculatedColumn("OPIS_PELNY", [](const db::DatasetRow& r) {
            return QVariant(r.value("NAZWA").toString() + " / " + r.value("INDEKS").toString());
        });
        // The arguments are the new column, the key column in this dataset, the dataset to look
        // in, its key and the column to show. For LUPA, MAG_PK 2 leads to DRUGI.
        ds->addLookupColumn("MAGAZYN", "MAG_PK", &mag, "MAG_PK", "NAZWA");
        ds->open();
        QVERIFY(ds->isCalculated(ds->columnIndex("MAGAZYN")));
        QCOMPARE(ds->value("OPIS_PELNY").toString(), QString("WIERTŁO 5 / W-005"));
        QCOMPARE(ds->value("MAGAZYN").toString(), QString("MAGAZYN GLÓWNY"));
        QVERIFY(ds->locate("NAZWA", "LUPA"));
        QCOMPARE(ds->value("MAGAZYN").toString(), QString("DRUGI"));
        QVERIFY(ds->edit());
        // A looked-up value has no column to be stored in, so setting it is refused; changing the
        // key is the way to change it.
        QVERIFY(!ds->setValue("MAGAZYN", QString("X")));
        QVERIFY(ds->setValue("MAG_PK", 1));
        // The looked-up name follows the key at once, while the row is still being edited.
        QCOMPARE(ds->value("MAGAZYN").toString(), QString("MAGAZYN GLÓWNY"));
        ds->cancel();
    }

    void texts()
    {
        test::TestDatabase tdb;
        Dataset ds(tdb.transaction());
        QCOMPARE(ds.deleteConfirmation(), QString("Czy na pewno chcesz usunąć te dane ???"));
        // The backslashes only keep pairs of question marks from being read as trigraphs; the text
        // itself contains plain question marks.
        ds.setDeleteConfirmation(u"Czy na pewno usunąć ten wiersz danych  ?\?!!?\?"_qs);
        QCOMPARE(ds.deleteConfirmation(), QString(u"Czy na pewno usunąć ten wiersz danych  ?\?!!?\?"_qs));
        // The leading space and the two spaces before the number belong to the text and are
        // compared exactly.
        QCOMPARE(db::foundRowsText(12), QString(" Znaleziono pozycji:  12"));
    }
};

// Starts a QCoreApplication without any windows. Its event loop is still needed, because the list
// for filtering in memory is read in idle time. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDataset)
#include "tst_dataset.moc"

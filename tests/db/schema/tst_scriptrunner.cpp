/*
 * Checks how a SQL script is cut into statements and how those statements are run against a real
 * database. The splitting test is table-driven and needs no database. The run tests each build an
 * empty database, hand one attachment and one transaction to the runner, and then look at the
 * counters, the callbacks and the stored rows. Those rows are read through a second transaction,
 * so they show committed work only, and the runner's own transaction must have ended before they
 * are read.
 */
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"
#include "db/schema/scriptrunner.h"
#include "support/emptydatabase.h"

#include <QTest>

using namespace stelmar::db;
using stelmar::test::EmptyDatabase;

namespace {

// Reads the first column of the result as text, in the order the query gives. It opens its own
// transaction, so uncommitted changes of the runner's transaction do not show up here. An empty
// result gives an empty list.
QStringList column(Attachment& att, const QString& sql)
{
    Transaction tr(att);
    Statement st(tr, sql);
    st.execute();
    QStringList values;
    while (st.next())
        values << st.value(0).toString();
    return values;
}

} // namespace

class TestScriptRunner : public QObject
{
    Q_OBJECT

private slots:
    void split_data();
    void split();
    void runContinuesAfterFailure();
    void runStopsOnError();
    void runCommitsDdlBeforeUse();
};

using Statements = QList<QPair<QString, int>>; // text, line

void TestScriptRunner::split_data()
{
    // The expected line is counted from 1 and is the line where the statement's own text begins,
    // not where the previous terminator stood.
    QTest::addColumn<QString>("script");
    QTest::addColumn<Statements>("expected");

    QTest::newRow("plain") << "CREATE TABLE A (X INTEGER);\nINSERT INTO A VALUES (1);"
                           << Statements{{"CREATE TABLE A (X INTEGER)", 1}, {"INSERT INTO A VALUES (1)", 2}};
    QTest::newRow("last without terminator")
        << "SELECT 1 FROM RDB$DATABASE;\n\n  SELECT 2 FROM RDB$DATABASE  \n"
        << Statements{{"SELECT 1 FROM RDB$DATABASE", 1}, {"SELECT 2 FROM RDB$DATABASE", 3}};
    QTest::newRow("set term with procedure body")
        << "SET TERM ^ ;\n"
           "CREATE PROCEDURE P AS\n"
           "DECLARE X INTEGER;\n"
           "BEGIN\n"
           "  X = 1; -- a comment; with a semicolon ^ and caret\n"
           "  /* block; ^ */\n"
           "END^\n"
           "SET TERM ; ^\n"
           "SELECT 1 FROM RDB$DATABASE;"
        << Statements{{"CREATE PROCEDURE P AS\nDECLARE X INTEGER;\nBEGIN\n  X = 1; -- a comment; with a "
                       "semicolon ^ and "
                       "caret\n  /* block; ^ */\nEND",
                       2},
                      {"SELECT 1 FROM RDB$DATABASE", 9}};
    QTest::newRow("multi-character terminator")
        << "set term !! ;\nEXECUTE BLOCK AS BEGIN END!!\nset term ; !!\nX;"
        << Statements{{"EXECUTE BLOCK AS BEGIN END", 2}, {"X", 4}};
    // Terminators and comment openers inside single or double quotes are ordinary characters. The
    // doubled quote in 'it''s; ^' must not end the string, or the semicolon after it would cut the
    // statement.
    QTest::newRow("strings with terminators")
        << "INSERT INTO A VALUES ('a;b', 'it''s; ^', \"Q;\");\nINSERT INTO A VALUES ('--', '/*');"
        << Statements{{"INSERT INTO A VALUES ('a;b', 'it''s; ^', \"Q;\")", 1},
                      {"INSERT INTO A VALUES ('--', '/*')", 2}};
    QTest::newRow("comments between statements dropped")
        << "-- header; comment\n/* block\n; comment */\nCOMMENT_FREE; -- trailing;\n/* x */ NEXT /* kept */;"
        << Statements{{"COMMENT_FREE", 4}, {"NEXT /* kept */", 5}};
    // The spellings of COMMIT, with or without WORK and with extra blanks, are reduced to one
    // word, so a caller can compare the text directly. COMMITTED only begins with the same letters
    // and must come through untouched.
    QTest::newRow("commit work") << "A;\nCOMMIT WORK;\ncommit;\nCOMMIT  work ;\nROLLBACK;\nCOMMITTED;"
                                 << Statements{{"A", 1},      {"COMMIT", 2},   {"COMMIT", 3},
                                               {"COMMIT", 4}, {"ROLLBACK", 5}, {"COMMITTED", 6}};
    // Settings meant for the isql client are left out, but SET GENERATOR and SET STATISTICS are
    // statements for the server. Dropping by the word SET alone would lose them.
    QTest::newRow("isql settings dropped")
        << "SET SQL DIALECT 3;\nSET NAMES WIN1250;\nSET AUTODDL ON;\nset autoddl off;\nSET GENERATOR G TO "
           "5;\n"
           "SET STATISTICS INDEX I;"
        << Statements{{"SET GENERATOR G TO 5", 5}, {"SET STATISTICS INDEX I", 6}};
    QTest::newRow("empty statements") << ";;\n ; A;" << Statements{{"A", 2}};
    QTest::newRow("only comments") << "-- nothing\n/* at all */" << Statements{};
}

void TestScriptRunner::split()
{
    QFETCH(QString, script);
    QFETCH(Statements, expected);
    Statements actual;
    // The statements are turned into pairs of text and line so that one comparison covers the
    // content, the order and the number of statements.
    for (const ScriptStatement& s : ScriptRunner::split(script))
        actual.append({s.text, s.line});
    QCOMPARE(actual, expected);
}

void TestScriptRunner::runContinuesAfterFailure()
{
    EmptyDatabase db;
    Transaction tr(db.attachment());
    ScriptRunner runner(db.attachment(), tr);
    QStringList seen;
    QList<int> errorLines;
    QString errorText;
    // Keeps the first two words of each statement. Only the number of entries is compared below.
    runner.onStatement = [&](const ScriptStatement& s) { seen << s.text.section(u' ', 0, 1); };
    runner.onError = [&](const ScriptStatement& s, const DbError& e) {
        errorLines << s.line;
        errorText = e.message();
    };
    const ScriptRunner::Result result =
        runner.run(QStringLiteral("CREATE TABLE T (A INTEGER NOT NULL, S VARCHAR(10));\n"
                                  "INSERT INTO T VALUES (1, 'jeden;');\n"
                                  "INSERT INTO T VALUES (NULL, 'zły');\n"
                                  "INSERT INTO NO_SUCH VALUES (1);\n"
                                  "INSERT INTO T VALUES (2, 'dwa');\n"));
    // The CREATE and the inserts of 1 and 2 succeed. The NULL in a NOT NULL column and the unknown
    // table fail without undoing the rows around them.
    QCOMPARE(result.executed, 3);
    QCOMPARE(result.failed, 2);
    QCOMPARE(errorLines, QList<int>({3, 4}));
    QVERIFY2(errorText.contains(QStringLiteral("NO_SUCH")), qPrintable(errorText));
    // onStatement is called for failing statements as well: 3 executed and 2 failed make 5.
    QCOMPARE(seen.size(), 5);
    QVERIFY(!tr.isActive()); // the end commits
    QCOMPARE(column(db.attachment(), QStringLiteral("SELECT S FROM T ORDER BY A")),
             QStringList({"jeden;", "dwa"}));
}

void TestScriptRunner::runStopsOnError()
{
    EmptyDatabase db;
    Transaction tr(db.attachment());
    ScriptRunner runner(db.attachment(), tr);
    // With this flag the first failure ends the run and rolls back what is still open, where the
    // default goes on to the next statement.
    runner.stopOnError = true;
    int errors = 0;
    runner.onError = [&](const ScriptStatement&, const DbError&) { ++errors; };
    const ScriptRunner::Result result = runner.run(QStringLiteral("CREATE TABLE T (A INTEGER);\n"
                                                                  "INSERT INTO T VALUES (1);\n"
                                                                  "COMMIT WORK;\n"
                                                                  "INSERT INTO T VALUES (2);\n"
                                                                  "INSERT INTO T VALUES ('not a number');\n"
                                                                  "INSERT INTO T VALUES (3);\n"));
    QCOMPARE(result.failed, 1);
    // CREATE and the inserts of 1 and 2 are counted, COMMIT WORK is not. The insert of 2 counts as
    // executed although the rollback takes its row away again.
    QCOMPARE(result.executed, 3);
    QCOMPARE(errors, 1);
    // The committed row stays; work after the last commit is rolled back; nothing after the error runs.
    QCOMPARE(column(db.attachment(), QStringLiteral("SELECT A FROM T ORDER BY A")), QStringList({"1"}));
    QVERIFY(!tr.isActive());
}

// A script in which later statements need objects created earlier in the same script. The table
// uses the new domain, the trigger uses the new table and generator, and the final UPDATE uses a
// column added just before it, without an explicit COMMIT between them.
void TestScriptRunner::runCommitsDdlBeforeUse()
{
    EmptyDatabase db;
    Transaction tr(db.attachment());
    ScriptRunner runner(db.attachment(), tr);
    QStringList errors;
    runner.onError = [&](const ScriptStatement&, const DbError& e) { errors << e.message(); };
    const ScriptRunner::Result result = runner.run(
        QStringLiteral("SET SQL DIALECT 3;\n"
                       "SET AUTODDL ON;\n"
                       "CREATE DOMAIN D_ILOSC AS NUMERIC(12,3);\n"
                       "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, N VARCHAR(20), Q D_ILOSC);\n"
                       "CREATE GENERATOR G_T;\n"
                       "SET TERM ^ ;\n"
                       "CREATE TRIGGER T_BI FOR T BEFORE INSERT AS\n"
                       "BEGIN\n"
                       "  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G_T, 1); -- key; from the generator\n"
                       "END^\n"
                       "CREATE PROCEDURE DODAJ (N VARCHAR(20)) AS\n"
                       "BEGIN\n"
                       "  INSERT INTO T (N, Q) VALUES (:N, 1.5);\n"
                       "END^\n"
                       "SET TERM ; ^\n"
                       "EXECUTE PROCEDURE DODAJ 'łopata';\n"
                       "INSERT INTO T (N, Q) VALUES ('wiertło; 8 mm', 2);\n"
                       "COMMIT WORK;\n"
                       "ALTER TABLE T ADD UWAGI VARCHAR(10);\n"
                       "UPDATE T SET UWAGI = 'ok';\n"));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    // Five CREATE statements, the procedure call, the INSERT, the ALTER and the UPDATE make 9. The
    // SET lines and COMMIT WORK are not counted.
    QCOMPARE(result.executed, 9);
    QCOMPARE(result.failed, 0);
    // Neither insert gives an ID, so 1 and 2 prove that the trigger and its generator work.
    // NUMERIC(12,3) turns 1.5 into 1.500, and the Polish letters and the semicolon inside a
    // literal arrive intact.
    QCOMPARE(column(db.attachment(),
                    QStringLiteral("SELECT ID || ' ' || N || ' ' || Q || ' ' || UWAGI FROM T ORDER "
                                   "BY ID")),
             QStringList({"1 łopata 1.500 ok", "2 wiertło; 8 mm 2.000 ok"}));
}

// The generated main creates a QCoreApplication, so no display is needed. The class with Q_OBJECT
// is declared in a source file, which is why the moc output is included after it.
QTEST_GUILESS_MAIN(TestScriptRunner)
#include "tst_scriptrunner.moc"

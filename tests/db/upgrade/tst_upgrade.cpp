#include "core/app/passworddigest.h"
#include "db/app/stockrecalculation.h"
#include "db/app/tdmmain.h"
#include "db/archive/gbakrunner.h"
#include "db/firebird/dberror.h"
#include "db/firebird/statement.h"
#include "db/schema/schema.h"
#include "db/schema/schemadescription.h"
#include "db/schema/scriptrunner.h"
#include "db/schema/upgrade.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace stelmar;
using namespace stelmar::db;

namespace {

// Builds the path from the STELMAR_SOURCE_DIR variable. If that is unset, the result starts at the
// root directory and opening the file fails in the callers.
QString sourceFile(const QString& relative)
{
    return qEnvironmentVariable("STELMAR_SOURCE_DIR") + u'/' + relative;
}

// Runs a SQL file as test preparation. A missing file or a failing statement ends the whole test
// program through qFatal, because the tests after it would only report misleading differences.
void runFile(Attachment& att, const QString& relative)
{
    QFile file(sourceFile(relative));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("%s not found", qPrintable(relative));
    Transaction tr(att);
    ScriptRunner runner(att, tr);
    runner.stopOnError = true;
    runner.onError = [&](const ScriptStatement& st, const DbError& e) {
        qFatal("%s line %d: %s", qPrintable(relative), st.line, qPrintable(e.message()));
    };
    runner.run(QString::fromUtf8(file.readAll()));
}

// The same holding years of untidy legacy documents (wersja2_dane.sql).
ConnectionParams createVersion2WithData(const QString& path)
{
    ConnectionParams p = test::createVersion2Database(path);
    Attachment att = Attachment::connect(p);
    runFile(att, QStringLiteral("tests/db/upgrade/wersja2_dane.sql"));
    return p;
}

// The built-in script cut after the block of `lastVersion`.
UpgradeScript scriptUpTo(int lastVersion)
{
    QStringList lines;
    const UpgradeScript full = builtInUpgradeScript();
    for (const QString& line : full.lines()) {
        // Cuts at the first marker whose number is greater, so lines before the first marker are
        // kept as well. For 70 the cut falls at the marker of 72, since the script has no block
        // 71.
        if (UpgradeScript::isMarker(line) && UpgradeScript::markerNumber(line).toInt() > lastVersion)
            break;
        lines << line;
    }
    return UpgradeScript(lines);
}

// Gives the first column of the first row. No row at all gives an invalid QVariant, which isNull()
// reports just like a NULL in the database, so a caller cannot tell the two apart.
QVariant scalar(Transaction& tr, const QString& sql)
{
    Statement st(tr, sql);
    st.execute();
    return st.next() ? st.value(0) : QVariant();
}

// Turns each row into one string with its columns joined by a bar, so whole results can be
// compared and read in a failure message. A NULL becomes an empty field, the same as an empty
// string.
QStringList rows(Transaction& tr, const QString& sql)
{
    Statement st(tr, sql);
    st.execute();
    QStringList out;
    while (st.next()) {
        QStringList values;
        for (int i = 0; i < st.columnCount(); ++i)
            values << st.value(i).toString();
        out << values.join(u'|');
    }
    return out;
}

// Rows every database must hold after the upgrade as a new one does.
const QStringList kSeedQueries = {
    QStringLiteral("select nr_wersji from wersja"),
    QStringLiteral(
        "select firmy_pk, firmy_id, nazwa, grp_kont_fk, wydaj_ponizej_stanow, tryb_wyszukiwania, styl_xp, "
        "autoryzacja, pyt_narz_nazwa, pyt_narz_indeks, drukowacot, ewidencaja_wartosciowa, "
        "wielokrotne_wydawanie, ukryj_stopke, unikalny_indeks, fa_numeracja_typ from firmy"),
    QStringLiteral(
        "select archiwum_dni, archiwum_dysk, archiwizacja, kontrola_dni, zeruj_dane_kod from konfig"),
    QStringLiteral("select mag_pk, nazwa, aktywny, nr from mag"),
    QStringLiteral("select miejsce_pk, nazwa, aktywne from miejsce"),
    QStringLiteral("select wydzial_pk, kod, nazwa from wydzial"),
    QStringLiteral("select stanowiskorob_pk, kod, nazwa from stanowiskorob"),
    QStringLiteral("select prze_oceny_pk, nazwa from prze_oceny"),
    QStringLiteral("select operdefdostep_pk, nazwa from operdefdostep order by 1"),
    QStringLiteral("select grp_kont_pk, nazwa from grp_kont order by 1"),
    QStringLiteral("select kont_pk, id, nazwa, grp_kont_fk, aktywny from kont order by 1"),
    QStringLiteral("select rodzaj_dok_pk, rodzaj, co, opis from rodzaj_dok order by 1"),
    QStringLiteral("select stawki_vat_pk, stawka, zwolniona, nazwa, kod_stawki from stawki_vat order by 1"),
    QStringLiteral("select sposob_zap_pk, nazwa from fa_sposob_zap order by 1"),
    QStringLiteral("select typdok_pk, co, nazwa, korekta, rodzaj from fa_typdok order by 1"),
};

// Counts the log entries whose whole text equals the given one. A text that merely contains it is
// not counted, so the heading for version 7 is not found in the heading for 72.
int count(const QList<SchemaUpgrade::LogEntry>& log, const QString& text)
{
    return int(std::count_if(log.begin(), log.end(),
                             [&](const SchemaUpgrade::LogEntry& e) { return e.text == text; }));
}

} // namespace

class TestUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void markers_data();
    void markers();
    void blocks();
    void fromVersion2MatchesNewDatabase();
    void fromVersion70();
    void failingBlockStillMovesTheVersion();
    void interruptedBlockIsTakenUpAgain();
    void legacyDataKeptWhole();
    void rightEighteenTakenBackFromBlock81();
    void backupBeforeUpgrade();
    void gbakGetsNoPasswordOnItsCommandLine();
    void lostConnectionStopsTheRun();
    void killedThreeTimesAndResumed();
    void newerDatabaseRefused_data();
    void newerDatabaseRefused();
    void entry_data();
    void entry();
    void startUpFromVersion2();
    void adminCommand();
};

void TestUpgrade::markers_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("marker");
    QTest::addColumn<QString>("number");
    QTest::newRow("usual") << "/* [wersja=3] ********** */" << true << "3";
    QTest::newRow("upper case, blanks") << "/* [ WERSJA =  45 ] */" << true << "45";
    // The number stays text at this level. This matters for finding blocks, where 07 and 7 are
    // different names.
    QTest::newRow("leading zero kept as text") << "/* [wersja=07] */" << true << "07";
    QTest::newRow("no bracket") << "update wersja set nr_wersji=3;" << false << "";
    QTest::newRow("no word") << "/* [versja=3] */" << false << "";
    QTest::newRow("number up to the first bracket") << "/* [wersja=12] [x] */" << true << "12";
}

void TestUpgrade::markers()
{
    QFETCH(QString, line);
    QFETCH(bool, marker);
    QFETCH(QString, number);
    // The number is compared only for lines that are markers. For the others the empty string in
    // the table is just a filler.
    QCOMPARE(UpgradeScript::isMarker(line), marker);
    if (marker)
        QCOMPARE(UpgradeScript::markerNumber(line), number);
}

void TestUpgrade::blocks()
{
    // The text uses CRLF line ends, and the expected blocks below have no carriage return left in
    // them.
    const UpgradeScript script = UpgradeScript::fromText(QStringLiteral("description of version 2\r\n"
                                                                        "/* [wersja=3] */\r\n"
                                                                        "three;\r\n"
                                                                        "/* [wersja=04] */\r\n"
                                                                        "four with a zero;\r\n"
                                                                        "/* [wersja=5] */\r\n"
                                                                        "five;\r\n"
                                                                        "/* [wersja=5] */\r\n"
                                                                        "second five;\r\n"
                                                                        "/* [wersja=7] */\r\n"
                                                                        "seven a;\r\n"
                                                                        "seven b;\r\n"
                                                                        "/* [wersja=x] */\r\n"
                                                                        "not a number;\r\n"));
    // The highest numeric marker gives the target. The marker with x has no numeric value and does
    // not count, but it still ends block 7, as the check of that block shows.
    QCOMPARE(script.targetVersion(), 7);
    // A block excludes its marker line, and a COMMIT WORK is added at its end. That added line
    // needs no terminator because it is the last statement.
    QCOMPARE(script.block(3), QStringList({"three;", "COMMIT WORK"}));
    QVERIFY(!script.block(4)); // "04" is not "4"
    QVERIFY(!script.block(2));
    QVERIFY(!script.block(6));
    QCOMPARE(script.block(5), QStringList({"five;", "COMMIT WORK"})); // the first of two
    QCOMPARE(script.block(7), QStringList({"seven a;", "seven b;", "COMMIT WORK"}));
    QCOMPARE(UpgradeScript::fromText("no markers at all").targetVersion(), 0);

    // The script carried by the program: every version from 3 to 96 but 71, markers in order.
    const UpgradeScript builtIn = builtInUpgradeScript();
    QCOMPARE(builtIn.targetVersion(), kSchemaVersion);
    // Each existing block must begin with the update that records its own number. A block copied
    // from another version with the old number left in would be caught here.
    for (int v = 3; v <= kSchemaVersion; ++v) {
        const auto block = builtIn.block(v);
        QVERIFY2(bool(block) == (v != 71), qPrintable(QString::number(v)));
        if (block)
            QVERIFY2(ScriptRunner::split(block->join(u'\n')).value(0).text ==
                         QStringLiteral("update wersja set nr_wersji=%1").arg(v),
                     qPrintable(QString::number(v)));
    }
}

void TestUpgrade::fromVersion2MatchesNewDatabase()
{
    test::TestDatabase fresh;
    const QMap<QString, QString> expected = describeSchema(fresh.transaction());
    QStringList expectedRows;
    for (const QString& q : kSeedQueries)
        expectedRows << q << rows(fresh.transaction(), q);
    fresh.transaction().commit();

    QTemporaryDir dir;
    ConnectionParams p = test::createVersion2Database(dir.filePath("stara.fdb"));
    Attachment att = Attachment::connect(p);
    Transaction tr(att);
    QCOMPARE(schemaVersion(tr), 2);
    SchemaUpgrade upgrade(att, tr, builtInUpgradeScript(), schemaVersion(tr));
    QStringList errors;
    QString lastStatement;
    upgrade.onLog = [&](const QString& text, bool error) {
        if (error)
            errors << lastStatement + QStringLiteral("\n  -> ") + text;
        else if (!text.isEmpty() && !text.startsWith(u'-'))
            lastStatement = text;
    };
    upgrade.run();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QCOMPARE(upgrade.errorCount(), 0);
    QCOMPARE(schemaVersion(tr), kSchemaVersion);

    const QStringList differences = schemaDifferences(expected, describeSchema(tr));
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(u'\n')));

    QStringList actualRows;
    for (const QString& q : kSeedQueries)
        actualRows << q << rows(tr, q);
    QCOMPARE(actualRows, expectedRows);
    // a new database starts its schedule today; an upgraded one is recalculated at once
    QVERIFY(scalar(tr, "select kontrola_data from konfig").isNull());
}

void TestUpgrade::fromVersion70()
{
    QTemporaryDir dir;
    ConnectionParams p = test::createVersion2Database(dir.filePath("stara.fdb"));
    Attachment att = Attachment::connect(p);
    Transaction tr(att);
    {
        SchemaUpgrade to70(att, tr, scriptUpTo(70), 2);
        QCOMPARE(to70.targetVersion(), 70);
        to70.run();
        QCOMPARE(to70.errorCount(), 0);
    }
    QCOMPARE(schemaVersion(tr), 70);

    SchemaUpgrade upgrade(att, tr, builtInUpgradeScript(), schemaVersion(tr));
    QVERIFY(upgrade.isNeeded());
    QList<int> blocks;
    QStringList statuses;
    upgrade.onBlock = [&](int version, int first, int target) {
        QCOMPARE(first, 71);
        QCOMPARE(target, 96);
        blocks << version;
    };
    upgrade.onStatus = [&](const QString& s) { statuses << s; };
    upgrade.run();

    QList<int> expectedBlocks;
    for (int v = 72; v <= 96; ++v)
        expectedBlocks << v;
    QCOMPARE(blocks, expectedBlocks);
    QCOMPARE(upgrade.errorCount(), 0);
    QCOMPARE(schemaVersion(tr), 96);

    const auto& log = upgrade.log();
    QCOMPARE(log.value(0).text, SchemaUpgrade::kStartLine);
    QCOMPARE(log.value(1).text, QString());
    QCOMPARE(log.value(2).text, QString());
    QCOMPARE(log.value(3).text, QStringLiteral("AKTUALIZYJE DO WERSJI = 72"));
    QCOMPARE(count(log, QStringLiteral("AKTUALIZYJE DO WERSJI = 71")), 0);
    for (int v = 72; v <= 96; ++v)
        QCOMPARE(count(log, QStringLiteral("AKTUALIZYJE DO WERSJI = %1").arg(v)), 1);
    QCOMPARE(count(log, SchemaUpgrade::kSeparator), 3 * 25);
    // every statement: an empty line, the head, its text, the foot; one status line before it
    const int statements = upgrade.nextStatementNumber() - 1;
    QVERIFY(statements > 25);
    QCOMPARE(count(log, SchemaUpgrade::kStatementHead), statements);
    QCOMPARE(count(log, SchemaUpgrade::kStatementFoot), statements);
    QCOMPARE(statuses.size(), statements + 1);
    QCOMPARE(statuses.first(), QStringLiteral("Liczba błędów: 0   Wykonuje operacje nr 1"));
    QCOMPARE(statuses.value(statements - 1),
             QStringLiteral("Liczba błędów: 0   Wykonuje operacje nr %1").arg(statements));
    QCOMPARE(statuses.last(), QStringLiteral("Liczba błędów: 0"));
    QCOMPARE(upgrade.statusText(), QStringLiteral("Liczba błędów: 0"));
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (log[i].text != SchemaUpgrade::kStatementHead)
            continue;
        QCOMPARE(log.value(i - 1).text, QString());
        QCOMPARE(log.value(i + 2).text, SchemaUpgrade::kStatementFoot);
    }
    // the block ends with its version update, then the block's closing commit
    const qsizetype last = log.size() - 1;
    QCOMPARE(log[last].text, SchemaUpgrade::kSeparator);
    QCOMPARE(log[last - 3].text, QString());
    QCOMPARE(log[last - 4].text, QString());
    QVERIFY(upgrade.hasFinished());
}

// A block with failing statements is not repeated: its errors are counted, the version still moves
// on and the next block runs. Otherwise one bad statement would hold a database at its version for
// good.
void TestUpgrade::failingBlockStillMovesTheVersion()
{
    test::TestDatabase db;
    const UpgradeScript script =
        UpgradeScript::fromText(QStringLiteral("/* [wersja=97] */\n"
                                               "update wersja set nr_wersji=97;\n"
                                               "commit work;\n"
                                               "ALTER TABLE NIE_MA_TAKIEJ ADD X INTEGER;\n"
                                               "INSERT INTO NIE_MA_TAKIEJ (X) VALUES (1);\n"
                                               "/* [wersja=098] */\n"
                                               "CREATE TABLE Z_ZERA (X INTEGER);\n"
                                               "/* [wersja=99] */\n"
                                               "update wersja set nr_wersji=99;\n"
                                               "commit work;\n"
                                               "CREATE TABLE DOBRA (X INTEGER);\n"));
    // The test database is already at the current version 96, so only the made-up blocks above it
    // can run.
    SchemaUpgrade upgrade(db.attachment(), db.transaction(), script, kSchemaVersion);
    QCOMPARE(upgrade.targetVersion(), 99);
    QStringList errorTexts;
    upgrade.onLog = [&](const QString& text, bool error) {
        if (error)
            errorTexts << text;
    };
    upgrade.run();
    // Both errors come from block 97, the ALTER and the INSERT on a table that does not exist.
    // Block 99 adds none.
    QCOMPARE(upgrade.errorCount(), 2);
    QCOMPARE(errorTexts.size(), 2);
    QVERIFY2(errorTexts[0].contains("NIE_MA_TAKIEJ"), qPrintable(errorTexts[0]));
    QCOMPARE(upgrade.statusText(), QStringLiteral("Liczba błędów: 2"));
    QCOMPARE(schemaVersion(db.transaction()), 99);
    QCOMPARE(count(upgrade.log(), "AKTUALIZYJE DO WERSJI = 97"), 1);
    QCOMPARE(count(upgrade.log(), "AKTUALIZYJE DO WERSJI = 98"), 0); // "098" is not 98
    // Finding the table would mean that the block marked 098 had been run. The block is looked up
    // as 98 and the text does not match.
    QCOMPARE(scalar(db.transaction(), "select count(*) from rdb$relations where rdb$relation_name = 'Z_ZERA'")
                 .toInt(),
             0);
    QCOMPARE(scalar(db.transaction(), "select count(*) from rdb$relations where rdb$relation_name = 'DOBRA'")
                 .toInt(),
             1);
    // statements of block 97: update moved last, the failures, the commit after the update and the closing
    // commit
    QCOMPARE(upgrade.nextStatementNumber() - 1, 5 + 4);
}

// Simulates a program that dies between two statements of a block. The version update stands first
// in the script but takes effect last, so the stored version stays at 96 and the next run enters
// block 97 again.
void TestUpgrade::interruptedBlockIsTakenUpAgain()
{
    test::TestDatabase db;
    const UpgradeScript script = UpgradeScript::fromText(QStringLiteral("/* [wersja=97] */\n"
                                                                        "update wersja set nr_wersji=97;\n"
                                                                        "commit work;\n"
                                                                        "CREATE TABLE PIERWSZA (X INTEGER);\n"
                                                                        "CREATE TABLE DRUGA (X INTEGER);\n"));
    {
        SchemaUpgrade upgrade(db.attachment(), db.transaction(), script, kSchemaVersion);
        // Throwing from the log callback leaves run() at the moment the text of the second CREATE
        // is logged, when the first table has already been committed.
        upgrade.onLog = [](const QString& text, bool) {
            if (text.startsWith(QLatin1String("CREATE TABLE DRUGA")))
                throw std::runtime_error("the program is killed here");
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, upgrade.run());
    }
    // The abandoned run may have left the shared transaction open. It is rolled back as the server
    // would do for a dead client, so the next run starts from committed data only.
    if (db.transaction().isActive())
        db.transaction().rollback();
    QCOMPARE(schemaVersion(db.transaction()), kSchemaVersion); // the block is not recorded as done
    // A new object with the same script has to find the stopping place in the database, since
    // nothing is handed over from the first object.
    SchemaUpgrade again(db.attachment(), db.transaction(), script, schemaVersion(db.transaction()));
    again.run();
    // PIERWSZA was created and committed by the killed run: it is not tried again
    QCOMPARE(again.errorCount(), 0);
    // The one statement skipped is the CREATE of PIERWSZA. Running it again would fail because the
    // table exists, and that would show up in the error count.
    QCOMPARE(again.resumedStatements(), 1);
    QCOMPARE(count(again.log(), "CREATE TABLE PIERWSZA (X INTEGER)"), 0);
    // The upgrade's own helper table must be gone after a finished run, or the schema would differ
    // from that of a new database.
    QCOMPARE(scalar(db.transaction(),
                    "select count(*) from rdb$relations where rdb$relation_name = 'AKTUALIZACJA_POSTEP'")
                 .toInt(),
             0);
    QCOMPARE(schemaVersion(db.transaction()), 97);
    QCOMPARE(scalar(db.transaction(), "select count(*) from rdb$relations where rdb$relation_name = 'DRUGA'")
                 .toInt(),
             1);
}

// Upgrades a version 2 database that already holds documents. The documents must come through
// unchanged, while the data derived from them, such as kinds, purchase lots, passwords and rights,
// must be filled in.
void TestUpgrade::legacyDataKeptWhole()
{
    QTemporaryDir dir;
    ConnectionParams p = createVersion2WithData(dir.filePath("stara.fdb"));
    Attachment att = Attachment::connect(p);
    Transaction tr(att);
    // The queries name only columns that exist both at version 2 and after the upgrade, and they
    // are ordered by key, so the same text can be run twice and the lists compared directly.
    const QString linesQuery =
        QStringLiteral("select wydp_pk, wyd_pk, narz_pk, przychod, rozchod from wydp order by wydp_pk");
    const QString numbersQuery = QStringLiteral("select wyd_pk, dokument, rozchod from wyd order by wyd_pk");
    const QStringList linesBefore = rows(tr, linesQuery);
    const QStringList numbersBefore = rows(tr, numbersQuery);
    QCOMPARE(linesBefore.size(), 14);
    // The reads above opened the transaction. It is ended here so that the upgrade starts with an
    // idle one.
    tr.commit();

    SchemaUpgrade upgrade(att, tr, builtInUpgradeScript(), 2);
    QStringList errors;
    upgrade.onLog = [&](const QString& text, bool error) {
        if (error)
            errors << text;
    };
    upgrade.run();
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(u'\n')));
    QCOMPARE(upgrade.errorCount(), 0);
    QCOMPARE(schemaVersion(tr), kSchemaVersion);

    // nothing of the documents is lost or changed: WYD_AU0 did not fire on the blocks' updates
    QCOMPARE(rows(tr, linesQuery), linesBefore);
    QCOMPARE(rows(tr, numbersQuery), numbersBefore);
    // The upgrade takes its own totals before and after. Both must be present before they are
    // dereferenced in the next checks.
    QVERIFY(upgrade.totalsBefore() && upgrade.totalsAfter());
    QCOMPARE(upgrade.totalsBefore()->lines, 14);
    QVERIFY(*upgrade.totalsBefore() == *upgrade.totalsAfter());
    QVERIFY(count(upgrade.log(), QStringLiteral("Dokumenty: przed 10, po 10. Pozycje: przed 14, po 14.")) ==
            1);
    // the program's triggers are on again
    QCOMPARE(scalar(tr, "select count(*) from rdb$triggers where coalesce(rdb$system_flag, 0) = 0 "
                        "and rdb$trigger_inactive = 1")
                 .toInt(),
             0);
    QCOMPARE(scalar(tr, "select count(*) from rdb$relations where rdb$relation_name = 'AKTUALIZACJA_POSTEP'")
                 .toInt(),
             0);

    // receipts and returns: the supplier's documents and the tool nobody issued are receipts
    QCOMPARE(rows(tr, "select wyd_pk, rodzaj from wyd order by wyd_pk"),
             QStringList({"1|P", "2|Z", "3|P", "4|Z", "5|P", "6|P", "7|W", "8|W", "9|W", "10|W"}));
    // so the old stock has its purchase lots
    QCOMPARE(rows(tr, "select distinct wydp_pk_zakup from wydp where narz_pk = 1"), QStringList{"1"});

    // the repeated numbers stay as they were, marked; the rest stays under the unique key
    QCOMPARE(rows(tr, "select wyd_pk from wyd where nr_dawny = 'T' order by wyd_pk"),
             QStringList({"1", "2", "3", "4", "5", "7", "9", "10"}));
    // Old documents with repeated numbers are left out of the numbering, so the next number in
    // this series for 2005 is 3 and not one derived from the old duplicates.
    QCOMPARE(scalar(tr, "execute procedure nastepny_nr_dokumentu(1, 'W', 2005)").toInt(), 3);
    bool refused = false;
    try {
        // Number 2 of series W in 2005 is already taken, so the insert has to fail. Catching
        // DbError alone would accept other failures too, hence the check that it is a unique
        // violation.
        Statement(tr, "insert into wyd (rozchod, rodzaj, dokument, mag_pk, rok, kont_pk) "
                      "values ('T', 'W', 2, 1, 2005, 2)")
            .execute();
    } catch (const DbError& e) {
        refused = e.isUniqueViolation();
    }
    QVERIFY2(refused, "a number of the program's own series must stay unique");
    // Discards whatever the procedure call and the refused insert did, so the checks below see
    // only the result of the upgrade.
    tr.rollback();

    // plain passwords are digests now; an empty one stays empty for the login to deal with
    QStringList passwords =
        rows(tr, "select login, haslo from oper where oper_pk in (1, 2, 3) order by oper_pk");
    QCOMPARE(passwords.size(), 3);
    // Each row is the login and the password joined by a bar. Taking everything from field 1
    // onwards keeps the password whole even if it contains a bar itself.
    QVERIFY(isPasswordDigest(passwords[0].section(u'|', 1)));
    QVERIFY(passwordMatches(passwords[0].section(u'|', 1), QStringLiteral("tajne1")));
    QVERIFY(passwordMatches(passwords[1].section(u'|', 1), QStringLiteral("Zaq12wsx")));
    QCOMPARE(passwords[2], QStringLiteral("PUSTY|"));

    // the administrator got rights 19 to 24 from block 81, but not the restricting right 18
    QCOMPARE(rows(tr, "select operdefdostep_pk from operdostep where oper_pk = 1 and operdefdostep_pk >= 18 "
                      "order by 1"),
             QStringList({"19", "20", "21", "22", "23", "24"}));

    // the cached stock of the old database is recalculated at the first activation
    QCOMPARE(recalculationDue(tr, QDateTime::currentDateTime()), RecalculationCheck::Due);
}

// The closing steps take right 18 away only where it looks like a side effect of the upgrade. The
// three users below differ in one condition each, so a rule that is too wide or too narrow fails
// here.
void TestUpgrade::rightEighteenTakenBackFromBlock81()
{
    // Administrators upgraded by the earlier block 81 hold right 18 written together with 24.
    test::TestDatabase db;
    Transaction& tr = db.transaction();
    // A0 and B0 have level 0 and C1 has level 1. Their keys start above 100, which keeps them
    // apart from the accounts the database already has.
    Statement(tr, "insert into oper (oper_pk, login, haslo, aktywny, poziom) values (101, 'A0', '', 'T', 0)")
        .execute();
    Statement(tr, "insert into oper (oper_pk, login, haslo, aktywny, poziom) values (102, 'B0', '', 'T', 0)")
        .execute();
    Statement(tr, "insert into oper (oper_pk, login, haslo, aktywny, poziom) values (103, 'C1', '', 'T', 1)")
        .execute();
    // For user 101 the two rights are one second apart and right 18 is removed. For 102 right 18
    // came weeks after right 24, and 103 has the same times as 101 but another level, so both keep
    // it.
    const char* grants[][3] = {
        {"101", "18", "2025-05-05 10:00:00"}, {"101", "24", "2025-05-05 10:00:01"}, // block 81
        {"102", "18", "2025-06-01 08:00:00"}, {"102", "24", "2025-05-05 10:00:01"}, // given later on purpose
        {"103", "18", "2025-05-05 10:00:00"}, {"103", "24", "2025-05-05 10:00:01"}, // not an administrator
    };
    for (const auto& g : grants) {
        Statement st(tr, "insert into operdostep (oper_pk, operdefdostep_pk, data_wpr) values (?, ?, ?)");
        st.bind(0, QString::fromLatin1(g[0]).toInt());
        st.bind(1, QString::fromLatin1(g[1]).toInt());
        st.bind(2, QDateTime::fromString(QString::fromLatin1(g[2]), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        st.execute();
    }
    // The version is set back by one so that the last block and the closing steps after it run
    // again on a complete database.
    Statement(tr, "update wersja set nr_wersji = 95").execute();
    tr.commit();
    SchemaUpgrade upgrade(db.attachment(), tr, builtInUpgradeScript(), 95);
    // The error count is deliberately not checked, because the objects made by block 96 are
    // already there.
    upgrade.run(); // block 96 again: its statements fail on this database, the closing steps run
    QCOMPARE(schemaVersion(tr), 96);
    QCOMPARE(
        rows(tr, "select oper_pk from operdostep where operdefdostep_pk = 18 and oper_pk > 100 order by 1"),
        QStringList({"102", "103"}));
    // Right 24 served only as the time to compare with. It must still be there for all three
    // users.
    QCOMPARE(
        scalar(tr, "select count(*) from operdostep where operdefdostep_pk = 24 and oper_pk > 100").toInt(),
        3);
}

void TestUpgrade::backupBeforeUpgrade()
{
    QTemporaryDir dir;
    const ConnectionParams withData = createVersion2WithData(dir.filePath("dane.fdb"));
    const ConnectionParams empty = test::createVersion2Database(dir.filePath("pusta.fdb"));
    QTemporaryDir archive;
    for (const auto& [params, expectBackup] : {std::pair{withData, true}, std::pair{empty, false}}) {
        Attachment att = Attachment::connect(params);
        Transaction tr(att);
        SchemaUpgrade upgrade(att, tr, scriptUpTo(20), 2);
        upgrade.backup = UpgradeBackup{params, archive.path(), {}};
        upgrade.run();
        QCOMPARE(upgrade.errorCount(), 0);
        QCOMPARE(schemaVersion(tr), 20);
        QCOMPARE(!upgrade.backupFile().isEmpty(), expectBackup);
        if (!expectBackup)
            continue;
        const QFileInfo file(upgrade.backupFile());
        QCOMPARE(file.absolutePath(), QFileInfo(archive.path()).absoluteFilePath());
        QVERIFY2(file.fileName().startsWith(QStringLiteral("dane_przed_aktualizacja_2_")),
                 qPrintable(file.fileName()));
        QVERIFY(file.size() > 0);
        QCOMPARE(
            count(upgrade.log(), QStringLiteral("Kopia bazy przed aktualizacją: %1").arg(file.filePath())),
            1);
        // the copy is the database before the upgrade: restored, it is at version 2 with its lines
        const QString restored = dir.filePath("odtworzona.fdb");
        QProcess gbak;
        gbak.start(QStringLiteral("gbak"), {QStringLiteral("-c"), file.filePath(), restored});
        QVERIFY(gbak.waitForFinished(60'000));
        QVERIFY2(gbak.exitCode() == 0, gbak.readAllStandardError().constData());
        ConnectionParams rp = params;
        rp.path = restored;
        Attachment ratt = Attachment::connect(rp);
        Transaction rtr(ratt);
        QCOMPARE(schemaVersion(rtr), 2);
        QCOMPARE(scalar(rtr, "select count(*) from wydp").toInt(), 14);
    }
    // no backup, no upgrade: a gbak that cannot run stops the run before any block
    Attachment att = Attachment::connect(withData);
    Transaction tr(att);
    SchemaUpgrade upgrade(att, tr, builtInUpgradeScript(), 20);
    upgrade.backup = UpgradeBackup{withData, archive.path(), QStringLiteral("/nonexistent/gbak")};
    QList<int> blocks;
    upgrade.onBlock = [&](int version, int, int) { blocks << version; };
    upgrade.run();
    QCOMPARE(blocks, QList<int>());
    QCOMPARE(upgrade.errorCount(), 1);
    QCOMPARE(schemaVersion(tr), 20);
}

void TestUpgrade::gbakGetsNoPasswordOnItsCommandLine()
{
    ConnectionParams p = parseConnectionString(QStringLiteral("magazyn-srv:/srv/stelmar/STELMAR.IB"));
    p.user = QStringLiteral("MAGAZYN");
    p.password = QStringLiteral("t0pSecret");
    GbakRunner gbak(QStringLiteral("gbak"), GbakCredentials{p.user, p.password});
    const QStringList args =
        GbakRunner::backupArguments(p.databaseString(), QStringLiteral("/tmp/kopia.gbk"), true);
    QCOMPARE(args, QStringList({"-b", "-g", "-v", "magazyn-srv:/srv/stelmar/STELMAR.IB", "/tmp/kopia.gbk"}));
    for (const QString& a : args)
        QVERIFY(!a.contains(p.password));
    const QStringList env = gbak.environment();
    QVERIFY(env.contains(QStringLiteral("ISC_USER=MAGAZYN")));
    QVERIFY(env.contains(QStringLiteral("ISC_PASSWORD=t0pSecret")));
    // the embedded runtime's setting reaches the child
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        QVERIFY(env.contains(QStringLiteral("FIREBIRD=") + qEnvironmentVariable("FIREBIRD")));
}

// After the connection is gone, each further statement would fail as well. The run must stop at
// the first such error, and a later run must be able to finish the work.
void TestUpgrade::lostConnectionStopsTheRun()
{
    QTemporaryDir dir;
    const ConnectionParams p = createVersion2WithData(dir.filePath("stara.fdb"));
    {
        Attachment att = Attachment::connect(p);
        Transaction tr(att);
        SchemaUpgrade upgrade(att, tr, builtInUpgradeScript(), 2);
        bool killed = false;
        // The heading of block 15 is logged before its statements, so version 14 is the last one
        // recorded. The flag makes sure the connection is cut only once.
        upgrade.onLog = [&](const QString& text, bool) {
            // the administrator (or a server shutdown) ends the attachment in the middle of block 15
            if (!killed && text == QStringLiteral("AKTUALIZYJE DO WERSJI = 15")) {
                killed = true;
                Attachment other = Attachment::connect(p);
                Transaction otr(other);
                // Deleting a row of mon$attachments makes the server end that connection. The
                // condition spares the connection that does the deleting, and the commit below
                // completes the request.
                Statement(otr, "delete from mon$attachments where mon$attachment_id <> current_connection")
                    .execute();
                otr.commit();
            }
        };
        upgrade.run();
        QVERIFY(killed);
        QVERIFY(upgrade.connectionLost());
        QCOMPARE(upgrade.errorCount(), 1);
        // Counts the entries marked as errors. Exactly one is expected, so the lost connection is
        // reported once and not again for the statements that could no longer run.
        int red = 0;
        for (const auto& e : upgrade.log())
            red += e.error ? 1 : 0;
        QCOMPARE(red, 1);
        QVERIFY(upgrade.log().last().text.startsWith(SchemaUpgrade::kConnectionLostText));
        QCOMPARE(count(upgrade.log(), QStringLiteral("AKTUALIZYJE DO WERSJI = 16")), 0);
    }
    // the next start takes the upgrade up again and ends it as if nothing happened
    Attachment att = Attachment::connect(p);
    Transaction tr(att);
    // Block 15 had been announced but not finished, so the version is 14 and the second run starts
    // with block 15 again.
    QCOMPARE(schemaVersion(tr), 14);
    SchemaUpgrade again(att, tr, builtInUpgradeScript(), 14);
    again.run();
    QCOMPARE(again.errorCount(), 0);
    QCOMPARE(schemaVersion(tr), kSchemaVersion);
    QCOMPARE(scalar(tr, "select count(*) from wydp").toInt(), 14);
}

void TestUpgrade::killedThreeTimesAndResumed()
{
    // stelmar-admin upgrade killed (SIGKILL) at three points and started again each time ends where
    // an uninterrupted run ends: the same schema, documents and lines.
    const QString admin = qEnvironmentVariable("STELMAR_BIN_DIR") + QStringLiteral("/stelmar-admin");
    QTemporaryDir dir;
    const ConnectionParams whole = createVersion2WithData(dir.filePath("cala.fdb"));
    const ConnectionParams killed = createVersion2WithData(dir.filePath("przerwana.fdb"));
    // Runs the command and collects its output line by line. If killAt is given, the process is
    // killed when a line beginning with that text appears. The result tells whether the kill was
    // sent and gives the exit code, or -1 if the process did not end normally.
    auto upgrade = [&](const ConnectionParams& p, const QString& killAt, QStringList* output) {
        QProcess proc;
        proc.start(admin, {QStringLiteral("upgrade"), p.path, QStringLiteral("--no-backup")});
        bool sentKill = false;
        QByteArray pending;
        while (proc.state() != QProcess::NotRunning) {
            // Waits at most 100 ms at a time, so the loop also notices a process that ends without
            // further output.
            proc.waitForReadyRead(100);
            pending += proc.readAllStandardOutput();
            qsizetype nl;
            // Only complete lines are taken out. A piece without its line end stays in pending
            // until the rest arrives, so a kill text split between two reads is still recognised.
            while ((nl = pending.indexOf('\n')) >= 0) {
                const QString line = QString::fromUtf8(pending.left(nl));
                pending.remove(0, nl + 1);
                *output << line;
                if (!sentKill && !killAt.isEmpty() && line.startsWith(killAt)) {
                    proc.kill();
                    sentKill = true;
                }
            }
        }
        proc.waitForFinished();
        *output << QString::fromUtf8(pending + proc.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // A killed process has no meaningful exit code, so -1 stands in for it and cannot be
        // confused with the 0 of a good run.
        return std::pair{sentKill, proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1};
    };
    QStringList out;
    // The uninterrupted run gives the reference database. No kill was sent and the exit code is 0.
    QCOMPARE(upgrade(whole, {}, &out), std::pair(false, 0));

    // inside a data block (block 8's documents), in the middle of the invoicing tables, and in
    // the closing steps of the last block
    const QStringList killPoints = {QStringLiteral("UPDATE WYD W SET W.RODZAJ"),
                                    QStringLiteral("CREATE TABLE FA_PO"),
                                    QStringLiteral("Włączenie wyzwalaczy")};
    int resumed = 0;
    for (const QString& point : killPoints) {
        QStringList log;
        const auto [sent, code] = upgrade(killed, point, &log);
        // If the text never appeared, the process ran to its end and the test would prove nothing
        // about resuming.
        QVERIFY2(sent, qPrintable(point));
        // The kill may arrive just as the process ends by itself, so the exit code says nothing
        // useful here.
        Q_UNUSED(code);
        resumed += int(log.filter(QStringLiteral("Wznowienie przerwanej aktualizacji")).size());
    }
    QStringList last;
    // The fourth run has no kill text and must end by itself with code 0, whatever state the three
    // killed runs left behind.
    QCOMPARE(upgrade(killed, {}, &last), std::pair(false, 0));
    resumed += int(last.filter(QStringLiteral("Wznowienie przerwanej aktualizacji")).size());
    QVERIFY2(last.contains(QStringLiteral("Liczba błędów: 0")), qPrintable(last.join(u'\n')));
    // The first run starts fresh, so at most the three later ones can report a resumption. One may
    // be missing, because a kill can also fall where there is nothing to resume.
    QVERIFY(resumed >= 2); // the later runs went on where the killed ones stopped

    Attachment a = Attachment::connect(whole);
    Transaction ta(a);
    Attachment b = Attachment::connect(killed);
    Transaction tb(b);
    // Shows that the last run reached the end. The comparison after it then covers the schema, and
    // the queries cover the documents, lines, contractors, rights and document kinds.
    QCOMPARE(schemaVersion(tb), kSchemaVersion);
    const QStringList differences = schemaDifferences(describeSchema(ta), describeSchema(tb));
    QVERIFY2(differences.isEmpty(), qPrintable(differences.join(u'\n')));
    for (const char* q :
         {"select wyd_pk, rodzaj, dokument, rok, nr_dawny, kont_pk from wyd order by 1",
          "select wydp_pk, wyd_pk, narz_pk, przychod, rozchod, wydp_pk_zakup from wydp order by 1",
          "select kont_pk, id, nazwa from kont order by 1",
          "select oper_pk, operdefdostep_pk from operdostep order by 1, 2",
          "select rodzaj_dok_pk, rodzaj from rodzaj_dok order by 1"})
        QCOMPARE(rows(tb, QString::fromLatin1(q)), rows(ta, QString::fromLatin1(q)));
}

// Each of these commands must turn down a database from a newer program, including those that do
// not change the schema.
void TestUpgrade::newerDatabaseRefused_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("upgrade") << "upgrade";
    QTest::newRow("recalc") << "recalc";
    QTest::newRow("version") << "version";
    QTest::newRow("generate") << "generate";
}

void TestUpgrade::newerDatabaseRefused()
{
    QFETCH(QString, command);
    test::TestDatabase db;
    // Version 200 is far above the 96 known here. The change is committed because the child
    // process later reads it over its own connection.
    Statement(db.transaction(), "update wersja set nr_wersji = 200").execute();
    db.transaction().commit();
    const QString expected = newerSchemaMessage(200);
    QVERIFY(expected.contains(QStringLiteral("200")) && expected.contains(QStringLiteral("96")));

    // the program's upgrade entry (and so its start) refuses it
    UpgradeEntry entry;
    QStringList messages;
    bool window = false;
    entry.showMessage = [&](const QString& m) { messages << m; };
    // The flag would show that the upgrade window was opened. A refusal must come before that,
    // with the message alone.
    entry.showWindow = [&](SchemaUpgrade&) { window = true; };
    QCOMPARE(entry.run(db.attachment(), db.transaction()), UpgradeEntry::Outcome::Newer);
    QCOMPARE(messages, QStringList{expected});
    QVERIFY(!window);
    QVERIFY_THROWS_EXCEPTION(DbError, requireSupportedSchema(db.transaction()));
    // The transaction and the connection are closed before the child process opens the same
    // database file. The path is read first, while the database object is still open.
    db.transaction().rollback();
    const QString path = db.path();
    db.close();

    QProcess proc;
    proc.start(qEnvironmentVariable("STELMAR_BIN_DIR") + QStringLiteral("/stelmar-admin"),
               {command, path, QStringLiteral("--no-backup")});
    QVERIFY(proc.waitForFinished(60'000));
    const QString all = QString::fromUtf8(proc.readAllStandardOutput() + proc.readAllStandardError());
    QVERIFY2(proc.exitCode() != 0, qPrintable(all));
    // The command line tool must give the same message as the program. Both output streams are
    // joined, so it does not matter which one carries it.
    QVERIFY2(all.contains(expected), qPrintable(all));
    QVERIFY(!all.contains(QStringLiteral("Przeliczono")));
}

void TestUpgrade::entry_data()
{
    QTest::addColumn<QString>("script"); // empty: no resource at all
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("window");
    // A null string, unlike an empty one, means that the file is not created at all. The outcome
    // is stored as int so that the column needs no metatype registration for the enum.
    QTest::newRow("no resource") << QString() << int(UpgradeEntry::Outcome::NoResource)
                                 << UpgradeEntry::kNoResourceText << false;
    QTest::newRow("no version") << "select 1 from rdb$database;\n"
                                << int(UpgradeEntry::Outcome::NoVersion) << UpgradeEntry::kNoVersionText
                                << false;
    // The script ends at 96, which the new database already has, so there is no message and no
    // window.
    QTest::newRow("up to date") << "/* [wersja=96] */\nupdate wersja set nr_wersji=96;\n"
                                << int(UpgradeEntry::Outcome::UpToDate) << QString() << false;
    QTest::newRow("older database") << "/* [wersja=97] */\nupdate wersja set nr_wersji=97;\ncommit work;\n"
                                    << int(UpgradeEntry::Outcome::WindowClosed) << QString() << true;
}

void TestUpgrade::entry()
{
    QFETCH(QString, script);
    QFETCH(int, outcome);
    QFETCH(QString, message);
    QFETCH(bool, window);
    test::TestDatabase db;
    QTemporaryDir resources;
    QTemporaryDir temp;
    UpgradeEntry entry;
    entry.resource = resources.filePath("aktualizacja.sql");
    entry.tempDirectory = temp.path();
    // The file is closed at the end of this block, so its content is on disk before the entry
    // reads it.
    if (!script.isNull()) {
        QFile f(entry.resource);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(script.toUtf8());
    }
    QStringList messages;
    int windows = 0;
    int reconnects = 0;
    QStringList leftDuringWindow;
    entry.showMessage = [&](const QString& m) { messages << m; };
    // Takes the place of the window and runs the upgrade at once. The temporary directory is
    // listed first, while the script is already in use.
    entry.showWindow = [&](SchemaUpgrade& upgrade) {
        ++windows;
        leftDuringWindow = QDir(temp.path()).entryList(QDir::Files);
        upgrade.run();
    };
    entry.reconnect = [&] { ++reconnects; };
    const QString before = QDir::currentPath();
    // The window and the reconnection belong together: the connection is opened again only when an
    // upgrade could have changed the schema under it.
    QCOMPARE(int(entry.run(db.attachment(), db.transaction())), outcome);
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(windows, window ? 1 : 0);
    QCOMPARE(reconnects, window ? 1 : 0);
    QCOMPARE(leftDuringWindow, QStringList()); // the copy is unlinked as soon as it is open
    QCOMPARE(QDir(temp.path()).entryList(QDir::Files), QStringList());
    // The entry must leave the process's current directory alone, because relative paths used
    // elsewhere in the program depend on it.
    QCOMPARE(QDir::currentPath(), before);
    QCOMPARE(schemaVersion(db.transaction()), window ? 97 : kSchemaVersion);
}

void TestUpgrade::startUpFromVersion2()
{
    // The program's own start: the data module connects and runs its version-4 step (which leaves
    // a version-2 database alone), then the upgrade runs and the connection is opened again.
    QTemporaryDir dir;
    const ConnectionParams p = test::createVersion2Database(dir.filePath("STELMAR.IB"));
    TdmMain::Settings settings;
    settings.konfig.path = p.path;
    settings.konfig.user = QStringLiteral("SYSDBA");
    TdmMain dm(settings);
    QCOMPARE(dm.connect(), TdmMain::ConnectResult::Connected);
    QCOMPARE(dm.runVersion4Step(), 2);
    UpgradeEntry entry;
    int errors = -1;
    entry.showWindow = [&](SchemaUpgrade& upgrade) {
        QCOMPARE(upgrade.currentVersion(), 2);
        upgrade.run();
        errors = upgrade.errorCount();
    };
    entry.reconnect = [&] { QCOMPARE(dm.connect(), TdmMain::ConnectResult::Connected); };
    QCOMPARE(entry.run(dm.cnMain(), dm.trMain()), UpgradeEntry::Outcome::WindowClosed);
    QCOMPARE(errors, 0);
    QCOMPARE(schemaVersion(dm.trMain()), kSchemaVersion);
    QCOMPARE(scalar(dm.trMain(), "select nazwa from firmy").toString(), QStringLiteral("NAZWA FIRMY"));
    QCOMPARE(scalar(dm.trMain(), "select wydaj_ponizej_stanow from firmy").toString(), QStringLiteral("N"));
    // at the next start nothing is left to do
    QCOMPARE(dm.runVersion4Step(), kSchemaVersion);
    UpgradeEntry second;
    QCOMPARE(second.run(dm.cnMain(), dm.trMain()), UpgradeEntry::Outcome::UpToDate);
}

void TestUpgrade::adminCommand()
{
    QTemporaryDir dir;
    const ConnectionParams good = test::createVersion2Database(dir.filePath("dobra.fdb"));
    // a database where one block of the upgrade cannot do its work: MPK exists already
    const ConnectionParams bad = test::createVersion2Database(dir.filePath("zla.fdb"));
    {
        Attachment att = Attachment::connect(bad);
        Transaction tr(att);
        Statement(tr, "create table mpk (inna integer)").execute();
        tr.commit();
    }
    const QString admin = qEnvironmentVariable("STELMAR_BIN_DIR") + QStringLiteral("/stelmar-admin");
    for (const auto& [params, failures] : {std::pair{good, false}, std::pair{bad, true}}) {
        QProcess proc;
        proc.start(admin, {QStringLiteral("upgrade"), params.path});
        QVERIFY(proc.waitForFinished(600'000));
        const QStringList out =
            QString::fromUtf8(proc.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(!out.isEmpty());
        QCOMPARE(out.first(), SchemaUpgrade::kStartLine);
        QVERIFY(out.contains(QStringLiteral("AKTUALIZYJE DO WERSJI = 3")));
        QVERIFY(out.last().startsWith(QStringLiteral("Liczba błędów: ")));
        const int errors = out.last().mid(15).toInt();
        QCOMPARE(errors > 0, failures);
        QCOMPARE(proc.exitCode() != 0, failures);
        Attachment att = Attachment::connect(params);
        Transaction tr(att);
        QCOMPARE(schemaVersion(tr), kSchemaVersion);
    }
}

// A QCoreApplication is created here without a display. It is needed for the child processes, and
// the moc output follows because the test class is declared in this source.
QTEST_GUILESS_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
